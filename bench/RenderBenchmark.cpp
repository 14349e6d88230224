// Rendering cost. Per voice loop (mono or stereo, pitched or not): 32 drum
// voices sounding, 64-frame blocks, in nanoseconds per voice-frame, beside a
// plain loop that only adds 32 float streams into two buffers (the practical
// floor). The cost of a block with no voice and with one. Then the whole job: the demo groove
// rendered 20 times in a row through the module, in CPU seconds per second of audio.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "HostProgram.h"
#include "instrument/DrumInstrument.h"
#include "platform/Platform.h"
#include "support/AudioFileImages.h"
#include "support/SampleMapText.h"
#include "support/TestFiles.h"
#include "voice/DrumVoice.h"
#include "voice/VoiceManager.h"

namespace {

constexpr int kVoices = 32;
constexpr int kBlock = 64;
constexpr int kSampleFrames = 20 * 44100;

int32_t TAMO_CALL benchHost(PluginDescriptor*, int32_t request, int32_t, int32_t, void*, float) {
    return request == kHostVersion ? 1 : 0;
}

// An instrument with one long mono zone on pad 1 (key 36) and one long stereo
// zone on pad 2 (key 38); pads 3 and 4 play the same zones pitched.
struct LoadedKit {
    testfiles::ScratchFolder folder{"bench"};
    std::unique_ptr<DrumInstrument> instrument;

