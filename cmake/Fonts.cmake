# The editor's fonts, made at configure time from two npm packages and embedded as the binary
# data target velmor_fonts: Inter Regular, Medium and Display Light (subset, each also with
# tabular figures) and Josefin Sans Light, prepared by ui/fonts/prepare_fonts.py.
#
# Runs once per build tree: the tarballs are kept in <build>/fonts/packages (checked against
# the SHA-256 below, so a changed upload is refused) and the prepared files are remade only
# when the script or the packages change. Offline or without the tools, configure stops with
# one line saying what is missing.

set(VELMOR_FONT_PACKAGES
    "inter-ui@4.1.1|inter-ui-4.1.1.tgz|e392e4d71f18a7c1f23dfecd833d68fa05eeab41862686584e80fd2b5d87e9c0"
    "@expo-google-fonts/josefin-sans@0.4.2|expo-google-fonts-josefin-sans-0.4.2.tgz|15f73195c38535a39b4980be0d514157edd415e18728d8774a5d8d26a2efd342")
set(VELMOR_FONT_NAMES
    InterRegular InterMedium InterDisplayLight
    InterRegularTabular InterMediumTabular InterDisplayLightTabular
    JosefinSansLight)

set(font_root ${CMAKE_BINARY_DIR}/fonts)
set(font_script ${PROJECT_SOURCE_DIR}/ui/fonts/prepare_fonts.py)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${font_script})

set(font_files "")
foreach(name ${VELMOR_FONT_NAMES})
    list(APPEND font_files ${font_root}/prepared/${name}.ttf)
endforeach()

file(SHA256 ${font_script} script_hash)
set(font_stamp_text "${script_hash} ${VELMOR_FONT_PACKAGES}")
set(font_stamp ${font_root}/prepared/stamp)

set(fonts_ready TRUE)
if(EXISTS ${font_stamp})
    file(READ ${font_stamp} previous_stamp)
    if(NOT previous_stamp STREQUAL font_stamp_text)
        set(fonts_ready FALSE)
    endif()
else()
    set(fonts_ready FALSE)
endif()
foreach(file ${font_files})
    if(NOT EXISTS ${file})
        set(fonts_ready FALSE)
    endif()
endforeach()

function(velmor_font_failure text)
    message(FATAL_ERROR "Velmor fonts: ${text}")
endfunction()

if(NOT fonts_ready)
    # Debian's python3 first: another interpreter on PATH may lack the Debian modules.
    set(font_python "")
    foreach(candidate /usr/bin/python3 python3)
        find_program(candidate_path ${candidate} NO_CACHE)
        if(candidate_path)
            execute_process(COMMAND ${candidate_path} -c "import fontTools.subset, brotli"
                RESULT_VARIABLE has_modules OUTPUT_QUIET ERROR_QUIET)
            if(has_modules EQUAL 0)
                set(font_python ${candidate_path})
                break()
            endif()
        endif()
        unset(candidate_path)
    endforeach()
    if(NOT font_python)
        velmor_font_failure("python3 with fontTools and brotli is missing; install python3-fonttools and python3-brotli (scripts/install-deps), then configure again")
    endif()

    find_program(font_npm npm NO_CACHE)
    if(NOT font_npm)
        velmor_font_failure("npm is missing; install npm (scripts/install-deps), then configure again")
    endif()

    file(MAKE_DIRECTORY ${font_root}/packages)
    foreach(entry ${VELMOR_FONT_PACKAGES})
        string(REPLACE "|" ";" parts ${entry})
        list(GET parts 0 package)
        list(GET parts 1 tarball)
        list(GET parts 2 expected_hash)
        set(path ${font_root}/packages/${tarball})

        set(hash "")
        if(EXISTS ${path})
            file(SHA256 ${path} hash)
        endif()
        if(NOT hash STREQUAL expected_hash)
            file(REMOVE ${path})
            execute_process(COMMAND ${font_npm} pack --loglevel=error --pack-destination ${font_root}/packages ${package}
                WORKING_DIRECTORY ${font_root}/packages
                RESULT_VARIABLE npm_result OUTPUT_QUIET
                ERROR_FILE ${font_root}/npm.log)
            if(NOT npm_result EQUAL 0 OR NOT EXISTS ${path})
                velmor_font_failure("cannot fetch the npm package ${package} (offline? npm's words in ${font_root}/npm.log); connect to the npm registry, or put ${tarball} into ${font_root}/packages, then configure again")
            endif()
            file(SHA256 ${path} hash)
            if(NOT hash STREQUAL expected_hash)
                file(REMOVE ${path})
                velmor_font_failure("the npm package ${package} does not match its expected SHA-256 ${expected_hash}; it was removed")
            endif()
        endif()

        string(REGEX REPLACE "\\.tgz$" "" unpacked ${tarball})
        file(REMOVE_RECURSE ${font_root}/unpacked/${unpacked})
        file(MAKE_DIRECTORY ${font_root}/unpacked/${unpacked})
        file(ARCHIVE_EXTRACT INPUT ${path} DESTINATION ${font_root}/unpacked/${unpacked})
    endforeach()

    file(REMOVE_RECURSE ${font_root}/prepared)
    execute_process(COMMAND ${font_python} ${font_script}
            ${font_root}/unpacked/inter-ui-4.1.1/package
            ${font_root}/unpacked/expo-google-fonts-josefin-sans-0.4.2/package
            ${font_root}/prepared
        RESULT_VARIABLE prepare_result
        ERROR_VARIABLE prepare_error)
    if(NOT prepare_result EQUAL 0)
        string(STRIP "${prepare_error}" prepare_error)
        string(REGEX REPLACE ".*\n" "" prepare_error "${prepare_error}")
        velmor_font_failure("preparing the fonts failed: ${prepare_error}")
    endif()
    file(WRITE ${font_stamp} "${font_stamp_text}")
    message(STATUS "Velmor fonts: prepared in ${font_root}/prepared")
endif()

juce_add_binary_data(velmor_fonts
    HEADER_NAME VelmorFonts.h
    NAMESPACE VelmorFonts
    SOURCES ${font_files})
