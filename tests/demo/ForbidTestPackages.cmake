# Included after the project() call of the demo's configuration: any search
# for a package only the tests need stops the configuration.
set(tamo_test_only_packages "GTest|GMock|benchmark")
set(tamo_test_only_programs "sox")

macro(find_package tamo_package)
    if("${tamo_package}" MATCHES "^(${tamo_test_only_packages})$")
        message(FATAL_ERROR "the demo's configuration looks for ${tamo_package}, a test package")
    endif()
    _find_package(${ARGV})
endmacro()

macro(find_program tamo_variable)
    foreach(tamo_name ${ARGN})
        if("${tamo_name}" MATCHES "^(${tamo_test_only_programs})$")
            message(FATAL_ERROR "the demo's configuration looks for ${tamo_name}, a test program")
        endif()
    endforeach()
    _find_program(${ARGV})
endmacro()

# GoogleTest comes from its source tree, not from a search: point it nowhere.
set(TAMO_GTEST_SOURCE "${CMAKE_CURRENT_LIST_DIR}/no-googletest" CACHE PATH "" FORCE)
