// What every importer reads a source kit into: instruments with their keys,
// velocity layers, gains and choke group, and the samples the layers play.
// The map writer (KitWriter.h) turns one of these into a Tamo kit.
#pragma once

#include <cstdint>
#include <functional>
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
    // Makes the frames when the kit is written (a mix of several files),
    // so that a kit of many hits is never held in memory at once.
    std::function<bool(SampleAudio*, std::string*)> make;
    // Right channel held apart (a SoundFont's linked stereo pair).
    std::shared_ptr<const SampleAudio> rightAudio;
    int64_t start = 0;
    int64_t end = -1; // one past the last frame; -1: to the end
    int64_t rightStart = 0;
    int64_t rightEnd = -1;
    // For file names and messages.
    std::string name;
};

// How a pan of -1..1 becomes a left and a right gain.
enum class PanLaw {
    // (1 - pan) : (1 + pan), as the module's pad pan does.
    Balance,
    // The far side falls to 1 - |pan|, the near side keeps the full gain
    // (Hydrogen's default law).
    Ratio,
};

// How a note picks among a layer and its alternatives.
enum class AlternativeMode { RoundRobin = 1, Random = 2 };

struct Layer {
    SampleSource sample;
    int velocityLow = 1; // 1..127, both ends included
    int velocityHigh = 127;
    double gain = 1.0; // linear
    double pan = 0.0;  // -1 left .. +1 right
    PanLaw panLaw = PanLaw::Balance;
    // Other samples for the same keys and velocities (their own ranges are
    // not used); a note plays this layer or one of them, by `mode`.
    std::vector<Layer> alternatives;
    AlternativeMode mode = AlternativeMode::RoundRobin;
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
    // What the user is told about playing the kit (the Velocity setting
    // that plays the source's dynamics); empty when nothing needs saying.
    std::string playingAdvice;
    // The Velocity value that advice names, for the kit's preset; below 0
    // when the source recommends none.
    float recommendedVelocity = -1.0f;
};

} // namespace kitimport
