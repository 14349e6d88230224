// Any bytes as a Hydrogen drumkit.xml beside two real samples, read into a
// kit and planned.
#include "KitFuzzing.h"
#include "KitReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const testfiles::ScratchFolder& folder = kitfuzz::folder();
    folder.write("drumkit.xml", kitfuzz::bytes(data, size));
    kitimport::Kit kit;
    std::string error;
    if (kitimport::readHydrogenKit(folder.file("drumkit.xml"), &kit, &error))
        kitfuzz::plan(kit);
    return 0;
}
