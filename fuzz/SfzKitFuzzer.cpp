// Any bytes as an SFZ file beside two real samples (and itself, to be
// included), read into a kit and planned.
#include "KitFuzzing.h"
#include "KitReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const testfiles::ScratchFolder& folder = kitfuzz::folder();
    folder.write("kit.sfz", kitfuzz::bytes(data, size));
    kitimport::Kit kit;
    std::string error;
    if (kitimport::readSfzKit(folder.file("kit.sfz"), &kit, &error))
        kitfuzz::plan(kit);
    return 0;
}
