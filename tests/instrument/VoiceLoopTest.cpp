// The voice's playing loops run on vectors and count pitched positions in
// whole units of a binade (PitchedStepsTest holds that arithmetic against
// one-by-one addition, ties included). Their output must stay, bit for bit, what the
// plain frame-by-frame loops give: each output sample the same operations in
// the same order, the position advanced by one addition of the rate per
// frame. Checked over whole notes long enough to cross many binades, on a
// stereo and a mono bus, with blocks of uneven sizes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "InstrumentFixture.h"

namespace {

constexpr int kFrames = 70001; // the voice plays an even count: 70000

// Pseudo-random contents, so that every addition rounds.
float noise(uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<int32_t>(*state >> 8) - (1 << 23)) / 9e6f;
}

// Buses that start with noise, each on a cache line as tamo-host lays them
// out, and a copy of them that the plain loops add into for the expected
// result.
struct NoisyBuses {
    NoisyBuses(size_t length, uint32_t state) {
        for (int i = 0; i < kOutputCount; ++i) {
            buses[i].resize(length + 16);
            for (float& sample : buses[i])
                sample = noise(&state);
            lead[i] = size_t(testfiles::fromCacheLine(buses[i]) - buses[i].data());
            expected[i] = buses[i];
        }
    }
    // The buses from frame `done` on, as a block's outputs.
    float** at(size_t done) {
        for (int i = 0; i < kOutputCount; ++i)
            outputs[i] = buses[i].data() + lead[i] + done;
        return outputs;
    }
    // The expected buses a voice on output `index` adds into.
    void expectedSides(int index, float** left, float** right) {
        *left = expected[index].data() + lead[index];
        *right = index < 2 ? expected[index + 1].data() + lead[index + 1] : *left;
    }
    void expectSameBits() const {
        for (int i = 0; i < kOutputCount; ++i)
            EXPECT_EQ(
                std::memcmp(buses[i].data(), expected[i].data(), buses[i].size() * sizeof(float)),
                0)
                << "bus " << i;
    }

    std::vector<float> buses[kOutputCount];
    std::vector<float> expected[kOutputCount];
    size_t lead[kOutputCount];
    float* outputs[kOutputCount];
};

// As the manager starts a voice: sounding, then the note.
void startNote(DrumVoice& voice, int key, int velocity) {
    voice.state = VoiceState::Sounding;
    voice.velocity = velocity;
    voice.volume = 1.0;
    voice.noteOn(key, velocity / 127.0);
}

class VoiceLoopTest : public InstrumentFixture {
  protected:
    void SetUp() override {
        InstrumentFixture::SetUp();
        std::vector<int16_t> mono(kFrames), stereo(2 * kFrames);
        uint32_t state = 7;
        for (int i = 0; i < kFrames; ++i) {
            mono[size_t(i)] = static_cast<int16_t>(noise(&state) * 30000.0f);
            stereo[2 * size_t(i)] = static_cast<int16_t>(noise(&state) * 30000.0f);
            stereo[2 * size_t(i) + 1] = static_cast<int16_t>(noise(&state) * 30000.0f);
        }
        writeSample("mono.wav", mono, 1);
        writeSample("stereo.wav", stereo, 2);
        writeMap("GM Real Drumset.txt", {{1, 36, "Mono", "mono.wav", 1, 127, 36, 36, "0.8", "0.6"},
                                         {2, 38, "Stereo", "stereo.wav", 1, 127, 38, 38}});
        instrument_ = makeInstrument();
        instrument_->dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
    }

    // The whole note of `key`, rendered by the voice in uneven blocks into
    // buses that start with noise; and the same by the plain loops.
    void expectPlainLoopResult(int key, float tune, float output) {
        const int pad = key == 36 ? 0 : 1;
        instrument_->setParameter(kParamPadTune + pad, tune);
        instrument_->setParameter(kParamPadOutput + pad, output);
        DrumVoice voice(&instrument_->drumEngine());
        startNote(voice, key, 100);
        ASSERT_NE(voice.zone(), nullptr);

        const size_t length = 2 * kFrames + 8192; // room for the slowest rate
        NoisyBuses buses(length, 99);

        const int32_t blocks[] = {64, 64, 1, 3, 64, 100, 511, 4096, 7};
        constexpr int kBlockKinds = sizeof blocks / sizeof blocks[0];
        size_t done = 0;
        for (int b = 0; voice.state != VoiceState::Finished && done < length - 4096; ++b) {
            const int32_t frames = blocks[b % kBlockKinds];
            voice.render(nullptr, buses.at(done), frames);
            done += size_t(frames);
        }
        ASSERT_EQ(voice.state, VoiceState::Finished);

        const SampleZone& zone = *voice.zone();
        const int32_t total = zone.frameCount & ~1;
        const int32_t stride = zone.stereo ? 2 : 1;
        const float gainL = voice.sampleGainLeft();
        const float gainR = voice.sampleGainRight();
        float *left, *right;
        buses.expectedSides(voice.outputIndex(), &left, &right);
        double position = 0.0;
        for (size_t f = 0;; ++f) {
            const int32_t i = voice.pitched() ? static_cast<int32_t>(position) : int32_t(f);
            if (i >= total)
                break;
            left[f] += zone.samples[stride * i] * gainL;
            right[f] += zone.samples[stride * i + stride - 1] * gainR;
            position += voice.playbackRate();
        }
        buses.expectSameBits();
    }

