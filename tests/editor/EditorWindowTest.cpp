// The drum panel in a real window of tamo-host's edit session, driven with
// real input through the X server: drags with and without Shift, Alt-clicks,
// pad clicks with their sound and lights, the echo switch, the output arrows
// and their display, the labels, and closing and re-opening. Needs an X
// display (run under xvfb-run); without one the test fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "EditSession.h"
#include "PngWriter.h"
#include "PointerDriver.h"
#include "instrument/DrumKit.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"

namespace {

using tamohost::RgbImage;

// Colours at the middle of the pad light's four states (bitmap 131).
constexpr uint32_t kLightColours[4] = {0x2B2F33, 0xF84E3E, 0xFAAA3B, 0x61F675};
enum LightState { kOff = 0, kRed = 1, kOrange = 2, kGreen = 3, kUnknown = -1 };

// A 24-bit bottom-up BMP of the panel art, read back for comparisons.
RgbImage readBmp(const std::string& path) {
    RgbImage image;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 54)
        return image;
    auto u32 = [&d](size_t at) {
        return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 |
               uint32_t(d[at + 3]) << 24;
    };
    const uint32_t offset = u32(10);
    image.width = static_cast<int32_t>(u32(18));
    image.height = static_cast<int32_t>(u32(22));
    const size_t row = (static_cast<size_t>(image.width) * 3 + 3) & ~size_t(3);
    if (d.size() < offset + row * static_cast<size_t>(image.height))
        return RgbImage();
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = &d[offset + row * static_cast<size_t>(image.height - 1 - y) +
                                  static_cast<size_t>(x) * 3];
            uint8_t* q = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    return image;
}

// True when the w x h area at (x, y) of `shot` equals the area at (sx, sy)
// of `art`.
bool sameArea(const RgbImage& shot, int x, int y, const RgbImage& art, int sx, int sy, int w,
              int h) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (shot.pixel(x + i, y + j) != art.pixel(sx + i, sy + j))
                return false;
    return true;
}

int countColour(const RgbImage& shot, int x, int y, int w, int h, uint32_t colour) {
    int n = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            n += shot.pixel(x + i, y + j) == colour ? 1 : 0;
    return n;
}

// Pad p (0-based): c = p mod 9, r = p div 9.
int padColumn(int pad) {
    return pad % 9;
}
int padRow(int pad) {
    return pad / 9;
}
int padX(int pad) {
    return 34 + 48 * padColumn(pad) + 17;
}
int padY(int pad) {
    return 212 + 70 * padRow(pad) + 17;
}

class EditorWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The module beside a kit of our own: its map is named after the
        // start-up kit, its samples short enough to end within the test.
        const std::string module = hostlib::defaultModulePath();
        const std::string copy = folder_.file(std::filesystem::path(module).filename().string());
        std::error_code error;
        std::filesystem::copy_file(module, copy, error);
        ASSERT_FALSE(error) << "cannot copy " << module;
        folder_.write("Samples/hit.wav",
                      testfiles::wave16(std::vector<int16_t>(26460, 6000), 1, 44100)); // 0.6 s
        std::vector<testfiles::ZoneLine> zones;
        auto zone = [&zones](int pad, const char* name, int group) {
            testfiles::ZoneLine line;
            line.pad = pad + 1;
            line.rootKey = line.keyLow = line.keyHigh = 36 + pad;
            line.name = name;
            line.file = "hit.wav";
            line.group = group;
            line.groupLimit = group != 0 ? 1 : 0;
            zones.push_back(line);
        };
        zone(0, "Kick", 0);
        zone(1, "Snare", 1);
        zone(4, "Clap", 10);
        folder_.write("GM Real Drumset.txt", testfiles::sampleMap("Samples", zones));

        tamohost::HostOptions options;
        options.modulePath = copy;
        std::string message;
        ASSERT_TRUE(session_.open(options, &message)) << message;
        ASSERT_TRUE(session_.window().screenOrigin(&originX_, &originY_));
        ASSERT_TRUE(session_.runFor(300));
        digits_ = readBmp(std::string(TAMO_RESOURCES_DIR) + "/132.bmp");
        stereo_ = readBmp(std::string(TAMO_RESOURCES_DIR) + "/138.bmp");
        ASSERT_EQ(100, digits_.width);
        ASSERT_EQ(34, stereo_.width);
    }

    // Runs the steps (panel coordinates written through `at`), keeping the
    // window loop turning until the last has ended.
    void input(std::vector<PointerStep> steps) {
        const std::string first = steps.empty() ? std::string() : steps.front().arguments;
        PointerRun run(std::move(steps));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!run.finished() && std::chrono::steady_clock::now() < deadline)
            session_.step(5);
        ASSERT_TRUE(run.finished()) << "xdotool did not finish: " << first;
        EXPECT_EQ(run.failure(), "");
        session_.step(0); // what the last step caused
        collect();
    }
    // Turns the window loop until `done` (then true) or `ms` have passed.
    bool runUntil(const std::function<bool()>& done, int ms = 3000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            session_.step(5);
        }
        return true;
    }
    std::string at(int x, int y) const {
        return std::to_string(originX_ + x) + " " + std::to_string(originY_ + y);
    }
    // Effects, read on the input thread: the plug-in's parameters are atomic.
    std::function<bool()> parameterIs(int32_t index, float value) {
        hostlib::PluginInstance* plugin = &session_.plugin();
        return [plugin, index, value] {
            return std::fabs(plugin->getParameter(index) - value) < 1e-6f;
        };
    }
    // A press and release; with a modifier held, `pressed` must show that the
    // press was taken before the modifier goes up.
    void click(int x, int y, const std::string& modifier = "", std::function<bool()> pressed = {}) {
        // Under wine a press with a modifier that comes within about half a
        // second of the last one may be read without the modifier: let
        // the input state settle first.
        if (!modifier.empty())
            session_.runFor(600);
        const std::string down = modifier.empty() ? "" : " keydown " + modifier;
        const std::string up = modifier.empty() ? "" : " keyup " + modifier;
        input({{"mousemove " + at(x, y) + down + " mousedown 1", std::move(pressed)},
               {"mouseup 1" + up}});
    }
    // A drag of parameter `index`'s control in two moves, released once the
    // control has taken the end of the drag: the parameter is near `ends`.
    void drag(int x, int y, int dy, int32_t index, float ends, const std::string& modifier = "") {
        const std::string down = modifier.empty() ? "" : " keydown " + modifier;
        const std::string up = modifier.empty() ? "" : " keyup " + modifier;
        hostlib::PluginInstance* plugin = &session_.plugin();
        input({{"mousemove " + at(x, y) + down + " mousedown 1"},
               {"mousemove " + at(x, y + dy / 2)},
               {"mousemove " + at(x, y + dy),
                [plugin, index, ends] {
                    return std::fabs(plugin->getParameter(index) - ends) < 1e-4f;
                }},
               {"mouseup 1" + up}});
    }
    void collect() {
        for (auto& request : session_.takeRequests())
            requests_.push_back(request);
    }
    const hostlib::HostRequest* lastAutomation(int32_t index) const {
        const hostlib::HostRequest* found = nullptr;
        for (const auto& r : requests_)
            if (r.request == kHostAutomate && r.index == index)
                found = &r;
        return found;
    }
    RgbImage shot() {
        RgbImage image;
        std::string message;
        EXPECT_TRUE(session_.window().capture(&image, &message)) << message;
        return image;
    }
    LightState light(const RgbImage& image, int pad) const {
        const uint32_t colour =
            image.pixel(45 + 48 * padColumn(pad) + 6, 196 + 70 * padRow(pad) + 5);
        for (int s = 0; s < 4; ++s)
            if (colour == kLightColours[s])
                return static_cast<LightState>(s);
        return kUnknown;
    }
    // Turns the loop until the pad's light shows `state`; false after `ms`.
    bool waitForLight(int pad, LightState state, int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            session_.runFor(20);
            if (light(shot(), pad) == state)
                return true;
        }
        return false;
    }
    // The output display: the stereo image for 0, else the number's digits.
    bool displayShows(const RgbImage& image, int number) const {
        if (number == 0)
            return sameArea(image, 498, 221, stereo_, 6, 2, 24, 20);
        return sameArea(image, 498, 221, digits_, 10 * (number / 10), 0, 10, 20) &&
               sameArea(image, 511, 221, digits_, 10 * (number % 10), 0, 10, 20);
    }
    void keepArtifact(const RgbImage& image, const char* name) {
        std::filesystem::create_directories(TAMO_EDITOR_ARTIFACTS);
        std::string message;
        EXPECT_TRUE(
            tamohost::writePng(std::string(TAMO_EDITOR_ARTIFACTS) + "/" + name, image, &message))
            << message;
    }

    testfiles::ScratchFolder folder_{"editor-window"};
    tamohost::EditSession session_;
    PointerDriver driver_;
    std::vector<hostlib::HostRequest> requests_;
    RgbImage digits_;
    RgbImage stereo_;
    int originX_ = 0;
    int originY_ = 0;
};

