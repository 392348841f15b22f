# dossara_platform_library(<name> SOURCES ...): one stand-in library of platform/. Shared, so that a process holds
# one copy of its state (registry handles, code page, message-box answers, modal forms, running objects) however
# many of its modules link it; hidden visibility, so that only what its export header marks leaves the library.
# Reachable as Dossara::<name>.
function(dossara_platform_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    add_library(Dossara::${name} ALIAS ${name})
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/platform)
endfunction()
