# Fails unless the module's dynamic symbol table exports exactly `main` (or
# the one name given as EXPECTED) and, given READELF, unless the binary needs
# no shared C++ runtime and no desktop library (the panel loads X11,
# fontconfig and FreeType when it first opens).
# Arguments: -DMODULE=<file> -DLISTER=<nm or objdump> -DWINDOWS=<ON|OFF>
#            [-DEXPECTED=<name>] [-DREADELF=<readelf>]
if(NOT DEFINED EXPECTED)
    set(EXPECTED main)
endif()
if(WINDOWS)
    execute_process(COMMAND ${LISTER} -p ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
    string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[^\n]*\n)*)" table "${listing}")
    string(REGEX MATCHALL "\\][ \t]+[^ \t\n]+" names "${CMAKE_MATCH_1}")
else()
    execute_process(COMMAND ${LISTER} -D --defined-only ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
    string(REGEX MATCHALL " [TtDdBbRrVvWw] [^\n]+" names "${listing}")
endif()
if(failed)
    message(FATAL_ERROR "cannot list the exports of ${MODULE}")
endif()
list(TRANSFORM names REPLACE "^[] \t]+([A-Za-z][ \t]+)?" "")
if(NOT names STREQUAL EXPECTED)
    message(FATAL_ERROR "module exports [${names}], expected exactly [${EXPECTED}]")
endif()
message(STATUS "exports: ${names}")
if(READELF)
    execute_process(COMMAND ${READELF} -d ${MODULE} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
    if(failed OR dynamic MATCHES "NEEDED[^\n]*(libstdc\\+\\+|libgcc_s)")
        message(FATAL_ERROR "${MODULE} needs a shared C++ runtime (or cannot be read)")
    endif()
    if(dynamic MATCHES "NEEDED[^\n]*(libX11|libxcb|libfontconfig|libfreetype)")
        message(FATAL_ERROR "${MODULE} links a desktop library: ${CMAKE_MATCH_1}")
    endif()
endif()
