// The drum panel as an LV2 UI for X11 hosts: the panel's frame window is a
// child of the host's ui:parent window, the host's ui:idleInterface calls
// turn its event loop, and the panel keeps its fixed size (told to the host
// through ui:resize where it offers that). The panel sees the plug-in only
// through Lv2PanelModel, so hosts without instance access work the same.
#include <cstdint>
#include <cstring>
#include <new>

#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "editor/DrumEditor.h"
#include "gui/PanelFrame.h"
#include "lv2/Lv2PanelModel.h"
#include "lv2/Lv2Protocol.h"
#include "platform/posix/GuiX11Backend.h"

namespace tamo_lv2 {
namespace {

// One instance stands behind each UI handle given to the host. It owns the editor and the model
// the editor draws from, so instantiate makes it and cleanup ends it.
class PanelUi {
  public:
    // The model is handed the member urids_, not the argument, which is a local of instantiate and
    // ends with that call.
    PanelUi(LV2UI_Write_Function write, LV2UI_Controller controller, const PanelUrids& urids)
        : urids_(urids), model_(write, controller, urids_), editor_(&model_, nullptr) {}
    // Closing runs while the model is still alive. It also runs after a failed open, because
    // instantiate then deletes the object.
    ~PanelUi() { editor_.closePanel(); }

    // Opens the panel in `parent`; the panel's own window, or 0.
    unsigned long open(void* parent) {
        if (editor_.openPanel(parent) == 0 || editor_.frame() == nullptr)
            return 0;
        // The cast is unchecked: it holds only where the platform's backend is the X11 one.
        auto& backend = static_cast<GuiX11Backend&>(platformGuiBackend());
        const unsigned long window = backend.xWindowOf(editor_.frame()->systemWindow());
        // State is requested only for a window that exists, since a 0 here makes instantiate
        // delete this object.
        if (window != 0)
            model_.requestState();
        return window;
    }

    int32_t width() const { return editor_.panelRect().right - editor_.panelRect().left; }
    int32_t height() const { return editor_.panelRect().bottom - editor_.panelRect().top; }

    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        if (buffer == nullptr)
            return;
        Lv2PanelModel::Change change = Lv2PanelModel::Change::None;
        // Format 0 is LV2's plain control value, one float. It is copied out, so the buffer needs
        // no particular alignment.
        if (format == 0 && size == sizeof(float)) {
            float value = 0.0f;
            std::memcpy(&value, buffer, sizeof value);
            change = model_.portValue(port, value);
        } else if (format == urids_.atomEventTransfer && port == kNotifyOutPort) {
            change = model_.message(buffer, size);
        }
        // The model has already taken in the value by now; the switch only decides what is
        // redrawn, and None costs no repaint.
        switch (change) {
        case Lv2PanelModel::Change::Parameter:
        case Lv2PanelModel::Change::PanelState:
            editor_.requestUpdate();
            break;
        case Lv2PanelModel::Change::Labels:
            editor_.markLabelsForRefresh();
            editor_.requestUpdate();
            break;
        case Lv2PanelModel::Change::None:
            break;
        }
    }

    void idle() { editor_.idle(); }

  private:
    // The order matters: model_ is built from urids_ and editor_ from model_, and destruction runs
    // the other way round.
    PanelUrids urids_;
    Lv2PanelModel model_;
    DrumEditor editor_;
};

// Null means that the feature is absent or carries no data. The list ends at a null entry and may
// itself be null.
const void* findFeature(const LV2_Feature* const* features, const char* uri) {
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    if (pluginUri == nullptr || std::strcmp(pluginUri, kPluginUri) != 0 || widget == nullptr)
        return nullptr;
    void* parent = const_cast<void*>(findFeature(features, LV2_UI__parent));
    const auto* map = static_cast<const LV2_URID_Map*>(findFeature(features, LV2_URID__map));
    const auto* resize = static_cast<const LV2UI_Resize*>(findFeature(features, LV2_UI__resize));
    PanelUrids urids;
    // A UI without a parent window or the full set of URIDs is refused before anything is
    // allocated.
    if (parent == nullptr || !urids.map(map))
        return nullptr;

    auto* ui = new (std::nothrow) PanelUi(write, controller, urids);
    if (ui == nullptr)
        return nullptr;
    const unsigned long window = ui->open(parent);
    // On failure *widget stays unwritten and the half-opened panel is deleted, as the host gets no
    // handle to clean up.
    if (window == 0) {
        delete ui;
        return nullptr;
    }
    *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(window));
    if (resize != nullptr && resize->ui_resize != nullptr)
        resize->ui_resize(resize->handle, ui->width(), ui->height());
    return ui;
}

void cleanup(LV2UI_Handle handle) {
    delete static_cast<PanelUi*>(handle);
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
    static_cast<PanelUi*>(handle)->portEvent(port, size, format, buffer);
}

// In LV2 a nonzero answer tells the host that the UI was closed; this one stays until cleanup.
int idle(LV2UI_Handle handle) {
    static_cast<PanelUi*>(handle)->idle();
    return 0;
}

const LV2UI_Idle_Interface kIdleInterface = {idle};

const void* extensionData(const char* uri) {
    if (uri != nullptr && std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &kIdleInterface;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kUiUri, instantiate, cleanup, portEvent, extensionData};

} // namespace
} // namespace tamo_lv2

// Hosts count up from 0 until they get null, so index 1 ends the list. The attribute exports the
// symbol even in a build that hides symbols by default.
extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor*
lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &tamo_lv2::kDescriptor : nullptr;
}