    LoadedKit() {
        std::vector<int16_t> mono(kSampleFrames), stereo(2 * kSampleFrames);
        for (int i = 0; i < kSampleFrames; ++i) {
            mono[i] = static_cast<int16_t>((i * 97) % 20000 - 10000);
            stereo[2 * i] = mono[i];
            stereo[2 * i + 1] = static_cast<int16_t>(-mono[i]);
        }
        folder.write("S/mono.wav", testfiles::wave16(mono, 1, 44100));
        folder.write("S/stereo.wav", testfiles::wave16(stereo, 2, 44100));
        folder.write("GM Real Drumset.txt",
                     testfiles::sampleMap("S", {{1, 36, "Mono", "mono.wav", 1, 127, 36, 36},
                                                {2, 38, "Stereo", "stereo.wav", 1, 127, 38, 38},
                                                {3, 40, "MonoP", "mono.wav", 1, 127, 40, 40},
                                                {4, 42, "StereoP", "stereo.wav", 1, 127, 42, 42}}));
        platformSetTestModulePath(folder.moduleStylePath("Tamo.module").c_str());
        instrument = std::make_unique<DrumInstrument>(benchHost);
        instrument->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
        instrument->setParameter(kParamPadTune + 2, 0.2f);
        instrument->setParameter(kParamPadTune + 3, 0.9f);
        platformSetTestModulePath(nullptr);
    }
};

LoadedKit& kit() {
    static LoadedKit loaded;
    return loaded;
}

// Seconds per voice-frame, printed with an SI prefix ("1.05n" = 1.05 ns).
void reportVoiceFrames(benchmark::State& state, double voiceFrames) {
    state.counters["s_per_voice_frame"] =
        benchmark::Counter(voiceFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// As the manager starts a voice: sounding, then the note. (A voice left
// finished would be started again at every block, and the loops would only
// ever play a note's first block.)
void start(DrumVoice& voice, int key) {
    voice.state = VoiceState::Sounding;
    voice.velocity = 100;
    voice.volume = 1.0;
    voice.noteOn(key, 100.0 / 127);
}

void voiceLoop(benchmark::State& state, int key) {
    DrumInstrument& instrument = *kit().instrument;
    std::vector<std::unique_ptr<DrumVoice>> voices;
    for (int i = 0; i < kVoices; ++i) {
        voices.push_back(std::make_unique<DrumVoice>(&instrument));
        start(*voices.back(), key);
    }
    std::vector<float> buffers[kOutputCount];
    float* outputs[kOutputCount];
    for (int i = 0; i < kOutputCount; ++i) {
        buffers[i].assign(kBlock, 0.0f);
        outputs[i] = buffers[i].data();
    }
    for (auto _ : state) {
        for (auto& voice : voices) {
            voice->render(nullptr, outputs, kBlock);
            if (voice->state == VoiceState::Finished)
                start(*voice, key);
        }
        benchmark::DoNotOptimize(buffers[0].data());
        benchmark::ClobberMemory();
    }
    const double voiceFrames = static_cast<double>(state.iterations()) * kVoices * kBlock;
    reportVoiceFrames(state, voiceFrames);
}

void BM_VoiceMonoUnpitched(benchmark::State& state) {
    voiceLoop(state, 36);
}
void BM_VoiceStereoUnpitched(benchmark::State& state) {
    voiceLoop(state, 38);
}
void BM_VoiceMonoPitched(benchmark::State& state) {
    voiceLoop(state, 40);
}
void BM_VoiceStereoPitched(benchmark::State& state) {
    voiceLoop(state, 42);
}

// The floor: 32 float streams multiplied and added into two buffers.
void BM_ReferenceAddStreams(benchmark::State& state) {
    std::vector<float> streams(static_cast<size_t>(kVoices) * kSampleFrames);
    for (size_t i = 0; i < streams.size(); ++i)
        streams[i] = static_cast<float>(i % 1000) * 0.001f;
    std::vector<float> left(kBlock), right(kBlock);
    size_t position = 0;
    for (auto _ : state) {
        for (int v = 0; v < kVoices; ++v) {
            const float* stream =
                streams.data() + static_cast<size_t>(v) * kSampleFrames + position;
            for (int f = 0; f < kBlock; ++f) {
                left[f] += stream[f] * 0.5f;
                right[f] += stream[f] * 0.25f;
            }
        }
        position = (position + kBlock) % (kSampleFrames - kBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    reportVoiceFrames(state, static_cast<double>(state.iterations()) * kVoices * kBlock);
}

// The cost of one 64-frame block through the module's replacing entry: with
// no voice sounding (the fixed cost: the gate, the clears, the manager's
// pass), and with one mono voice playing.
void blockLoop(benchmark::State& state, bool withVoice) {
    DrumInstrument& instrument = *kit().instrument;
    instrument.engine()->freeAllVoices();
    std::vector<float> buffers[kOutputCount];
    float* outputs[kOutputCount];
    for (int i = 0; i < kOutputCount; ++i) {
        buffers[i].assign(kBlock, 0.0f);
        outputs[i] = buffers[i].data();
    }
    MidiEvent note = {};
    note.type = kEventTypeMidi;
    note.byteSize = kMidiEventByteSize;
    note.midiData[0] = 0x99;
    note.midiData[1] = 36;
    note.midiData[2] = 100;
    EventList list = {};
    list.count = 1;
    list.events[0] = &note;
    PluginDescriptor* descriptor = instrument.descriptor();
    for (auto _ : state) {
        if (withVoice && instrument.engine()->soundingHead() == nullptr)
            instrument.dispatch(kOpEvents, 0, 0, &list, 0.0f);
        descriptor->replaceEntry(descriptor, nullptr, outputs, kBlock);
        benchmark::DoNotOptimize(buffers[0].data());
        benchmark::ClobberMemory();
    }
    instrument.engine()->freeAllVoices();
    state.counters["s_per_block"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BlockNoVoice(benchmark::State& state) {
    blockLoop(state, false);
}
void BM_BlockOneVoice(benchmark::State& state) {
    blockLoop(state, true);
}

// The demo groove through the module, 20 times, files written as a user gets
// them; CPU seconds per second of rendered audio.
void BM_GrooveTwentyTimes(benchmark::State& state) {
    testfiles::ScratchFolder out("bench-groove");
    const std::vector<std::string> args = {"render", TAMO_GROOVE_FILE, "-o", out.path().string(),
                                           "--no-progress"};
    double audioSeconds = 0.0;
    double cpuSeconds = 0.0;
    for (auto _ : state) {
        const std::clock_t begin = std::clock();
        for (int i = 0; i < 20; ++i) {
            std::ostringstream text, errors;
            tamohost::HostConsole console{text, errors, false};
            if (tamohost::runHostProgram(args, console) != tamohost::kExitOk) {
                state.SkipWithError(errors.str().c_str());
                return;
            }
            // "<file>: 31.58 s, ..." : the rendered length.
            const std::string summary = text.str();
            const size_t colon = summary.find(": ");
            if (colon != std::string::npos)
                audioSeconds += std::stod(summary.substr(colon + 2));
        }
        cpuSeconds += static_cast<double>(std::clock() - begin) / CLOCKS_PER_SEC;
    }
    if (audioSeconds > 0.0)
        state.counters["cpu_s_per_audio_s"] = cpuSeconds / audioSeconds;
}

} // namespace

BENCHMARK(BM_ReferenceAddStreams);
BENCHMARK(BM_VoiceMonoUnpitched);
BENCHMARK(BM_VoiceStereoUnpitched);
BENCHMARK(BM_VoiceMonoPitched);
BENCHMARK(BM_VoiceStereoPitched);
BENCHMARK(BM_BlockNoVoice);
BENCHMARK(BM_BlockOneVoice);
BENCHMARK(BM_GrooveTwentyTimes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
