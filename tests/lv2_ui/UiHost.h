// A small LV2 UI host for the panel's tests: loads the UI binary from the
// bundle, gives it a top-level X window as ui:parent, a URID map and
// ui:resize, records every write the UI makes, hands it port events and
// turns its idle interface. Real input comes through the X server (xdotool),
// so the panel's controls track the live pointer as they would in a host.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "WindowShot.h"

// One call of the UI's write function.
struct UiWrite {
    uint32_t port = 0;
    uint32_t format = 0;
    std::vector<uint8_t> bytes;
    float value() const; // a float write's value
};

class UiHost {
  public:
    UiHost();
    ~UiHost();

    // Loads `binary` and instantiates its UI `uri` for plug-in `pluginUri`
    // in a fresh parent window, offering every feature but the `withheld`
    // ones; false with a message when that fails.
    bool open(const std::string& binary, const char* uri, const char* pluginUri,
              std::string* message, const std::vector<std::string>& withheld = {});
    void close();

    LV2_URID map(const char* uri);
    LV2_URID_Map* uridMap() { return &map_; }
    const char* unmap(LV2_URID urid) const;

    // What the UI has written since the last take.
    std::vector<UiWrite> takeWrites();
    // Hands the UI a float value of a control port.
    void portValue(uint32_t port, float value);
    // Hands the UI an atom arriving on a port (atom:eventTransfer).
    void portAtom(uint32_t port, const void* atom);

    // Idles the UI for `ms` milliseconds.
    void idleFor(int32_t ms);
    // Runs xdotool with panel coordinates written as {x,y} through at(),
    // idling the UI until it has ended and the buttons are up again.
    bool input(const std::string& script);
    std::string at(int32_t x, int32_t y) const;
    bool click(int32_t x, int32_t y, const std::string& modifier = "");
    bool drag(int32_t x, int32_t y, int32_t dy);

    PanelShot shot();

    unsigned long widget() const { return widget_; }
    int32_t resizedWidth() const { return resizedWidth_; }
    int32_t resizedHeight() const { return resizedHeight_; }

  private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);
    static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format,
                      const void* buffer);
    static int resize(LV2UI_Feature_Handle handle, int width, int height);

    _XDisplay* display_ = nullptr;
    unsigned long parent_ = 0;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
    void* library_ = nullptr;
    const LV2UI_Descriptor* descriptor_ = nullptr;
    LV2UI_Handle handle_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    unsigned long widget_ = 0;
    std::map<std::string, LV2_URID> urids_;
    std::vector<std::string> uris_;
    std::vector<UiWrite> writes_;
    int32_t resizedWidth_ = 0;
    int32_t resizedHeight_ = 0;
    LV2_URID_Map map_{};
    LV2UI_Resize resize_{};
};
