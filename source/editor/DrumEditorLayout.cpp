/*
 * Works out each control's tag and position at compile time, so the table is constant data with no
 * set-up at run time. Single controls are written out; the per-pad families derive tag and
 * position from the pad number. Callers walk from the returned pointer to the end tag.
 */
#include "editor/DrumEditorLayout.h"

namespace {

struct LayoutTable {
    LayoutEntry entries[kLayoutEntryCount + 1];
};

// Pixel pitches of the pad grid: fader strips and pads are 48 apart across;
// the fader rows are 86 apart, pads and lights 70 and labels 71 down.
constexpr int32_t kColumnPitch = 48;

constexpr LayoutTable buildLayout() {
    LayoutTable table{};
    int32_t n = 0;
    auto add = [&table, &n](int32_t tag, int32_t kind, int32_t x, int32_t y) {
        table.entries[n++] = LayoutEntry{tag, kind, x, y};
    };
    add(tagLogo, kindLogo, 17, 341);
    add(kParamVolume, kindKnob, 516, 61);
    add(kParamVelocity, kindKnob, 516, 138);
    add(tagPanorama, kindKnob, 516, 304);
    add(tagOutputDisplay, kindOutputDisplay, 498, 221);
    add(tagOutputUp, kindArrowUp, 532, 216);
    add(tagOutputDown, kindArrowDown, 532, 230);
    // Pad 10 is column 1 of row 1, so its volume fader lands at x = 42 + 48 = 90, y = 20 + 86 =
    // 106.
    for (int32_t p = 0; p < kPadCount; ++p)
        add(kParamPadVolume + p, kindFader, 42 + kColumnPitch * (p % kPadColumns),
            20 + 86 * (p / kPadColumns));
    for (int32_t p = 0; p < kPadCount; ++p)
        add(kParamPadTune + p, kindFader, 57 + kColumnPitch * (p % kPadColumns),
            20 + 86 * (p / kPadColumns));
    for (int32_t p = 0; p < kPadCount; ++p)
        add(tagPadButton + p, kindPad, 34 + kColumnPitch * (p % kPadColumns),
            212 + 70 * (p / kPadColumns));
    for (int32_t p = 0; p < kPadCount; ++p)
        add(tagPadLight + p, kindPadLight, 45 + kColumnPitch * (p % kPadColumns),
            196 + 70 * (p / kPadColumns));
    for (int32_t p = 0; p < kPadCount; ++p)
        add(tagPadLabel + p, kindPadLabel, 30 + kColumnPitch * (p % kPadColumns),
            252 + 71 * (p / kPadColumns));
    add(kLayoutEnd, 0, 0, 0);
    return table;
}

constexpr LayoutTable kLayout = buildLayout();
// One entry too few leaves tag 0 in the last place; one too many writes outside the array, which
// constant evaluation rejects. Either stops the build.
static_assert(kLayout.entries[kLayoutEntryCount].tag == kLayoutEnd, "layout ends with its marker");

} // namespace

const LayoutEntry* drumEditorLayout() {
    return kLayout.entries;
}
