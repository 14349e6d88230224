// Any bytes as a DrumGizmo kit of three files, drumkit.xml, midimap.xml and
// instrument.xml (the parts of the input between "\n==\n"), beside two real
// samples; read into a kit, planned, and its hits mixed.
#include "KitFuzzing.h"
#include "KitReaders.h"
#include "SampleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const testfiles::ScratchFolder& folder = kitfuzz::folder();
    const std::vector<std::string> files = kitfuzz::parts(kitfuzz::bytes(data, size), 3);
    folder.write("drumkit.xml", files[0]);
    folder.write("midimap.xml", files[1]);
    folder.write("instrument.xml", files[2]);
    kitimport::Kit kit;
    std::string error;
    if (!kitimport::readDrumGizmoKit(folder.file("drumkit.xml"), &kit, &error))
        return 0;
    kitfuzz::plan(kit);
    // The hits are mixed when a kit is written; a few of them here.
    int mixed = 0;
    for (const kitimport::Instrument& instrument : kit.instruments)
        for (const kitimport::Layer& layer : instrument.layers)
            if (mixed++ < 4) {
                kitimport::SampleAudio audio;
                kitimport::readSample(layer.sample, &audio, &error);
            }
    return 0;
}
