# tamo_embed_bitmaps(<target> DIRECTORY <dir> [TABLE] [RC])
#
# Builds the bitmaps <dir>/<id>.bmp into <target> under their numeric ids:
#   TABLE  a generated source whose tamoEmbeddedBitmap(id, size) answers the
#          file bytes (the pixel backend decodes them);
#   RC     a generated resource script compiled into the binary, for
#          loading by id through the system.
# Without either option the platform's own way is used: RC on Windows,
# TABLE elsewhere. The file list is taken again whenever the folder changes,
# so bitmaps added later need no change here; ids without a file are simply
# not found at run time.
function(tamo_embed_bitmaps target)
    cmake_parse_arguments(ARG "TABLE;RC" "DIRECTORY" "" ${ARGN})
    if(NOT ARG_TABLE AND NOT ARG_RC)
        if(WIN32)
            set(ARG_RC ON)
        else()
            set(ARG_TABLE ON)
        endif()
    endif()
    file(GLOB candidates CONFIGURE_DEPENDS "${ARG_DIRECTORY}/*.bmp")
    set(files)
    set(ids)
    foreach(path IN LISTS candidates)
        get_filename_component(name "${path}" NAME_WE)
        if(name MATCHES "^[0-9]+$")
            list(APPEND files "${path}")
            list(APPEND ids "${name}")
        endif()
    endforeach()
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_bitmaps")

    if(ARG_TABLE)
        set(body "// Generated: the bitmaps of ${target}, by resource id.\n")
        string(APPEND body "#include <cstddef>\n#include <cstdint>\n\n")
        string(APPEND body "#define TAMO_TEXT2(x) #x\n#define TAMO_TEXT(x) TAMO_TEXT2(x)\n")
        string(APPEND body "#define TAMO_LABEL(name) TAMO_TEXT(__USER_LABEL_PREFIX__) #name\n")
        # The PE assembler has no .previous: return to .text, where the
        # compiler's top-level output stands.
        string(APPEND body "#if defined(_WIN32)\n#define TAMO_SECTION \".section .rdata,\\\"dr\\\"\\n\"\n")
        string(APPEND body "#define TAMO_BACK \".text\\n\"\n")
        string(APPEND body "#else\n#define TAMO_SECTION \".section .rodata\\n\"\n")
        string(APPEND body "#define TAMO_BACK \".previous\\n\"\n#endif\n\n")
        set(rows "")
        foreach(path id IN ZIP_LISTS files ids)
            string(APPEND body "__asm__(TAMO_SECTION \".balign 4\\n\" TAMO_LABEL(tamoBitmap${id}) \":\\n\"\n")
            string(APPEND body "        \".incbin \\\"${path}\\\"\\n\" TAMO_LABEL(tamoBitmap${id}End) \":\\n\" TAMO_BACK);\n")
            string(APPEND body "extern \"C\" const uint8_t tamoBitmap${id}[];\n")
            string(APPEND body "extern \"C\" const uint8_t tamoBitmap${id}End[];\n")
            string(APPEND rows "    {${id}, tamoBitmap${id}, tamoBitmap${id}End},\n")
        endforeach()
        string(APPEND body "\nnamespace {\nstruct Entry {\n    int32_t id;\n    const uint8_t* begin;\n    const uint8_t* end;\n};\n")
        string(APPEND body "const Entry entries[] = {\n${rows}    {-1, nullptr, nullptr},\n};\n} // namespace\n\n")
        string(APPEND body "extern \"C\" const uint8_t* tamoEmbeddedBitmap(int32_t id, size_t* size) {\n")
        string(APPEND body "    for (const Entry& e : entries)\n        if (e.id == id && e.begin != nullptr) {\n")
        string(APPEND body "            if (size != nullptr)\n                *size = static_cast<size_t>(e.end - e.begin);\n")
        string(APPEND body "            return e.begin;\n        }\n    if (size != nullptr)\n        *size = 0;\n    return nullptr;\n}\n")
        file(CONFIGURE OUTPUT "${out}.cpp" CONTENT "${body}")
        target_sources(${target} PRIVATE "${out}.cpp")
        # No debug information for the table: the section switches of the
        # embedding confuse the assembler's location views on some targets.
        set_source_files_properties("${out}.cpp" TARGET_DIRECTORY ${target}
                                    PROPERTIES OBJECT_DEPENDS "${files}" COMPILE_OPTIONS "-g0")
    endif()

    if(ARG_RC AND files)
        set(body "// Generated: the bitmaps of ${target}, by resource id.\n")
        foreach(path id IN ZIP_LISTS files ids)
            string(APPEND body "${id} BITMAP \"${path}\"\n")
        endforeach()
        file(CONFIGURE OUTPUT "${out}.rc" CONTENT "${body}")
        target_sources(${target} PRIVATE "${out}.rc")
        set_source_files_properties("${out}.rc" TARGET_DIRECTORY ${target}
                                    PROPERTIES OBJECT_DEPENDS "${files}")
    endif()
endfunction()
