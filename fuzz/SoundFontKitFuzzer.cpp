// Any bytes as a SoundFont 2 file: its presets listed, its default preset
// read into a kit and planned.
#include "KitFuzzing.h"
#include "KitReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const testfiles::ScratchFolder& folder = kitfuzz::folder();
    folder.write("kit.sf2", kitfuzz::bytes(data, size));
    std::vector<kitimport::SoundFontPreset> presets;
    std::string error;
    kitimport::listSoundFontPresets(folder.file("kit.sf2"), &presets, &error);
    kitimport::Kit kit;
    if (kitimport::readSoundFontKit(folder.file("kit.sf2"), "", &kit, &error))
        kitfuzz::plan(kit);
    return 0;
}
