/*
 * Completes an import with a manifest of the kit's files and, when an LV2 folder is given, a
 * preset for the kit. The preset's settings are read from a newly opened instance of the module,
 * with the kit's name set on it. The preset is written before the manifest because its file paths
 * are listed there. A failed preset is only reported; the manifest's result is what the caller
 * gets, and importKit removes the kit when that fails.
 */
#include "KitRecord.h"

#include <filesystem>
#include <memory>

#include "HostProgram.h"
#include "KitManifest.h"
#include "Lv2Presets.h"
#include "instrument/DrumKit.h"

namespace kitimport {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kProgramCount = 20;

// The module's values for its first program renamed to the kit.
bool readPresetSettings(const KitRecordRequest& request, kitlibrary::PresetSettings* settings,
                        std::string* error) {
    hostlib::LoadedModule module;
    std::unique_ptr<hostlib::PluginInstance> plugin;
    if (!tamohost::openPlugin(request.modulePath, 44100, 512, &module, &plugin, error))
        return false;
    plugin->dispatch(kOpSetProgram, 0, 0);
    std::vector<char> name(request.kitName.begin(), request.kitName.end());
    name.push_back('\0');
    // The rename precedes the reads below, so names and parameters are taken with the kit's name
    // set.
    plugin->dispatch(kOpSetProgramName, 0, 0, name.data());
    settings->label = request.kitName;
    settings->program = 0;
    settings->programNames.clear();
    for (int32_t program = 0; program < kProgramCount; ++program) {
        char text[256] = {};
        plugin->dispatch(kOpProgramNameAt, program, 0, text);
        // Caps a name at 255 characters; a program that writes nothing leaves the zeroed buffer,
        // hence an empty name.
        text[sizeof text - 1] = '\0';
        settings->programNames.push_back(text);
    }
    settings->parameters.clear();
    for (int32_t index = 0; index < kKitParameterCount; ++index)
        settings->parameters.push_back(plugin->getParameter(index));
    // Replaces the value just read from the module, so it must come after the loop has filled the
    // list.
    settings->parameters[kParamVelocity] = request.velocity;
    return true;
}

} // namespace

bool recordImportedKit(const KitRecordRequest& request, const WrittenKit& written,
                       std::ostream& out, std::string* error) {
    kitlibrary::KitManifest manifest;
    manifest.name = request.kitName;
    manifest.source = request.source;
    manifest.format = request.format;
    const fs::path folder(request.kitFolder);
    std::error_code code;
    // Manifest paths are relative to the kit folder, with forward slashes: /kits/Rock.txt in /kits
    // becomes Rock.txt.
    manifest.files.push_back(fs::path(written.mapPath).lexically_relative(folder).generic_string());
    for (const auto& entry : fs::recursive_directory_iterator(written.sampleFolder, code))
        if (entry.is_regular_file(code))
            manifest.files.push_back(entry.path().lexically_relative(folder).generic_string());

    if (!request.lv2Folder.empty()) {
        kitlibrary::PresetSettings settings;
        std::string problem;
        // The preset is written only if the settings could be read, and `problem` tells which of
        // the two steps failed.
        if (readPresetSettings(request, &settings, &problem) &&
            kitlibrary::writeKitPreset(request.lv2Folder, request.kitName, settings,
                                       &manifest.presetFiles, &problem))
            out << "  preset:  " << fs::path(manifest.presetFiles.front()).parent_path().string()
                << " (\"" << request.kitName << "\", Velocity " << request.velocity << ")\n";
        else
            out << "  no LV2 preset: " << problem << "\n";
    }
    return kitlibrary::writeKitManifest(
        kitlibrary::kitManifestPath(request.kitFolder, request.kitName), manifest, error);
}

} // namespace kitimport
