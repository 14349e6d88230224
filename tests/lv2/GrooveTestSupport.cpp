/*
 * Gives the plug-in tests the samples of a rendered WAVE file, found by walking its chunks, and
 * the groove's messages with their ticks turned into frames through the song's tempo map.
 */
#include "GrooveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "MidiFile.h"
#include "TempoMap.h"

namespace lv2test {

std::vector<float> waveFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The chunks begin after the 12 byte RIFF header.
    size_t position = 12;
    while (position + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + position + 4, 4);
        if (bytes.compare(position, 4, "data") == 0) {
            // A size larger than the rest of the file is cut to what is there.
            std::vector<float> samples(std::min<size_t>(size, bytes.size() - position - 8) / 4);
            std::memcpy(samples.data(), bytes.data() + position + 8, samples.size() * 4);
            return samples;
        }
        // Chunks are padded to even lengths, so a size of 5 advances by 14.
        position += 8 + size + (size & 1u);
    }
    return {};
}

std::vector<tamohost::ScheduledEvent> grooveEvents(uint32_t rate) {
    tamohost::MidiFile song;
    std::string error;
    EXPECT_TRUE(song.load(TAMO_GROOVE_FILE, &error)) << error;
    const tamohost::TempoMap tempo(song.ticksPerQuarter(), song.tempoChanges(), rate);
    std::vector<tamohost::ScheduledEvent> events;
    for (const auto& message : song.messages())
        events.push_back(
            {tempo.frameAt(message.tick), message.status, message.data1, message.data2});
    return events;
}

} // namespace lv2test
