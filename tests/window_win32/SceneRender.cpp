/*
 * Renders one job in two ways and counts where the pictures differ. Both render functions make the
 * job once the backend is in place, build it into a new frame, force a paint and copy the pixels
 * out while the frame still exists. The frame then dies in its inner scope before the job, since
 * views may use the job's bitmaps until the end. Both pictures come out as 0x00RRGGBB, top row
 * first, which is what the comparison relies on.
 */
#include "window_win32/SceneRender.h"

#include "gui/PanelFrame.h"
#include "gui/PixelBackend.h"
#include "window_win32/TestHostWindow.h"

RenderResult renderInWindow(int32_t width, int32_t height, const RenderJobFactory& make) {
    RenderResult result;
    TestHostWindow host(width, height);
    std::unique_ptr<RenderJob> job = make();
    {
        PanelFrame frame(ViewRect(0, 0, width, height), host.handle(), nullptr);
        // Without a frame window the job is never asked to build, and the pixels stay empty.
        result.built = frame.systemWindow() != nullptr && job->build(&frame);
        host.paintNow();
        if (result.built)
            result.pixels =
                captureClient(reinterpret_cast<HWND>(frame.systemWindow()), width, height);
    }
    job.reset();
    return result;
}

RenderResult renderWithPixels(int32_t width, int32_t height, const RenderJobFactory& make) {
    RenderResult result;
    PixelBackend backend;
    guiSetBackend(&backend);
    std::unique_ptr<RenderJob> job = make();
    {
        // Just the address is used, as a non-null parent handle.
        static int fakeParent = 0;
        PanelFrame frame(ViewRect(0, 0, width, height), &fakeParent, nullptr);
        result.built = frame.systemWindow() != nullptr && job->build(&frame);
        backend.deliverPaint(frame.systemWindow());
        // The buffer belongs to the backend, so its pixels are copied here while the frame's
        // window exists.
        const PixelBitmapRecord* buffer = backend.windowBuffer(frame.systemWindow());
        if (result.built && buffer != nullptr) {
            // The pixel backend keeps system colour values (red in the low
            // byte); pictures are 0x00RRGGBB.
            const size_t count =
                static_cast<size_t>(buffer->width) * static_cast<size_t>(buffer->height);
            result.pixels.resize(count);
            for (size_t i = 0; i < count; ++i) {
                const uint32_t value = buffer->pixels[i];
                // Swaps red and blue and leaves green in place: 0x00FF8040 becomes 0x004080FF.
                result.pixels[i] = (value & 0xFF) << 16 | (value & 0xFF00) | (value >> 16 & 0xFF);
            }
        }
    }
    // The job's bitmaps must go while the backend that loaded them is still installed; the local
    // backend itself ends with this function.
    job.reset();
    guiSetBackend(nullptr);
    return result;
}

PixelDifference comparePixels(const std::vector<uint32_t>& expected,
                              const std::vector<uint32_t>& actual, int32_t width) {
    PixelDifference difference;
    const size_t count = expected.size() < actual.size() ? expected.size() : actual.size();
    for (size_t i = 0; i < count; ++i) {
        // The top byte is no part of the colour and is masked out.
        if ((expected[i] & 0xFFFFFF) == (actual[i] & 0xFFFFFF))
            continue;
        // Later differences raise the count but leave the first position and colours alone. With a
        // width of 120, index 250 is recorded as x = 10, y = 2.
        if (difference.count++ == 0) {
            difference.x = static_cast<int32_t>(i % static_cast<size_t>(width));
            difference.y = static_cast<int32_t>(i / static_cast<size_t>(width));
            difference.expected = expected[i] & 0xFFFFFF;
            difference.actual = actual[i] & 0xFFFFFF;
        }
    }
    // Pixels that one picture has and the other lacks count as different, so 100 pixels against
    // none give 100.
    difference.count +=
        static_cast<int64_t>(expected.size() > actual.size() ? expected.size() - actual.size()
                                                             : actual.size() - expected.size());
    return difference;
}
