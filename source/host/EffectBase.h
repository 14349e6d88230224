// Root class of every plug-in object: owns the descriptor record handed to the
// host, keeps the host callback, sample rate, block size, current program and
// the attached editor, and turns opcodes 0..24 into virtual calls.
//
// Threads: the host calls setParameter/getParameter and the process entries
// from its audio side, everything else from its user-interface side; the two
// may overlap. Nothing here allocates after construction.
//
// Slot numbers: `// n` (or `// slot n`) beside a virtual operation is its
// place in the root class's order of virtual operations, counted from 0.
// Derived classes keep that order: an override carries the number of the
// slot it fills, new operations take the next numbers, nothing goes between.
#pragma once

#include "host/PluginTypes.h"

class PluginEditor;

// Every parameter and program text the host reads is at most this long.
constexpr int kParamTextLength = 8;

class EffectBase {
  public:
    EffectBase(HostCallback host, int32_t programCount, int32_t paramCount);

    // slot 0
    virtual ~EffectBase();

    // --- parameters (any thread) -------------------------------------------
    virtual void setParameter(int32_t index, float value);          // 1
    virtual float getParameter(int32_t index);                      // 2
    virtual void setParameterAndNotify(int32_t index, float value); // 3

    // --- processing (audio thread) -----------------------------------------
    virtual void processAdd(float** inputs, float** outputs, int32_t frames) = 0; // 4
    virtual void processReplace(float** inputs, float** outputs, int32_t frames); // 5

    // --- opcode dispatch ---------------------------------------------------
    virtual int32_t dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr,
                             float opt); // 6
    virtual void onOpen();               // 7
    virtual void onClose();              // 8

    // --- programs (user-interface thread) ----------------------------------
    virtual int32_t getProgram();             // 9
    virtual void setProgram(int32_t program); // 10
    virtual void setProgramName(char* name);  // 11
    virtual void getProgramName(char* name);  // 12

    // --- parameter texts ---------------------------------------------------
    virtual void getParameterLabel(int32_t index, char* label); // 13
    virtual void getParameterText(int32_t index, char* text);   // 14
    virtual void getParameterName(int32_t index, char* text);   // 15

    virtual float getMeterLevel(); // 16

    // --- state blocks ------------------------------------------------------
    virtual int32_t getState(void** data, bool isPreset);                  // 17
    virtual int32_t setState(void* data, int32_t byteSize, bool isPreset); // 18

    // --- stream set-up -----------------------------------------------------
    virtual void setSampleRate(float sampleRate); // 19
    virtual void setBlockSize(int32_t blockSize); // 20
    virtual void suspend();                       // 21
    virtual void resume();                        // 22

    // --- descriptor setters ------------------------------------------------
    virtual void setUniqueId(int32_t id);           // 23
    virtual void setInputCount(int32_t count);      // 24
    virtual void setOutputCount(int32_t count);     // 25
    virtual void setHasMeter(bool state);           // 26
    virtual void setHasClip(bool state);            // 27
    virtual void setMonoCapable(bool state);        // 28
    virtual void setCanReplace(bool state);         // 29
    virtual void setProgramsAsState(bool state);    // 30
    virtual void setRealtimeQuality(int32_t value); // 31
    virtual void setOfflineQuality(int32_t value);  // 32
    virtual void setLatency(int32_t frames);        // 33
    virtual float getSampleRate();                  // 34
    virtual int32_t getBlockSize();                 // 35

    // --- requests to the host ----------------------------------------------
    virtual int32_t hostVersion();                  // 36
    virtual int32_t hostCurrentId();                // 37
    virtual int32_t hostIdle();                     // 38
    virtual bool isInputConnected(int32_t input);   // 39
    virtual bool isOutputConnected(int32_t output); // 40

    // --- number texts: at most 8 characters plus the terminator ------------
    virtual void gainToText(float gain, char* text);       // 41
    virtual void framesToHzText(float frames, char* text); // 42
    virtual void framesToMsText(float frames, char* text); // 43
    virtual void floatToText(float value, char* text);     // 44
    virtual void intToText(int32_t value, char* text);     // 45

    // Stores the editor (owned from now on) and sets or clears kFlagHasEditor.
    void attachEditor(PluginEditor* editor);
    PluginEditor* editor() const { return editor_; }

    PluginDescriptor* descriptor() { return &descriptor_; }
    const PluginDescriptor* descriptor() const { return &descriptor_; }
    HostCallback hostCallback() const { return host_; }
    int32_t programCount() const { return programCount_; }
    int32_t paramCount() const { return paramCount_; }

    static EffectBase* fromDescriptor(PluginDescriptor* descriptor) {
        return static_cast<EffectBase*>(descriptor->owner);
    }

  protected:
    // Sends a request with this object's descriptor; 0 without a callback.
    int32_t callHost(int32_t request, int32_t index, int32_t value, void* ptr, float opt);
    void setFlag(int32_t bit, bool state);
    bool hasFlag(int32_t bit) const { return (descriptor_.flags & bit) != 0; }

    float sampleRate_ = 44100.0f;
    PluginEditor* editor_ = nullptr;
    HostCallback host_;
    int32_t programCount_;
    int32_t paramCount_;
    int32_t currentProgram_ = 0;
    int32_t blockSize_ = 1024;
    PluginDescriptor descriptor_;

  private:
    EffectBase(const EffectBase&) = delete;
    EffectBase& operator=(const EffectBase&) = delete;
};

// The 8-character number text, written into a buffer of at least 9 bytes.
// Shared by floatToText and every caller that needs the text without an object.
void formatFloatText(double value, char* text);
void formatIntText(int32_t value, char* text);