TEST_F(EditorWindowTest, FadersFollowDragsShiftDragsAndAltClicks) {
    // Volume of pad 1 at 0.75: the handle's top is 11 pixels down the
    // 45-pixel travel from y = 20; grab it in its middle.
    const int32_t volume = kParamPadVolume;
    ASSERT_FLOAT_EQ(0.75f, session_.plugin().getParameter(volume));
    const float raised = 1.0f - 2.0f / 45.0f;
    drag(46, 31 + 8, -9, volume, raised);
    EXPECT_NEAR(raised, session_.plugin().getParameter(volume), 1e-4);
    ASSERT_NE(lastAutomation(volume), nullptr);
    EXPECT_NEAR(raised, lastAutomation(volume)->opt, 1e-4);

    // With Shift the same distance moves a tenth as much, from the value at
    // the press. The handle stands where the value puts it, truncated.
    const int top = 20 + static_cast<int>((1.0f - raised) * 45.0f);
    const float plain = 1.0f - static_cast<float>(top + 9 - 20) / 45.0f;
    const float fine = raised + (plain - raised) * 0.1f;
    drag(46, top + 8, 9, volume, fine, "shift");
    EXPECT_NEAR(fine, session_.plugin().getParameter(volume), 1e-4);
    EXPECT_NEAR(fine, lastAutomation(volume)->opt, 1e-4);

    // Alt-click: the volume fader returns to 0.75, the tune fader and a
    // knob to 0.5.
    session_.plugin().setParameter(kParamPadTune + 1, 0.2f);
    session_.plugin().setParameter(kParamVelocity, 0.9f);
    session_.runFor(100);
    click(46, top + 8, "alt", parameterIs(volume, 0.75f));
    EXPECT_FLOAT_EQ(0.75f, session_.plugin().getParameter(volume));
    // The tune of pad 2: value 0.2, 36 pixels down.
    click(57 + 48 + 4, 20 + 36 + 8, "alt", parameterIs(kParamPadTune + 1, 0.5f));
    EXPECT_FLOAT_EQ(0.5f, session_.plugin().getParameter(kParamPadTune + 1));
    click(516, 138, "alt", parameterIs(kParamVelocity, 0.5f));
    EXPECT_FLOAT_EQ(0.5f, session_.plugin().getParameter(kParamVelocity));
    ASSERT_NE(lastAutomation(kParamVelocity), nullptr);
    EXPECT_FLOAT_EQ(0.5f, lastAutomation(kParamVelocity)->opt);
}

