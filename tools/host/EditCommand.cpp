// tamo-host edit and snapshot: the module's panel in a window of our own.
#include <chrono>
#include <cstdio>

#include "EditSession.h"
#include "HostProgram.h"
#include "PngWriter.h"

namespace tamohost {

namespace {

// Time for the panel to draw itself after opening, and for a clicked pad's
// light to come on (the audio thread must render the pad's first block).
constexpr int kSettleMs = 400;
constexpr int kPadLightMs = 120;

// Empties the session's request queue, so each request is printed once; requests of other kinds
// are taken out too and print nothing.
void printRequests(EditSession& session, std::ostream& out) {
    for (const hostlib::HostRequest& request : session.takeRequests()) {
        char line[128];
        if (request.request == kHostAutomate) {
            std::snprintf(line, sizeof line, "automate %d %.6f\n", request.index,
                          static_cast<double>(request.opt));
            out << line;
        } else if (request.request == kHostSendEvents) {
            for (const MidiEvent& event : request.events) {
                std::snprintf(line, sizeof line, "midi %02x %02x %02x delta %d\n",
                              event.midiData[0], event.midiData[1], event.midiData[2],
                              event.deltaFrames);
                out << line;
            }
        }
    }
    // A program reading the output through a pipe gets the lines while the panel is still open.
    out.flush();
}

} // namespace

int runEdit(const HostOptions& options, const HostConsole& console) {
    EditSession session;
    std::string error;
    if (!session.open(options, &error)) {
        console.err << "tamo-host: " << error << "\n";
        return kExitFailure;
    }
    console.err << "tamo-host: panel open (" << session.width() << " x " << session.height()
                << "); close the window to end\n";
    using Clock = std::chrono::steady_clock;
    // 2.5 seconds become 2500 ms. With 0 seconds this moment has passed at once, which is why the
    // loop tests options.seconds first.
    const auto end =
        Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(options.seconds * 1000.0));
    // step() waits for messages up to its default 15 ms, which paces the loop; the deadline may be
    // overrun by about one step.
    while (session.step()) {
        printRequests(session, console.out);
        if (options.seconds > 0.0 && Clock::now() >= end)
            break;
    }
    // The step that reports the closed window skips the loop body, so its requests are still
    // waiting here.
    printRequests(session, console.out);
    return kExitOk;
}

int runSnapshot(const HostOptions& options, const HostConsole& console) {
    EditSession session;
    std::string error;
    if (!session.open(options, &error)) {
        console.err << "tamo-host: " << error << "\n";
        return kExitFailure;
    }
    // Steps rather than sleeps, because the panel paints while the window's messages are handled.
    session.runFor(kSettleMs);
    if (options.pad > 0) {
        int x = 0;
        int y = 0;
        drumPadCentre(options.pad, &x, &y);
        if (!session.window().sendClick(x, y, &error)) {
            console.err << "tamo-host: " << error << "\n";
            return kExitFailure;
        }
        session.runFor(kPadLightMs);
    }
    RgbImage image;
    // writePng runs after a successful capture alone, so error holds the message of whichever step
    // failed.
    if (!session.window().capture(&image, &error) ||
        !writePng(options.snapshotPath, image, &error)) {
        console.err << "tamo-host: " << error << "\n";
        return kExitFailure;
    }
    console.out << "wrote " << options.snapshotPath << " (" << image.width << " x " << image.height
                << ")\n";
    return kExitOk;
}

} // namespace tamohost
