// A control showing one entry of a list and letting the user choose another
// from a modal pop-up list under (or, with kPopupAtTop, over) it. Choosing
// does not change the value: listeners ask currentEntry.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include "gui/ValueDisplay.h"

constexpr int32_t kPopupMaxEntries = 128;

class PopupSelector : public ValueDisplay {
  public:
    PopupSelector(const ViewRect& rect, ValueListener* listener, int32_t tag,
                  PanelBitmap* background, PanelBitmap* openBackground, int32_t style);
    ~PopupSelector() override;

    void draw(DrawSurface* surface) override;
    void mouseDown(DrawSurface* surface, ViewPoint where) override;
    void endEdit() override; // 4
    // Shows the list and waits for the choice.
    void beginEdit() override; // 5

    // Inserts at 0..count-1 (moving the rest down) or else appends; 0 when
    // the list is full. The text "-" makes a separator.
    virtual int32_t insertEntry(const char* text, int32_t position); // 28
    // -1 without a current entry; else copies its text (256 bytes) and
    // answers its index.
    virtual int32_t currentEntry(char* buffer);             // 29
    virtual int32_t selectEntry(int32_t index);             // 30
    virtual int32_t entryText(int32_t index, char* buffer); // 31
    virtual int32_t deleteEntry(int32_t index);             // 32
    virtual int32_t deleteAllEntries();                     // 33
    virtual int32_t entryCount();                           // 34

    bool isMenuOpen() const { return menuOpen_; }

  private:
    const char* currentText() const;

    char* entries_[kPopupMaxEntries] = {};
    int32_t count_ = 0;
    int32_t current_ = -1;
    PanelBitmap* openBackground_;
    bool menuOpen_ = false;
};
