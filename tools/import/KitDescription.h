// What every importer reads a source kit into: instruments with their keys,
// velocity layers, gains and choke group, and the samples the layers play.
// The map writer (KitWriter.h) turns one of these into a Tamo kit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kitimport {

// `text` with its ASCII letters in lower case.
std::string lowerCase(std::string text);
// A key or a range of keys as reports show it: "36" or "36-38".
std::string keyText(int low, int high);

// Sample frames held in memory (SoundFont samples live inside the file).
struct SampleAudio {
    int rate = 44100;
    int channels = 1;
    // Depth of the source: 16 or less is written as 16-bit, more as 24-bit.
    int bits = 16;
    std::vector<float> frames; // interleaved, full scale +-1
};

// Where a layer's sound comes from: a file libsndfile reads, or frames
// already in memory; only the extent [start, end) is used.
struct SampleSource {
    std::string path;
    std::shared_ptr<const SampleAudio> audio;
    // Right channel held apart (a SoundFont's linked stereo pair).
    std::shared_ptr<const SampleAudio> rightAudio;
    int64_t start = 0;
    int64_t end = -1; // one past the last frame; -1: to the end
    int64_t rightStart = 0;
    int64_t rightEnd = -1;
    // For file names and messages.
    std::string name;
};

struct Layer {
    SampleSource sample;
    int velocityLow = 1; // 1..127, both ends included
    int velocityHigh = 127;
    double gain = 1.0; // linear
    double pan = 0.0;  // -1 left .. +1 right
};

struct Instrument {
    // What the source calls it (its name, or its first sample's).
    std::string name;
    // The pad label to prefer (the General MIDI name of its key); empty:
    // one made from the name.
    std::string label;
    int rootKey = 36;
    int keyLow = 36; // both ends included
    int keyHigh = 36;
    // False when the key is only a default the source gave (a Hydrogen
    // instrument without a MIDI note): the name then decides the pad.
    bool keyIsGm = true;
    // The source marks the instrument a hi-hat.
    bool hihat = false;
    // The source's choke group (any number the source uses); -1: none.
    int chokeGroup = -1;
    std::vector<Layer> layers;
};

struct Kit {
    std::string name; // the source's own name, a default for the map name
    std::vector<Instrument> instruments;
    // One line per layer, region, opcode or setting the import leaves out.
    std::vector<std::string> dropped;
};

} // namespace kitimport
