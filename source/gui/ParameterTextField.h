// A text field showing a plug-in parameter's display text. An edited text is
// handed back to the plug-in's text-to-parameter conversion when it changed.
#pragma once

#include "gui/TextField.h"

class ExtendedEffect;

class ParameterTextField : public TextField {
  public:
    // The tag is the parameter index; texts are cut at maxLength characters.
    ParameterTextField(const ViewRect& rect, ValueListener* listener, int32_t tag,
                       PanelBitmap* background, const ViewPoint* backgroundOffset,
                       ExtendedEffect* plugin, int32_t maxLength);

    void draw(DrawSurface* surface) override;
    void endEdit() override;

  private:
    ExtendedEffect* plugin_;
    int32_t maxLength_;
};
