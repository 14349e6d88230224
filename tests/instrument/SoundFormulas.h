// What a note must sound like, worked out from the gain and fade rules
// independently of the instrument's code.
#pragma once

#include <vector>

// Expected per-sample gain of a note, from the kit's and the note's values.
inline float expectedGain(double master, double sensitivity, double padVolume, double pan,
                          bool right, int velocity, double channelVolume, double zoneGain) {
    const double level =
        channelVolume * ((1.0 - sensitivity) * 0.5 + sensitivity * (velocity * (1.0 / 127)));
    const double share = right ? pan : 1.0 - pan;
    const auto padGain = static_cast<float>(static_cast<float>(padVolume) * share * 2.0 *
                                            static_cast<float>(master));
    return static_cast<float>(zoneGain * (padGain * level));
}

// The first `frames` frames from the moment a voice is asked to give way,
// for a mono sample whose two sides add into one bus: a fade over 64 frames,
// or over the `available` frames of its sample when fewer, then silence.
inline std::vector<float> expectedFade(float sample, float gain, int frames, int available) {
    const int count = available < 64 ? available : 64;
    std::vector<float> out(static_cast<size_t>(frames), 0.0f);
    const double step = (1.0 / count) * gain;
    float current = gain;
    for (int f = 0; f < count && f < frames; ++f) {
        out[static_cast<size_t>(f)] = sample * current;
        out[static_cast<size_t>(f)] += sample * current; // mono into one bus: both sides
        current = static_cast<float>(current - step);
    }
    return out;
}
