// A host callback that records every request, and effects that record which
// virtual operation a dispatch reached.
#pragma once

#include <string>
#include <vector>

#include "host/ExtendedEffect.h"
#include "support/RequestRecorder.h"

// Only the operation every plug-in must provide.
class MinimalEffect : public ExtendedEffect {
  public:
    // The defaults are 20 programs and 74 parameters, the same counts EntryTest expects in the
    // module's own descriptor. The host callback is null unless a test passes one.
    explicit MinimalEffect(HostCallback host = nullptr, int32_t programs = 20, int32_t params = 74)
        : ExtendedEffect(host, programs, params) {}
    // Touches no buffer, so a test may call it with null buffers. The using-declaration below
    // makes descriptor() public, which lets tests call through the function pointers as a host
    // would.
    void processAdd(float**, float**, int32_t) override {}
    using EffectBase::descriptor;
};

// Records "operation(arguments)" for each virtual that dispatch may reach.
class RecordingEffect : public MinimalEffect {
  public:
    // The notes in call order, separated by single spaces, as in "suspend setBlockSize(64)
    // resume". Nothing here clears it, so a test that dispatches several times must empty it
    // itself or expect the whole sequence.
    std::string calls;
    // What getMeterLevel answers; a test sets it before dispatching.
    float meterLevel = 0.0f;
    // The answer of every override here that returns bool, so one assignment lets a test see how
    // dispatch passes on both true and false.
    bool boolAnswer = true;
    // Borrowed flag that the destructor sets. It must outlive the effect; null means that nobody
    // is watching.
    bool* destroyed = nullptr;

    RecordingEffect() : MinimalEffect(nullptr, 20, 74) {}
    // The flag lives outside the object because `calls` is gone once the object is deleted, so
    // only outside storage can prove the deletion.
    ~RecordingEffect() override {
        if (destroyed != nullptr)
            *destroyed = true;
    }

    // The space goes in only when something is already noted, so the first note has no leading
    // blank and exact string comparison works.
    void note(const std::string& text) { calls += (calls.empty() ? "" : " ") + text; }
    // Takes long long so that both int32_t arguments and sample rates cast to an integer fit
    // without a second overload.
    static std::string n(long long v) { return std::to_string(v); }
    static std::string b(bool v) { return v ? "true" : "false"; }

    void onOpen() override { note("onOpen"); }
    void onClose() override { note("onClose"); }
    // The integer answers in this class all differ (7 here, 11 for getState, 12 for setState and
    // so on), so a dispatch result alone tells which override produced it. Keep new ones distinct.
    int32_t getProgram() override {
        note("getProgram");
        return 7;
    }
    // Only noted, not stored: getProgram still answers 7 afterwards.
    void setProgram(int32_t p) override { note("setProgram(" + n(p) + ")"); }
    // The text overrides ignore their buffer, so its contents stay as the caller left them and the
    // pointer does not show in the note.
    void setProgramName(char*) override { note("setProgramName"); }
    void getProgramName(char*) override { note("getProgramName"); }
    void getParameterLabel(int32_t i, char*) override { note("getParameterLabel(" + n(i) + ")"); }
    void getParameterText(int32_t i, char*) override { note("getParameterText(" + n(i) + ")"); }
    void getParameterName(int32_t i, char*) override { note("getParameterName(" + n(i) + ")"); }
    float getMeterLevel() override {
        note("getMeterLevel");
        return meterLevel;
    }
    // Answers 11 without storing anything through the pointer, so a test must not read a state
    // block from it.
    int32_t getState(void**, bool preset) override {
        note("getState(" + b(preset) + ")");
        return 11;
    }
    int32_t setState(void*, int32_t size, bool preset) override {
        note("setState(" + n(size) + "," + b(preset) + ")");
        return 12;
    }
    // The cast drops the fraction, which keeps the note short: 44100.0f is recorded as
    // setSampleRate(44100). The rate must be finite and fit a long long.
    void setSampleRate(float rate) override { note("setSampleRate(" + n((long long)rate) + ")"); }
    void setBlockSize(int32_t size) override { note("setBlockSize(" + n(size) + ")"); }
    void suspend() override { note("suspend"); }
    void resume() override { note("resume"); }

