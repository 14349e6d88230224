// hydrogen-data's GMRockKit imported and played against Hydrogen itself: the
// same hits rendered by h2cli (Debian package hydrogen) from a song made
// here and by the module from a MIDI file, at the Velocity setting the
// import names. Per hit: the level within 1.5 dB of Hydrogen's after the
// kit's common offset, no one-sided note where Hydrogen's is centred, the
// same onset and a spectral centroid within 10 %.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostProgram.h"
#include "ModuleHost.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr char kKitFolder[] = "/usr/share/hydrogen/data/drumkits/GMRockKit";
constexpr char kH2cli[] = "/usr/bin/h2cli";
constexpr int kRate = 44100;
// One hit every two seconds at 60 beats a minute: Hydrogen's 48 ticks a beat
// and the MIDI file's 480 both fall on whole frames.
constexpr int kHitFrames = 2 * kRate;
// Soft, and just above three of the kit's layer boundaries (0.369565 x 127 =
// 46.9, 0.731884 x 127 = 92.9): where a layer is picked shows.
const int kVelocities[] = {30, 47, 93, 127};

struct Hit {
    int instrument; // index in the kit's list
    int key;
    int velocity;
};

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

bool readStereo(const std::string& path, Stereo* out) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr || info.channels != 2 || info.samplerate != kRate) {
        if (file != nullptr)
            sf_close(file);
        return false;
    }
    std::vector<float> frames(static_cast<size_t>(info.frames) * 2);
    const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    for (sf_count_t f = 0; f < got; ++f) {
        out->left.push_back(frames[2 * f]);
        out->right.push_back(frames[2 * f + 1]);
    }
    return true;
}

// The song: the kit's instruments as they are in drumkit.xml, one pattern
// of two hits (beats 1 and 3) per instrument and velocity, played once in
// order; nothing humanised.
std::string hydrogenSong(const pugi::xml_document& kit, const std::vector<Hit>& hits) {
    pugi::xml_document song;
    pugi::xml_node root = song.append_child("song");
    auto text = [](pugi::xml_node parent, const char* name, const std::string& value) {
        parent.append_child(name).text().set(value.c_str());
    };
    text(root, "version", "1.2.0");
    text(root, "bpm", "60");
    text(root, "volume", "0.5");
    text(root, "metronomeVolume", "0");
    text(root, "name", "oracle");
    text(root, "loopEnabled", "false");
    text(root, "patternModeMode", "false");
    text(root, "playbackTrackEnabled", "false");
    text(root, "mode", "song");
    text(root, "pan_law_type", "RATIO_STRAIGHT_POLYGONAL");
    text(root, "pan_law_k_norm", "1.33333");
    text(root, "humanize_time", "0");
    text(root, "humanize_velocity", "0");
    text(root, "swing_factor", "0");
    const pugi::xml_node source = kit.child("drumkit_info");
    root.append_copy(source.child("componentList"));
    pugi::xml_node list = root.append_child("instrumentList");
    for (pugi::xml_node instrument : source.child("instrumentList").children("instrument")) {
        pugi::xml_node copy = list.append_copy(instrument);
        pugi::xml_node name = copy.child("name");
        copy.insert_child_after("drumkitLookup", name).text().set("2");
        copy.insert_child_after("drumkit", name).text().set("GMRockKit");
    }
    pugi::xml_node patterns = root.append_child("patternList");
    pugi::xml_node sequence = root.append_child("patternSequence");
    for (size_t p = 0; p * 2 < hits.size(); ++p) {
        pugi::xml_node pattern = patterns.append_child("pattern");
        const std::string name = "p" + std::to_string(p);
        text(pattern, "name", name);
        text(pattern, "size", "192");
        text(pattern, "denominator", "4");
        pugi::xml_node notes = pattern.append_child("noteList");
        for (size_t h = p * 2; h < std::min(hits.size(), p * 2 + 2); ++h) {
            pugi::xml_node note = notes.append_child("note");
            text(note, "position", std::to_string((h - p * 2) * 96));
            text(note, "leadlag", "0");
            char velocity[32];
            std::snprintf(velocity, sizeof velocity, "%.9g", hits[h].velocity / 127.0);
            text(note, "velocity", velocity);
            text(note, "pan", "0");
            text(note, "pitch", "0");
            text(note, "probability", "1");
            text(note, "key", "C0");
            text(note, "length", "-1");
            text(note, "instrument", std::to_string(hits[h].instrument));
            text(note, "note_off", "false");
        }
        text(sequence.append_child("group"), "patternID", name);
    }
    std::ostringstream out;
    song.save(out);
    return out.str();
}

