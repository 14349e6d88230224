// A progress bar on a terminal, for render and import: redrawn only when
// the percentage changes, and shown only once the work has taken longer
// than `delay` (quick work prints nothing).
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace tamohost {

class ProgressBar {
  public:
    ProgressBar(std::ostream& stream, bool enabled, const char* label,
                std::chrono::milliseconds delay = std::chrono::milliseconds(0))
        : stream_(stream), enabled_(enabled), label_(label),
          showFrom_(std::chrono::steady_clock::now() + delay) {}

    void show(int64_t done, int64_t total) {
        if (!enabled_ || total <= 0)
            return;
        const int percent = int(done * 100 / total);
        if (percent == shown_ || (shown_ < 0 && std::chrono::steady_clock::now() < showFrom_))
            return;
        shown_ = percent;
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        stream_ << "\r" << label_ << " [" << std::string(size_t(filled), '#')
                << std::string(size_t(kWidth - filled), '.') << "] " << percent << "%"
                << std::flush;
    }
    void finish() {
        if (enabled_ && shown_ >= 0)
            stream_ << "\r" << std::string(60, ' ') << "\r" << std::flush;
        shown_ = -1;
    }

  private:
    std::ostream& stream_;
    bool enabled_;
    const char* label_;
    std::chrono::steady_clock::time_point showFrom_;
    int shown_ = -1;
};

} // namespace tamohost
