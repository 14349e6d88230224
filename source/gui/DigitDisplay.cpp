/*
 * Splits the value into decimal digits and draws each one from a vertical strip at its own
 * position. The constructor derives the range from the digit count, and shownDigits relies on that
 * range to find its first divisor.
 */
#include "gui/DigitDisplay.h"

#include "gui/PanelBitmap.h"

// The digit count is held within 1..kMaxDigits, which keeps the loops inside the position arrays
// and draw's local array.
DigitDisplay::DigitDisplay(const ViewRect& rect, ValueListener* listener, int32_t tag,
                           int32_t initialValue, int32_t digitCount, const int32_t* xPositions,
                           const int32_t* yPositions, int32_t digitWidth, int32_t digitHeight,
                           PanelBitmap* digits)
    : GuiControl(rect, listener, tag), digits_(retainBitmap(digits)),
      digitCount_(digitCount > kMaxDigits ? kMaxDigits : (digitCount < 1 ? 1 : digitCount)),
      digitWidth_(digitWidth), digitHeight_(digitHeight) {
    setValue(static_cast<float>(initialValue));
    for (int32_t i = 0; i < digitCount_; ++i) {
        x_[i] = xPositions != nullptr ? xPositions[i] : 0;
        y_[i] = yPositions != nullptr ? yPositions[i] : 0;
    }
    // Three digits give 1000, so the maximum is 999. Even seven digits, 9999999, are exact in a
    // float.
    int32_t max = 1;
    for (int32_t i = 0; i < digitCount_; ++i)
        max *= 10;
    setMax(static_cast<float>(max - 1));
    setMin(0.0f);
}

DigitDisplay::~DigitDisplay() {
    releaseBitmap(digits_);
}

void DigitDisplay::shownDigits(int32_t* digits) const {
    const auto low = static_cast<int32_t>(min_);
    const auto high = static_cast<int32_t>(max_);
    auto v = static_cast<int32_t>(value_);
    if (v < low)
        v = low;
    if (v > high)
        v = high;
    // With a maximum of 999 the divisor starts at 100, so 42 yields 0, 4, 2.
    int32_t divisor = (high + 1) / 10;
    for (int32_t i = 0; i < digitCount_; ++i) {
        // A maximum below 9 would leave no divisor; show zeros then.
        const int32_t digit = divisor > 0 ? v / divisor : 0;
        if (divisor > 0)
            v %= divisor;
        divisor /= 10;
        digits[i] = digit < 0 ? 0 : (digit > 9 ? 9 : digit);
    }
}

void DigitDisplay::draw(DrawSurface* surface) {
    int32_t digits[kMaxDigits];
    shownDigits(digits);
    if (digits_ != nullptr) {
        for (int32_t i = 0; i < digitCount_; ++i)
            digits_->blit(surface,
                          ViewRect(x_[i], y_[i], x_[i] + digitWidth_, y_[i] + digitHeight_),
                          ViewPoint(0, digits[i] * digitHeight_));
    }
    lastDrawnValue_ = value_;
}

// Divides by the maximum alone, without subtracting the minimum; a zero maximum gives 0.
float DigitDisplay::normalizedValue() {
    const float max = getMax();
    float v = max != 0.0f ? value_ / max : 0.0f;
    if (v < 0.0f)
        v = 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    return v;
}
