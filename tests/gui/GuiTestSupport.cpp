/*
 * Backs the GUI tests with a plug-in that tallies host requests and a fixture that wires backend,
 * clock, plug-in and editor together, opens the frame on request and takes everything down again.
 */
#include "GuiTestSupport.h"

#include <cstdio>
#include <cstring>

#include "gui/GuiBackend.h"
#include "platform/Platform.h"

int32_t CountingPlugin::host(PluginDescriptor* descriptor, int32_t request, int32_t, int32_t, void*,
                             float) {
    if (descriptor != nullptr && descriptor->hostData != nullptr)
        ++static_cast<CountingPlugin*>(descriptor->hostData)->requests[request];
    return 0;
}

void CountingPlugin::getParameterText(int32_t index, char* text) {
    // Eight characters and the terminator at most; adding 0.5 rounds, so 0.25 gives "25%".
    std::snprintf(text, 9, "%d%%", static_cast<int>(getParameter(index) * 100.0f + 0.5f));
}

bool CountingPlugin::parameterFromText(int32_t index, char* text) {
    int percent = 0;
    if (std::sscanf(text, "%d", &percent) != 1)
        return false;
    setParameter(index, static_cast<float>(percent) / 100.0f);
    return true;
}

GuiFixture::GuiFixture() {
    guiSetBackend(&backend);
    platformSetTestClock(1000);
    plugin = new CountingPlugin();
    editor = new PanelEditor(plugin); // owned by the plug-in from here
}

GuiFixture::~GuiFixture() {
    // The frame goes first because it uses the editor, which dies with the plug-in; the backend
    // stays installed until both are gone.
    delete frame;
    delete plugin;
    platformClearTestClock();
    guiSetBackend(nullptr);
}

void GuiFixture::openFrame(int32_t width, int32_t height) {
    frame = new PanelFrame(ViewRect(0, 0, width, height), &parentWindow, editor);
}

void GuiFixture::press(ViewPoint where, std::vector<MouseStep> steps) {
    backend.script(std::move(steps));
    backend.deliverMouseDown(frame->systemWindow(), where);
}

uint32_t GuiFixture::windowPixel(int32_t x, int32_t y) const {
    const PixelBitmapRecord* buffer = backend.windowBuffer(frame->systemWindow());
    // Colours from rgb() with byte-sized parts leave the top byte zero, so this value cannot match
    // one.
    if (buffer == nullptr || x < 0 || y < 0 || x >= buffer->width || y >= buffer->height)
        return 0xFFFFFFFFu;
    return buffer->pixels[y * buffer->width + x];
}
