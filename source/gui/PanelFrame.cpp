/*
 * Runs the root view of a panel: it creates the child window, hands paints and clicks from the
 * window to the views, and redraws changed views on idle. Painting goes through the views in
 * insertion order and clicks go through them in reverse, so the view drawn last is asked first. A
 * modal view takes clicks and refreshes for itself while it is set. The window's callbacks arrive
 * through client_, and pressDepth_ tells the editor whether the frame is still in use by a click
 * and must not be deleted yet.
 */
#include "gui/PanelFrame.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "gui/DrawSurface.h"
#include "gui/PanelBitmap.h"
#include "gui/PanelEditor.h"
#include "host/EffectBase.h"

namespace {
// Shared by every frame of the module: the class is registered by the first
// frame and unregistered by the last.
int32_t frameClassUsers = 0;

void registerFrameClass() {
    if (frameClassUsers++ == 0)
        guiBackend().registerFrameClass();
}

void unregisterFrameClass() {
    if (frameClassUsers <= 0)
        return;
    if (--frameClassUsers == 0)
        guiBackend().unregisterFrameClass();
}

// Low byte first whatever the machine's byte order: 300 is 0x012C and is stored as 2C 01.
void storeInt16(uint8_t* at, int32_t value) {
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(value));
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void storeInt32(uint8_t* at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}
} // namespace

int32_t PanelFrame::windowClassUsers() {
    return frameClassUsers;
}

PanelFrame::PanelFrame(const ViewRect& rect, void* parentWindow, PanelEditor* editor)
    : GuiView(rect), editor_(editor), parentWindow_(parentWindow) {
    if (parentWindow_ == nullptr)
        return;
    registerFrameClass();
    systemWindow_ =
        guiBackend().createFrameWindow(parentWindow_, rect.width(), rect.height(), &client_);
    // The registration is given back here because the destructor does so only when there is a
    // window.
    if (systemWindow_ == nullptr)
        unregisterFrameClass();
}

PanelFrame::PanelFrame(const ViewRect& rect, const char* title, PanelEditor* editor, int32_t style)
    : GuiView(rect), editor_(editor), parentWindow_(nullptr) {
    hostWindowMode_ = true;
    // Stays closed without a child window, so refresh and idleRefresh return at once.
    open_ = false;
    windowDescription_ = static_cast<uint8_t*>(std::calloc(kWindowDescriptionSize, 1));
    if (windowDescription_ == nullptr)
        return;
    if (title != nullptr) {
        // At most 127 characters are copied into the zeroed block, so byte 127 remains as the
        // terminator. Position and size follow as 16-bit values from byte 128, and the style as 32
        // bits at byte 136.
        const size_t length = strnlen(title, 127);
        std::memcpy(windowDescription_, title, length);
    }
    storeInt16(windowDescription_ + 128, rect.left);
    storeInt16(windowDescription_ + 130, rect.top);
    storeInt16(windowDescription_ + 132, rect.width());
    storeInt16(windowDescription_ + 134, rect.height());
    storeInt32(windowDescription_ + 136, style);
}

PanelFrame::~PanelFrame() {
    // The edit ends while the views still exist, since the focus view may be one of those deleted
    // below. The field is cleared first, so code reached from endEdit finds no focus view.
    if (focusView_ != nullptr) {
        GuiView* focus = focusView_;
        focusView_ = nullptr;
        focus->endEdit();
    }
    focusView_ = nullptr;
    for (int32_t i = 0; i < viewCount_; ++i)
        delete views_[i];
    std::free(views_);
    views_ = nullptr;
    viewCount_ = viewCapacity_ = 0;
    // Just forgotten: a modal view is deleted here only if it was also added to the frame.
    modalView_ = nullptr;
    releaseBitmap(background_);
    if (systemWindow_ != nullptr) {
        GuiBackend& backend = guiBackend();
        // Detaching the client first keeps the window's destruction from calling back into a frame
        // that is half torn down.
        backend.setWindowClient(systemWindow_, nullptr);
        backend.destroyWindow(systemWindow_);
        systemWindow_ = nullptr;
        unregisterFrameClass();
    }
    if (hostWindowMode_ && open_ && parentWindow_ != nullptr && editor_ != nullptr &&
        editor_->plugin() != nullptr) {
        EffectBase* plugin = editor_->plugin();
        if (plugin->hostCallback() != nullptr)
            plugin->hostCallback()(plugin->descriptor(), kHostCloseWindow, 0, 0, windowDescription_,
                                   0.0f);
        parentWindow_ = nullptr;
    }
    std::free(windowDescription_);
}

void PanelFrame::draw(DrawSurface* surface) {
    // From here on idleRefresh may draw; before the first full paint there is nothing on screen to
    // update.
    firstPaintPending_ = false;
    if (background_ != nullptr)
        background_->blit(surface, ViewRect(0, 0, background_->width(), background_->height()),
                          ViewPoint(0, 0));
    for (int32_t i = 0; i < viewCount_; ++i)
        views_[i]->draw(surface);
    if (modalView_ != nullptr)
        modalView_->draw(surface);
}

