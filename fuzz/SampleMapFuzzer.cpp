// Any bytes as sample map text, over a module folder that holds a few real
// samples, so that zones are accepted and entered. Every zone in the table
// must keep the rules the map reader promises.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "samples/SampleMap.h"
#include "support/TestFiles.h"

namespace {

std::vector<SampleZone*> table(kKeyMapCells, nullptr);
std::string moduleFolder;

void put16(std::vector<uint8_t>& out, uint32_t v, bool big) {
    out.push_back(static_cast<uint8_t>(big ? v >> 8 : v));
    out.push_back(static_cast<uint8_t>(big ? v : v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v, bool big) {
    put16(out, big ? v >> 16 : v & 0xffff, big);
    put16(out, big ? v & 0xffff : v >> 16, big);
}

void putText(std::vector<uint8_t>& out, const char* text) {
    for (; *text != '\0'; ++text)
        out.push_back(static_cast<uint8_t>(*text));
}

std::vector<uint8_t> wave(int channels, int bits, uint32_t rate, int frames) {
    const uint32_t align = static_cast<uint32_t>(channels * bits / 8);
    const uint32_t dataSize = align * static_cast<uint32_t>(frames);
    std::vector<uint8_t> out;
    putText(out, "RIFF");
    put32(out, 36 + dataSize, false);
    putText(out, "WAVEfmt ");
    put32(out, 16, false);
    put16(out, 1, false);
    put16(out, static_cast<uint32_t>(channels), false);
    put32(out, rate, false);
    put32(out, rate * align, false);
    put16(out, align, false);
    put16(out, static_cast<uint32_t>(bits), false);
    putText(out, "data");
    put32(out, dataSize, false);
    for (uint32_t i = 0; i < dataSize; ++i)
        out.push_back(static_cast<uint8_t>(i * 37));
    return out;
}

// Mono 16-bit AIFF at 44100 Hz.
std::vector<uint8_t> aiff(int frames) {
    const uint32_t dataSize = 2 * static_cast<uint32_t>(frames);
    std::vector<uint8_t> out;
    putText(out, "FORM");
    put32(out, 4 + 26 + 16 + dataSize, true);
    putText(out, "AIFFCOMM");
    put32(out, 18, true);
    put16(out, 1, true);
    put32(out, static_cast<uint32_t>(frames), true);
    put16(out, 16, true);
    const uint8_t rate[10] = {0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), rate, rate + 10);
    putText(out, "SSND");
    put32(out, 8 + dataSize, true);
    put32(out, 0, true);
    put32(out, 0, true);
    for (uint32_t i = 0; i < dataSize; ++i)
        out.push_back(static_cast<uint8_t>(i * 11));
    return out;
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr)
        std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::string backslashForm(const std::filesystem::path& p) {
    std::string text = p.string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A folder of this process's own: parallel workers (-jobs, -workers) each
    // make theirs, and each removes only its own at exit.
    static const testfiles::ScratchFolder folder("mapfuzz");
    const std::filesystem::path& root = folder.path();
    if (root.empty())
        std::abort();
    std::filesystem::create_directories(root / "Samples");
    writeFile(root / "Samples" / "kick.wav", wave(1, 16, 44100, 300));
    writeFile(root / "Samples" / "stereo.wav", wave(2, 24, 48000, 200));
    writeFile(root / "Samples" / "low.wav", wave(1, 24, 11025, 50));
    writeFile(root / "Samples" / "snare.aif", aiff(120));
    moduleFolder = backslashForm(root);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int32_t zones = loadSampleMapFromText(reinterpret_cast<const char*>(data), size,
                                                moduleFolder.c_str(), table.data(), 44100.0);
    check(zones >= 0);
    for (int cell = 0; cell < kKeyMapCells; ++cell) {
        const SampleZone* zone = table[cell];
        if (zone == nullptr)
            continue;
        const int key = cell / 128;
        const int velocity = cell % 128;
        check(zone->samples != nullptr && zone->frameCount > 0);
        check(zone->keyLow >= 1 && zone->keyLow <= zone->rootKey && zone->rootKey <= zone->keyHigh);
        check(key >= zone->keyLow && key <= zone->keyHigh);
        check(velocity >= zone->velocityLow && velocity <= zone->velocityHigh);
        check(zone->velocityLow >= 1);
        check(zone->gainLeft > 0.0 && zone->gainLeft < 8.0);
        check(zone->gainRight > 0.0 && zone->gainRight < 8.0);
        check(zone->group >= 0 && zone->groupLimit >= 0 && zone->pad >= 0);
        // Touch the last sample: the buffer holds what frameCount says.
        const size_t samples = static_cast<size_t>(zone->frameCount) * (zone->stereo ? 2 : 1);
        check(zone->samples[samples - 1] == zone->samples[samples - 1]);
    }
    releaseZones(table.data());
    return 0;
}
