// Second half of the host interface: opcodes 25..58 (events, capabilities,
// names, output descriptions, idle and more) and the remaining requests.
// No state of its own beyond EffectBase.
//
// Threads: each group of operations below names its thread. The host calls
// processEventList and processVariableIo from its audio side and every other
// handler from its user-interface side; the two may overlap. Requests to the
// host run on the thread of their caller.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include "host/EffectBase.h"

class ExtendedEffect : public EffectBase {
  public:
    ExtendedEffect(HostCallback host, int32_t programCount, int32_t paramCount);
    ~ExtendedEffect() override;

    int32_t dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) override;

    // Slots 46..120, in order, in groups that each name their thread.
    // Operations named host... (and refreshSampleRate, refreshBlockSize) send
    // the request of the same name to the host; without a callback they send
    // nothing and answer 0. They run on whichever thread calls them.

    // --- requests: events and time (the caller's thread; the host answers there)
    virtual int32_t hostWantEvents(int32_t filter); // 46
    virtual void* hostGetTime(int32_t filter);      // 47
    virtual int32_t hostTempoAt(int32_t position);  // 48

    // --- event delivery (audio side)
    virtual int32_t processEventList(EventList* events); // 49

    // --- requests: automation (the caller's thread)
    virtual int32_t hostAutomatableCount();  // 50
    virtual int32_t hostParamQuantization(); // 51

    // --- parameters and programs (user-interface side)
    virtual bool canAutomateParameter(int32_t index);                           // 52
    virtual bool parameterFromText(int32_t index, char* text);                  // 53
    virtual float getChannelParameter(int32_t channel, int32_t index);          // 54
    virtual int32_t getProgramCategoryCount();                                  // 55
    virtual bool getProgramNameAt(int32_t category, int32_t index, char* text); // 56
    virtual bool copyProgram(int32_t destination);                              // 57

    // --- requests: i/o, idle, window, rate, latency, neighbours (the caller's thread)
    virtual bool hostIoChanged();                                 // 58
    virtual bool hostNeedIdle();                                  // 59
    virtual bool hostResizeWindow(int32_t width, int32_t height); // 60
    virtual float refreshSampleRate();                            // 61
    virtual int32_t refreshBlockSize();                           // 62
    virtual int32_t hostInputLatency();                           // 63
    virtual int32_t hostOutputLatency();                          // 64
    virtual void* hostPreviousPlugin(int32_t input);              // 65
    virtual void* hostNextPlugin(int32_t output);                 // 66

    // --- connections, pin descriptions, category (user-interface side)
    virtual void inputConnected(int32_t index, bool state);      // 67
    virtual void outputConnected(int32_t index, bool state);     // 68
    virtual bool getInputInfo(int32_t index, void* info);        // 69
    virtual bool getOutputInfo(int32_t index, OutputInfo* info); // 70
    virtual int32_t getCategory();                               // 71

    // --- requests: processing state (the caller's thread)
    virtual int32_t hostReplaceOrAdd();    // 72
    virtual int32_t hostProcessLevel();    // 73
    virtual int32_t hostAutomationState(); // 74

    // --- descriptor flags (the plug-in's constructor) and offline queries (user-interface)
    virtual void setAsync(bool state);          // 75
    virtual void setExternalBuffer(bool state); // 76
    virtual int32_t getOfflinePosition();       // 77
    virtual void* getOfflineBuffer();           // 78

    // --- requests: offline processing (the caller's thread)
    virtual bool hostOfflineRead(void* task, int32_t option, bool fromSource);   // 79
    virtual bool hostOfflineWrite(void* task, int32_t option);                   // 80
    virtual bool hostOfflineStart(void* files, int32_t count, int32_t newCount); // 81
    virtual bool hostOfflinePass();                                              // 82
    virtual bool hostOfflineMetaPass();                                          // 83

    // --- offline processing (user-interface side)
    virtual bool offlineAnnounce(void* files, int32_t count, bool start); // 84
    virtual bool offlinePrepare(void* task, int32_t count);               // 85
    virtual bool offlineExecute(void* task, int32_t count);               // 86
    virtual int32_t getOfflinePassCount();                                // 87
    virtual int32_t getOfflineMetaPassCount();                            // 88

    // --- requests: rate, speakers, the host's identity and capabilities (the caller's thread)
    virtual bool hostSetOutputRate(float rate);                                         // 89
    virtual bool hostSpeakerLayout(void* inputLayout, void* outputLayout);              // 90
    virtual bool hostVendorName(char* text);                                            // 91
    virtual bool hostProductName(char* text);                                           // 92
    virtual int32_t hostVendorVersion();                                                // 93
    virtual int32_t hostVendorCall(int32_t index, int32_t value, void* ptr, float opt); // 94
    virtual bool hostCanDo(const char* text);                                           // 95

    // --- descriptor flags (the plug-in's constructor)
    virtual void setInstrument(bool state); // 96
    virtual void setNoTail(bool state);     // 97

    // --- requests: language, windows, folder, display (the caller's thread)
    virtual int32_t hostLanguage();             // 98
    virtual void* hostOpenWindow(void* window); // 99
    virtual bool hostCloseWindow(void* window); // 100
    virtual void* hostDirectory();              // 101
    virtual bool hostUpdateDisplay();           // 102

    // --- variable-size processing (audio side)
    virtual bool processVariableIo(void* block); // 103

    // --- set-up, names, capabilities, idle, properties (user-interface side)
    virtual bool setSpeakerLayout(void* inputLayout, void* outputLayout);           // 104
    virtual void setBlockSizeAndRate(int32_t blockSize, float sampleRate);          // 105
    virtual bool setBypass(bool state);                                             // 106
    virtual bool getEffectName(char* text);                                         // 107
    virtual bool getErrorText(char* text);                                          // 108
    virtual bool getVendorName(char* text);                                         // 109
    virtual bool getProductName(char* text);                                        // 110
    virtual int32_t getVendorVersion();                                             // 111
    virtual int32_t vendorCall(int32_t index, int32_t value, void* ptr, float opt); // 112
    virtual int32_t canDo(const char* text);                                        // 113
    virtual void* getIcon();                                                        // 114
    virtual bool setViewPosition(int32_t x, int32_t y);                             // 115
    virtual int32_t getTailLength();                                                // 116
    virtual int32_t periodicIdle();                                                 // 117
    virtual bool getParameterProperties(int32_t index, void* properties);           // 118
    virtual bool needsKeys();                                                       // 119
    virtual int32_t getInterfaceVersion();                                          // 120

    // Sends kHostSendEvents; true only when the host answers exactly 1.
    bool sendEventsToHost(EventList* events);

    static constexpr auto& kHostCapabilities = kHostCapabilityNames;
    static constexpr auto& kPluginCapabilities = kPluginCapabilityNames;

  protected:
    static void* answerAsPointer(int32_t answer);
    static int32_t pointerAsValue(void* pointer);
};
