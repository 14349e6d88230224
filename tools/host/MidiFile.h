// Reader for standard MIDI files (formats 0 and 1, ticks-per-quarter timing).
//
// The reader trusts nothing it reads: every chunk length is checked against
// the bytes that remain, variable-length numbers stop after four bytes, and
// a track ends at its chunk's end even without an end-of-track event. It
// keeps the channel messages of every track, merged in tick order, and the
// tempo changes found on any track; sysex and other meta events are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tamohost {

// A channel message (status 0x80..0xEF) with its absolute position.
struct MidiMessage {
    uint64_t tick;
    uint16_t track;
    uint8_t status;
    uint8_t data1;
    uint8_t data2; // 0 for one-byte messages (program change, channel pressure)
};

// Meta event 0x51: microseconds per quarter note from `tick` on.
struct TempoChange {
    uint64_t tick;
    uint32_t microsecondsPerQuarter;
};

class MidiFile {
  public:
    // Files are read whole; anything larger is not a drum song.
    static constexpr size_t kMaxFileBytes = 64u * 1024u * 1024u;
    // Track length bound: keeps tick arithmetic far from overflow and a
    // forged delta from turning into a render of years.
    static constexpr uint64_t kMaxTicks = uint64_t(1) << 31;

    // Parses a file image. On failure: false, `error` says why, and the
    // object holds no song.
    bool parse(const uint8_t* data, size_t size, std::string* error);
    bool load(const std::string& path, std::string* error);

    int format() const { return format_; }
    int trackCount() const { return trackCount_; }
    int ticksPerQuarter() const { return ticksPerQuarter_; }

    // Channel messages of all tracks, by tick; equal ticks keep file order
    // (track by track, then as stored).
    const std::vector<MidiMessage>& messages() const { return messages_; }
    // Tempo changes of all tracks, by tick.
    const std::vector<TempoChange>& tempoChanges() const { return tempoChanges_; }
    // The latest tick any track reaches (its end-of-track event included).
    uint64_t endTick() const { return endTick_; }

  private:
    bool parseTrack(const uint8_t* data, size_t size, uint16_t track, std::string* error);
    void clear();

    int format_ = 0;
    int trackCount_ = 0;
    int ticksPerQuarter_ = 0;
    uint64_t endTick_ = 0;
    std::vector<MidiMessage> messages_;
    std::vector<TempoChange> tempoChanges_;
};

} // namespace tamohost
