# Debian's JUCE 7.0.5 through its CMake config. The switches below avoid packages the
# platform lacks (VST2 headers, WebKit, curl) and codecs Debian strips from the modules.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

set(VELMOR_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)

# Release links use every core (JUCE's default LTO flag links serially).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_link_options($<$<CONFIG:Release>:-flto=auto>)
endif()

# JUCE links its modules privately into the shared code library (velmor_shared, app/): a target
# that links the library and includes JUCE headers takes over its include directories and
# definitions, and compiles its own files with the project's warnings.
function(velmor_use_shared_code target)
    target_link_libraries(${target} PRIVATE velmor_shared)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}
        $<TARGET_PROPERTY:velmor_shared,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:velmor_shared,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE ${VELMOR_WARNINGS})
endfunction()
