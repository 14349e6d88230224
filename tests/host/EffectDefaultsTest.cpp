// Defaults of the effect bases, the number texts, and the requests sent to
// the host with and without a callback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "EffectTestSupport.h"

namespace {

TEST(EffectDefaultsTest, FreshDescriptor) {
    MinimalEffect effect(nullptr, 3, 9);
    const PluginDescriptor* d = effect.descriptor();
    const auto* bytes = reinterpret_cast<const unsigned char*>(d);
    // Compares the first four bytes as they lie in memory, which is what a host sees, rather than
    // the value of a field. The length is given because no terminator follows them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "PxoM");
    EXPECT_EQ(d->programCount, 3);
    EXPECT_EQ(d->paramCount, 9);
    EXPECT_EQ(d->inputCount, 1);
    EXPECT_EQ(d->outputCount, 2);
    EXPECT_EQ(d->flags, 0);
    EXPECT_EQ(d->ioRatio, 1.0f);
    // The cast gives the address of the EffectBase part, which C++ does not promise to be the
    // address of the whole object.
    EXPECT_EQ(d->owner, static_cast<EffectBase*>(&effect));
    EXPECT_EQ(d->hostData, nullptr);
    EXPECT_EQ(d->uniqueId, 0x4E6F4566);
    EXPECT_EQ(d->version, 1);
    // The bitwise OR is 0 only if each of the five fields is 0, so one comparison covers them.
    EXPECT_EQ(
        d->reserved1 | d->reserved2 | d->latencyFrames | d->realtimeQuality | d->offlineQuality, 0);
    for (char c : d->reserved)
        EXPECT_EQ(c, 0);
    EXPECT_NE(d->dispatchEntry, nullptr);
    EXPECT_NE(d->replaceEntry, nullptr);
}

// Answers of an effect that overrides nothing relevant. A buffer goes along with each opcode, so a
// 0 comes from the default operation and not from a missing pointer. kOpNeedsKeys gives 1 because
// dispatch inverts the answer: the default operation says false.
TEST(EffectDefaultsTest, DispatchAnswersOfTheDefaults) {
    MinimalEffect effect;
    char text[64] = "untouched";
    const struct {
        int32_t opcode;
        int32_t answer;
    } rows[] = {{kOpGetProgram, 0},       {kOpGetMeter, 0},
                {kOpGetState, 0},         {kOpSetState, 0},
                {kOpEvents, 0},           {kOpParamAutomatable, 1},
                {kOpParamFromText, 0},    {kOpCategoryCount, 1},
                {kOpProgramNameAt, 0},    {kOpCopyProgram, 0},
                {kOpInputInfo, 0},        {kOpOutputInfo, 0},
                {kOpGetKind, 0},          {kOpGetEffectName, 0},
                {kOpGetVendorName, 0},    {kOpGetProductName, 0},
                {kOpGetVendorVersion, 0}, {kOpCanDo, 0},
                {kOpGetTailLength, 0},    {kOpIdle, 0},
                {kOpGetIcon, 0},          {kOpNeedsKeys, 1},
                {kOpInterfaceVersion, 2}, {kOpSetBypass, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.opcode);
        EXPECT_EQ(effect.dispatch(row.opcode, 0, 0, text, 0.0f), row.answer);
    }
    // The kind is derived from the instrument setting: it was 0 in the table and becomes 2 without
    // any override.
    effect.setInstrument(true);
    EXPECT_EQ(effect.dispatch(kOpGetKind, 0, 0, nullptr, 0.0f), 2);
}

// kOpSetProgramName is in the list as well: its default also empties the caller's buffer. Index 1
// has to be a valid parameter, since an index out of range never reaches the operation and would
// leave "old" in place.
TEST(EffectDefaultsTest, TextOperationsWriteEmptyStrings) {
    MinimalEffect effect;
    const int32_t opcodes[] = {kOpGetProgramName, kOpSetProgramName, kOpGetParamLabel,
                               kOpGetParamText, kOpGetParamName};
    for (int32_t opcode : opcodes) {
        char text[16] = "old";
        effect.dispatch(opcode, 1, 0, text, 0.0f);
        EXPECT_STREQ(text, "") << opcode;
    }
}

// The flags are compared as a whole, not masked, so a setter that touches a second bit fails.
// Switching each one off again must bring the word back to 0, which is also what the next row
// starts from.
TEST(EffectDefaultsTest, SettersChangeTheDescriptor) {
    MinimalEffect effect;
    PluginDescriptor* d = effect.descriptor();
    const struct {
        // The lambdas capture the effect by reference, so all rows work on the same descriptor
        // that d points to.
        std::function<void(bool)> set;
        int32_t bit;
    } flags[] = {
        {[&](bool s) { effect.setHasClip(s); }, kFlagHasClip},
        {[&](bool s) { effect.setHasMeter(s); }, kFlagHasMeter},
        {[&](bool s) { effect.setMonoCapable(s); }, kFlagMonoCapable},
        {[&](bool s) { effect.setCanReplace(s); }, kFlagCanReplace},
        {[&](bool s) { effect.setProgramsAsState(s); }, kFlagProgramsAsState},
        {[&](bool s) { effect.setInstrument(s); }, kFlagInstrument},
        {[&](bool s) { effect.setNoTail(s); }, kFlagNoTail},
        {[&](bool s) { effect.setAsync(s); }, kFlagAsync},
        {[&](bool s) { effect.setExternalBuffer(s); }, kFlagExternalBuffer},
    };
    for (const auto& flag : flags) {
        SCOPED_TRACE(flag.bit);
        flag.set(true);
        EXPECT_EQ(d->flags, flag.bit);
        flag.set(false);
        EXPECT_EQ(d->flags, 0);
    }
    effect.setUniqueId(0x614C696E);
    effect.setInputCount(0);
    effect.setOutputCount(6);
    effect.setRealtimeQuality(3);
    effect.setOfflineQuality(4);
    effect.setLatency(64);
    EXPECT_EQ(d->uniqueId, 0x614C696E);
    EXPECT_EQ(d->inputCount, 0);
    EXPECT_EQ(d->outputCount, 6);
    EXPECT_EQ(d->realtimeQuality, 3);
    EXPECT_EQ(d->offlineQuality, 4);
    EXPECT_EQ(d->latencyFrames, 64);
}

// A new effect starts at 44100 and 1024 before the host has said anything. The separate opcodes
// and the combined one write the same two values, so the last call wins.
TEST(EffectDefaultsTest, RateAndBlockSize) {
    MinimalEffect effect;
    EXPECT_EQ(effect.getSampleRate(), 44100.0f);
    EXPECT_EQ(effect.getBlockSize(), 1024);
    effect.dispatch(kOpSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect.dispatch(kOpSetBlockSize, 0, 256, nullptr, 0.0f);
    EXPECT_EQ(effect.getSampleRate(), 48000.0f);
    EXPECT_EQ(effect.getBlockSize(), 256);
    EXPECT_EQ(effect.dispatch(kOpSetBlockAndRate, 0, 64, nullptr, 22050.0f), 1);
    EXPECT_EQ(effect.getSampleRate(), 22050.0f);
    EXPECT_EQ(effect.getBlockSize(), 64);
    // Refreshing returns the stored values. The request table below expects the same even when the
    // host answers 7: the stored 44100 and 1024 come back.
    EXPECT_EQ(effect.refreshSampleRate(), 22050.0f);
    EXPECT_EQ(effect.refreshBlockSize(), 64);
}

// --- number texts ---------------------------------------------------------------

struct TextCase {
    // Kept as a double and narrowed to float in the test, which matters near the limit: 99999999
    // has no float of its own and becomes 100000000, so it is too large, while 99999992 is exact
    // and still fits.
    double value;
    const char* text;
};

// The text has room for eight characters and digits are cut, not rounded: 20 * log10(0.5) is about
// -6.020600 and gives "-6.02059". The sign takes one place, so positive values fit below 100000000
// but negative ones only above -10000000. Beyond that the fixed " Huge!  " appears, also for both
// infinities.
TEST(NumberTextTest, FloatToText) {
    const TextCase rows[] = {
        {0.75, "0.750000"},
        {12.5, "12.50000"},
        {-3.25, "-3.25000"},
        {0.0, "0.000000"},
        {1.0, "1.000000"},
        {1234567.0, "1234567."},
        {-123456.0, "-123456."},
        {20.0 * std::log10(0.5), "-6.02059"},
        {0.999999, "0.999998"}, // the float nearest 0.999999, truncated
        {99999999.0, " Huge!  "},
        {100000000.0, " Huge!  "},
        {-10000000.0, " Huge!  "},
        {-9999999.0, "-9999999"}, // too many digits for the point: all digits kept
        {12345678.0, "12345678"},
        {99999992.0, "99999992"},
        {std::numeric_limits<double>::infinity(), " Huge!  "},
        {-std::numeric_limits<double>::infinity(), " Huge!  "},
    };
    MinimalEffect effect;
    for (const TextCase& row : rows) {
        SCOPED_TRACE(row.value);
        char text[32];
        // Filled with a non-zero character so that the terminator must come from floatToText; a
        // zero left in the buffer could otherwise hide a missing one.
        std::memset(text, 'x', sizeof text);
        effect.floatToText(static_cast<float>(row.value), text);
        EXPECT_STREQ(text, row.text);
    }
}

// Unsigned overflow wraps, so the sequence is the same in every run and a failure can be repeated
// from the printed value.
TEST(NumberTextTest, NeverLongerThanEightCharacters) {
    MinimalEffect effect;
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        float value;
        // Copies the bits instead of converting the number, so the floats spread over all
        // magnitudes and both signs and can also be infinite or not a number.
        std::memcpy(&value, &seed, sizeof value);
        char text[32];
        std::memset(text, 'x', sizeof text);
        effect.floatToText(value, text);
        ASSERT_LE(std::strlen(text), 8u) << value;
        effect.intToText(static_cast<int32_t>(seed), text);
        ASSERT_LE(std::strlen(text), 8u) << seed;
    }
}

// Integers up to 99999999 fit; one more gives " Huge!  ". Short numbers are set right in seven
// places, so 42 has five spaces before it. The smallest int32_t is cut to its first eight
// characters, "-2147483". It is written as a subtraction because 2147483648 does not fit an int.
TEST(NumberTextTest, IntGainHzAndMs) {
    MinimalEffect effect;
    char text[32];
    const struct {
        int32_t value;
        const char* text;
    } ints[] = {{99999999, "99999999"},
                {100000000, " Huge!  "},
                {42, "     42"},
                {-5, "     -5"},
                {-2147483647 - 1, "-2147483"}};
    for (const auto& row : ints) {
        effect.intToText(row.value, text);
        EXPECT_STREQ(text, row.text) << row.value;
    }
    // A gain of 0 or less has no logarithm and gets the fixed text for minus infinity. A gain of 1
    // is 0 dB.
    effect.gainToText(0.0f, text);
    EXPECT_STREQ(text, "  -oo   ");
    effect.gainToText(-1.0f, text);
    EXPECT_STREQ(text, "  -oo   ");
    effect.gainToText(1.0f, text);
    EXPECT_STREQ(text, "0.000000");
    // Zero frames would mean a division by zero, so the text is that of 0. At the default rate 441
    // frames are 44100 / 441 = 100 Hz, and 441 / 44100 s = 10 ms.
    effect.framesToHzText(0.0f, text);
    EXPECT_STREQ(text, "0.000000");
    effect.framesToHzText(441.0f, text);
    EXPECT_STREQ(text, "100.0000");
    effect.framesToMsText(441.0f, text);
    EXPECT_STREQ(text, "10.00000");
}

// --- requests -------------------------------------------------------------------

class RequestTest : public ::testing::Test {
  protected:
    // The recorder is shared by all tests, so each one starts with an empty list and a host that
    // answers 7. That number is neither 0 nor 1, so a raw answer can be told from one turned into
    // a bool.
    void SetUp() override { RequestRecorder::reset(7); }
};

// One host request: how to trigger it, what must arrive at the callback, and the results with and
// without one. The same rows serve both tests below. The call returns int64_t so that bools,
// integers and pointers can be compared alike.
struct RequestCase {
    const char* name;
    std::function<int64_t(MinimalEffect&)> call;
    int32_t request, index, value;
    // Only whether a pointer is sent is compared, not which one.
    bool pointer;
    float opt;
    int64_t answerWith7;   // what the operation answers when the host says 7
    int64_t answerWithout; // and without a callback
};

// Targets for the rows that pass a pointer. They live at file scope because the lambdas capture
// nothing.
char sharedText[64] = "abc";
int sharedRecord = 0;

// Plain numbers come back as 7 and yes-or-no requests as 1. The two connection queries are
// inverted: the host's 7 means not connected, and with no host a pin counts as connected. They
// share one request and differ in value, 0 for input and 1 for output. Arguments may change
// places: hostOfflineStart with 2 and 3 sends value 2 and index 3. The 4 given to
// hostPreviousPlugin and hostNextPlugin is not sent at all, so index and value stay 0.
const RequestCase kRequestCases[] = {
    {"hostVersion", [](MinimalEffect& e) { return e.hostVersion(); }, kHostVersion, 0, 0, false, 0,
     7, 1},
    {"hostCurrentId", [](MinimalEffect& e) { return e.hostCurrentId(); }, kHostCurrentId, 0, 0,
     false, 0, 7, 0},
    {"hostIdle", [](MinimalEffect& e) { return e.hostIdle(); }, kHostIdle, 0, 0, false, 0, 7, 0},
    {"isInputConnected", [](MinimalEffect& e) { return e.isInputConnected(3); }, kHostIsConnected,
     3, 0, false, 0, 0, 1},
    {"isOutputConnected", [](MinimalEffect& e) { return e.isOutputConnected(2); }, kHostIsConnected,
     2, 1, false, 0, 0, 1},
    {"hostWantEvents", [](MinimalEffect& e) { return e.hostWantEvents(1); }, kHostWantEvents, 0, 1,
     false, 0, 7, 0},
    {"hostTempoAt", [](MinimalEffect& e) { return e.hostTempoAt(99); }, kHostTempoAt, 0, 99, false,
     0, 7, 0},
    {"hostAutomatableCount", [](MinimalEffect& e) { return e.hostAutomatableCount(); },
     kHostAutomatableCount, 0, 0, false, 0, 7, 0},
    {"hostParamQuantization", [](MinimalEffect& e) { return e.hostParamQuantization(); },
     kHostParamQuantization, 0, 0, false, 0, 7, 0},
    {"hostIoChanged", [](MinimalEffect& e) { return e.hostIoChanged(); }, kHostIoChanged, 0, 0,
     false, 0, 1, 0},
    {"hostNeedIdle", [](MinimalEffect& e) { return e.hostNeedIdle(); }, kHostNeedIdle, 0, 0, false,
     0, 1, 0},
    {"hostResizeWindow", [](MinimalEffect& e) { return e.hostResizeWindow(575, 380); },
     kHostResizeWindow, 575, 380, false, 0, 1, 0},
    {"refreshSampleRate", [](MinimalEffect& e) { return (int64_t)e.refreshSampleRate(); },
     kHostGetSampleRate, 0, 0, false, 0, 44100, 44100},
    {"refreshBlockSize", [](MinimalEffect& e) { return e.refreshBlockSize(); }, kHostGetBlockSize,
     0, 0, false, 0, 1024, 1024},
    {"hostInputLatency", [](MinimalEffect& e) { return e.hostInputLatency(); }, kHostInputLatency,
     0, 0, false, 0, 7, 0},
    {"hostOutputLatency", [](MinimalEffect& e) { return e.hostOutputLatency(); },
     kHostOutputLatency, 0, 0, false, 0, 7, 0},
    {"hostPreviousPlugin",
     [](MinimalEffect& e) { return (int64_t)(intptr_t)e.hostPreviousPlugin(4); },
     kHostPreviousPlugin, 0, 0, false, 0, 7, 0},
    {"hostNextPlugin", [](MinimalEffect& e) { return (int64_t)(intptr_t)e.hostNextPlugin(4); },
     kHostNextPlugin, 0, 0, false, 0, 7, 0},
    {"hostReplaceOrAdd", [](MinimalEffect& e) { return e.hostReplaceOrAdd(); }, kHostReplaceOrAdd,
     0, 0, false, 0, 7, 0},
    {"hostProcessLevel", [](MinimalEffect& e) { return e.hostProcessLevel(); }, kHostProcessLevel,
     0, 0, false, 0, 7, 0},
    {"hostAutomationState", [](MinimalEffect& e) { return e.hostAutomationState(); },
     kHostAutomationState, 0, 0, false, 0, 7, 0},
    {"hostOfflineRead", [](MinimalEffect& e) { return e.hostOfflineRead(&sharedRecord, 5, true); },
     kHostOfflineRead, 1, 5, true, 0, 1, 0},
    {"hostOfflineWrite", [](MinimalEffect& e) { return e.hostOfflineWrite(&sharedRecord, 5); },
     kHostOfflineWrite, 0, 5, true, 0, 1, 0},
    {"hostOfflineStart", [](MinimalEffect& e) { return e.hostOfflineStart(&sharedRecord, 2, 3); },
     kHostOfflineStart, 3, 2, true, 0, 1, 0},
    {"hostOfflinePass", [](MinimalEffect& e) { return e.hostOfflinePass(); }, kHostOfflinePass, 0,
     0, false, 0, 1, 0},
    {"hostOfflineMetaPass", [](MinimalEffect& e) { return e.hostOfflineMetaPass(); },
     kHostOfflineMetaPass, 0, 0, false, 0, 1, 0},
    {"hostSetOutputRate", [](MinimalEffect& e) { return e.hostSetOutputRate(96000.0f); },
     kHostSetOutputRate, 0, 0, false, 96000.0f, 1, 0},
    {"hostSpeakerLayout",
     [](MinimalEffect& e) { return e.hostSpeakerLayout(nullptr, &sharedRecord); },
     kHostSpeakerLayout, 0, 0, true, 0, 1, 0},
    {"hostVendorName", [](MinimalEffect& e) { return e.hostVendorName(sharedText); },
     kHostVendorName, 0, 0, true, 0, 1, 0},
    {"hostProductName", [](MinimalEffect& e) { return e.hostProductName(sharedText); },
     kHostProductName, 0, 0, true, 0, 1, 0},
    {"hostVendorVersion", [](MinimalEffect& e) { return e.hostVendorVersion(); },
     kHostVendorVersion, 0, 0, false, 0, 7, 0},
    {"hostVendorCall", [](MinimalEffect& e) { return e.hostVendorCall(8, 9, &sharedRecord, 0.5f); },
     kHostVendorCall, 8, 9, true, 0.5f, 7, 0},
    {"hostCanDo", [](MinimalEffect& e) { return e.hostCanDo("sizeWindow"); }, kHostCanDo, 0, 0,
     true, 0, 1, 0},
    {"hostLanguage", [](MinimalEffect& e) { return e.hostLanguage(); }, kHostLanguage, 0, 0, false,
     0, 7, 0},
    {"hostOpenWindow",
     [](MinimalEffect& e) { return (int64_t)(intptr_t)e.hostOpenWindow(&sharedRecord); },
     kHostOpenWindow, 0, 0, true, 0, 7, 0},
    {"hostCloseWindow", [](MinimalEffect& e) { return e.hostCloseWindow(&sharedRecord); },
     kHostCloseWindow, 0, 0, true, 0, 1, 0},
    {"hostDirectory", [](MinimalEffect& e) { return (int64_t)(intptr_t)e.hostDirectory(); },
     kHostDirectory, 0, 0, false, 0, 7, 0},
    {"hostUpdateDisplay", [](MinimalEffect& e) { return e.hostUpdateDisplay(); },
     kHostUpdateDisplay, 0, 0, false, 0, 1, 0},
    {"setParameterAndNotify",
     [](MinimalEffect& e) {
         // No result is taken from this call, so the row returns a fixed 0 for both columns. The
         // evidence is the recorded request, with the parameter number as index and the new value
         // in opt.
         e.setParameterAndNotify(12, 0.25f);
         return 0;
     },
     kHostAutomate, 12, 0, false, 0.25f, 0, 0},
};

TEST_F(RequestTest, EachOperationSendsItsRequest) {
    for (const RequestCase& row : kRequestCases) {
        SCOPED_TRACE(row.name);
        // Reset for each row and before the effect is built, so the count of one below also shows
        // that the constructor sends nothing.
        RequestRecorder::reset(7);
        MinimalEffect effect(RequestRecorder::callback);
        EXPECT_EQ(row.call(effect), row.answerWith7);
        // Stops the test here if the count is wrong, because the next line reads the first element
        // and the list could be empty.
        ASSERT_EQ(RequestRecorder::requests().size(), 1u);
        const RecordedRequest& sent = RequestRecorder::requests()[0];
        EXPECT_EQ(sent.descriptor, effect.descriptor());
        EXPECT_EQ(sent.request, row.request);
        EXPECT_EQ(sent.index, row.index);
        EXPECT_EQ(sent.value, row.value);
        EXPECT_EQ(sent.ptr != nullptr, row.pointer);
        EXPECT_EQ(sent.opt, row.opt);
    }
}

// The list is checked once after the loop: it was emptied in SetUp and is not reset between rows,
// so a request from any row would still be there.
TEST_F(RequestTest, WithoutACallbackNothingIsSent) {
    for (const RequestCase& row : kRequestCases) {
        SCOPED_TRACE(row.name);
        MinimalEffect effect(nullptr);
        EXPECT_EQ(row.call(effect), row.answerWithout);
    }
    EXPECT_TRUE(RequestRecorder::requests().empty());
}

// A host that does not know the request answers 0, which is reported as version 1, the same as
// with no callback.
TEST_F(RequestTest, HostVersionZeroCountsAsOne) {
    RequestRecorder::reset(0);
    MinimalEffect effect(RequestRecorder::callback);
    EXPECT_EQ(effect.hostVersion(), 1);
}

// Stricter than the yes-or-no requests in the table, where 7 counts as true: here 2 and -1 are
// refused as well. The pointer is compared exactly, so the host must be given the caller's own
// list. Without a callback the answer is false.
TEST_F(RequestTest, SendEventsIsTrueOnlyForAnswerOne) {
    EventList list{};
    const struct {
        int32_t hostAnswer;
        bool result;
    } rows[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& row : rows) {
        RequestRecorder::reset(row.hostAnswer);
        MinimalEffect effect(RequestRecorder::callback);
        EXPECT_EQ(effect.sendEventsToHost(&list), row.result) << row.hostAnswer;
        ASSERT_EQ(RequestRecorder::requests().size(), 1u);
        EXPECT_EQ(RequestRecorder::requests()[0].request, kHostSendEvents);
        EXPECT_EQ(RequestRecorder::requests()[0].ptr, &list);
    }
    MinimalEffect silent(nullptr);
    EXPECT_FALSE(silent.sendEventsToHost(&list));
}

// Spot checks at fixed positions: an entry added or removed ahead of one of them shifts it and
// fails the test. The arrays are static, so no effect is needed, and the comparison is by
// characters, not by address.
TEST(CapabilityTest, ListsHoldTheirNamesInOrder) {
    EXPECT_STREQ(ExtendedEffect::kHostCapabilities[0], "sendMoxEvents");
    EXPECT_STREQ(ExtendedEffect::kHostCapabilities[12], "supportShell");
    EXPECT_STREQ(ExtendedEffect::kPluginCapabilities[4], "receiveMoxMidiEvent");
    EXPECT_STREQ(ExtendedEffect::kPluginCapabilities[22], "8in8out");
}

} // namespace