void PanelFrame::mouseDown(DrawSurface* surface, ViewPoint where) {
    if (abandoned_)
        return;
    // A click outside the edited field finishes the edit before the click is passed on, so the
    // next control acts after the edit is done.
    if (focusView_ != nullptr && !focusView_->rect().containsInclusive(where.x, where.y)) {
        GuiView* focus = focusView_;
        focus->endEdit();
        focusView_ = nullptr;
    }
    // Clicks outside the modal view are swallowed rather than passed to the views beneath it.
    if (modalView_ != nullptr) {
        if (modalView_->rect().containsInclusive(where.x, where.y))
            modalView_->mouseDown(surface, where);
        return;
    }
    // Backwards, so that where views overlap the one drawn on top gets the click. The test
    // includes the edges, so on a shared edge the later view wins.
    for (int32_t i = viewCount_ - 1; i >= 0; --i) {
        if (views_[i]->rect().containsInclusive(where.x, where.y)) {
            views_[i]->mouseDown(surface, where);
            return;
        }
    }
}

void PanelFrame::refresh(DrawSurface* surface) {
    if (!open_)
        return;
    if (modalView_ != nullptr) {
        modalView_->refresh(surface);
        return;
    }
    for (int32_t i = 0; i < viewCount_; ++i)
        views_[i]->refresh(surface);
}

int32_t PanelFrame::addView(GuiView* view) {
    if (view == nullptr)
        return 0;
    if (viewCount_ == viewCapacity_) {
        // Capacity grows 0, 10, 20 and so on. A failed realloc leaves the old block valid, which
        // is why views_ is replaced only after the check.
        const int32_t capacity = viewCapacity_ + kViewCapacityStep;
        void* grown = std::realloc(views_, sizeof(GuiView*) * static_cast<size_t>(capacity));
        if (grown == nullptr)
            return 0;
        views_ = static_cast<GuiView**>(grown);
        viewCapacity_ = capacity;
    }
    views_[viewCount_++] = view;
    view->setParent(this);
    return 1;
}

int32_t PanelFrame::removeView(GuiView* view) {
    for (int32_t i = 0; i < viewCount_; ++i) {
        if (views_[i] == view) {
            // Closes the gap and keeps the order of the rest: removing index 1 of 5 moves three
            // pointers down.
            std::memmove(views_ + i, views_ + i + 1,
                         sizeof(GuiView*) * static_cast<size_t>(viewCount_ - i - 1));
            --viewCount_;
            // A view taken out of the frame can no longer be its modal or
            // focus view; keeping the pointer would outlive the caller's copy.
            if (modalView_ == view)
                modalView_ = nullptr;
            if (focusView_ == view)
                focusView_ = nullptr;
            break;
        }
    }
    return 1;
}

PanelBitmap* PanelFrame::setBackground(PanelBitmap* bitmap) {
    releaseBitmap(background_);
    background_ = retainBitmap(bitmap);
    return background_;
}

int32_t PanelFrame::setModalView(GuiView* view) {
    // Null is accepted at any time and ends the modal state.
    if (view != nullptr && modalView_ != nullptr)
        return 0;
    modalView_ = view;
    return 1;
}

void PanelFrame::drawView(GuiView* view) {
    if (systemWindow_ == nullptr)
        return;
    // A modal view that was not added to the frame is not found here, so asking for it redraws the
    // whole frame.
    GuiView* found = nullptr;
    for (int32_t i = 0; i < viewCount_ && view != nullptr; ++i)
        if (views_[i] == view)
            found = view;
    GuiBackend& backend = guiBackend();
    GuiContext context = backend.windowContext(systemWindow_);
    if (context == nullptr)
        return;
    auto* surface = new (std::nothrow) DrawSurface(this, context, systemWindow_);
    if (surface != nullptr) {
        if (found != nullptr)
            found->draw(surface);
        else
            draw(surface);
        delete surface;
    }
    // Reached even when the surface could not be made, so the context is given back on both paths.
    backend.releaseWindowContext(systemWindow_, context);
}

void PanelFrame::idleRefresh() {
    if (!open_ || firstPaintPending_ || systemWindow_ == nullptr)
        return;
    GuiBackend& backend = guiBackend();
    GuiContext context = backend.windowContext(systemWindow_);
    if (context == nullptr)
        return;
    auto* surface = new (std::nothrow) DrawSurface(this, context, systemWindow_);
    if (surface != nullptr) {
        refresh(surface);
        delete surface;
    }
    backend.releaseWindowContext(systemWindow_, context);
}

void PanelFrame::processEvents() {
    if (systemWindow_ != nullptr)
        guiBackend().processEvents(systemWindow_);
}

void PanelFrame::WindowClient::windowPaint(GuiContext context) {
    auto* surface = new (std::nothrow) DrawSurface(frame_, context, frame_->systemWindow_);
    if (surface == nullptr)
        return;
    frame_->draw(surface);
    delete surface;
}

void PanelFrame::WindowClient::windowMouseDown(GuiContext context, ViewPoint where) {
    auto* surface = new (std::nothrow) DrawSurface(frame_, context, frame_->systemWindow_);
    if (surface == nullptr)
        return;
    // A control may run idle work inside mouseDown, and the host may close the panel from there.
    // The count makes the editor postpone deletion, because this frame is used again right after
    // the call. It is a count rather than a flag so that a nested press does not end the outer
    // one.
    ++frame_->pressDepth_;
    frame_->mouseDown(surface, where);
    --frame_->pressDepth_;
    delete surface;
}

void PanelFrame::WindowClient::windowDestroyed() {
    // Closing stops idle refreshes. The destructor does not come through here, as it detaches the
    // client first.
    frame_->open_ = false;
    frame_->parentWindow_ = nullptr;
}
