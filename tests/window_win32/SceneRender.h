// Draws the same views through the system backend in a real window and
// through the pixel backend offscreen, so that the two pictures can be
// compared pixel by pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class PanelFrame;

// What to draw: made after the backend is installed (so bitmaps load through
// it) and destroyed after the frame, which may use its bitmaps to the end.
class RenderJob {
  public:
    virtual ~RenderJob() = default;
    // Adds the views to an empty frame; false when something is missing.
    virtual bool build(PanelFrame* frame) = 0;
};
using RenderJobFactory = std::function<std::unique_ptr<RenderJob>()>;

struct RenderResult {
    bool built = false;
    std::vector<uint32_t> pixels; // empty when nothing could be read
};

// In a frame window inside a test host window, with the system backend.
RenderResult renderInWindow(int32_t width, int32_t height, const RenderJobFactory& make);
// With a pixel backend installed for the duration of the call.
RenderResult renderWithPixels(int32_t width, int32_t height, const RenderJobFactory& make);

// The first pixel where two pictures of one size differ, for messages.
struct PixelDifference {
    int64_t count = 0;
    int32_t x = -1;
    int32_t y = -1;
    uint32_t expected = 0;
    uint32_t actual = 0;
};
PixelDifference comparePixels(const std::vector<uint32_t>& expected,
                              const std::vector<uint32_t>& actual, int32_t width);
