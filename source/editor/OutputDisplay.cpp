#include "editor/OutputDisplay.h"

#include <cmath>

#include "gui/PanelBitmap.h"

namespace {
// Where the stereo image's visible part starts inside its bitmap.
constexpr ViewPoint kStereoSource(6, 2);
// Rounds the scaled value so that the five output steps of 0.2 land on
// their indices and 1.0 on the highest one.
constexpr double kIndexRounding = 0.49999;
} // namespace

OutputDisplay::OutputDisplay(const ViewRect& rect, ValueListener* listener, int32_t tag,
                             int32_t highestIndex, int32_t digitCount, int32_t digitPitch,
                             int32_t digitWidth, int32_t digitHeight, PanelBitmap* digits,
                             PanelBitmap* stereo)
    : GuiControl(rect, listener, tag), digitBitmap_(retainBitmap(digits)),
      stereoBitmap_(retainBitmap(stereo)), highestIndex_(highestIndex),
      digitCount_(digitCount < 0 ? 0
                                 : (digitCount > kOutputDisplayMaxDigits ? kOutputDisplayMaxDigits
                                                                         : digitCount)),
      digitPitch_(digitPitch), digitWidth_(digitWidth), digitHeight_(digitHeight) {}

OutputDisplay::~OutputDisplay() {
    releaseBitmap(digitBitmap_);
    releaseBitmap(stereoBitmap_);
}

int32_t OutputDisplay::shownNumber() const {
    const double scaled =
        std::floor(static_cast<double>(value_) * (highestIndex_ + kIndexRounding));
    // Values far outside 0..1 only ever show clamped digits; keep the
    // arithmetic inside int range.
    if (!(scaled >= -1.0e6)) // NaN too
        return -1000000;
    if (scaled > 1.0e6)
        return 1000000;
    return static_cast<int32_t>(scaled) + 1;
}

void OutputDisplay::draw(DrawSurface* surface) {
    if (value_ == 0.0f) {
        if (stereoBitmap_ != nullptr)
            stereoBitmap_->blit(surface,
                                ViewRect(rect_.left, rect_.top, rect_.left + 2 * digitWidth_ + 4,
                                         rect_.top + digitHeight_),
                                kStereoSource);
    } else {
        int32_t divisor = 1;
        for (int32_t i = 1; i < digitCount_; ++i)
            divisor *= 10;
        // A number too large for the digits shows all nines, not its low digits.
        const int32_t largest = divisor * 10 - 1;
        int32_t number = shownNumber();
        if (number > largest)
            number = largest;
        for (int32_t i = 0; i < digitCount_; ++i) {
            int32_t digit = number / divisor;
            number %= divisor;
            divisor /= 10;
            if (digit < 0)
                digit = 0;
            if (digit > 9)
                digit = 9;
            if (digitBitmap_ != nullptr) {
                const int32_t left = rect_.left + digitPitch_ * i;
                digitBitmap_->blit(
                    surface,
                    ViewRect(left, rect_.top, left + digitWidth_, rect_.top + digitHeight_),
                    ViewPoint(digit * digitWidth_, 0));
            }
        }
    }
    lastDrawnValue_ = value_;
}
