// Numbers read from kit sources. Every reader converts text and floating
// point to integers through these, so that a value that is not finite or
// does not fit is refused instead of being cast; levels (volumes, gains)
// are refused when they are not finite or negative.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kitimport {

// `value` rounded toward zero into `out` when it is finite and lies within
// [low, high]; false (and `out` untouched) otherwise.
bool checkedInteger(double value, int64_t low, int64_t high, int64_t* out);
bool checkedInteger(double value, int low, int high, int* out);

// The whole of `text` as a finite floating-point number (blanks around it
// allowed); false for anything else ("", "loud", "1e999", "nan").
bool parseNumber(const std::string& text, double* value);

// The whole of `text` as a number that `checkedInteger` accepts.
bool parseInteger(const std::string& text, int low, int high, int* value);
bool parseInteger(const std::string& text, int64_t low, int64_t high, int64_t* value);

// A level from `text` (a linear volume or gain): a finite number of 0 or
// more. Anything else is refused with a line in `notes` that names `where`
// (the file and the element or line), the field and the value, and says
// that `fallback` is used instead. Empty text is the fallback, silently.
double checkedLevel(const std::string& text, double fallback, const std::string& where,
                    const std::string& field, std::vector<std::string>* notes);

// A number that may be negative (decibels, pans): finite, else refused as
// checkedLevel refuses.
double checkedNumber(const std::string& text, double fallback, const std::string& where,
                     const std::string& field, std::vector<std::string>* notes);

// `text` as it can be shown on a terminal: control characters, DEL and
// bytes that are not UTF-8 as escapes (\n, \t, \x1b, ...), quotes kept.
std::string printable(const std::string& text);

// True when `text` is valid UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(const std::string& text);

} // namespace kitimport
