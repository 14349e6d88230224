// The panel in a real host: jalv.gtk3 under the test's X display, as a
// client of a JACK server of the test's own (dummy driver). The host shows
// the panel in its window; a click on a pad through the X server sounds on
// the plug-in's outputs (recorded by jack_capture) and lights the pad. A
// picture of the host's window is kept with the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "WindowShot.h"
#include "gui/BmpReader.h"
#include "lv2/Lv2Protocol.h"
#include "support/TestFiles.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How a program that does not end when asked is treated. A JACK server is
// never killed hard: its registry of servers would keep the name.
enum class Ending { KillAfterWait, OnlyAsk };

// A program the test runs, its output in a log file; stopped with SIGTERM
// (and waited for) when the object goes, unless it has ended by then.
class Program {
  public:
    Program(const std::vector<std::string>& arguments, const std::string& log,
            Ending ending = Ending::KillAfterWait)
        : log_(log), ending_(ending) {
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() { stop(); }

    bool started() const { return pid_ > 0; }
    // True once the program has ended; its exit status in *status.
    bool ended(int* status = nullptr) {
        int raw = 0;
        if (pid_ > 0 && waitpid(pid_, &raw, WNOHANG) != pid_)
            return false;
        if (pid_ > 0)
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        pid_ = 0;
        if (status != nullptr)
            *status = status_;
        return true;
    }
    bool waitFor(int32_t ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!ended()) {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Asks the program to end and waits 5 s for it.
    void stop() {
        if (ended())
            return;
        kill(pid_, SIGTERM);
        if (waitFor(5000) || ending_ == Ending::OnlyAsk)
            return;
        kill(pid_, SIGKILL);
        waitFor(2000);
    }
    std::string log() const {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int status() const { return status_; }

  private:
    std::string log_;
    Ending ending_;
    pid_t pid_ = 0;
    int status_ = -1;
};

int run(const std::string& command) {
    return std::system(command.c_str());
}

struct Window {
    ::Window id = 0;
    int x = 0; // on the screen
    int y = 0;
    int width = 0;
    int height = 0;
};

// The first viewable window of the given size below `root`, depth first.
bool findWindow(Display* display, ::Window root, int width, int height, Window* found) {
    ::Window parent = 0;
    ::Window rootReturn = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0)
        return false;
    bool hit = false;
    for (unsigned i = 0; i < count && !hit; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display, children[i], &a) != 0 && a.map_state == IsViewable &&
            a.width == width && a.height == height) {
            found->id = children[i];
            found->width = a.width;
            found->height = a.height;
            ::Window child = 0;
            XTranslateCoordinates(display, children[i], DefaultRootWindow(display), 0, 0, &found->x,
                                  &found->y, &child);
            hit = true;
        } else {
            hit = findWindow(display, children[i], width, height, found);
        }
    }
    if (children != nullptr)
        XFree(children);
    return hit;
}

