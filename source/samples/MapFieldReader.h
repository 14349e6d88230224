// The three field readers of the sample map text. A map is a sequence of
// comma-terminated fields; line breaks and other bytes a field does not keep
// are dropped, so a map may spread its fields over lines in any way.
//
// Reads through a small buffer over a FileStream that is already open.
#pragma once

#include <cstddef>
#include <cstdint>

class FileStream;

// How the latest field's reading ended.
enum class MapFieldEnd : uint8_t {
    Comma,     // at its comma
    Limit,     // a text field at its length limit: the rest starts the next field
    Hyphen,    // a number field at a '-': the rest starts the next field
    TooLong,   // a number field at its eleventh character: the rest starts the next field
    EndOfText, // the text ended first
};

class MapFieldReader {
  public:
    explicit MapFieldReader(FileStream& stream) : stream(stream) {}
    MapFieldReader(const MapFieldReader&) = delete;
    MapFieldReader& operator=(const MapFieldReader&) = delete;

    // Keeps letters, digits, '.', ':', '\' and blanks (leading blanks
    // dropped) until the comma, or until `limit` characters are kept; a comma
    // right after those is taken as the field's end. `out` has room for
    // limit + 1 bytes and is always terminated. True when a character was
    // kept and the comma or the limit ended the field; the end of the text
    // before that is a failure.
    bool readText(char* out, size_t limit);
    // Up to 10 digits up to the comma, as a decimal number; values above
    // 2147483647 count as 2147483647. -1 when there are no digits, at the end
    // of the text, and at once at a '-' or an eleventh digit (the rest of the
    // field is then left for the next reader).
    int32_t readInteger();
    // The same with digits and '.' (10 characters at most); -1.0 on failure.
    float readReal();

    // Bytes taken from the text so far: where the next field's reading begins.
    int64_t offset() const { return consumed + position; }
    // The latest field's first byte that is not a blank, tab or line break
    // (where its text shows to a reader); its end when it has none.
    int64_t fieldStart() const { return start >= 0 ? start : offset(); }
    MapFieldEnd lastEnd() const { return end; }

  private:
    // The next byte, or -1 at the end of the text; notes the field's start.
    int nextByte();
    int peekByte();
    bool fill();

    FileStream& stream;
    uint8_t buffer[4096];
    int32_t length = 0;
    int32_t position = 0;
    int64_t consumed = 0; // bytes of the buffers before this one
    bool ended = false;
    MapFieldEnd end = MapFieldEnd::Comma;
    int64_t start = -1;
};
