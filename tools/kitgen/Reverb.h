#pragma once

#include "Sound.h"

namespace kitgen {

// A plain stereo reverb: eight damped feedback combs in parallel and four
// allpasses in series per side, the right side with slightly longer delays.
struct ReverbSettings {
    double size = 0.7;     // 0..1, feedback of the combs and so the decay time
    double damping = 0.4;  // 0..1, high-frequency loss per round trip
    double scale = 1.0;    // delay lengths relative to a medium room
    double predelay = 0.0; // seconds
    double wet = 0.3;
    double dry = 1.0;
};

// Returns a stereo sound: the input (mono or stereo) plus its reverb. The
// result is lengthened by tailSec so that the reverb can ring out.
Sound reverb(const Sound& in, const ReverbSettings& settings, double tailSec);

} // namespace kitgen
