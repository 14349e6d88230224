// Rendering cost. Per voice loop (mono or stereo, pitched or not): 32 drum
// voices sounding, blocks of 64 and of 512 frames, in nanoseconds per
// voice-frame, and as a multiple of a plain loop that only adds 32 streams of
// the same samples into two buffers (the practical floor), timed in turns in
// the same run. The cost of a block with no voice and with one. Then the
// whole job: the demo groove rendered 20 times in a row through the module,
// in CPU seconds per second of audio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "HostProgram.h"
#include "instrument/DrumInstrument.h"
#include "platform/Platform.h"
#include "samples/SampleZone.h"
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

// As the manager starts a voice: sounding, then the note. (A voice left
// finished would be started again at every block, and the loops would only
// ever play a note's first block.)
void start(DrumVoice& voice, int key) {
    voice.state = VoiceState::Sounding;
    voice.velocity = 100;
    voice.volume = 1.0;
    voice.noteOn(key, 100.0 / 127);
}

// A buffer of a block per output bus.
struct Buses {
    std::vector<float> buffers[kOutputCount];
    float* outputs[kOutputCount];

    explicit Buses(int frames = kBlock) {
        for (int i = 0; i < kOutputCount; ++i) {
            // Each at the start of a page: on whole cache lines, as
            // tamo-host's buses are, and the voices' and the reference's
            // buses at the same place in a page, so that where the
            // allocator put them changes neither side's cost (a load whose
            // address matches an earlier store's in its low 12 bits waits
            // for it).
            constexpr size_t kPageFloats = 4096 / sizeof(float);
            buffers[i].assign(static_cast<size_t>(frames) + kPageFloats, 0.0f);
            const auto address = reinterpret_cast<uintptr_t>(buffers[i].data());
            outputs[i] = buffers[i].data() + (4096 - address % 4096) % 4096 / sizeof(float);
        }
    }
};

// Each voice starts this many frames after the one before, so that the 32
// read 32 parts of the sample, as the voices of a kit read different samples,
// rather than one part the cache holds for all of them.
constexpr int kStaggerFrames = kSampleFrames / kVoices;

// 32 voices of one key, each rendered block by block and started again when
// its note ends.
template <int Block> class SoundingVoices {
  public:
    explicit SoundingVoices(int key) : key_(key) {
        for (int i = 0; i < kVoices; ++i) {
            voices_.push_back(std::make_unique<DrumVoice>(&kit().instrument->drumEngine()));
            start(*voices_.back(), key_);
            Buses scratch(Block);
            for (int b = 0; b < i * (kStaggerFrames / Block); ++b)
                render(*voices_.back(), scratch.outputs);
        }
    }

    void block(float** outputs) {
        for (auto& voice : voices_)
            render(*voice, outputs);
    }

  private:
    void render(DrumVoice& voice, float** outputs) {
        voice.render(nullptr, outputs, Block);
        if (voice.state == VoiceState::Finished)
            start(voice, key_);
    }

    int key_;
    std::vector<std::unique_ptr<DrumVoice>> voices_;
};

// One stream into two buffers, left and right channel when interleaved;
// restrict, so that the compiler makes it the vector loop it is meant to be.
template <int Stride, int Block>
void addStream(float* __restrict left, float* __restrict right,
               const float* __restrict stream) noexcept {
    for (int f = 0; f < Block; ++f) {
        left[f] += stream[Stride * f] * 0.5f;
        right[f] += stream[Stride * f + Stride - 1] * 0.25f;
    }
}

// The floor: 32 streams multiplied and added into two buffers, the least a
// voice does per frame. The streams are the samples of the key's own zone
// (mono or stereo), read straight on, 32 of them staggered as the voices are:
// the reference reads the memory the voices read. Each stream lies half-way
// between two voices, so that neither reads what the other has just brought
// into the cache.
template <int Block> class ReferenceStreams {
  public:
    explicit ReferenceStreams(int key) {
        DrumVoice voice(&kit().instrument->drumEngine());
        start(voice, key);
        data_ = voice.zone()->samples;
        stereo_ = voice.zone()->stereo;
        frames_ = voice.zone()->frameCount & ~1;
        for (int v = 0; v < kVoices; ++v)
            positions_[v] = (2 * v + 1) * (kStaggerFrames / Block) / 2 * Block;
    }

    void block(float* left, float* right) {
        for (int v = 0; v < kVoices; ++v) {
            if (stereo_)
                addStream<2, Block>(left, right, data_ + 2 * positions_[v]);
            else
                addStream<1, Block>(left, right, data_ + positions_[v]);
            positions_[v] += Block;
            if (positions_[v] + Block > frames_)
                positions_[v] = 0;
        }
    }

  private:
    const float* data_ = nullptr;
    bool stereo_ = false;
    int32_t frames_ = 0;
    int32_t positions_[kVoices] = {};
};

using Clock = std::chrono::steady_clock;
constexpr int kChunkFrames = 4096; // frames of each voice timed at a time