    int32_t processEventList(EventList*) override {
        note("processEventList");
        return 5;
    }
    bool canAutomateParameter(int32_t i) override {
        note("canAutomateParameter(" + n(i) + ")");
        return boolAnswer;
    }
    bool parameterFromText(int32_t i, char*) override {
        note("parameterFromText(" + n(i) + ")");
        return boolAnswer;
    }
    int32_t getProgramCategoryCount() override {
        note("getProgramCategoryCount");
        return 3;
    }
    bool getProgramNameAt(int32_t category, int32_t i, char*) override {
        note("getProgramNameAt(" + n(category) + "," + n(i) + ")");
        return boolAnswer;
    }
    bool copyProgram(int32_t d) override {
        note("copyProgram(" + n(d) + ")");
        return boolAnswer;
    }
    void inputConnected(int32_t i, bool s) override {
        note("inputConnected(" + n(i) + "," + b(s) + ")");
    }
    void outputConnected(int32_t i, bool s) override {
        note("outputConnected(" + n(i) + "," + b(s) + ")");
    }
    bool getInputInfo(int32_t i, void*) override {
        note("getInputInfo(" + n(i) + ")");
        return boolAnswer;
    }
    bool getOutputInfo(int32_t i, OutputInfo*) override {
        note("getOutputInfo(" + n(i) + ")");
        return boolAnswer;
    }
    int32_t getCategory() override {
        note("getCategory");
        return 9;
    }
    int32_t getOfflinePosition() override {
        note("getOfflinePosition");
        return 13;
    }
    bool offlineAnnounce(void*, int32_t count, bool start) override {
        note("offlineAnnounce(" + n(count) + "," + b(start) + ")");
        return boolAnswer;
    }
    bool offlinePrepare(void*, int32_t count) override {
        note("offlinePrepare(" + n(count) + ")");
        return boolAnswer;
    }
    bool offlineExecute(void*, int32_t count) override {
        note("offlineExecute(" + n(count) + ")");
        return boolAnswer;
    }
    bool processVariableIo(void*) override {
        note("processVariableIo");
        return boolAnswer;
    }
    bool setSpeakerLayout(void*, void*) override {
        note("setSpeakerLayout");
        return boolAnswer;
    }
    // Does not go on to setBlockSize or setSampleRate, so 64 frames at 48000 leave the single note
    // setBlockSizeAndRate(64,48000).
    void setBlockSizeAndRate(int32_t size, float rate) override {
        note("setBlockSizeAndRate(" + n(size) + "," + n((long long)rate) + ")");
    }
    bool setBypass(bool s) override {
        note("setBypass(" + b(s) + ")");
        return boolAnswer;
    }
    bool getEffectName(char*) override {
        note("getEffectName");
        return boolAnswer;
    }
    bool getErrorText(char*) override {
        note("getErrorText");
        return boolAnswer;
    }
    bool getVendorName(char*) override {
        note("getVendorName");
        return boolAnswer;
    }
    bool getProductName(char*) override {
        note("getProductName");
        return boolAnswer;
    }
    int32_t getVendorVersion() override {
        note("getVendorVersion");
        return 14;
    }
    // The note holds only the two integers; a test cannot see the pointer or the float from it.
    int32_t vendorCall(int32_t i, int32_t v, void*, float) override {
        note("vendorCall(" + n(i) + "," + n(v) + ")");
        return 15;
    }
    // The one negative answer in this class, so a sign lost on the way back to the host would
    // show.
    int32_t canDo(const char*) override {
        note("canDo");
        return -1;
    }
    int32_t getTailLength() override {
        note("getTailLength");
        return 16;
    }
    int32_t periodicIdle() override {
        note("periodicIdle");
        return 17;
    }
    bool setViewPosition(int32_t x, int32_t y) override {
        note("setViewPosition(" + n(x) + "," + n(y) + ")");
        return boolAnswer;
    }
    bool getParameterProperties(int32_t i, void*) override {
        note("getParameterProperties(" + n(i) + ")");
        return boolAnswer;
    }
    bool needsKeys() override {
        note("needsKeys");
        return boolAnswer;
    }
    int32_t getInterfaceVersion() override {
        note("getInterfaceVersion");
        return 18;
    }
};