// The top-level window (a child of the root) holding `window`.
::Window topLevelOf(Display* display, ::Window window) {
    for (;;) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return window;
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

// The panel art's background, 0xRRGGBB values, top row first.
std::vector<uint32_t> panelArt(int32_t* width) {
    std::ifstream in(std::string(TAMO_RESOURCES_DIR) + "/128.bmp", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    BmpInfo info;
    if (bmpReadInfo(file.data(), file.size(), &info) != BmpResult::Ok)
        return {};
    std::vector<uint32_t> pixels(static_cast<size_t>(info.width) * info.height);
    if (bmpDecode(file.data(), file.size(), pixels.data(), pixels.size()) != BmpResult::Ok)
        return {};
    for (uint32_t& p : pixels) // red | green << 8 | blue << 16 to 0xRRGGBB
        p = (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    *width = info.width;
    return pixels;
}

// A selected pad's light while the plug-in reports it sounding.
constexpr uint32_t kLightGreen = 0x61F675;

TEST(JalvPanelTest, HostShowsThePanelAndAPadClickSounds) {
    testfiles::ScratchFolder folder("jalv-panel");
    const std::string server = "tamo-ui-" + std::to_string(getpid());
    const std::string client = "tamo-ui-test";
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    // The host finds the built bundle, and only that, in a folder of bundles.
    std::filesystem::create_directories(folder.path() / "lv2");
    std::filesystem::create_directory_symlink(TAMO_LV2_BUNDLE, folder.path() / "lv2" / "tamo.lv2");
    setenv("LV2_PATH", folder.file("lv2").c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("HOME", folder.path().c_str(), 1);

    Program jack({"jackd", "--no-realtime", "--timeout", "5000", "-n", server, "-d", "dummy", "-r",
                  "48000", "-p", "256"},
                 folder.file("jackd.log"), Ending::OnlyAsk);
    ASSERT_TRUE(jack.started());
    ASSERT_EQ(0, run("jack_wait -s " + server + " -w -t 10 >/dev/null 2>&1")) << jack.log();

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";
    {
        Program jalv({"jalv.gtk3", "-x", "--jack-name", client, tamo_lv2::kPluginUri},
                     folder.file("jalv.log"));
        ASSERT_TRUE(jalv.started());

        // The panel: the host's window holds a child of the panel's size.
        Window panel;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!findWindow(display, DefaultRootWindow(display), 575, 380, &panel) &&
               Clock::now() < deadline && !jalv.ended())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_NE(panel.id, 0u) << "no panel in the host's window\n" << jalv.log();
        std::this_thread::sleep_for(std::chrono::milliseconds(700)); // first paint, labels

        // The panel's art shows where no control covers it (its top rows).
        int32_t artWidth = 0;
        const std::vector<uint32_t> art = panelArt(&artWidth);
        ASSERT_EQ(575, artWidth);
        const PanelShot shown = captureWindow(display, panel.id);
        int differing = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 575; ++x)
                differing += shown.pixel(x, y) != art[static_cast<size_t>(y) * 575 + x];
        EXPECT_EQ(0, differing);

        // Record the outputs; click pad 1 a second in.
        Program recorder({"jack_capture", "-dc", "-s", "-d", "3", "-c", "2", "-p", client + ":out1",
                          "-p", client + ":out2", folder.file("take.wav")},
                         folder.file("jack_capture.log"));
        ASSERT_TRUE(recorder.started());
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const std::string at =
            std::to_string(panel.x + 34 + 17) + " " + std::to_string(panel.y + 212 + 17);
        ASSERT_EQ(0,
                  run("xdotool mousemove " + at + " sleep 0.05 mousedown 1 sleep 0.08 mouseup 1"));

        // The plug-in reports the pad sounding: its light turns green.
        bool lit = false;
        const auto lightDeadline = Clock::now() + std::chrono::milliseconds(1500);
        while (!lit && Clock::now() < lightDeadline) {
            lit = captureWindow(display, panel.id).pixel(45 + 6, 196 + 5) == kLightGreen;
            std::string error;
            if (lit)
                EXPECT_TRUE(keepArtifact(captureWindow(display, topLevelOf(display, panel.id)),
                                         "jalv-panel.png", &error))
                    << error;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(lit) << "the pad's light did not follow the sounding pad";

        int status = -1;
        ASSERT_TRUE(recorder.waitFor(10000)) << recorder.log();
        recorder.ended(&status);
        EXPECT_EQ(0, status) << recorder.log();
        jalv.stop();
        EXPECT_TRUE(jalv.log().find("rror") == std::string::npos) << jalv.log();

        // Silence until the click, then the pad's sound.
        SF_INFO info{};
        SNDFILE* take = sf_open(folder.file("take.wav").c_str(), SFM_READ, &info);
        ASSERT_NE(take, nullptr) << recorder.log();
        std::vector<float> frames(static_cast<size_t>(info.frames) * info.channels);
        sf_readf_float(take, frames.data(), info.frames);
        sf_close(take);
        ASSERT_GE(info.frames, 2 * 48000);
        float before = 0.0f;
        float after = 0.0f;
        for (size_t i = 0; i < frames.size(); ++i) {
            const bool early = i < static_cast<size_t>(info.channels) * 24000; // the first 0.5 s
            (early ? before : after) = std::max(early ? before : after, std::fabs(frames[i]));
        }
        EXPECT_EQ(0.0f, before);
        EXPECT_GT(after, 0.05f);
    }
    XCloseDisplay(display);
    // Clients first, then the server, gently.
    jack.stop();
    EXPECT_TRUE(jack.ended()) << jack.log();
}

} // namespace