double secondsSince(Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Nanoseconds per voice-frame of the voices, of the reference, and their
// ratio: the two take turns by chunks of blocks in the same run, so that a
// busy machine slows both alike. In blocks of 64 frames (a small block of
// a plug-in host) and of 512 (tamo-host's).
template <int Block> void voiceLoop(benchmark::State& state, int key) {
    constexpr int kChunkBlocks = kChunkFrames / Block;
    SoundingVoices<Block> voices(key);
    ReferenceStreams<Block> reference(key);
    Buses buses(Block), referenceBuses(Block);
    double voiceSeconds = 0.0;
    double referenceSeconds = 0.0;
    for (auto _ : state) {
        Clock::time_point begin = Clock::now();
        for (int b = 0; b < kChunkBlocks; ++b) {
            voices.block(buses.outputs);
            benchmark::DoNotOptimize(buses.outputs[0]);
            benchmark::ClobberMemory();
        }
        const double chunkSeconds = secondsSince(begin);
        state.SetIterationTime(chunkSeconds);
        voiceSeconds += chunkSeconds;
        begin = Clock::now();
        for (int b = 0; b < kChunkBlocks; ++b) {
            reference.block(referenceBuses.outputs[0], referenceBuses.outputs[1]);
            benchmark::DoNotOptimize(referenceBuses.outputs[0]);
            benchmark::ClobberMemory();
        }
        referenceSeconds += secondsSince(begin);
    }
    const double voiceFrames = static_cast<double>(state.iterations()) * kChunkFrames * kVoices;
    state.counters["ns_per_voice_frame"] = voiceSeconds * 1e9 / voiceFrames;
    state.counters["reference_ns"] = referenceSeconds * 1e9 / voiceFrames;
    state.counters["x_reference"] = voiceSeconds / referenceSeconds;
}

template <int Block> void BM_VoiceMonoUnpitched(benchmark::State& state) {
    voiceLoop<Block>(state, 36);
}
template <int Block> void BM_VoiceStereoUnpitched(benchmark::State& state) {
    voiceLoop<Block>(state, 38);
}
template <int Block> void BM_VoiceMonoPitched(benchmark::State& state) {
    voiceLoop<Block>(state, 40);
}
template <int Block> void BM_VoiceStereoPitched(benchmark::State& state) {
    voiceLoop<Block>(state, 42);
}

// The cost of one 64-frame block through the module's replacing entry: with
// no voice sounding (the fixed cost: the gate, the clears, the manager's
// pass), and with one mono voice playing.
void blockLoop(benchmark::State& state, bool withVoice) {
    DrumInstrument& instrument = *kit().instrument;
    instrument.engine()->freeAllVoices();
    Buses buses;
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
        descriptor->replaceEntry(descriptor, nullptr, buses.outputs, kBlock);
        benchmark::DoNotOptimize(buses.outputs[0]);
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

template <int Block> void BM_DensePattern(benchmark::State& state) {
    DrumInstrument& instrument = *kit().instrument;
    instrument.engine()->freeAllVoices();
    constexpr int kNoteSpacing = 331;
    constexpr int kAudioFrames = 10 * 44100;
    const uint8_t keys[] = {36, 38, 40, 42};
    Buses buses(Block);
    std::vector<MidiEvent> notes(Block / kNoteSpacing + 2);
    std::vector<char> listBytes(sizeof(EventList) + notes.size() * sizeof(MidiEvent*));
    auto* list = reinterpret_cast<EventList*>(listBytes.data());
    auto** pointers = reinterpret_cast<MidiEvent**>(listBytes.data() + offsetof(EventList, events));
    PluginDescriptor* descriptor = instrument.descriptor();
    for (auto _ : state) {
        int64_t nextNote = 0;
        int noteIndex = 0;
        for (int64_t start = 0; start < kAudioFrames; start += Block) {
            list->count = 0;
            for (; nextNote < start + Block; nextNote += kNoteSpacing, ++noteIndex) {
                MidiEvent& note = notes[static_cast<size_t>(list->count)];
                note = {};
                note.type = kEventTypeMidi;
                note.byteSize = kMidiEventByteSize;
                note.deltaFrames = static_cast<int32_t>(nextNote - start);
                note.midiData[0] = 0x99;
                note.midiData[1] = keys[noteIndex % 4];
                note.midiData[2] = static_cast<uint8_t>(40 + noteIndex * 7 % 87);
                pointers[list->count++] = &note;
            }
            instrument.dispatch(kOpEvents, 0, 0, list, 0.0f);
            descriptor->replaceEntry(descriptor, nullptr, buses.outputs, Block);
            benchmark::DoNotOptimize(buses.outputs[0]);
            benchmark::ClobberMemory();
        }
    }
    instrument.engine()->freeAllVoices();
    state.counters["s_per_audio_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kAudioFrames / 44100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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

BENCHMARK_TEMPLATE(BM_VoiceMonoUnpitched, 64)->UseManualTime();
BENCHMARK_TEMPLATE(BM_VoiceStereoUnpitched, 64)->UseManualTime();
BENCHMARK_TEMPLATE(BM_VoiceMonoPitched, 64)->UseManualTime();
BENCHMARK_TEMPLATE(BM_VoiceStereoPitched, 64)->UseManualTime();
BENCHMARK_TEMPLATE(BM_VoiceMonoUnpitched, 512)->UseManualTime();
BENCHMARK_TEMPLATE(BM_VoiceStereoUnpitched, 512)->UseManualTime();
BENCHMARK_TEMPLATE(BM_VoiceMonoPitched, 512)->UseManualTime();
BENCHMARK_TEMPLATE(BM_VoiceStereoPitched, 512)->UseManualTime();
BENCHMARK(BM_BlockNoVoice);
BENCHMARK(BM_BlockOneVoice);
BENCHMARK_TEMPLATE(BM_DensePattern, 64)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DensePattern, 512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrooveTwentyTimes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
