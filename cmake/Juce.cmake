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
