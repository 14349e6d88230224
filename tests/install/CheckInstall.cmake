# Arguments: -DBUILD_DIR=<build folder> -DPREFIX=<scratch prefix>
#            -DMODULE_NAME=<Tamo.so|Tamo.dll> -DHOST_NAME=<tamo-host[.exe]>
#            -DRUN_HOST=<1|0> [-DIMPORT_LIBRARY=<the library tamo-host import loads>]
#            -DSOURCE_DIR=<source tree> [-DLV2=1] [-DSANITIZED=1]
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE errors)
if(failed)
    message(FATAL_ERROR "cmake --install failed:\n${errors}")
endif()

set(bundle ${PREFIX}/lib/tamo-drums)
foreach(file ${MODULE_NAME} ${HOST_NAME} ${IMPORT_LIBRARY} "GM Real Drumset.txt" "FX Soundset.txt" Drums.smps)
    if(NOT EXISTS "${bundle}/${file}")
        message(FATAL_ERROR "the installed bundle has no ${file}")
    endif()
endforeach()
file(GLOB kit_folders LIST_DIRECTORIES true ${bundle}/Kits/*)
if(NOT kit_folders)
    message(FATAL_ERROR "the installed bundle has no sample folders under Kits/")
endif()

# Nothing installed names the trees it was built from: neither a binary (its
# debug information, a compiled-in default) nor a text. A sanitizer build is
# never installed for use, and GCC's UndefinedBehaviorSanitizer writes its
# source locations without the prefix maps, so it is not held to this.
set(trees ${SOURCE_DIR} ${BUILD_DIR})
if(SANITIZED)
    set(trees "")
endif()
foreach(tree ${trees})
    execute_process(COMMAND grep -rlF --binary-files=text ${tree} ${PREFIX}
                    OUTPUT_VARIABLE naming RESULT_VARIABLE status)
    if(status EQUAL 0)
        message(FATAL_ERROR "installed files name ${tree}:\n${naming}")
    elseif(NOT status EQUAL 1)
        message(FATAL_ERROR "grep could not read the installed files")
    endif()
endforeach()

# The LV2 bundle plays the module's kits, installed once beside it.
if(LV2)
    set(lv2_bundle ${PREFIX}/lib/lv2/tamo.lv2)
    foreach(file manifest.ttl tamo.ttl tamo_dsp.so tamo_ui.so)
        if(NOT EXISTS "${lv2_bundle}/${file}")
            message(FATAL_ERROR "the installed LV2 bundle has no ${file}")
        endif()
    endforeach()
    file(GLOB_RECURSE lv2_maps "${lv2_bundle}/*.txt" "${lv2_bundle}/*.smps" "${lv2_bundle}/*.wav")
    list(LENGTH lv2_maps copied)
    if(copied OR EXISTS "${lv2_bundle}/Kits")
        message(FATAL_ERROR "the installed LV2 bundle carries ${copied} kit files of its own")
    endif()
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
