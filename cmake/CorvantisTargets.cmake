# Helpers shared by the tests, benchmarks and tools.

set(CORVANTIS_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")

if(APPLE)
    set(_defaultVst3Dir "$ENV{HOME}/Library/Audio/Plug-Ins/VST3")
else()
    set(_defaultVst3Dir "$ENV{HOME}/.vst3")
endif()
set(CORVANTIS_VST3_INSTALL_DIR "${_defaultVst3Dir}" CACHE PATH "Where cmake --install puts Corvantis.vst3")
if(APPLE)
    set(_defaultLv2Dir "$ENV{HOME}/Library/Audio/Plug-Ins/LV2")
else()
    set(_defaultLv2Dir "$ENV{HOME}/.lv2")
endif()
set(CORVANTIS_LV2_INSTALL_DIR "${_defaultLv2Dir}" CACHE PATH "Where cmake --install puts Corvantis.lv2")

# The catalogue of the factory resources, in the order of the BinaryData table.
file(STRINGS "${CMAKE_SOURCE_DIR}/assets/catalogue.txt" CORVANTIS_RESOURCE_FILES REGEX "^[^#].*")

# BinaryData.h only declares the table, so it is written at configure time and
# the shared code can compile before the resources themselves exist.
set(_header "// Generated from assets/catalogue.txt; do not edit.\n#pragma once\n\nnamespace BinaryData\n{\n")
foreach(_file IN LISTS CORVANTIS_RESOURCE_FILES)
    string(REPLACE "." "_" _symbol "${_file}")
    string(APPEND _header "    extern const char* ${_symbol};\n    extern const int ${_symbol}Size;\n\n")
endforeach()
list(LENGTH CORVANTIS_RESOURCE_FILES _count)
string(APPEND _header "    const int namedResourceListSize = ${_count};\n")
string(APPEND _header "    extern const char* namedResourceList[];\n    extern const char* originalFilenames[];\n\n")
string(APPEND _header "    const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);\n")
string(APPEND _header "    const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8);\n}\n")
file(MAKE_DIRECTORY "${CORVANTIS_GENERATED_DIR}")
file(CONFIGURE OUTPUT "${CORVANTIS_GENERATED_DIR}/BinaryData.h" CONTENT "${_header}" @ONLY)

# Links a program or library to the plug-in's core (processor, resources, DSP and
# JUCE), with their headers and definitions.
function(corvantis_use_shared_code target)
    target_link_libraries(${target} PRIVATE corvantis_core)
endfunction()

# A plug-in module exports only the symbols listed in <base>.map (a linker version
# script; <base>.exp, the same list, where the linker is Apple's); nothing of the
# libraries linked into it.
function(corvantis_export_only target base)
    if(APPLE)
        target_link_options(${target} PRIVATE "LINKER:-exported_symbols_list,${base}.exp")
    else()
        target_link_options(${target} PRIVATE "LINKER:--version-script=${base}.map")
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${base}.map")
endfunction()

# Proves that a layer uses nothing above it: every object of the layer, linked on
# its own with only the libraries it may use, into a module that must resolve all
# of its symbols. A call upward fails this link, and with it the build. (The
# sanitizer builds leave their runtime to the executable, so they skip it.)
function(corvantis_check_layer layer)
    if(CORVANTIS_SANITIZE OR CORVANTIS_FUZZ OR APPLE)
        return()
    endif()
    add_library(${layer}_layer_check MODULE "${CMAKE_SOURCE_DIR}/cmake/LayerCheck.cpp")
    target_link_libraries(${layer}_layer_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>" ${ARGN})
    target_link_options(${layer}_layer_check PRIVATE "LINKER:--no-undefined")
endfunction()
