/*
 * Turns the bytes of a standard MIDI file into one tick-ordered list of channel messages and one
 * of tempo changes. `load` reads the file into memory and passes it to `parse`, which checks the
 * header, walks the chunks and gives each track chunk to `parseTrack`. The tracks append to the
 * same two lists, so these are in order only after the sorts that end `parse`. Every read goes
 * through a bounded reader, and a failure at any depth returns false with a reason and leaves the
 * object empty.
 */
#include "MidiFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tamohost {

namespace {

// Big-endian readers over a bounded range; every read checks what remains.
class ByteReader {
  public:
    // Borrows the bytes without copying; they must outlive the reader and any pointer taken from
    // `here`.
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Cannot wrap: each method checks before it advances, so `position_` never passes `size_`.
    size_t remaining() const { return size_ - position_; }
    size_t position() const { return position_; }
    const uint8_t* here() const { return data_ + position_; }

    bool byte(uint8_t* value) {
        if (remaining() < 1)
            return false;
        *value = data_[position_++];
        return true;
    }
    // Lets `parseTrack` look at a byte that may be a status or already data, without consuming it.
    bool peek(uint8_t* value) const {
        if (remaining() < 1)
            return false;
        *value = data_[position_];
        return true;
    }
    // The bytes 01 E0 give 480. A failed read moves nothing and leaves `value` as it was.
    bool u16(uint32_t* value) {
        if (remaining() < 2)
            return false;
        *value = (uint32_t(data_[position_]) << 8) | data_[position_ + 1];
        position_ += 2;
        return true;
    }
    bool u32(uint32_t* value) {
        if (remaining() < 4)
            return false;
        *value = (uint32_t(data_[position_]) << 24) | (uint32_t(data_[position_ + 1]) << 16) |
                 (uint32_t(data_[position_ + 2]) << 8) | data_[position_ + 3];
        position_ += 4;
        return true;
    }
    // Comparing with what remains, rather than adding to the position, keeps a huge `count` from
    // overflowing.
    bool skip(size_t count) {
        if (remaining() < count)
            return false;
        position_ += count;
        return true;
    }
    // A variable-length quantity: seven bits per byte, high bit = more
    // follow, at most four bytes (so at most 0x0FFFFFFF).
    bool variable(uint32_t* value) {
        // For the bytes 81 48 the first round gives 1 and the second (1 << 7) | 0x48 = 200; the
        // clear high bit of 48 ends the number.
        uint32_t result = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t next = 0;
            if (!byte(&next))
                return false;
            result = (result << 7) | (next & 0x7F);
            if ((next & 0x80) == 0) {
                *value = result;
                return true;
            }
        }
        // A fourth byte that still announces another. The bytes read are not given back, so the
        // caller has to give up on the data.
        return false;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Answers false so that callers can report and leave in one statement; a null `error` drops the
// text.
bool fail(std::string* error, const std::string& text) {
    if (error != nullptr)
        *error = text;
    return false;
}

// The track is shown counting from 1, and the offset counts from the start of the track's body,
// not of the file.
std::string trackText(uint16_t track, size_t offset) {
    char text[64];
    std::snprintf(text, sizeof text, "track %u, byte %zu", unsigned(track) + 1, offset);
    return text;
}

// Data bytes of a channel message by its status nibble.
int dataBytesOf(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

constexpr uint8_t kMetaEvent = 0xFF;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kSysexContinue = 0xF7;

} // namespace

// Runs before each parse and again when one fails after tracks were started, since earlier tracks
// have by then added messages.
void MidiFile::clear() {
    format_ = 0;
    trackCount_ = 0;
    ticksPerQuarter_ = 0;
    endTick_ = 0;
    messages_.clear();
    tempoChanges_.clear();
}

bool MidiFile::parse(const uint8_t* data, size_t size, std::string* error) {
    clear();
    if (data == nullptr || size == 0)
        return fail(error, "empty file");
    ByteReader reader(data, size);
    uint32_t id = 0, length = 0, format = 0, tracks = 0, division = 0;
    if (!reader.u32(&id) || id != 0x4D546864) // "MThd"
        return fail(error, "not a standard MIDI file (no MThd header)");
    if (!reader.u32(&length) || length < 6 || length > reader.remaining())
        return fail(error, "MIDI header chunk is truncated or has a bad length");
    // The length was checked to be at least 6, so the three 16-bit reads below cannot fail and
    // their results go unchecked. A longer header is stepped over whole, its extra bytes unread.
    ByteReader header(reader.here(), length);
    reader.skip(length);
    header.u16(&format);
    header.u16(&tracks);
    header.u16(&division);
    if (format == 2)
        return fail(error, "MIDI format 2 (independent sequences) is not supported");
    if (format > 2)
        return fail(error, "unknown MIDI format " + std::to_string(format));
    if (tracks == 0)
        return fail(error, "MIDI file declares no tracks");
    if (format == 0 && tracks != 1)
        return fail(error, "MIDI format 0 file declares " + std::to_string(tracks) + " tracks");
    if ((division & 0x8000) != 0)
        return fail(error, "SMPTE time division is not supported (only ticks per quarter note)");
    if (division == 0)
        return fail(error, "MIDI time division is 0 ticks per quarter note");

    uint32_t tracksRead = 0;
    // Only track chunks count towards the declared number, so foreign chunks may stand between
    // them. Whatever follows the last declared track is not looked at.
    while (tracksRead < tracks) {
        if (reader.remaining() == 0) {
            clear();
            return fail(error, "MIDI file declares " + std::to_string(tracks) +
                                   " tracks but holds " + std::to_string(tracksRead));
        }
        if (!reader.u32(&id) || !reader.u32(&length) || length > reader.remaining()) {
            clear();
            return fail(error, "MIDI chunk at byte " + std::to_string(reader.position()) +
                                   " is truncated");
        }
        const uint8_t* body = reader.here();
        reader.skip(length);
        if (id != 0x4D54726B) // "MTrk"; other chunk kinds are skipped
            continue;
        // `tracks` came from 16 bits, so the narrowed index loses nothing.
        if (!parseTrack(body, length, uint16_t(tracksRead), error)) {
            clear();
            return false;
        }
        ++tracksRead;
    }
    // Set only once every track was accepted; until then these fields keep the zeros from `clear`.
    format_ = int(format);
    trackCount_ = int(tracks);
    ticksPerQuarter_ = int(division);
    // Stable: messages of equal ticks stay in file order.
    std::stable_sort(messages_.begin(), messages_.end(),
                     [](const MidiMessage& a, const MidiMessage& b) { return a.tick < b.tick; });
    // Two changes on the same tick keep their file order as well, so the one stored later still
    // comes later.
    std::stable_sort(tempoChanges_.begin(), tempoChanges_.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    return true;
}

// Walks one track body, turning delta times into absolute ticks from 0. It appends to the shared
// lists and does not undo that on failure; `parse` clears them.
bool MidiFile::parseTrack(const uint8_t* data, size_t size, uint16_t track, std::string* error) {
    ByteReader reader(data, size);
    uint64_t tick = 0;
    uint8_t runningStatus = 0;
    while (reader.remaining() > 0) {
        const size_t eventStart = reader.position();
        uint32_t delta = 0;
        if (!reader.variable(&delta))
            return fail(error, "bad delta time in " + trackText(track, eventStart));
        // A delta is below 2^28 and `tick` was at most 2^31 before it, so the sum cannot overflow
        // before the limit is tested.
        tick += delta;
        if (tick > kMaxTicks)
            return fail(error, "track " + std::to_string(track + 1) + " is too long");
        uint8_t status = 0;
        if (!reader.peek(&status))
            return fail(error, "event missing after delta time in " + trackText(track, eventStart));
        // A set high bit marks a status byte, and only then is it consumed. After 90 3C 64, an
        // event of just 3E 64 reuses 90, and 3E must still be there for the data loop.
        if (status & 0x80) {
            reader.skip(1);
        } else if (runningStatus != 0) {
            status = runningStatus; // running status: the byte read is data
        } else {
            return fail(error, "data byte without status in " + trackText(track, eventStart));
        }

        // Meta and sysex events do not touch the running status: a valid
        // file never follows them with a bare data byte, and files from
        // writers that do still read the way they were meant.
        if (status == kMetaEvent) {
            uint8_t type = 0;
            uint32_t length = 0;
            if (!reader.byte(&type) || !reader.variable(&length) || length > reader.remaining())
                return fail(error, "truncated meta event in " + trackText(track, eventStart));
            const uint8_t* body = reader.here();
            reader.skip(length);
            // Bytes after this event are ignored. Its delta is already in `tick`, so silence
            // before the end counts towards `endTick_`.
            if (type == kMetaEndOfTrack)
                break;
            if (type == kMetaTempo && length == 3) {
                // Three bytes, highest first: 07 A1 20 gives 500000 microseconds per quarter note,
                // which is 120 beats per minute.
                const uint32_t tempo =
                    (uint32_t(body[0]) << 16) | (uint32_t(body[1]) << 8) | body[2];
                if (tempo > 0) // a zero tempo has no meaning; the previous one stays
                    tempoChanges_.push_back({tick, tempo});
            }
            continue;
        }
        if (status == kSysexStart || status == kSysexContinue) {
            uint32_t length = 0;
            if (!reader.variable(&length) || !reader.skip(length))
                return fail(error, "truncated sysex event in " + trackText(track, eventStart));
            continue;
        }
        if (status >= 0xF0)
            return fail(error, "system message inside a track in " + trackText(track, eventStart));

        // Reached only by 0x80 to 0xEF, so a remembered status is always a channel message and 0
        // can stand for none yet.
        runningStatus = status;
        uint8_t data[2] = {0, 0};
        // One-byte messages leave the second entry at its initial 0.
        for (int i = 0; i < dataBytesOf(status); ++i) {
            if (!reader.byte(&data[i]))
                return fail(error, "truncated channel message in " + trackText(track, eventStart));
            if (data[i] & 0x80)
                return fail(error, "bad data byte in " + trackText(track, eventStart));
        }
        messages_.push_back({tick, track, status, data[0], data[1]});
    }
    // Tracks run in parallel, so the song ends with the longest one.
    endTick_ = std::max(endTick_, tick);
    return true;
}

bool MidiFile::load(const std::string& path, std::string* error) {
    clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return fail(error, "cannot open MIDI file " + path);
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    size_t got = 0;
    bool tooLarge = false;
    // The limit is tested before the append, so memory stays bounded even for a source that never
    // ends.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (bytes.size() + got > kMaxFileBytes) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // Has to be asked before `fclose`, after which the stream may no longer be used.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge)
        return fail(error, path + ": file too large for a MIDI song");
    if (readError)
        return fail(error, "cannot read MIDI file " + path);
    // The reason is collected apart so that the path can be put in front of it, even when the
    // caller passed no `error`.
    std::string reason;
    if (!parse(bytes.data(), bytes.size(), &reason))
        return fail(error, path + ": " + reason);
    return true;
}

} // namespace tamohost
