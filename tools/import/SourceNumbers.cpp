/*
 * Turns text and doubles from kit sources into range-checked numbers and builds the messages for
 * those it refuses. Text goes through parseNumber, which trims blanks and insists that the whole
 * remainder is one finite number; the integer parsers then pass the result to checkedInteger for
 * truncation and range. Functions returning bool leave the output untouched on failure, while
 * checkedNumber and checkedLevel return a fallback and append a note instead. Notes quote the
 * offending text through printable, which relies on isValidUtf8 to decide which bytes can be shown
 * as they are.
 */
#include "SourceNumbers.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kitimport {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Six significant digits at most, so even a value such as -1.23457e-308 fits the buffer with room
// to spare.
std::string fallbackText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

bool checkedInteger(double value, int64_t low, int64_t high, int64_t* out) {
    // This has to come first: NaN compares false with both limits and would slip through the range
    // test below.
    if (!std::isfinite(value))
        return false;
    // Truncation comes before the range test, so with limits 0 and 127 a value of 127.9 is
    // accepted as 127 and -0.5 as 0.
    const double truncated = std::trunc(value);
    // Compared as doubles before the cast: a double beyond int64_t has no
    // integer to become.
    if (truncated < static_cast<double>(low) || truncated > static_cast<double>(high))
        return false;
    const auto integer = static_cast<int64_t>(truncated);
    if (integer < low || integer > high)
        return false;
    *out = integer;
    return true;
}

bool checkedInteger(double value, int low, int high, int* out) {
    int64_t wide = 0;
    if (!checkedInteger(value, static_cast<int64_t>(low), static_cast<int64_t>(high), &wide))
        return false;
    *out = static_cast<int>(wide);
    return true;
}

bool parseNumber(const std::string& text, double* value) {
    size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin]))
        ++begin;
    size_t end = text.size();
    while (end > begin && isBlank(text[end - 1]))
        --end;
    if (begin == end)
        return false;
    const std::string core = text.substr(begin, end - begin);
    char* stop = nullptr;
    errno = 0;
    const double parsed = std::strtod(core.c_str(), &stop);
    // Comparing the stop position with the full length refuses trailing text such as "12dB", and
    // also text with an embedded null, where strtod stops early. The finite test refuses "inf",
    // "nan" and overflow.
    if (stop != core.c_str() + core.size() || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

bool parseInteger(const std::string& text, int low, int high, int* value) {
    double number = 0.0;
    return parseNumber(text, &number) && checkedInteger(number, low, high, value);
}

bool parseInteger(const std::string& text, int64_t low, int64_t high, int64_t* value) {
    double number = 0.0;
    return parseNumber(text, &number) && checkedInteger(number, low, high, value);
}

double checkedNumber(const std::string& text, double fallback, const std::string& where,
                     const std::string& field, std::vector<std::string>* notes) {
    bool blank = true;
    for (char c : text)
        blank = blank && isBlank(c);
    if (blank)
        return fallback;
    double value = 0.0;
    if (parseNumber(text, &value))
        return value;
    notes->push_back(where + ": " + field + " \"" + printable(text) +
                     "\" is not a finite number; the import goes on with " +
                     fallbackText(fallback));
    return fallback;
}

double checkedLevel(const std::string& text, double fallback, const std::string& where,
                    const std::string& field, std::vector<std::string>* notes) {
    // A refused text and a blank one both come back as the fallback, so the number of notes is
    // what tells them apart. If it grew, the text has already been reported and must not earn a
    // second note.
    const size_t before = notes->size();
    const double value = checkedNumber(text, fallback, where, field, notes);
    if (notes->size() != before || value >= 0.0)
        return value;
    notes->push_back(where + ": " + field + " " + printable(text) +
                     " is negative; the import goes on with " + fallbackText(fallback));
    return fallback;
}

bool isValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t code = 0;
        // The lead bytes 0xC0 and 0xC1 could only start overlong forms and those above 0xF4 only
        // codes past 0x10FFFF, so they fall through to the refusal, as does a continuation byte
        // without a lead.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // The lead byte alone does not rule out every bad form: E0 80 80 decodes to 0, below the
        // 0x800 that three bytes must reach, and ED A0 80 decodes to the surrogate 0xD800.
        const uint32_t least = length == 2 ? 0x80u : length == 3 ? 0x800u : 0x10000u;
        if (code < least || code > 0x10FFFFu || (code >= 0xD800u && code <= 0xDFFFu))
            return false;
        i += length;
    }
    return true;
}

std::string printable(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // A whole valid sequence is kept; a stray byte becomes \xNN.
            size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            // The lead byte only suggests a length; isValidUtf8 decides. When it refuses, just
            // this one byte is escaped and the next is examined afresh, so the bytes E2 41 come
            // out as \xe2 followed by A.
            if (length > 1 && i + length <= text.size() && isValidUtf8(text.substr(i, length))) {
                out.append(text, i, length);
                i += length;
                continue;
            }
        }
        char escape[8];
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7F || c >= 0x80) {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out;
}

} // namespace kitimport