void putBig(std::string& s, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        s += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putDelta(std::string& s, uint32_t ticks) {
    std::string bytes(1, static_cast<char>(ticks & 0x7F));
    while ((ticks >>= 7) != 0)
        bytes.insert(bytes.begin(), static_cast<char>(0x80 | (ticks & 0x7F)));
    s += bytes;
}

// The same hits as a MIDI file: 480 ticks a beat, 60 beats a minute.
std::string midiSong(const std::vector<Hit>& hits) {
    std::string track;
    putDelta(track, 0);
    track += "\xFF\x51\x03";
    putBig(track, 1000000, 3);
    for (size_t h = 0; h < hits.size(); ++h) {
        putDelta(track, h == 0 ? 0 : 960 - 100);
        track += "\x99";
        track += static_cast<char>(hits[h].key);
        track += static_cast<char>(hits[h].velocity);
        putDelta(track, 100);
        track += "\x89";
        track += static_cast<char>(hits[h].key);
        track += static_cast<char>(0);
    }
    putDelta(track, 0);
    track += "\xFF\x2F";
    track += static_cast<char>(0);
    std::string file = "MThd";
    putBig(file, 6, 4);
    putBig(file, 0, 2);
    putBig(file, 1, 2);
    putBig(file, 480, 2);
    file += "MTrk";
    putBig(file, static_cast<uint32_t>(track.size()), 4);
    return file + track;
}

struct HitMeasure {
    bool sounds = false;
    int onset = 0;         // frames from the hit's place
    double level = 0.0;    // dB over the first 100 ms, both sides
    double left = 0.0;     // dB
    double right = 0.0;    // dB
    double centroid = 0.0; // Hz
};

double decibels(double energy) {
    return 10.0 * std::log10(std::max(energy, 1e-20));
}

void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * M_PI / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
}

HitMeasure measure(const Stereo& audio, size_t start) {
    HitMeasure m;
    const size_t end = std::min(audio.left.size(), start + kHitFrames);
    if (start >= end)
        return m;
    float peak = 0.0f;
    for (size_t f = start; f < end; ++f)
        peak = std::max({peak, std::fabs(audio.left[f]), std::fabs(audio.right[f])});
    if (peak < 1e-4f)
        return m;
    m.sounds = true;
    size_t onset = start;
    while (onset < end && std::fabs(audio.left[onset]) < peak * 0.01f &&
           std::fabs(audio.right[onset]) < peak * 0.01f)
        ++onset;
    m.onset = static_cast<int>(onset - start);
    const size_t window = kRate / 10;
    double left = 0.0;
    double right = 0.0;
    for (size_t f = onset; f < std::min(end, onset + window); ++f) {
        left += double(audio.left[f]) * audio.left[f];
        right += double(audio.right[f]) * audio.right[f];
    }
    m.left = decibels(left / window);
    m.right = decibels(right / window);
    m.level = decibels((left + right) / (2.0 * window));
    constexpr size_t kSize = 4096;
    std::vector<std::complex<double>> spectrum(kSize);
    for (size_t i = 0; i < kSize && onset + i < end; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kSize - 1));
        spectrum[i] = hann * (double(audio.left[onset + i]) + audio.right[onset + i]);
    }
    fft(spectrum);
    double weighted = 0.0;
    double total = 0.0;
    for (size_t k = 1; k < kSize / 2; ++k) {
        const double magnitude = std::abs(spectrum[k]);
        weighted += magnitude * k * kRate / static_cast<double>(kSize);
        total += magnitude;
    }
    m.centroid = total > 0.0 ? weighted / total : 0.0;
    return m;
}

} // namespace