    std::unique_ptr<TestInstrument> instrument_;
};

TEST_F(VoiceLoopTest, EveryLoopGivesThePlainLoopsBits) {
    for (float tune : {0.0f, 0.13f, 0.2f, 0.4f, 0.5f, 0.6f, 0.77f, 0.9f, 1.0f})
        for (int key : {36, 38})
            for (float output : {0.0f, 0.4f}) { // a stereo bus, a mono bus
                SCOPED_TRACE(testing::Message()
                             << "tune " << tune << " key " << key << " output " << output);
                expectPlainLoopResult(key, tune, output);
            }
}

// Two notes, the second a few frames behind and softer, of the mono and the
// stereo pad in every combination, in uneven blocks: wherever both are plain
// runs for the whole block they are added in one pass, as the voice manager
// adds neighbours, otherwise one after the other. The buses must get
// the plain loops' bits with the first note's share going in before the
// second's.
TEST_F(VoiceLoopTest, PairedNotesGiveThePlainLoopsBits) {
    constexpr int32_t kLag = 37;
    const int keyPairs[][2] = {{36, 36}, {36, 38}, {38, 36}, {38, 38}};
    for (const auto& keys : keyPairs)
        for (float output : {0.0f, 0.4f}) { // a stereo bus, a mono bus
            SCOPED_TRACE(testing::Message()
                         << "keys " << keys[0] << ", " << keys[1] << " output " << output);
            for (int pad = 0; pad < 2; ++pad) {
                instrument_->setParameter(kParamPadTune + pad, 0.5f);
                instrument_->setParameter(kParamPadOutput + pad, output);
            }
            DrumVoice first(&instrument_->drumEngine()), second(&instrument_->drumEngine());
            DrumVoice* notes[2] = {&first, &second};
            const int velocities[2] = {100, 61};
            for (int n = 0; n < 2; ++n) {
                startNote(*notes[n], keys[n], velocities[n]);
                ASSERT_NE(notes[n]->zone(), nullptr);
                ASSERT_FALSE(notes[n]->pitched());
            }
            const float gains[2][2] = {{first.sampleGainLeft(), first.sampleGainRight()},
                                       {second.sampleGainLeft(), second.sampleGainRight()}};
            ASSERT_NE(gains[0][0], gains[1][0]);

            const size_t length = kFrames + 8192;
            NoisyBuses buses(length, 5);

            const int32_t blocks[] = {64, 64, 1, 3, 64, 100, 511, 4096, 7, 512};
            constexpr int kBlockKinds = sizeof blocks / sizeof blocks[0];
            int32_t pairs = 0;
            size_t done = 0;
            for (int b = 0; second.state != VoiceState::Finished && done < length - 4096; ++b) {
                const int32_t frames = blocks[b % kBlockKinds];
                float** outputs = buses.at(done);
                if (done >= size_t(kLag) &&
                    DrumVoice::renderPair(&first, &second, outputs, frames)) {
                    ++pairs;
                } else {
                    if (first.state == VoiceState::Sounding)
                        first.render(nullptr, outputs, frames);
                    const int32_t start = std::max<int32_t>(kLag - int32_t(done), 0);
                    if (start < frames) {
                        for (int i = 0; i < kOutputCount; ++i)
                            outputs[i] += start;
                        second.render(nullptr, outputs, frames - start);
                    }
                }
                done += size_t(frames);
            }
            ASSERT_EQ(first.state, VoiceState::Finished);
            ASSERT_EQ(second.state, VoiceState::Finished);
            EXPECT_GT(pairs, 20);

            ASSERT_EQ(second.outputIndex(), first.outputIndex());
            float *left, *right;
            buses.expectedSides(first.outputIndex(), &left, &right);
            for (int n = 0; n < 2; ++n) {
                const SampleZone& zone = *notes[n]->zone();
                const int32_t stride = zone.stereo ? 2 : 1;
                for (int32_t f = 0; f < (zone.frameCount & ~1); ++f) {
                    const size_t at = size_t(f + (n == 0 ? 0 : kLag));
                    left[at] += zone.samples[stride * f] * gains[n][0];
                    right[at] += zone.samples[stride * f + stride - 1] * gains[n][1];
                }
            }
            buses.expectSameBits();
        }
}

} // namespace
