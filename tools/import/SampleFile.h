// Reading the samples a kit plays and writing them as Tamo's loader wants
// them: 16- or 24-bit PCM WAVE, mono or stereo, at a rate the module
// converts from.
#pragma once

#include <string>

#include "KitDescription.h"

namespace kitimport {

// Rates the module converts to every host rate from 44100 to 96000 Hz (its
// converter takes a file rate from a quarter to four times the host's).
// Samples outside are resampled to kResampleRate.
constexpr int kLowestKeptRate = 24000;
constexpr int kHighestKeptRate = 176400;
constexpr int kResampleRate = 44100;

// All frames of a file libsndfile reads. False with a message when it
// cannot be read or has a shape no kit sample has.
bool readSoundFile(const std::string& path, SampleAudio* audio, std::string* error);

// Leaves out every layer (and alternative) whose sample file libsndfile
// cannot open or that holds no frame, and every instrument left without a
// layer, each with a line in kit->dropped. Reads only the files' headers.
void dropUnreadableSamples(Kit* kit);

// The frames [start, end) of the source (a file read with libsndfile:
// WAVE, AIFF, FLAC, Ogg, ...; or frames in memory). False with a message
// when the file cannot be read or the extent holds no frame.
bool readSample(const SampleSource& source, SampleAudio* audio, std::string* error);

// Makes the frames fit the loader: more than two channels mixed down to two
// (even channels left, odd right), a rate outside the kept range resampled.
bool fitSample(SampleAudio* audio, std::string* error);

// Writes 16-bit PCM WAVE when the source had 16 bits or fewer, else 24-bit;
// values beyond full scale are clipped.
bool writeWave(const std::string& path, const SampleAudio& audio, std::string* error);

} // namespace kitimport
