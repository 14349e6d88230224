// The files of one render: a mono file per output bus and the stereo mix.
//
// The module renders straight into this class's buffers, which hold a piece
// of kPieceFrames frames per bus. A full piece goes to each file in one write
// and is measured, and the mix is made from it; so the cost per block does
// not grow with the number of files, and a silent bus adds nothing to the mix
// and is skipped over in its file rather than written.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BusMeter.h"
#include "ModuleHost.h"
#include "WavFileWriter.h"

namespace tamohost {

// Buses 3..6 are mono sums of a pad's left and right shares; half of that on
// each side of the mix gives them the level a centred pad has on buses 1/2.
constexpr float kMonoBusMixGain = 0.5f;

// Frames per bus gathered before the files are written.
constexpr int32_t kPieceFrames = 16384;

struct RenderOutputSettings {
    std::string folder;
    int buses = hostlib::kBusCount; // files out1.wav .. out<buses>.wav
    uint32_t sampleRate = 44100;
    SampleFormat format = SampleFormat::Float32;
    int32_t blockSize = 512; // the longest block asked for
    int64_t frames = 0;      // the render's length, when known: space is set aside
    bool mix = true;         // also mix.wav
    bool stats = false;      // RMS as well as peaks
};

class RenderOutput {
  public:
    explicit RenderOutput(const RenderOutputSettings& settings);

    // Creates the folder and the files. False with a message on failure.
    bool open(std::string* error);

    // kBusCount pointers to room for the next `frames` (at most the block
    // size) on every bus, holding +0.0: a plane is cleared after a piece in
    // which it held anything else, so a module can add into the blocks and
    // none needs clearing per block. Writes the full piece first when the
    // block does not fit; null when that fails (the message in `error`).
    float** nextBlock(int32_t frames, std::string* error);
    // The block handed out by the last nextBlock holds its audio.
    void blockDone(int32_t frames) { filled_ += frames; }

    // Writes what is left and completes the files.
    bool finish(std::string* error);

    // One per bus, then mix left and right when mixing. Peaks always, RMS
    // with `stats`.
    const std::vector<BusMeter>& meters() const { return meters_; }

  private:
    float* plane(int bus) { return planesStart_ + size_t(bus) * planeStride_; }
    bool writePiece(std::string* error);
    void mixPiece();
    bool mixStereoPair(const BusMeter* pairMeters, BusMeter* left, BusMeter* right);

    RenderOutputSettings settings_;
    int32_t pieceFrames_;
    int32_t filled_ = 0;
    // kBusCount planes of pieceFrames_, each starting on a cache line, so
    // that the module's vector loads and stores into blocks of whole lines
    // never straddle two lines. They come zeroed from the system and are
    // written only where a bus sounds: a silent bus's pages then all read the
    // system's one page of zeros, which stays in the cache, and the peak
    // pass over it costs little. Null when the memory cannot be had.
    struct FreePlanes {
        void operator()(float* planes) const { std::free(planes); }
    };
    size_t planeStride_;
    std::unique_ptr<float[], FreePlanes> planes_;
    float* planesStart_;
    std::vector<float*> blockPointers_;
    std::vector<float> mixLeft_, mixRight_, mixInterleaved_;
    std::vector<std::unique_ptr<WavFileWriter>> busFiles_;
    WavFileWriter mixFile_;
    std::vector<BusMeter> meters_;
    std::vector<bool> silent_; // per bus, over the piece being written
};

} // namespace tamohost
