// A view holding a float value that the user may change. Values are set from
// outside with setValue (no drawing, no notification); the next refresh draws
// a control whose value differs from the value it last drew.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include <cstdint>

#include "gui/GuiView.h"
#include "gui/ValueListener.h"

class GuiControl : public GuiView {
  public:
    GuiControl(const ViewRect& rect, ValueListener* listener, int32_t tag);

    void draw(DrawSurface* surface) override = 0; // 1
    void refresh(DrawSurface* surface) override;  // 3

    virtual void trackingIdle();                 // 7: the editor's throttled idle
    virtual void setValue(float value);          // 8
    virtual float getValue();                    // 9
    virtual void setMin(float value);            // 10
    virtual float getMin();                      // 11
    virtual void setMax(float value);            // 12
    virtual float getMax();                      // 13
    virtual void setLastDrawnValue(float value); // 14
    virtual float getLastDrawnValue();           // 15
    virtual void setDefaultValue(float value);   // 16
    virtual float getDefaultValue();             // 17
    virtual void setAcceptsMouse(bool state);    // 18
    virtual bool acceptsMouse();                 // 19

    ValueListener* listener() const { return listener_; }
    void setListener(ValueListener* listener) { listener_ = listener; }
    int32_t tag() const { return tag_; }

  protected:
    // Tells the listener (if any).
    void notify(DrawSurface* surface);
    // Tells the listener when the value differs from the last drawn one: the
    // notification repeats until a draw has caught up.
    void notifyIfChanged(DrawSurface* surface);
    // A look property changed: the next refresh draws.
    void markForRedraw() { lastDrawnValue_ = value_ + 0.1f; }
    // The Alt-click reset of knobs, faders and switches: true when it applied.
    bool resetOnAltClick(DrawSurface* surface);
    // Steps 3 to 5 of every tracking loop: read the cursor, run the throttled
    // idle, answer the state word.
    int32_t trackStep(DrawSurface* surface, ViewPoint* where);

    ValueListener* listener_;
    int32_t tag_;
    bool acceptsMouse_ = true;
    float lastDrawnValue_ = -1.0f;
    float defaultValue_ = 0.5f;
    float value_ = 0.0f;
    float min_ = 0.0f;
    float max_ = 1.0f;
};