TEST(HydrogenOracle, GMRockKitPlaysAsHydrogenPlaysIt) {
    for (const char* needed : {kKitFolder, kH2cli})
        ASSERT_TRUE(fs::exists(needed))
            << needed << " is missing (packages hydrogen-data, hydrogen)";
    testfiles::ScratchFolder work{"hydrogen-oracle"};
    testfiles::ScratchFolder bundle{"hydrogen-oracle-bundle"};
    fs::copy_file(hostlib::defaultModulePath(), bundle.file("Tamo.so"));

    // The import, and the Velocity setting it names.
    std::ostringstream out;
    std::ostringstream err;
    const tamohost::HostConsole console{out, err, false};
    ASSERT_EQ(
        tamohost::runHostProgram({"import", kKitFolder, "--into", bundle.path().string()}, console),
        0)
        << err.str();
    const std::string advice = "playing: Velocity ";
    const size_t at = out.str().find(advice);
    ASSERT_NE(at, std::string::npos) << out.str();
    const std::string velocity = out.str().substr(
        at + advice.size(), out.str().find(' ', at + advice.size()) - at - advice.size());

    // Every instrument at each velocity.
    pugi::xml_document kit;
    ASSERT_TRUE(kit.load_file((std::string(kKitFolder) + "/drumkit.xml").c_str()));
    std::vector<Hit> hits;
    int index = 0;
    for (pugi::xml_node instrument :
         kit.child("drumkit_info").child("instrumentList").children("instrument")) {
        for (int v : kVelocities)
            hits.push_back({index, instrument.child("midiOutNote").text().as_int(), v});
        ++index;
    }

    work.write("song.h2song", hydrogenSong(kit, hits));
    work.write("song.mid", midiSong(hits));
    const std::string reference = work.file("hydrogen.wav");
    const std::string command = std::string(kH2cli) + " -s '" + work.file("song.h2song") +
                                "' -o '" + reference + "' -b 24 > '" + work.file("h2cli.log") +
                                "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_EQ(tamohost::runHostProgram({"render", work.file("song.mid"), "--module",
                                        bundle.file("Tamo.so"), "--kit", "GMRockKit", "--param",
                                        "1=" + velocity, "-o", work.file("tamo"), "--no-progress",
                                        "--tail", "2"},
                                       console),
              0)
        << err.str();

    Stereo theirs;
    Stereo ours;
    ASSERT_TRUE(readStereo(reference, &theirs)) << reference;
    ASSERT_TRUE(readStereo(work.file("tamo/mix.wav"), &ours));

    std::vector<HitMeasure> refs;
    std::vector<HitMeasure> mine;
    std::vector<double> offsets;
    for (size_t h = 0; h < hits.size(); ++h) {
        refs.push_back(measure(theirs, h * kHitFrames));
        mine.push_back(measure(ours, h * kHitFrames));
        ASSERT_TRUE(refs.back().sounds && mine.back().sounds) << "hit " << h;
        offsets.push_back(mine.back().level - refs.back().level);
    }
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    const double common = sorted[sorted.size() / 2];

    int withinLevel = 0;
    int withinCentroid = 0;
    for (size_t h = 0; h < hits.size(); ++h) {
        const HitMeasure& r = refs[h];
        const HitMeasure& m = mine[h];
        const std::string what = "instrument " + std::to_string(hits[h].instrument) + " key " +
                                 std::to_string(hits[h].key) + " velocity " +
                                 std::to_string(hits[h].velocity);
        const double level = offsets[h] - common;
        withinLevel += std::fabs(level) <= 1.5;
        const double centroid = m.centroid / r.centroid - 1.0;
        withinCentroid += std::fabs(centroid) <= 0.10;
        EXPECT_LE(std::fabs(level), 1.5) << what << ": level " << level << " dB";
        if (std::fabs(r.left - r.right) < 1.0) {
            EXPECT_LT(std::fabs(m.left - m.right), 3.0)
                << what << ": one-sided, left - right " << m.left - m.right << " dB";
        }
        EXPECT_LE(std::abs(m.onset - r.onset), kRate / 1000)
            << what << ": onset " << m.onset << " frames against " << r.onset;
        EXPECT_LE(std::fabs(centroid), 0.10)
            << what << ": centroid " << m.centroid << " Hz against " << r.centroid;
    }
    std::printf("hits within 1.5 dB: %d of %zu (%.0f %%), centroid within 10 %%: %d; common "
                "offset %.2f dB\n",
                withinLevel, hits.size(), 100.0 * withinLevel / hits.size(), withinCentroid,
                common);
}
