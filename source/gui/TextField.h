// A control showing a stored text (at most 255 characters), editable in a
// one-line entry over the control: a left click starts editing, Return, a
// loss of focus or a click elsewhere in the panel ends it. The listener hears
// of the edit only when the text changed.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include "gui/GuiBackend.h"
#include "gui/ValueDisplay.h"

// Writes the text to show for a stored text into kDisplayTextCapacity bytes.
using TextFormatter = void (*)(const char* stored, char* text);

class TextField : public ValueDisplay {
  public:
    TextField(const ViewRect& rect, ValueListener* listener, int32_t tag, const char* text,
              PanelBitmap* background, int32_t style);
    ~TextField() override;

    void draw(DrawSurface* surface) override;
    void mouseDown(DrawSurface* surface, ViewPoint where) override;
    void endEdit() override;   // 4
    void beginEdit() override; // 5

    virtual void storeText(const char* text);               // 28: null is ignored
    virtual void copyText(char* buffer);                    // 29: 256 bytes
    virtual void setTextFormatter(TextFormatter formatter); // 30

    const char* text() const { return text_; }
    bool isEditing() const { return editWindow_ != nullptr; }

  protected:
    class EntryClient : public GuiTextEntryClient {
      public:
        explicit EntryClient(TextField* field) : field_(field) {}
        void textEntryFinished() override;

      private:
        TextField* field_;
    };

    GuiWindow editWindow_ = nullptr;
    char text_[kDisplayTextCapacity] = {};
    TextFormatter textFormatter_ = nullptr;
    EntryClient entryClient_{this};
};
