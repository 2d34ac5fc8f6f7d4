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

# Gives a console program or test executable the shared code's headers and
# definitions, and links it to the shared code (which carries JUCE).
function(corvantis_use_shared_code target)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Corvantis,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Corvantis,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE Corvantis)
endfunction()
