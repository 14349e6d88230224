/*
 * Runs a drum plug-in and its panel without a host or a real window, by pointing process-wide
 * hooks (GUI backend, module path, clock) at objects the fixture owns. A test writes its kit
 * first, then starts the plug-in, opens the panel, and only then sends mouse input, since each
 * stage uses what the one before left in place. Mouse input goes through the scripted backend, and
 * sound is checked by rendering a block straight from the plug-in.
 */
#include "EditorTestSupport.h"

#include "gui/GuiControl.h"
#include "platform/Platform.h"
#include "support/RequestRecorder.h"

void EditorFixture::SetUp() {
    RequestRecorder::reset(1);
    guiSetBackend(&backend);
    platformSetTestModulePath(folder.moduleStylePath("Tamo.module").c_str());
    platformSetTestClock(clock);
    // 400 frames of a constant: one block sounds, the next is silent again.
    const std::vector<int16_t> frames(400, 8000);
    folder.write("Samples/hit.wav", testfiles::wave16(frames, 1, 44100));
}

void EditorFixture::TearDown() {
    // The plug-in goes first, while the hooks it may still use are in place; deleting null is fine
    // when a test never started one.
    delete plugin;
    plugin = nullptr;
    platformSetTestModulePath(nullptr);
    platformClearTestClock();
    guiSetBackend(nullptr);
}

void EditorFixture::writeKit(const std::vector<KitZone>& zones) {
    std::vector<testfiles::ZoneLine> lines;
    for (const KitZone& zone : zones) {
        testfiles::ZoneLine line;
        // The map counts pads from 1 but keys from the 0-based pad: pad 4 is written as pad 5 on
        // key 40.
        line.pad = zone.pad + 1;
        line.rootKey = line.keyLow = line.keyHigh = 36 + zone.pad;
        line.name = zone.name;
        line.file = "hit.wav";
        line.group = zone.group;
        line.groupLimit = zone.group != 0 ? 1 : 0;
        lines.push_back(line);
    }
    folder.write("GM Real Drumset.txt", testfiles::sampleMap("Samples", lines));
}

void EditorFixture::startPlugin() {
    plugin = new DrumPlugin(RequestRecorder::callback);
    // A failed ASSERT leaves only this helper, so the calling test carries on unless it checks for
    // fatal failures.
    ASSERT_TRUE(plugin->isComplete());
    editor = plugin->panel();
    ASSERT_NE(editor, nullptr);
    plugin->dispatch(kOpSetSampleRate, 0, 0, nullptr, 44100.0f);
    plugin->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
}

void EditorFixture::openPanel() {
    ASSERT_EQ(1, plugin->dispatch(kOpEditorOpen, 0, 0, &parentWindow, 0.0f));
    ASSERT_NE(editor->frame(), nullptr);
    backend.deliverPaint(editor->frame()->systemWindow());
}

void EditorFixture::press(ViewPoint where, std::vector<MouseStep> steps) {
    // The script must be loaded before the press, because the control reads step 0 while the press
    // is being delivered.
    backend.script(std::move(steps));
    backend.deliverMouseDown(editor->frame()->systemWindow(), where);
}

void EditorFixture::click(ViewPoint where, int passes) {
    std::vector<MouseStep> steps(static_cast<size_t>(passes),
                                 MouseStep{kMouseLeft, where.x, where.y});
    // The closing step releases the button: with one pass, the first cursor read already lands
    // here and tracking ends.
    steps.push_back(MouseStep{0, where.x, where.y});
    press(where, steps);
}

GuiControl* EditorFixture::control(int32_t tag) const {
    PanelFrame* frame = editor->frame();
    for (int32_t i = 0; frame != nullptr && i < frame->viewCount(); ++i) {
        auto* c = static_cast<GuiControl*>(frame->viewAt(i));
        if (c->tag() == tag)
            return c;
    }
    return nullptr;
}

ViewPoint EditorFixture::centreOf(int32_t tag) const {
    const ViewRect r = control(tag)->rect();
    return ViewPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

bool EditorFixture::renderHasSound(int32_t frames) {
    // Buses start at zero, so one the plug-in leaves untouched counts as silent.
    std::vector<std::vector<float>> buses(kOutputCount, std::vector<float>(frames, 0.0f));
    float* pointers[kOutputCount];
    for (int i = 0; i < kOutputCount; ++i)
        pointers[i] = buses[i].data();
    PluginDescriptor* d = plugin->descriptor();
    d->replaceEntry(d, nullptr, pointers, frames);
    for (const auto& bus : buses)
        for (float v : bus)
            if (v != 0.0f)
                return true;
    return false;
}
