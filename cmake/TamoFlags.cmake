# Compiler settings shared by every target.
#
# One source must give one sound: no fused multiply-add contraction anywhere,
# and on 32-bit x86 all floating point goes through SSE2 rather than the x87
# unit, so a Windows render matches a Linux render bit for bit.

add_compile_options(-Wall -Wextra -ffp-contract=off)

# Paths the compiler writes into objects (debug information, __FILE__) are
# relative to the source and build trees, so that no installed file names the
# folder it was built in. The build tree, inside the source tree, is named
# last, so its own prefix wins.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)

# Warnings fail the build where the project's own test command builds it
# (scripts/test turns this on); a user's build with a newer compiler that
# warns about something new still builds.
option(TAMO_WERROR "Treat compiler warnings as errors" OFF)
if(TAMO_WERROR)
    add_compile_options(-Werror)
endif()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
    add_compile_options(-msse2 -mfpmath=sse)
endif()

if(WIN32)
    add_compile_definitions(TAMO_WIN32=1 _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)
    # Executables and the DLL carry their own C and C++ runtime.
    add_link_options(-static -static-libgcc -static-libstdc++)
else()
    add_compile_definitions(TAMO_POSIX=1)
endif()

if(TAMO_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=thread)
endif()

# The asan preset: every target, the module included, with AddressSanitizer
# and UndefinedBehaviorSanitizer; any report fails the test that made it.
option(TAMO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TAMO_SANITIZE)
    # The instrumentation makes GCC warn of uninitialised values in library
    # templates (std::function inside std::regex) where there are none.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer -g -Wno-maybe-uninitialized)
    add_link_options(-fsanitize=address,undefined)
endif()

# Flags for the code that ends up inside the module: no exceptions, no RTTI
# surprises from the outside, nothing exported but the entry point.
function(tamo_module_code target)
    target_compile_options(${target} PRIVATE -fno-exceptions -fvisibility=hidden
                                             -fvisibility-inlines-hidden)
endfunction()

# tamo_library(name SOURCES ... DEPS ...)
# A static library of module code. An area without sources yet is an
# interface library, so that everything above it links unchanged.
function(tamo_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    if(ARG_SOURCES)
        add_library(${name} STATIC ${ARG_SOURCES})
        target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/source)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
        tamo_module_code(${name})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/source)
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()
