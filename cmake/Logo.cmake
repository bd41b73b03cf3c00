# The wordmark's mark picture: ui/mark/MarkMaker.cpp draws it into the build tree when the tree
# is configured (juce_add_binary_data needs the file then), and again whenever the generator
# changes; velmor_logo embeds it (VelmorLogoData.h, namespace VelmorLogo: mark_png).
find_package(ZLIB REQUIRED)

set(VELMOR_MARK_MAKER ${PROJECT_SOURCE_DIR}/ui/mark/MarkMaker.cpp)
set(VELMOR_MARK_PNG ${CMAKE_CURRENT_BINARY_DIR}/logo/mark.png)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELMOR_MARK_MAKER})

if(NOT EXISTS ${VELMOR_MARK_PNG} OR ${VELMOR_MARK_MAKER} IS_NEWER_THAN ${VELMOR_MARK_PNG})
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/logo)
    try_run(velmor_mark_run velmor_mark_compiled
        ${CMAKE_CURRENT_BINARY_DIR}/logo/maker
        SOURCES ${VELMOR_MARK_MAKER}
        LINK_LIBRARIES ZLIB::ZLIB
        COMPILE_DEFINITIONS ${VELMOR_WARNINGS}
        COMPILE_OUTPUT_VARIABLE velmor_mark_compile_output
        RUN_OUTPUT_VARIABLE velmor_mark_run_output
        ARGS ${VELMOR_MARK_PNG})
    if(NOT velmor_mark_compiled OR NOT velmor_mark_run EQUAL 0 OR NOT EXISTS ${VELMOR_MARK_PNG})
        message(FATAL_ERROR "Could not draw the mark picture with ${VELMOR_MARK_MAKER}:\n"
            "${velmor_mark_compile_output}${velmor_mark_run_output}")
    endif()
endif()

juce_add_binary_data(velmor_logo
    HEADER_NAME VelmorLogoData.h
    NAMESPACE VelmorLogo
    SOURCES ${VELMOR_MARK_PNG})
set_target_properties(velmor_logo PROPERTIES POSITION_INDEPENDENT_CODE ON)
