// Both dispatch tables: which operation each opcode reaches, with which
// arguments, and what the host is answered.
#include <gtest/gtest.h>

#include <cstring>

#include "EffectTestSupport.h"
#include "gui/EditorBase.h"

namespace {

// One call to dispatch and what must come of it. Without withBuffer the pointer argument is null.
// An empty expectedCalls means that no operation may be reached.
struct DispatchCase {
    int32_t opcode, index, value;
    bool withBuffer;
    float opt;
    const char* expectedCalls;
    int32_t expectedAnswer;
};

// Rows in pairs mark the limits: program 19 and parameter 73 get through, while 20, 74 and -1 are
// dropped. A text opcode without a buffer is dropped too. Most numeric answers differ from row to
// row, so a result taken from the wrong operation shows up. Some opcodes rearrange their
// arguments: kOpProgramNameAt with index 2 and value 1 becomes getProgramNameAt(1,2). Flags count
// as set for values other than 1 as well: kOpSetActive with 5 resumes, and kOpSetState with index
// 2 passes true.
const DispatchCase kCases[] = {
    {kOpOpen, 0, 0, false, 0, "onOpen", 0},
    {kOpClose, 0, 0, false, 0, "onClose", 0},
    {kOpSetProgram, 0, 5, false, 0, "setProgram(5)", 0},
    {kOpSetProgram, 0, 19, false, 0, "setProgram(19)", 0},
    {kOpSetProgram, 0, 20, false, 0, "", 0},
    {kOpSetProgram, 0, -1, false, 0, "", 0},
    {kOpGetProgram, 0, 0, false, 0, "getProgram", 7},
    {kOpSetProgramName, 0, 0, true, 0, "setProgramName", 0},
    {kOpGetProgramName, 0, 0, true, 0, "getProgramName", 0},
    {kOpGetProgramName, 0, 0, false, 0, "", 0},
    {kOpGetParamLabel, 3, 0, true, 0, "getParameterLabel(3)", 0},
    {kOpGetParamText, 73, 0, true, 0, "getParameterText(73)", 0},
    {kOpGetParamText, 74, 0, true, 0, "", 0},
    {kOpGetParamName, 0, 0, true, 0, "getParameterName(0)", 0},
    {kOpGetParamName, -1, 0, true, 0, "", 0},
    {kOpGetParamName, 4, 0, false, 0, "", 0},
    {kOpGetMeter, 0, 0, false, 0, "getMeterLevel", 0},
    {kOpSetSampleRate, 0, 0, false, 48000.0f, "setSampleRate(48000)", 0},
    {kOpSetBlockSize, 0, 256, false, 0, "setBlockSize(256)", 0},
    {kOpSetActive, 0, 0, false, 0, "suspend", 0},
    {kOpSetActive, 0, 5, false, 0, "resume", 0},
    {kOpEditorRect, 0, 0, true, 0, "", 0},
    {kOpEditorOpen, 0, 0, false, 0, "", 0},
    {kOpEditorClose, 0, 0, false, 0, "", 0},
    {16, 0, 0, false, 0, "", 0},
    {17, 0, 0, false, 0, "", 0},
    {18, 0, 0, false, 0, "", 0},
    {kOpEditorIdle, 0, 0, false, 0, "", 0},
    {20, 0, 0, false, 0, "", 0},
    {21, 0, 0, false, 0, "", 0},
    {kOpIdentify, 9, 9, true, 9.0f, "", 0x4E764566},
    {kOpGetState, 0, 0, true, 0, "getState(false)", 11},
    {kOpGetState, 1, 0, true, 0, "getState(true)", 11},
    {kOpSetState, 0, 64, true, 0, "setState(64,false)", 12},
    {kOpSetState, 2, 64, true, 0, "setState(64,true)", 12},
    {-1, 0, 0, false, 0, "", 0},
    // The extended table.
    {kOpEvents, 0, 0, true, 0, "processEventList", 5},
    {kOpParamAutomatable, 4, 0, false, 0, "canAutomateParameter(4)", 1},
    {kOpParamFromText, 4, 0, true, 0, "parameterFromText(4)", 1},
    {kOpCategoryCount, 0, 0, false, 0, "getProgramCategoryCount", 3},
    {kOpProgramNameAt, 2, 1, true, 0, "getProgramNameAt(1,2)", 1},
    {kOpCopyProgram, 4, 0, false, 0, "copyProgram(4)", 1},
    {kOpInputConnected, 1, 1, false, 0, "inputConnected(1,true)", 1},
    {kOpOutputConnected, 2, 0, false, 0, "outputConnected(2,false)", 1},
    {kOpInputInfo, 1, 0, true, 0, "getInputInfo(1)", 1},
    {kOpOutputInfo, 3, 0, true, 0, "getOutputInfo(3)", 1},
    {kOpGetKind, 0, 0, false, 0, "getCategory", 9},
    {kOpOfflinePosition, 0, 0, false, 0, "getOfflinePosition", 13},
    {kOpOfflineBuffer, 0, 0, false, 0, "", 0},
    {kOpOfflineAnnounce, 1, 3, true, 0, "offlineAnnounce(3,true)", 1},
    {kOpOfflinePrepare, 0, 3, true, 0, "offlinePrepare(3)", 1},
    {kOpOfflineExecute, 0, 3, true, 0, "offlineExecute(3)", 1},
    {kOpVariableIo, 0, 0, true, 0, "processVariableIo", 1},
    {kOpSetSpeakers, 0, 0, true, 0, "setSpeakerLayout", 1},
    {kOpSetBlockAndRate, 0, 128, false, 96000.0f, "setBlockSizeAndRate(128,96000)", 1},
    {kOpSetBypass, 0, 1, false, 0, "setBypass(true)", 1},
    {kOpGetEffectName, 0, 0, true, 0, "getEffectName", 1},
    {kOpGetErrorText, 0, 0, true, 0, "getErrorText", 1},
    {kOpGetVendorName, 0, 0, true, 0, "getVendorName", 1},
    {kOpGetProductName, 0, 0, true, 0, "getProductName", 1},
    {kOpGetVendorVersion, 0, 0, false, 0, "getVendorVersion", 14},
    {kOpVendorCall, 6, 7, false, 0, "vendorCall(6,7)", 15},
    {kOpCanDo, 0, 0, true, 0, "canDo", -1},
    {kOpGetTailLength, 0, 0, false, 0, "getTailLength", 16},
    {kOpIdle, 0, 0, false, 0, "periodicIdle", 17},
    {kOpGetIcon, 0, 0, false, 0, "", 0},
    {kOpSetViewPos, 10, 20, false, 0, "setViewPosition(10,20)", 1},
    {kOpParamProperties, 5, 0, true, 0, "getParameterProperties(5)", 1},
    {kOpNeedsKeys, 0, 0, false, 0, "needsKeys", 0},
    {kOpInterfaceVersion, 0, 0, false, 0, "getInterfaceVersion", 18},
    {59, 0, 0, false, 0, "", 0},
    {1000, 0, 0, false, 0, "", 0},
};

// Each row gets a new effect, so calls holds only what this one dispatch caused and no program,
// rate or editor state carries over. The opcode and value in the trace tell apart rows that share
// an opcode.
TEST(DispatchTest, EachOpcodeReachesItsOperation) {
    for (const DispatchCase& row : kCases) {
        SCOPED_TRACE("opcode " + std::to_string(row.opcode) + " value " +
                     std::to_string(row.value));
        RecordingEffect effect;
        char buffer[256] = "host text";
        const int32_t answer = effect.dispatch(row.opcode, row.index, row.value,
                                               row.withBuffer ? buffer : nullptr, row.opt);
        EXPECT_EQ(effect.calls, row.expectedCalls);
        EXPECT_EQ(answer, row.expectedAnswer);
    }
}

// The table above runs with the recorder's preset answer; here the operation says false, which
// must reach the host as 0 for these opcodes.
TEST(DispatchTest, BoolAnswersFollowTheOperation) {
    const int32_t boolOpcodes[] = {kOpParamAutomatable, kOpCopyProgram, kOpSetBypass,
                                   kOpSetViewPos};
    for (int32_t opcode : boolOpcodes) {
        SCOPED_TRACE(opcode);
        RecordingEffect effect;
        effect.boolAnswer = false;
        EXPECT_EQ(effect.dispatch(opcode, 0, 0, nullptr, 0.0f), 0);
    }
    RecordingEffect effect;
    effect.boolAnswer = false;
    // These two do not pass the answer on. kOpNeedsKeys is inverted, so false becomes 1, and
    // kOpInputConnected answers 1 whatever the operation returns.
    EXPECT_EQ(effect.dispatch(kOpNeedsKeys, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(effect.dispatch(kOpInputConnected, 0, 0, nullptr, 0.0f), 1);
}

TEST(DispatchTest, MeterAnswerIsScaledAndTruncated) {
    const struct {
        float level;
        int32_t answer;
    } rows[] = {{0.0f, 0}, {0.5f, 16383}, {1.0f, 32767}, {-0.5f, -16383}, {1e30f, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        RecordingEffect effect;
        effect.meterLevel = row.level;
        EXPECT_EQ(effect.dispatch(kOpGetMeter, 0, 0, nullptr, 0.0f), row.answer);
    }
}

// An editor that records the editor opcodes.
class RecordingEditor : public EditorBase {
  public:
    // The log belongs to the test and is only pointed to, because the destructor writes to it and
    // the test reads it after the editor is gone. It must therefore outlive the editor.
    RecordingEditor(EffectBase* plugin, std::string* log) : EditorBase(plugin), log_(log) {}
    ~RecordingEditor() override { *log_ += "deleted "; }
    // Hands out the address of a member, so the host's pointer is good only as long as the editor
    // lives.
    int32_t getPanelRect(void** rect) override {
        *log_ += "rect ";
        *rect = &rect_;
        return 1;
    }
    int32_t openPanel(void* parent) override {
        *log_ += "open ";
        // The base call stores the parent, which the test reads back through parentWindow.
        EditorBase::openPanel(parent);
        return 1;
    }
    void closePanel() override { *log_ += "close "; }
    void applyUpdate() override { *log_ += "apply "; }

    // The last of the four values is right, so 575 is the horizontal extent and not the vertical
    // one.
    EditorRect rect_{0, 0, 380, 575};

  private:
    std::string* log_;
};

// The log stands outside the inner block because the effect deletes its editor when it is
// destroyed at the end of that block. The test never deletes the editor itself, and the final
// "deleted" in the expected text proves that the effect did.
TEST(DispatchTest, EditorOpcodesReachAnAttachedEditor) {
    std::string log;
    {
        MinimalEffect effect;
        EditorRect* rect = nullptr;
        // With no editor attached the opcode answers 0 and leaves the host's pointer untouched, so
        // rect is still null.
        EXPECT_EQ(effect.dispatch(kOpEditorRect, 0, 0, &rect, 0.0f), 0);
        EXPECT_EQ(rect, nullptr);
        EXPECT_EQ(effect.descriptor()->flags & kFlagHasEditor, 0);

        // Constructing the editor is enough to attach it: there is no separate attachEditor call,
        // yet the effect returns it and the flag is set.
        auto* editor = new RecordingEditor(&effect, &log);
        EXPECT_EQ(effect.editor(), editor);
        EXPECT_NE(effect.descriptor()->flags & kFlagHasEditor, 0);

        EXPECT_EQ(effect.dispatch(kOpEditorRect, 0, 0, &rect, 0.0f), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->right, 575);
        int parent = 0;
        EXPECT_EQ(effect.dispatch(kOpEditorOpen, 0, 0, &parent, 0.0f), 1);
        EXPECT_EQ(editor->parentWindow(), &parent);
        // The request is only noted here. The first idle applies it and clears it, so two idles
        // leave a single "apply" in the log.
        editor->requestUpdate();
        effect.dispatch(kOpEditorIdle, 0, 0, nullptr, 0.0f);
        effect.dispatch(kOpEditorIdle, 0, 0, nullptr, 0.0f); // nothing pending any more
        effect.dispatch(kOpEditorClose, 0, 0, nullptr, 0.0f);
    }
    EXPECT_EQ(log, "rect open apply close deleted ");
}

TEST(DispatchTest, AttachingNullClearsTheEditorFlag) {
    MinimalEffect effect;
    std::string log;
    auto* editor = new RecordingEditor(&effect, &log);
    effect.attachEditor(nullptr);
    EXPECT_EQ(effect.descriptor()->flags & kFlagHasEditor, 0);
    // Once detached, the editor is no longer deleted by the effect, so the test has to do it. It
    // does so while log still exists, since the destructor appends to it.
    delete editor;
}

} // namespace
