// A horizontal fader drawn straight onto the surface without background,
// telling an optional companion where its handle went after every draw.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include "gui/HorizontalFader.h"

class ReportingFader;

class FaderCompanion {
  public:
    virtual void faderHandleMoved(ReportingFader* fader, const ViewRect& handleRect) = 0;

  protected:
    ~FaderCompanion() = default;
};

class ReportingFader : public HorizontalFader {
  public:
    ReportingFader(const ViewRect& rect, ValueListener* listener, int32_t tag, int32_t minPosition,
                   int32_t maxPosition, PanelBitmap* handle, ViewPoint backgroundOffset,
                   int32_t style);

    void draw(DrawSurface* surface) override;

    virtual void setCompanion(FaderCompanion* companion); // 22
    virtual FaderCompanion* companion();                  // 23

  private:
    FaderCompanion* companion_ = nullptr;
};
