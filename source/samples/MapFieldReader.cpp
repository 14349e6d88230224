/*
 * Cuts comma-terminated fields out of a stream one byte at a time. The three readers take bytes
 * through nextByte, which looks at the byte through peekByte, and that refills the buffer through
 * fill once it is used up. They share one position, so a reader that stops early leaves the next
 * one in the middle of the field. Each reader clears the start mark first and sets the end reason
 * on every way out.
 */
#include "samples/MapFieldReader.h"

#include "Common/FileStream.h"

namespace {

constexpr int kMaxNumberCharacters = 10;

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

// Other bytes vanish without ending the field: "kick_1.wav" is kept as "kick1.wav".
bool isKeptInText(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '.' || c == ':' ||
           c == '\\' || c == ' ';
}

// Decimal digits with at most one '.', as the standard number scan reads
// them, but free of the current locale's decimal sign. Stops at a second '.'.
bool parseReal(const char* text, int length, float& out) {
    // The digits are gathered as one whole number and the point only counts places: "1.25" gives
    // 125 with 2 fraction digits, then 125 / 100. The text must hold nothing but digits and
    // points.
    uint64_t mantissa = 0;
    int fractionDigits = 0;
    int digits = 0;
    bool seenPoint = false;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '.') {
            if (seenPoint)
                break;
            seenPoint = true;
            continue;
        }
        mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        ++digits;
        if (seenPoint)
            ++fractionDigits;
    }
    if (digits == 0)
        return false;
    double scale = 1.0;
    for (int i = 0; i < fractionDigits; ++i)
        scale *= 10.0;
    out = static_cast<float>(static_cast<double>(mantissa) / scale);
    return true;
}

} // namespace

bool MapFieldReader::fill() {
    if (ended)
        return false;
    // Must come before the read replaces length. With position back at 0, offset() then runs on
    // without a jump.
    consumed += length;
    length = stream.read(buffer, static_cast<int32_t>(sizeof buffer));
    position = 0;
    if (length <= 0) {
        length = 0;
        ended = true;
        return false;
    }
    return true;
}

int MapFieldReader::peekByte() {
    // Bytes are unsigned, so 0xFF comes back as 255 and cannot be mistaken for the -1 of the end.
    if (position >= length && !fill())
        return -1;
    return buffer[position];
}

int MapFieldReader::nextByte() {
    const int c = peekByte();
    if (c < 0)
        return c;
    // Noted before position moves, so it is this byte's own offset. A comma counts too: an empty
    // field starts at its comma.
    if (start < 0 && c != ' ' && c != '\t' && c != '\r' && c != '\n')
        start = offset();
    ++position;
    return c;
}

bool MapFieldReader::readText(char* out, size_t limit) {
    start = -1;
    size_t kept = 0;
    out[0] = '\0';
    for (;;) {
        if (kept == limit) {
            // A field of exactly `limit` characters still ends at its comma.
            end = MapFieldEnd::Limit;
            // Only peeked, so that any other byte stays for the next field. With a limit of 4,
            // "kicks," gives "kick" and the next field starts at "s".
            if (peekByte() == ',') {
                nextByte();
                end = MapFieldEnd::Comma;
            }
            out[kept] = '\0';
            return kept > 0;
        }
        const int c = nextByte();
        if (c < 0) {
            end = MapFieldEnd::EndOfText;
            out[kept] = '\0';
            return false;
        }
        if (c == ',') {
            end = MapFieldEnd::Comma;
            out[kept] = '\0';
            return kept > 0;
        }
        if (isKeptInText(c) && !(c == ' ' && kept == 0))
            out[kept++] = static_cast<char>(c);
    }
}

int32_t MapFieldReader::readInteger() {
    start = -1;
    int64_t value = 0;
    int digits = 0;
    for (;;) {
        const int c = nextByte();
        // The hyphen is already taken: after "12-5," fails here, the next reader gets 5.
        if (c < 0 || c == '-') {
            end = c < 0 ? MapFieldEnd::EndOfText : MapFieldEnd::Hyphen;
            return -1;
        }
        if (c == ',')
            break;
        // Skipped bytes do not split a number: "1.5," reads as 15.
        if (!isDigit(c))
            continue;
        // Leading zeros count as digits, and the eleventh digit is already consumed.
        if (digits == kMaxNumberCharacters) {
            end = MapFieldEnd::TooLong;
            return -1;
        }
        value = value * 10 + (c - '0');
        ++digits;
    }
    end = MapFieldEnd::Comma;
    if (digits == 0)
        return -1;
    // Ten digits reach at most 9999999999, which the 64-bit value holds before it is cut down
    // here.
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

float MapFieldReader::readReal() {
    start = -1;
    char text[kMaxNumberCharacters];
    int count = 0;
    for (;;) {
        const int c = nextByte();
        if (c < 0 || c == '-') {
            end = c < 0 ? MapFieldEnd::EndOfText : MapFieldEnd::Hyphen;
            return -1.0f;
        }
        if (c == ',')
            break;
        if (!isDigit(c) && c != '.')
            continue;
        // Points take up room as well, so "0.123456789" is one character too long.
        if (count == kMaxNumberCharacters) {
            end = MapFieldEnd::TooLong;
            return -1.0f;
        }
        text[count++] = static_cast<char>(c);
    }
    end = MapFieldEnd::Comma;
    float value = -1.0f;
    // A field without digits, such as a lone ".", gives -1.0 while the end reason remains Comma.
    return parseReal(text, count, value) ? value : -1.0f;
}
