# JUCE compiled once, into one static library that everything else links.
# The module targets carry their sources, so they are linked privately here and their include
# directories and definitions are passed on by hand.

find_package(PkgConfig REQUIRED)
# Debian's JUCE leaves out its bundled codecs; the system libraries stand in for them.
pkg_check_modules(VORN_SYSTEM_CODECS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg zlib libpng libjpeg)

add_library(vorn_juce STATIC)

target_link_libraries(vorn_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_recommended_config_flags
    PUBLIC
        PkgConfig::VORN_SYSTEM_CODECS)

target_compile_definitions(vorn_juce PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_JACK=1
    JUCE_JACK_CLIENT_NAME="VORN MIRREL"
    JUCE_ALSA=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# Consumers see JUCE's headers as system headers, so its warnings stay out of ours.
target_include_directories(vorn_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:vorn_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(vorn_juce INTERFACE
    $<TARGET_PROPERTY:vorn_juce,COMPILE_DEFINITIONS>)
