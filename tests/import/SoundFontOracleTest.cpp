// TimGM6mb's drum kit imported and played against FluidSynth itself: the
// same hits rendered by libfluidsynth (reverb and chorus off) and by the
// module from a MIDI file, at the Velocity setting the import names. Per
// hit: the level within 1.5 dB of FluidSynth's after the kit's common
// offset, no one-sided note where FluidSynth's is centred, the same onset
// and a spectral centroid within 10 %; and the first 100 ms of the hits
// alike in shape.
#include <gtest/gtest.h>

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "GmDrums.h"
#include "HostProgram.h"
#include "ModuleHost.h"
#include "OracleMeasures.h"
#include "SoundFontRenderer.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int kRate = 44100;
// FluidSynth starts notes at the start of its 64-frame blocks, so every hit
// and release falls on one: a MIDI tick of 64 frames (441 ticks a beat at
// 640000 microseconds a beat), a hit every 689 ticks (a second), held as the
// import holds its notes.
constexpr int kBlock = 64;
constexpr int kTicksPerBeat = 441;
constexpr int kMicrosecondsPerBeat = 640000;
constexpr int kHitTicks = 689;
constexpr int kHitFrames = kHitTicks * kBlock;
constexpr int kHoldTicks =
    static_cast<int>(kitimport::kNoteHoldSeconds * kRate / kBlock + 0.5); // 5504 frames
const int kVelocities[] = {127, 80, 40};

using Hit = oracle::DrumHit;

// The hits as FluidSynth plays them on the drum channel, one after another
// as the MIDI file has them, at the synthesizer's full gain.
bool fluidSynthSong(const std::vector<Hit>& hits, oracle::Stereo* out) {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    fluid_settings_setnum(settings, "synth.gain", 1.0);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    const int font = fluid_synth_sfload(synth, kSoundFont, 1);
    const bool loaded =
        font != FLUID_FAILED && fluid_synth_program_select(synth, 9, font, 128, 0) == FLUID_OK;
    float left[kBlock];
    float right[kBlock];
    // A sample's first note after loading comes out unlike every later one
    // (up to 1.5 dB quieter); the import renders each key after it has
    // sounded, and so does the reference.
    for (size_t h = 0; h < hits.size() && loaded; ++h) {
        fluid_synth_noteon(synth, 9, hits[h].key, hits[h].velocity);
        fluid_synth_write_float(synth, kBlock, left, 0, 1, right, 0, 1);
        fluid_synth_all_sounds_off(synth, 9);
        fluid_synth_write_float(synth, kBlock, left, 0, 1, right, 0, 1);
    }
    for (size_t h = 0; h < hits.size() && loaded; ++h) {
        for (int tick = 0; tick < kHitTicks; ++tick) {
            if (tick == 0)
                fluid_synth_noteon(synth, 9, hits[h].key, hits[h].velocity);
            if (tick == kHoldTicks)
                fluid_synth_noteoff(synth, 9, hits[h].key);
            fluid_synth_write_float(synth, kBlock, left, 0, 1, right, 0, 1);
            out->left.insert(out->left.end(), left, left + kBlock);
            out->right.insert(out->right.end(), right, right + kBlock);
        }
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return loaded;
}

} // namespace

TEST(SoundFontOracle, TimGM6mbDrumsPlayAsFluidSynthPlaysThem) {
    ASSERT_TRUE(fs::exists(kSoundFont)) << kSoundFont << " is missing (package timgm6mb-soundfont)";
    testfiles::ScratchFolder work{"soundfont-oracle"};
    testfiles::ScratchFolder bundle{"soundfont-oracle-bundle"};
    fs::copy_file(hostlib::defaultModulePath(), bundle.file("Tamo.so"));

    // The import, and the Velocity setting it names.
    std::ostringstream out;
    std::ostringstream err;
    const tamohost::HostConsole console{out, err, false};
    ASSERT_EQ(tamohost::runHostProgram({"import", kSoundFont, "--preset", "128:0", "--name",
                                        "Oracle Drums", "--into", bundle.path().string()},
                                       console),
              0)
        << err.str();
    const std::string velocity = oracle::namedVelocity(out.str());
    ASSERT_FALSE(velocity.empty()) << out.str();

    // Every key of the kit at each velocity.
    std::vector<Hit> hits;
    for (int key = mapfile::kFirstGmDrumKey; key <= mapfile::kLastGmDrumKey; ++key)
        for (int v : kVelocities)
            hits.push_back({key, v});
    work.write("song.mid",
               oracle::drumMidi(hits, kTicksPerBeat, kMicrosecondsPerBeat, kHitTicks, kHoldTicks));
    ASSERT_EQ(tamohost::runHostProgram(
                  oracle::renderArguments(work.file("song.mid"), bundle.file("Tamo.so"),
                                          "Oracle Drums", velocity, work.file("tamo"), "1"),
                  console),
              0)
        << err.str();
    oracle::Stereo theirs;
    oracle::Stereo ours;
    ASSERT_TRUE(fluidSynthSong(hits, &theirs));
    ASSERT_TRUE(oracle::readStereo(work.file("tamo/mix.wav"), kRate, &ours));

    std::vector<oracle::HitMeasure> refs;
    std::vector<oracle::HitMeasure> mine;
    std::vector<double> offsets;
    for (size_t h = 0; h < hits.size(); ++h) {
        refs.push_back(oracle::measure(theirs, h * kHitFrames, kHitFrames));
        mine.push_back(oracle::measure(ours, h * kHitFrames, kHitFrames));
        ASSERT_EQ(refs.back().sounds, mine.back().sounds) << "key " << hits[h].key;
        if (refs.back().sounds)
            offsets.push_back(mine.back().level - refs.back().level);
    }
    ASSERT_FALSE(offsets.empty());
    const double common = oracle::median(offsets);

    int sounding = 0;
    int withinLevel = 0;
    int withinCentroid = 0;
    int correlated = 0;
    double worstLevel = 0.0;
    for (size_t h = 0; h < hits.size(); ++h) {
        const oracle::HitMeasure& r = refs[h];
        const oracle::HitMeasure& m = mine[h];
        if (!r.sounds)
            continue;
        ++sounding;
        const std::string what =
            "key " + std::to_string(hits[h].key) + " velocity " + std::to_string(hits[h].velocity);
        const double level = m.level - r.level - common;
        worstLevel = std::max(worstLevel, std::fabs(level));
        withinLevel += std::fabs(level) <= 1.5;
        const double centroid = m.centroid / r.centroid - 1.0;
        withinCentroid += std::fabs(centroid) <= 0.10;
        correlated += oracle::correlation(theirs, ours, h * kHitFrames, kRate / 10) >= 0.9;
        oracle::expectPlaysAlike(r, m, level, kRate, what);
    }
    EXPECT_GE(correlated, sounding * 9 / 10);
    std::printf("%d hits: within 1.5 dB %d (%.0f %%, worst %.2f dB), centroid within 10 %% %d, "
                "first 100 ms correlated at 0.9 %d (%.0f %%); common offset %.2f dB\n",
                sounding, withinLevel, 100.0 * withinLevel / sounding, worstLevel, withinCentroid,
                correlated, 100.0 * correlated / sounding, common);
}
