# Arguments: -DBUILD_DIR=<build folder> -DPREFIX=<scratch prefix>
#            -DMODULE_NAME=<Tamo.so|Tamo.dll> -DHOST_NAME=<tamo-host[.exe]>
#            -DRUN_HOST=<1|0>
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE errors)
if(failed)
    message(FATAL_ERROR "cmake --install failed:\n${errors}")
endif()

set(bundle ${PREFIX}/lib/tamo)
foreach(file ${MODULE_NAME} ${HOST_NAME} "GM Real Drumset.txt" "FX Soundset.txt" Drums.smps)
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
message(STATUS "installed bundle in ${bundle}")