TEST_F(EditorWindowTest, PadClickPlaysLightsAndEchoesOnceTheLogoIsOn) {
    RgbImage before = shot();
    EXPECT_EQ(kOrange, light(before, 0)); // pad 1 selected at the start
    EXPECT_EQ(kOff, light(before, 4));

    const int64_t blocksBefore = session_.audio().blocksRendered();
    click(padX(4), padY(4));
    ASSERT_TRUE(runUntil([&] {
        return session_.audio().firstSoundingBlockFrom(blocksBefore) >= 0;
    })) << "no sound after the pad click";
    const int64_t sounding = session_.audio().firstSoundingBlockFrom(blocksBefore);
    // The click's block: the input took some blocks to arrive, no more.
    EXPECT_LE(sounding - blocksBefore, 40);
    EXPECT_TRUE(waitForLight(4, kGreen, 400));
    EXPECT_EQ(kOff, light(shot(), 0));
    EXPECT_TRUE(waitForLight(4, kOrange, 3000)); // the 0.6 s hit is over
    EXPECT_TRUE(requests_.empty() ||
                std::none_of(requests_.begin(), requests_.end(), [](const hostlib::HostRequest& r) {
                    return r.request == kHostSendEvents;
                }));

    // The logo switches the echo on; a pad click then reaches the host as
    // a note on and, 100 frames later, its note off.
    const RgbImage logoOff = shot();
    click(122, 358);
    EXPECT_TRUE(runUntil([&] { return !sameArea(shot(), 17, 341, logoOff, 17, 341, 210, 35); }));
    requests_.clear();
    click(padX(1), padY(1));
    std::vector<MidiEvent> sent;
    runUntil([&] {
        collect();
        sent.clear();
        for (const auto& r : requests_)
            if (r.request == kHostSendEvents)
                sent.insert(sent.end(), r.events.begin(), r.events.end());
        return sent.size() >= 2;
    });
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(0, sent[0].deltaFrames);
    EXPECT_EQ(0x90, sent[0].midiData[0]);
    EXPECT_EQ(37, sent[0].midiData[1]);
    EXPECT_EQ(96, sent[0].midiData[2]);
    EXPECT_EQ(100, sent[1].deltaFrames);
    EXPECT_EQ(0x90, sent[1].midiData[0]);
    EXPECT_EQ(37, sent[1].midiData[1]);
    EXPECT_EQ(0, sent[1].midiData[2]);
}

TEST_F(EditorWindowTest, ArrowsStepTheOutputAndTheDisplayFollows) {
    click(padX(1), padY(1)); // pad 2 selected
    const int32_t output = kParamPadOutput + 1;
    EXPECT_TRUE(displayShows(shot(), 0));
    struct Step {
        int arrowY;
        float value;
        int shown;
    } steps[] = {{222, 0.4f, 3}, {222, 0.6f, 4}, {222, 0.8f, 5}, {222, 1.0f, 6}, {222, 1.0f, 6},
                 {236, 0.8f, 5}, {236, 0.6f, 4}, {236, 0.4f, 3}, {236, 0.0f, 0}, {236, 0.0f, 0}};
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(n++);
        click(538, s.arrowY, "", parameterIs(output, s.value));
        EXPECT_FLOAT_EQ(s.value, session_.plugin().getParameter(output));
        ASSERT_NE(lastAutomation(output), nullptr);
        EXPECT_FLOAT_EQ(s.value, lastAutomation(output)->opt);
        EXPECT_TRUE(runUntil([&] { return displayShows(shot(), s.shown); }));
    }
}

TEST_F(EditorWindowTest, LabelsShowNamesInGroupColoursAndReopeningKeepsThePad) {
    const RgbImage image = shot();
    auto labelX = [](int pad) { return 30 + 48 * padColumn(pad); };
    auto labelY = [](int pad) { return 252 + 71 * padRow(pad); };
    struct Case {
        int pad;
        uint32_t colour;
    } cases[] = {
        {0, 0xAFFFF0}, // Kick, no group: the label colour
        {1, 0xFFFF80}, // Snare, group 1
        {4, 0xFFFFFF}, // Clap, group 10 takes group 2's colour
        {2, 0xAFFFF0}, // no zone: XXX
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pad);
        EXPECT_GT(countColour(image, labelX(c.pad), labelY(c.pad), 42, 9, c.colour), 5);
    }
    // Pads without a zone all read the same; a named pad reads otherwise.
    EXPECT_TRUE(sameArea(image, labelX(2), labelY(2), image, labelX(3), labelY(3), 42, 9));
    EXPECT_TRUE(sameArea(image, labelX(2), labelY(2), image, labelX(17), labelY(17), 42, 9));
    EXPECT_FALSE(sameArea(image, labelX(2), labelY(2), image, labelX(0), labelY(0), 42, 9));

    click(padX(13), padY(13));
    EXPECT_TRUE(waitForLight(13, kOrange, 500));
    session_.closePanel();
    session_.runFor(100);
    std::string message;
    ASSERT_TRUE(session_.reopenPanel(&message)) << message;
    EXPECT_TRUE(waitForLight(13, kOrange, 3000));
    const RgbImage reopened = shot();
    EXPECT_EQ(kOrange, light(reopened, 13));
    EXPECT_EQ(kOff, light(reopened, 0));
    keepArtifact(reopened, "editor-window.png");
}

} // namespace
