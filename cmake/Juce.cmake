# Finds JUCE (Debian's package, or a source tree given in ZEVERU_JUCE_DIR) and sets what every
# target of ours needs to build against it: common definitions, the codec libraries Debian's JUCE
# leaves out, options that exist only in JUCE 8, and our warning flags.

if(ZEVERU_JUCE_DIR)
    add_subdirectory("${ZEVERU_JUCE_DIR}" juce EXCLUDE_FROM_ALL)
    set(ZEVERU_JUCE_MODULES "${ZEVERU_JUCE_DIR}/modules")
else()
    find_package(JUCE CONFIG REQUIRED)
    set(ZEVERU_JUCE_MODULES "${JUCE_MODULES_DIR}")
endif()

file(STRINGS "${ZEVERU_JUCE_MODULES}/juce_core/system/juce_StandardHeader.h" _major
     REGEX "#define JUCE_MAJOR_VERSION")
string(REGEX MATCH "[0-9]+" ZEVERU_JUCE_MAJOR "${_major}")
message(STATUS "Building against JUCE ${ZEVERU_JUCE_MAJOR} from ${ZEVERU_JUCE_MODULES}")

set(ZEVERU_JUCE_COMMON_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# juce_add_plugin in JUCE 7 swallows unknown keywords as values of the previous one.
set(ZEVERU_JUCE8_PLUGIN_OPTIONS "")
if(ZEVERU_JUCE_MAJOR GREATER_EQUAL 8)
    list(APPEND ZEVERU_JUCE8_PLUGIN_OPTIONS VST3_AUTO_MANIFEST FALSE)
else()
    list(APPEND ZEVERU_JUCE_COMMON_DEFINITIONS JUCE_DISPLAY_SPLASH_SCREEN=0)
endif()

# Debian's JUCE is built without its bundled FLAC and Ogg code: link the system's.
set(ZEVERU_JUCE_CODECS "")
if(NOT ZEVERU_JUCE_DIR)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(ZEVERU_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
    set(ZEVERU_JUCE_CODECS PkgConfig::ZEVERU_CODECS)
    # Its graphics module uses the system's image libraries; juce_add_* targets get them by
    # themselves, our own static libraries need them named.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        list(APPEND ZEVERU_JUCE_CODECS juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
endif()

# JUCE's own sources compile inside our targets, so warnings go on our files only: each target's
# own sources from this repository. CI turns them into errors.
option(ZEVERU_WARNINGS_AS_ERRORS "Fail the build on any warning in our own sources" OFF)
set(ZEVERU_WARNING_FLAGS -Wall -Wextra -Wshadow)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC notes that an eight-float vector passes differently with and without AVX; ours never
    # cross a call (room/dsp/Dispatch.h inlines them), so the note says nothing of our code.
    list(APPEND ZEVERU_WARNING_FLAGS -Wno-psabi)
endif()
if(ZEVERU_WARNINGS_AS_ERRORS)
    list(APPEND ZEVERU_WARNING_FLAGS -Werror)
endif()

function(zeveru_warnings target)
    get_target_property(_sources ${target} SOURCES)
    get_target_property(_dir ${target} SOURCE_DIR)
    set(_ours "")
    foreach(_source ${_sources})
        if(_source MATCHES "^\\$<")
            continue() # generator expressions: JUCE's, or another target's objects
        endif()
        get_filename_component(_path "${_source}" ABSOLUTE BASE_DIR "${_dir}")
        if(_path MATCHES "^${CMAKE_SOURCE_DIR}/(source|tests|tools|bench|fuzz)/")
            list(APPEND _ours "${_path}")
        endif()
    endforeach()
    set_source_files_properties(${_ours} DIRECTORY "${CMAKE_SOURCE_DIR}" "${_dir}"
        PROPERTIES COMPILE_OPTIONS "${ZEVERU_WARNING_FLAGS}")
endfunction()

# An object library of ours that JUCE's module code reaches only in the libraries its objects go
# into: it compiles against these modules' headers with the JUCE settings every target of ours shares,
# so its objects agree with JUCE's code wherever they land.
function(zeveru_compile_against_juce target)
    foreach(module ${ARGN})
        target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_compile_definitions(${target} PRIVATE ${ZEVERU_JUCE_COMMON_DEFINITIONS})
    target_link_libraries(${target} PRIVATE juce::juce_recommended_config_flags)
endfunction()

# A target that links one of our JUCE-carrying static libraries also needs that library's JUCE
# include paths and definitions, which JUCE keeps private.
function(zeveru_use_juce_of target library)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE ${library})
endfunction()

