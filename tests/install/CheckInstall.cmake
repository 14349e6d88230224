# Arguments: -DBUILD_DIR=<build folder> -DPREFIX=<scratch prefix>
#            -DMODULE_NAME=<Tamo.so|Tamo.dll> -DHOST_NAME=<tamo-host[.exe]>
#            -DRUN_HOST=<1|0> [-DIMPORT_LIBRARY=<the library tamo-host import loads>]
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE errors)
if(failed)
    message(FATAL_ERROR "cmake --install failed:\n${errors}")
endif()

set(bundle ${PREFIX}/lib/tamo)
foreach(file ${MODULE_NAME} ${HOST_NAME} ${IMPORT_LIBRARY} "GM Real Drumset.txt" "FX Soundset.txt" Drums.smps)
    if(NOT EXISTS "${bundle}/${file}")
        message(FATAL_ERROR "the installed bundle has no ${file}")
    endif()
endforeach()
file(GLOB kit_folders LIST_DIRECTORIES true ${bundle}/Kits/*)
if(NOT kit_folders)
    message(FATAL_ERROR "the installed bundle has no sample folders under Kits/")
endif()

if(RUN_HOST)
    execute_process(COMMAND ${PREFIX}/bin/${HOST_NAME} info RESULT_VARIABLE failed
                    OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(failed OR NOT output MATCHES "module: +${bundle}/${MODULE_NAME}")
        message(FATAL_ERROR "bin/${HOST_NAME} info did not load the installed module:\n${output}")
    endif()
endif()
if(RUN_HOST AND IMPORT_LIBRARY)
    # The importer itself answers for a source that does not exist.
    execute_process(COMMAND ${PREFIX}/bin/${HOST_NAME} import ${PREFIX}/no-such-kit
                    OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT output MATCHES "cannot find ${PREFIX}/no-such-kit")
        message(FATAL_ERROR "bin/${HOST_NAME} import did not load the installed importer:\n${output}")
    endif()
endif()
message(STATUS "installed bundle in ${bundle}")
