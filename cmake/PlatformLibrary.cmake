include(GenerateExportHeader)

# dossara_platform_library(<name> [STATIC_TWIN] SOURCES ...): one stand-in library of platform/. Shared, so that a
# process holds one copy of its state (registry handles, code page, message-box answers, modal forms, running
# objects) however many of its modules link it; hidden visibility, so that only what its export header marks leaves
# the library. Reachable as Dossara::<name>. platform_<part> gets the generated header "<part>/<Part>Export.h" with
# the macro <PART>_EXPORT (platform_win: "win/WinExport.h", WIN_EXPORT).
# STATIC_TWIN: the same objects also make the static library Dossara::<name>_static, for a program that must carry
# its platform parts itself (a packaged viewer runs far from the program folder). A program links either the shared
# libraries or the twins, never both. A library with a twin gives what it builds on with dossara_link.
set(DOSSARA_EXPORT_HEADERS ${CMAKE_BINARY_DIR}/export)

function(dossara_platform_library name)
    cmake_parse_arguments(ARG "STATIC_TWIN" "" "SOURCES" ${ARGN})
    if(ARG_STATIC_TWIN)
        add_library(${name}_objects OBJECT ${ARG_SOURCES})
        set_target_properties(${name}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
        # The export header's switch, which CMake sets by itself only for a shared library's own sources.
        target_compile_definitions(${name}_objects PRIVATE ${name}_EXPORTS)
        target_include_directories(${name}_objects PRIVATE ${CMAKE_SOURCE_DIR}/platform ${DOSSARA_EXPORT_HEADERS})
        add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
    else()
        add_library(${name} SHARED ${ARG_SOURCES})
        set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
    add_library(Dossara::${name} ALIAS ${name})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/platform ${DOSSARA_EXPORT_HEADERS})
    string(REGEX REPLACE "^platform_" "" part ${name})
    string(TOUPPER ${part} macro)
    string(SUBSTRING ${macro} 0 1 first)
    string(SUBSTRING ${part} 1 -1 rest)
    generate_export_header(${name} EXPORT_MACRO_NAME ${macro}_EXPORT
                           EXPORT_FILE_NAME ${DOSSARA_EXPORT_HEADERS}/${part}/${first}${rest}Export.h)
    if(ARG_STATIC_TWIN)
        dossara_static_twin(${name} ${name})
    endif()
endfunction()

# dossara_twin_library(<name> ALIAS <alias> SOURCES ... [INCLUDE <dirs>]): a static library of ours over platform
# libraries that the programs of the program folder and a packaged viewer both need: Dossara::<alias> links the
# shared platform libraries, Dossara::<alias>_static their twins; both hold the same objects.
function(dossara_twin_library name)
    cmake_parse_arguments(ARG "" "ALIAS" "SOURCES;INCLUDE" ${ARGN})
    add_library(${name}_objects OBJECT ${ARG_SOURCES})
    target_include_directories(${name}_objects PRIVATE ${ARG_INCLUDE})
    add_library(${name} STATIC $<TARGET_OBJECTS:${name}_objects>)
    add_library(Dossara::${ARG_ALIAS} ALIAS ${name})
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE})
    dossara_static_twin(${name} ${ARG_ALIAS})
endfunction()

function(dossara_static_twin name alias)
    add_library(${name}_static STATIC $<TARGET_OBJECTS:${name}_objects>)
    add_library(Dossara::${alias}_static ALIAS ${name}_static)
    get_target_property(includes ${name} INTERFACE_INCLUDE_DIRECTORIES)
    if(includes)
        target_include_directories(${name}_static PUBLIC ${includes})
    endif()
endfunction()

# dossara_link(<name> PUBLIC|PRIVATE <items>...): what a library made by the two functions above builds on. Its
# objects are compiled against every item; its static twin, when it has one, links the twin of every library of
# ours that has one.
function(dossara_link name)
    set(objects_items)
    set(twin_items)
    foreach(item ${ARGN})
        if(NOT item MATCHES "^(PUBLIC|PRIVATE|INTERFACE)$")
            list(APPEND objects_items ${item})
        endif()
        set(real ${item})
        if(TARGET ${item})
            get_target_property(aliased ${item} ALIASED_TARGET)
            if(aliased)
                set(real ${aliased})
            endif()
        endif()
        if(TARGET ${real}_static)
            list(APPEND twin_items ${real}_static)
        else()
            list(APPEND twin_items ${item})
        endif()
    endforeach()
    target_link_libraries(${name}_objects PRIVATE ${objects_items})
    target_link_libraries(${name} ${ARGN})
    if(TARGET ${name}_static)
        target_link_libraries(${name}_static ${twin_items})
    endif()
endfunction()
