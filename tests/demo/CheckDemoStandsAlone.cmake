cmake_minimum_required(VERSION 3.25)
# Arguments: -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch build folder>
#            -DFORBID=<ForbidTestPackages.cmake>
set(test_only_packages sox googletest libgtest-dev libgmock-dev libbenchmark-dev)

# 1. The product's package list, which scripts/demo installs alone, and its
#    configure line.
file(READ ${SOURCE_DIR}/scripts/packages package_lists)
if(NOT package_lists MATCHES "\nproduct_packages=\\(([^)]*)\\)")
    message(FATAL_ERROR "scripts/packages has no product_packages=( ... ) list")
endif()
string(REGEX REPLACE "#[^\n]*" "" listed "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "[^ \t\n]+" listed "${listed}")
foreach(package IN LISTS test_only_packages)
    if(package IN_LIST listed)
        message(FATAL_ERROR "the product's package list holds the test-only package ${package}")
    endif()
endforeach()
file(READ ${SOURCE_DIR}/scripts/demo demo)
if(NOT demo MATCHES "\ninstall_packages scripts/demo \"\\$\\{product_packages\\[@\\]\\}\"\n")
    message(FATAL_ERROR "scripts/demo no longer installs the product's packages alone")
endif()
if(NOT demo MATCHES "\ncmake --preset demo\n")
    message(FATAL_ERROR "scripts/demo no longer configures with `cmake --preset demo`")
endif()

# 2. That configuration, in a scratch folder, with the test packages unsearchable.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --preset demo -B ${WORK_DIR}
                        -DCMAKE_PROJECT_INCLUDE=${FORBID}
                WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
    message(FATAL_ERROR "the demo's configuration failed without the test packages:\n${output}")
endif()

# 3. Every pkg-config module and header it found belongs to a package on the list.
find_program(DPKG dpkg)
find_program(PKG_CONFIG pkg-config)
if(NOT DPKG OR NOT PKG_CONFIG)
    message(STATUS "no dpkg here: the packages behind the found files are not checked")
    return()
endif()
file(STRINGS ${WORK_DIR}/CMakeCache.txt cache)
set(found_files)
foreach(line IN LISTS cache)
    if(line MATCHES "^__pkg_config_arguments_[A-Za-z0-9_]+:INTERNAL=(.*)$")
        set(arguments ${CMAKE_MATCH_1})
        list(REMOVE_ITEM arguments REQUIRED QUIET IMPORTED_TARGET GLOBAL NO_CMAKE_PATH
             NO_CMAKE_ENVIRONMENT_PATH)
        foreach(module IN LISTS arguments)
            execute_process(COMMAND ${PKG_CONFIG} --path ${module} OUTPUT_VARIABLE pc
                            OUTPUT_STRIP_TRAILING_WHITESPACE)
            list(APPEND found_files ${pc})
        endforeach()
    elseif(line MATCHES "^TAMO_CLI11_INCLUDE_DIR:PATH=(.+)$")
        list(APPEND found_files ${CMAKE_MATCH_1}/CLI/CLI.hpp)
    elseif(line MATCHES "^X11_X11_INCLUDE_PATH:PATH=(.+)$")
        list(APPEND found_files ${CMAKE_MATCH_1}/X11/Xlib.h)
    endif()
endforeach()
if(NOT found_files)
    message(FATAL_ERROR "found no dependencies in ${WORK_DIR}/CMakeCache.txt to check")
endif()
foreach(file IN LISTS found_files)
    file(REAL_PATH ${file} real)
    execute_process(COMMAND ${DPKG} -S ${file} OUTPUT_VARIABLE owner RESULT_VARIABLE unknown
                    ERROR_QUIET)
    if(unknown)
        execute_process(COMMAND ${DPKG} -S ${real} OUTPUT_VARIABLE owner RESULT_VARIABLE unknown
                        ERROR_QUIET)
    endif()
    if(unknown)
        message(FATAL_ERROR "${file}, found by the demo's configuration, is in no package")
    endif()
    string(REGEX REPLACE "[:,].*" "" owner "${owner}")
    if(NOT owner IN_LIST listed)
        message(FATAL_ERROR "${file} comes from ${owner}, which scripts/demo does not install")
    endif()
    message(STATUS "${owner}: ${file}")
endforeach()
message(STATUS "the demo configures with its own packages alone")
