/*
 * Drives a voice manager through its public calls and judges it by what is left behind: counters
 * and fields in recording voices, membership of the sounding and free lists, and samples in the
 * output buffers. Most tests share a fixture whose manager is filled with voices before the test
 * body runs; notes go in through play or noteOn, and renderBlock then lets pending offsets,
 * releases and endings take effect. Table-driven tests reuse one manager for all their rows, so a
 * row first frees the voices and then resets, or takes a baseline of, the counters it reads. The
 * closing random test mixes these operations and checks the list invariants after each step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Common/Limits.h"
#include "VoiceTestSupport.h"

namespace {

// Size of the fixture's buffers, so also the largest frame count renderBlock can take. The offset
// rows are built around it: 63 is the last frame inside a block and 64 the first one outside.
constexpr int32_t kBlock = 64;

// The fixture deletes no voice itself: the manager owns what addVoice accepts and deletes it in
// its destructor.
class VoiceManagerTest : public ::testing::Test {
  protected:
    // Runs before each test body, so a test starts with kVoiceCount voices added and none
    // sounding.
    void SetUp() override {
        for (RecordingVoice*& voice : voices) {
            voice = new RecordingVoice(&owner);
            manager.addVoice(voice);
        }
        inputs[0] = inputLeft;
        inputs[1] = inputRight;
        outputs[0] = left;
        outputs[1] = right;
    }

    // Clears the whole buffers even for a shorter render, because render adds to what they hold;
    // without this, the sums of earlier blocks would show up in the sample checks.
    void renderBlock(int32_t frames = kBlock) {
        for (int32_t i = 0; i < kBlock; ++i)
            left[i] = right[i] = 0.0f;
        manager.render(inputs, outputs, frames);
    }
    // New notes enter the sounding list at its head, so next leads to older voices and previous to
    // newer ones. Both helpers answer null when nothing sounds.
    RecordingVoice* newest() { return static_cast<RecordingVoice*>(manager.soundingHead()); }
    RecordingVoice* oldest() { return static_cast<RecordingVoice*>(manager.soundingTail()); }
    // Starts a note and answers the voice that plays it.
    RecordingVoice* play(int16_t key, int16_t channel = 0, int32_t delta = 0) {
        // The answer is the new note's voice only if that voice is still sounding when noteOn
        // returns. With finishAtNoteOn set, the head would be some other voice, or null.
        manager.noteOn(channel, key, 100, delta);
        return newest();
    }
    // Compares addresses only, so a null argument is found in no list.
    bool inFreeList(const Voice* wanted) const {
        for (const Voice* v = manager.freeList(); v != nullptr; v = v->next)
            if (v == wanted)
                return true;
        return false;
    }

    // Must stay declared before the manager, which keeps its address: members are destroyed in
    // reverse order, so the owner outlives the manager.
    TestOwner owner{2, 2};
    VoiceManager manager{&owner};
    // Plain observers in the order of adding; they stay valid while the manager lives, whichever
    // list a voice is in.
    RecordingVoice* voices[kVoiceCount] = {};
    float inputLeft[kBlock] = {};
    float inputRight[kBlock] = {};
    float left[kBlock] = {};
    float right[kBlock] = {};
    float* inputs[2] = {};
    float* outputs[2] = {};
};

TEST_F(VoiceManagerTest, AddedVoicesStartIdleInTheFreeList) {
    EXPECT_EQ(manager.capacity(), kVoiceCount);
    EXPECT_EQ(manager.soundingCount(), 0);
    for (RecordingVoice* voice : voices) {
        EXPECT_EQ(voice->manager, &manager);
        EXPECT_EQ(voice->owner, &owner);
    }
    // A voice already owned, and null, are refused.
    manager.addVoice(voices[0]);
    // The unchanged capacity shows that neither call linked anything; a voice linked twice would
    // break the rule that it sits in exactly one list.
    manager.addVoice(nullptr);
    EXPECT_EQ(manager.capacity(), kVoiceCount);
    EXPECT_TRUE(listsAreConsistent(manager));
}

TEST_F(VoiceManagerTest, NoteOnCopiesTheNoteAndChannelIntoTheVoice) {
    // The channel is set up before the note, because the voice has to pick these values up at
    // note-on rather than from a later message.
    manager.channelVolume(2, 127);
    manager.channelPan(2, 0);
    // The two data bytes form a 14-bit value, low seven bits first: 0 lies 8192 below the centre,
    // and -8192 / 8192 gives the -1.0 expected below.
    manager.pitchBend(2, 0, 0);
    manager.modulation(2, 0, 64);
    manager.noteOn(2, 40, 1, 13);
    RecordingVoice* voice = newest();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->key, 40);
    EXPECT_EQ(voice->channel, 2);
    EXPECT_EQ(voice->velocity, 1);
    // This is 1 / 127 as a double, compared exactly; scaling by 128 or rounding through float
    // would fail here.
    EXPECT_EQ(voice->velocityLevel, 0.007874015748031496);
    EXPECT_EQ(voice->noteOns, 1);
    EXPECT_EQ(voice->noteOnKey, 40);
    EXPECT_EQ(voice->noteOnLevel, voice->velocityLevel);
    EXPECT_EQ(voice->volume, 1.0);
    EXPECT_EQ(voice->pan, 0.0);
    EXPECT_EQ(voice->pitchBend, -1.0);
    EXPECT_EQ(voice->modulation, 0.5);
    // The delta of 13 waits in startOffset until a render uses it, while a releaseOffset of 0
    // means that no release is pending.
    EXPECT_EQ(voice->startOffset, 13);
    EXPECT_EQ(voice->releaseOffset, 0);
    EXPECT_FALSE(voice->released);
    EXPECT_EQ(voice->state, VoiceState::Sounding);
    EXPECT_EQ(manager.soundingCount(), 1);
    EXPECT_TRUE(listsAreConsistent(manager));
}

TEST_F(VoiceManagerTest, VoiceWithNothingToPlayIsFreedAtOnce) {
    // All voices are set this way, so the outcome does not hang on which one the manager picks.
    for (RecordingVoice* voice : voices)
        voice->finishAtNoteOn = true;
    // Read before the note, since the voice is back in the free list by the time noteOn returns.
    // The test also fixes that allocation takes the head of that list.
    RecordingVoice* chosen = static_cast<RecordingVoice*>(manager.freeList());
    manager.noteOn(0, 60, 100, 0);
    EXPECT_EQ(chosen->noteOns, 1);
    EXPECT_EQ(chosen->frees, 1);
    EXPECT_EQ(manager.soundingCount(), 0);
    EXPECT_TRUE(inFreeList(chosen));
    EXPECT_TRUE(listsAreConsistent(manager));
}

TEST_F(VoiceManagerTest, BadNotesAreDropped) {
    // Each call steps just outside one range while its other arguments stay valid: channels run
    // from 0 to 15, keys from 0 to 127, and velocities end at 127.
    manager.noteOn(16, 60, 100, 0);
    manager.noteOn(-1, 60, 100, 0);
    manager.noteOn(0, 128, 100, 0);
    manager.noteOn(0, -1, 100, 0);
    manager.noteOn(0, 60, 128, 0);
    EXPECT_EQ(manager.soundingCount(), 0);

    // Velocity 0 is a note off; a negative delta starts at the block's start.
    RecordingVoice* voice = play(60);
    // Were velocity 0 treated as a note, the key would be retriggered and two voices would sound
    // instead of one.
    manager.noteOn(0, 60, 0, 0);
    EXPECT_EQ(voice->releases, 1);
    EXPECT_EQ(manager.soundingCount(), 1);
    EXPECT_EQ(play(61, 0, -20)->startOffset, 0);

    // Freeing null or a voice that is not sounding changes nothing.
    manager.freeVoice(nullptr);
    // The head of the free list is a voice that is certainly not sounding, so linking it in again
    // would show as a list error or a wrong count.
    manager.freeVoice(manager.freeList());
    EXPECT_EQ(manager.soundingCount(), 2);
    EXPECT_TRUE(listsAreConsistent(manager));

    // With no voices at all, allocation has nothing to free or steal and answers null, which
    // noteOn has to accept without starting anything.
    VoiceManager empty(&owner);
    empty.noteOn(0, 60, 100, 0);
    EXPECT_EQ(empty.allocateVoice(0, 60), nullptr);
    EXPECT_EQ(empty.soundingCount(), 0);
}

TEST_F(VoiceManagerTest, RetriggerReleasesTheSoundingNoteOfTheSameKey) {
    // soundingAfter counts only the voices that played key 60 on channel 3; the two bystanders are
    // added where it is compared.
    struct Row {
        bool keepsSounding;
        int32_t soundingAfter;
    };
    const Row rows[] = {{true, 2}, {false, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keepsSounding);
        manager.freeAllVoices();
        RecordingVoice* first = play(60, 3);
        // The answer to release decides the voice's fate: true lets it sound on in its release
        // phase, false makes the manager free it at once.
        first->releaseAnswer = row.keepsSounding;
        // Frees pile up over the rows, and freeAllVoices adds to them too, so the check needs the
        // difference and not the total.
        const int32_t freesBefore = first->frees;
        RecordingVoice* other = play(61, 3); // another key
        RecordingVoice* otherChannel = play(60, 4);
        RecordingVoice* second = play(60, 3);
        EXPECT_EQ(first->releases, 1);
        EXPECT_EQ(first->releaseValue, 0.0);
        EXPECT_EQ(first->frees - freesBefore, row.keepsSounding ? 0 : 1);
        EXPECT_EQ(other->releases + otherChannel->releases, 0);
        // With a release phase, old and new note plus two bystanders make 4; with a refusal the
        // old voice is gone and 3 remain.
        EXPECT_EQ(manager.soundingCount(), row.soundingAfter + 2);
        EXPECT_TRUE(listsAreConsistent(manager));
        if (row.keepsSounding) {
            EXPECT_TRUE(first->released);
            EXPECT_NE(second, first);
            // A released note is not released again by a further retrigger.
            play(60, 3);
            // Three notes of the same key have now been played. The third releases only the
            // second, since the first already carries its released mark.
            EXPECT_EQ(first->releases, 1);
            EXPECT_EQ(second->releases, 1);
        } else {
            // This holds only if the old note is released before a voice is allocated, and if a
            // freed voice is the next one to be taken.
            EXPECT_EQ(second, first) << "the freed voice plays the new note";
            EXPECT_FALSE(second->released);
        }
        // The next row may be given any of these voices, so counters and answers go back to their
        // starting values on all of them.
        for (RecordingVoice* voice : voices) {
            voice->releases = 0;
            voice->releaseAnswer = true;
        }
    }
}

TEST_F(VoiceManagerTest, AllocationFreesFinishedVoices) {
    RecordingVoice* a = play(60);
    RecordingVoice* b = play(61);
    // A finished voice stays in the sounding list until a pass over it clears it away. Both are
    // marked here to show that an allocation frees all of them, not just the one it needs.
    a->state = VoiceState::Finished;
    b->state = VoiceState::Finished;
    play(62);
    EXPECT_EQ(manager.soundingCount(), 1);
    EXPECT_EQ(a->frees + b->frees, 2);
    EXPECT_TRUE(listsAreConsistent(manager));
}

TEST_F(VoiceManagerTest, SoftStealAsksTheOldestOnceHalfTheVoicesSound) {
    struct Row {
        bool accepts;
        int32_t soundingAfter17;
    };
    // With 16 voices sounding, the 17th note makes the oldest give way. If it agrees, it fades
    // alongside the new note, giving 17; if it refuses, it is freed at once and the count stays at
    // 16.
    const Row rows[] = {{true, 17}, {false, 16}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.accepts);
        manager.freeAllVoices();
        for (RecordingVoice* voice : voices) {
            voice->steals = 0;
            voice->stealAnswer = row.accepts;
        }
        // May hold the same pointer twice, because a voice that refused and was freed can be
        // handed out again for a later key.
        RecordingVoice* played[18];
        for (int16_t key = 0; key < 16; ++key)
            played[key] = play(key);
        // Sixteen notes fill the manager only up to the threshold, so none of them may have caused
        // a steal.
        for (RecordingVoice* voice : voices)
            EXPECT_EQ(voice->steals, 0);

        const int32_t oldestFrees = played[0]->frees;
        played[16] = play(16);
        EXPECT_EQ(played[0]->steals, 1);
        EXPECT_EQ(played[0]->stealing, row.accepts);
        EXPECT_EQ(played[0]->frees - oldestFrees, row.accepts ? 0 : 1);
        EXPECT_EQ(manager.soundingCount(), row.soundingAfter17);

        // The next allocation passes over a voice already fading.
        played[17] = play(17);
        // When row.accepts is true, the oldest voice is already marked as stealing and is skipped.
        // When it is false, that voice has left its place at the tail, so played[1] is the oldest.
        // Either way played[1] is asked.
        EXPECT_EQ(played[0]->steals, 1);
        EXPECT_EQ(played[1]->steals, 1);
        // (A refusing voice is freed and may play a later note itself.)
        for (int32_t i = 2; i < 18; ++i)
            if (played[i] != played[0] && played[i] != played[1]) {
                EXPECT_EQ(played[i]->steals, 0) << i;
            }
        EXPECT_TRUE(listsAreConsistent(manager));
    }
}

TEST_F(VoiceManagerTest, FullManagerTakesOverTheOldestVoice) {
    // Distinct keys keep retriggering out of this test, so only stealing and the takeover can
    // affect the first voice.
    RecordingVoice* first = play(0);
    for (int16_t key = 1; key < kVoiceCount; ++key)
        play(key);
    RecordingVoice* secondOldest = static_cast<RecordingVoice*>(first->previous);
    // The list can fill up only because these voices agree to fade: each refusal would have freed
    // one and kept the count at half.
    EXPECT_EQ(manager.soundingCount(), kVoiceCount);

    RecordingVoice* taken = play(100);
    EXPECT_EQ(taken, first);
    // One free and two note-ons prove that the voice was ended properly before its reuse, not just
    // overwritten with the new note.
    EXPECT_EQ(first->frees, 1);
    EXPECT_EQ(first->noteOns, 2);
    EXPECT_EQ(first->key, 100);
    EXPECT_EQ(first->startOffset, 0);
    // The first voice was asked to fade back when the list was half full. That mark has to go, or
    // the new note would count as one already giving way.
    EXPECT_FALSE(first->stealing);
    // The reused voice moves from the tail to the head, which leaves the next one up as the
    // oldest.
    EXPECT_EQ(oldest(), secondOldest);
    EXPECT_EQ(manager.soundingCount(), kVoiceCount);
    EXPECT_TRUE(listsAreConsistent(manager));
}

TEST_F(VoiceManagerTest, ImmediateNoteOffReleasesTheNewestMatchingVoice) {
    struct Row {
        bool keepsSounding;
    };
    // The refusing row has to stay last: releaseAnswer is not restored, and a voice that still
    // refuses could be freed by the retrigger when it plays the older note.
    for (const Row row : {Row{true}, Row{false}}) {
        SCOPED_TRACE(row.keepsSounding);
        manager.freeAllVoices();
        RecordingVoice* older = play(60);
        RecordingVoice* newer = play(60); // older is released, keeps sounding
        // Set only after both notes have started, so the refusal meets the note-off and not the
        // retrigger.
        newer->releaseAnswer = row.keepsSounding;
        const int32_t freesBefore = newer->frees;
        // A delta of 0 acts inside the call; a larger one would wait for the next render.
        manager.noteOff(0, 60, 0);
        // This one release came from the retrigger. The note-off passes over a voice that is
        // already released.
        EXPECT_EQ(older->releases, 1);
        EXPECT_EQ(newer->releases, 1);
        EXPECT_EQ(newer->frees - freesBefore, row.keepsSounding ? 0 : 1);
        EXPECT_EQ(newer->released, row.keepsSounding);
        manager.noteOff(0, 61, 0);
        manager.noteOff(1, 60, 0);
        // A wrong key and a wrong channel have matched nothing, so the count is that of the first
        // note-off: both voices, or just the older one.
        EXPECT_EQ(manager.soundingCount(), row.keepsSounding ? 2 : 1);
        EXPECT_TRUE(listsAreConsistent(manager));
        older->releases = newer->releases = 0;
    }
}

// Every frame from the note's start holds its sound, nothing before; a
// pending release splits the render at its frame.
TEST_F(VoiceManagerTest, OffsetsPlaceTheVoiceInsideTheBlock) {
    // One expected call of the voice's render, with its offset counted from the start of the
    // block.
    struct Segment {
        int32_t offset; // -1: no call
        int32_t frames;
    };
    struct Row {
        const char* what;
        int32_t start;
        // 0 can stand for no note-off because a real one with delta 0 would act before the render
        // and split nothing.
        int32_t release; // 0: no note-off
        bool keepsSounding;
        Segment first;
        Segment second;
    };
    // Start 5 and release 20 give 15 frames from 5 and then 44 from 20, which together reach frame
    // 64. A release at 10 for a start at 30 lies before the sound, so the 34 remaining frames are
    // rendered in one call.
    const Row rows[] = {
        {"whole block", 0, 0, true, {0, 64}, {-1, 0}},
        {"one frame in", 1, 0, true, {1, 63}, {-1, 0}},
        {"last frame", 63, 0, true, {63, 1}, {-1, 0}},
        {"start at the block's end", 64, 0, true, {-1, 0}, {-1, 0}},
        {"start beyond the block", 200, 0, true, {-1, 0}, {-1, 0}},
        {"release split", 0, 10, true, {0, 10}, {10, 54}},
        {"start and release", 5, 20, true, {5, 15}, {20, 44}},
        {"release at the last frame", 0, 63, true, {0, 63}, {63, 1}},
        {"refused release frees the voice", 0, 10, false, {0, 10}, {-1, 0}},
        {"release before the start", 30, 10, true, {30, 34}, {-1, 0}},
        {"release beyond the block", 0, 100, true, {0, 64}, {-1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        manager.freeAllVoices();
        RecordingVoice* voice = play(60, 0, row.start);
        // Cleared after play, since this voice may have rendered and been released in an earlier
        // row.
        voice->renderCallCount = 0;
        voice->releases = 0;
        voice->releaseAnswer = row.keepsSounding;
        if (row.release != 0)
            manager.noteOff(0, 60, row.release);
        EXPECT_EQ(voice->releases, 0) << "a delayed note-off waits for the render";
        renderBlock();

        // Each comparison counts as 0 or 1, so the sum is the number of segments that are not
        // marked -1.
        const int32_t expectedCalls = (row.first.offset >= 0) + (row.second.offset >= 0);
        ASSERT_EQ(voice->renderCallCount, expectedCalls);
        const Segment segments[] = {row.first, row.second};
        for (int32_t i = 0; i < expectedCalls; ++i) {
            // Comparing addresses shows that inputs and outputs move on together: a segment at 10
            // must receive left + 10 and inputLeft + 10.
            EXPECT_EQ(voice->renderCalls[i].firstOutput, left + segments[i].offset) << i;
            EXPECT_EQ(voice->renderCalls[i].firstInput, inputLeft + segments[i].offset) << i;
            EXPECT_EQ(voice->renderCalls[i].frames, segments[i].frames) << i;
        }
        const int32_t audibleFrom = std::min(row.start, kBlock);
        // Only a refused release cuts the sound short: refused at 10, frames 0 to 9 are heard and
        // the rest stay silent. A start of 200 is clamped to 64, so nothing is expected.
        const int32_t audibleTo =
            row.keepsSounding || row.release == 0 ? kBlock : std::min(row.release, kBlock);
        for (int32_t i = 0; i < kBlock; ++i) {
            // The exact 1.0 also catches segments that overlap, since a frame rendered twice would
            // hold 2.0.
            const float expected = i >= audibleFrom && i < audibleTo ? 1.0f : 0.0f;
            ASSERT_EQ(left[i], expected) << "frame " << i;
            ASSERT_EQ(right[i], expected) << "frame " << i;
        }
        // The release at 100 counts here as well: it is delivered by the end of this block and not
        // carried over as frame 36 of the next.
        EXPECT_EQ(voice->releases, row.release != 0 ? 1 : 0);
        // Offsets apply to a single block. A start at 200 is not reduced to 136 but dropped to 0,
        // so the note begins with the next block.
        EXPECT_EQ(voice->startOffset, 0);
        EXPECT_EQ(voice->releaseOffset, 0);
        EXPECT_TRUE(listsAreConsistent(manager));

        // The next block plays whole, from its first frame.
        if (voice->state == VoiceState::Sounding) {
            voice->renderCallCount = 0;
            renderBlock();
            ASSERT_EQ(voice->renderCallCount, 1);
            EXPECT_EQ(voice->renderCalls[0].firstOutput, left);
            EXPECT_EQ(voice->renderCalls[0].frames, kBlock);
        } else {
            // A refused release frees the voice within the same render, whereas a voice that
            // finishes by itself waits for the next pass.
            EXPECT_TRUE(inFreeList(voice));
        }
    }
}

// As an owner's pair renderer: two recording voices whose runs go onto the
// same buses add their levels in one pass, as their renders would.
bool renderRecordedPair(Voice* first, Voice* second, float** outputs, int32_t frames) noexcept {
    RecordingVoice* voices[] = {static_cast<RecordingVoice*>(first),
                                static_cast<RecordingVoice*>(second)};
    // Both voices are checked before any sample is written. Answering false after adding something
    // would make that sound heard twice, because the manager then renders the voices one by one.
    for (RecordingVoice* voice : voices)
        if (!voice->offersPlainRuns || voice->monoRun != voices[0]->monoRun)
            return false;
    for (RecordingVoice* voice : voices) {
        for (int32_t i = 0; i < frames; ++i) {
            outputs[0][i] += voice->level;
            if (!voice->monoRun)
                outputs[1][i] += voice->level;
        }
        // Counted apart from render calls, so a test can tell which way a voice was heard.
        ++voice->plainRunsDone;
        voice->plainRunFrames = frames;
    }
    return true;
}

// Neighbours in the sounding list that the owner's pair renderer takes are
// added in one pass; anything else renders alone, and every voice is heard
// once.
TEST_F(VoiceManagerTest, NeighbouringPlainRunsAreAddedInOnePass) {
    manager.setPairRenderer(&renderRecordedPair);
    // LateRun offers runs just as Run does, but its note starts at frame 5, so it has no whole
    // block to share.
    enum Kind { Renders, Run, MonoRun, LateRun };
    struct Row {
        const char* what;
        Kind voices[3]; // newest first
        bool paired[3]; // whether each went in a pair
    };
    // Pairs form from the newest voice onwards: of three runs the first two go together and the
    // third is left over. After a late voice, pairing starts again with the next one, so there the
    // second and third are joined.
    const Row rows[] = {
        {"two runs", {Run, Run, Renders}, {true, true, false}},
        {"three runs: the oldest alone", {Run, Run, Run}, {true, true, false}},
        {"a voice without runs between", {Run, Renders, Run}, {false, false, false}},
        {"runs onto other buses", {Run, MonoRun, Run}, {false, false, false}},
        {"a run that starts late", {LateRun, Run, Run}, {false, true, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        manager.freeAllVoices();
        RecordingVoice* played[3];
        // Played from the last index down, so played[0] is the newest and the indices follow the
        // order of the list. The keys 60 to 62 differ, which avoids a retrigger.
        for (int v = 2; v >= 0; --v) {
            played[v] = play(int16_t(60 + v), 0, row.voices[v] == LateRun ? 5 : 0);
            played[v]->offersPlainRuns = row.voices[v] != Renders;
            played[v]->monoRun = row.voices[v] == MonoRun;
            played[v]->renderCallCount = played[v]->plainRunsDone = 0;
        }
        renderBlock();
        float heard = 0.0f;
        for (int v = 0; v < 3; ++v) {
            SCOPED_TRACE(v);
            EXPECT_EQ(played[v]->plainRunsDone, row.paired[v] ? 1 : 0);
            // Together with the check above, this shows that each voice took exactly one of the
            // two ways.
            EXPECT_EQ(played[v]->renderCallCount, row.paired[v] ? 0 : 1);
            if (row.paired[v]) {
                EXPECT_EQ(played[v]->plainRunFrames, kBlock);
            }
            heard += played[v]->level;
        }
        for (int32_t i = 0; i < kBlock; ++i) {
            // The late voice is missing from frames 0 to 4, so there the sum is one level lower:
            // 2.0 instead of 3.0 when each level is 1.0.
            const float late = i < 5 && row.voices[0] == LateRun ? 1.0f : 0.0f;
            ASSERT_EQ(left[i], heard - late) << "frame " << i;
            ASSERT_EQ(right[i], heard - late) << "frame " << i;
        }
        EXPECT_TRUE(listsAreConsistent(manager));
    }
}

TEST_F(VoiceManagerTest, ReleaseIsNotSentToANoteThatEndedBeforeIt) {
    RecordingVoice* voice = play(60);
    // The note ends during the segment before frame 20, so neither the rest of the block nor the
    // release may reach it.
    voice->finishAfterRenders = 1;
    manager.noteOff(0, 60, 20);
    renderBlock();
    EXPECT_EQ(voice->renderCallCount, 1);
    EXPECT_EQ(voice->releases, 0);
    EXPECT_EQ(voice->state, VoiceState::Finished);
    // The voice finished in the first pass but is unlinked only by this one, which must not render
    // it again.
    renderBlock();
    EXPECT_TRUE(inFreeList(voice));
    EXPECT_EQ(voice->renderCallCount, 1);
}

TEST_F(VoiceManagerTest, FinishedVoicesAreFreedByTheNextRenderPass) {
    RecordingVoice* shortNote = play(60);
    shortNote->finishAfterRenders = 1;
    RecordingVoice* longNote = play(61);
    renderBlock();
    EXPECT_EQ(shortNote->state, VoiceState::Finished);
    EXPECT_EQ(manager.soundingCount(), 2);
    renderBlock();
    EXPECT_EQ(manager.soundingCount(), 1);
    EXPECT_EQ(shortNote->renderCallCount, 1);
    EXPECT_EQ(shortNote->frees, 1);
    EXPECT_EQ(longNote->renderCallCount, 2);
    // The buffers were cleared before the second pass, so 1.0 is the long note alone; the finished
    // one would have made it 2.0.
    for (int32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(left[i], 1.0f);

    // A count of zero renders nothing.
    renderBlock(0);
    EXPECT_EQ(longNote->renderCallCount, 2);
    EXPECT_TRUE(listsAreConsistent(manager));
}

TEST(VoiceManagerRenderTest, ReplacingClearsEveryOutputOfTheOwner) {
    TestOwner owner(0, 6);
    VoiceManager manager(&owner);
    manager.addVoice(new RecordingVoice(&owner, 0.25f));
    // Filled with 5.0 so that an output left uncleared is noticed, including the four that the
    // voice does not write to.
    float buffers[6][32];
    float* outputs[6];
    for (int32_t c = 0; c < 6; ++c) {
        outputs[c] = buffers[c];
        for (float& sample : buffers[c])
            sample = 5.0f;
    }
    manager.noteOn(0, 60, 100, 10);
    manager.renderReplacing(nullptr, outputs, 32);
    for (int32_t c = 0; c < 6; ++c)
        for (int32_t i = 0; i < 32; ++i)
            ASSERT_EQ(buffers[c][i], c < 2 && i >= 10 ? 0.25f : 0.0f) << c << " " << i;

    // The adding render keeps what the buffers hold.
    manager.render(nullptr, outputs, 32);
    // Frame 0 was silent in the first pass because the note started at 10, so it holds one level
    // of 0.25; frame 31 has received two and holds 0.5.
    EXPECT_EQ(buffers[0][0], 0.25f);
    EXPECT_EQ(buffers[0][31], 0.5f);
    EXPECT_EQ(buffers[2][31], 0.0f);
}

TEST_F(VoiceManagerTest, AllNotesOffOnAnyChannelReleasesEveryVoice) {
    RecordingVoice* a = play(60, 0);
    RecordingVoice* b = play(61, 9);
    RecordingVoice* refusing = play(62, 15);
    refusing->releaseAnswer = false;
    manager.pitchBend(3, 0, 0);
    manager.modulation(9, 0, 100);
    manager.channelVolume(9, 10);

    // Control change 123 on channel 5, where no note plays, sent one byte at a time. The message
    // is complete only with the third byte.
    manager.feedMidiByte(0xB5, 0);
    manager.feedMidiByte(123, 0);
    manager.feedMidiByte(0, 0);

    EXPECT_TRUE(a->released);
    EXPECT_TRUE(b->released);
    EXPECT_EQ(refusing->releases, 1);
    EXPECT_TRUE(inFreeList(refusing));
    // The two voices that accepted the release go on sounding in their release phase; only the
    // refusing one has left the list.
    EXPECT_EQ(manager.soundingCount(), 2);
    for (int32_t channel = 0; channel < kMidiChannelCount; ++channel) {
        EXPECT_EQ(manager.channelState(channel)->pitchBend, 0.0);
        EXPECT_EQ(manager.channelState(channel)->modulation, 0.0);
    }
    // Bend and modulation return to rest on all channels, but the volume set before stays.
    EXPECT_EQ(manager.channelState(9)->volume, 10.0 / 127.0);
    EXPECT_TRUE(listsAreConsistent(manager));
}

TEST_F(VoiceManagerTest, ChannelStateStartsAtItsDefaults) {
    for (int32_t channel = 0; channel < kMidiChannelCount; ++channel) {
        const ChannelState* state = manager.channelState(channel);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->program, channel);
        EXPECT_EQ(manager.channelProgram(static_cast<int16_t>(channel)), channel);
        // This default lies between two controller steps, 99 / 127 and 100 / 127, so it cannot be
        // reproduced exactly by a volume message.
        EXPECT_EQ(state->volume, 0.78125);
        EXPECT_EQ(state->pan, 0.5);
        EXPECT_EQ(state->pitchBend, 0.0);
        EXPECT_EQ(state->modulation, 0.0);
    }
    EXPECT_EQ(manager.channelState(16), nullptr);
    EXPECT_EQ(manager.channelState(-1), nullptr);
    EXPECT_EQ(manager.channelProgram(16), -1);
}

TEST_F(VoiceManagerTest, ChannelMessagesReachTheSoundingVoicesOfTheirChannel) {
    struct Row {
        const char* what;
        void (*send)(VoiceManager&);
        double expected;
        // The last three fields name the places a value has to reach: the channel's stored state,
        // the copy in the voice, and what the voice was told.
        double ChannelState::*stored;
        double Voice::*copied;
        double RecordingVoice::*reported;
    };
    // The bend top is 127 * 128 + 127 = 16383, which is 8191 above the centre, and 8191 / 8192 =
    // 0.9998779296875. Modulation 127 with a low byte of 0 is 16256 / 16384, or 127 / 128.
    const Row rows[] = {
        {"volume 127", [](VoiceManager& m) { m.channelVolume(1, 127); }, 1.0, &ChannelState::volume,
         &Voice::volume, &RecordingVoice::lastVolume},
        {"volume 0", [](VoiceManager& m) { m.channelVolume(1, 0); }, 0.0, &ChannelState::volume,
         &Voice::volume, &RecordingVoice::lastVolume},
        {"pan 127", [](VoiceManager& m) { m.channelPan(1, 127); }, 1.0, &ChannelState::pan,
         &Voice::pan, &RecordingVoice::lastPan},
        {"bend centre", [](VoiceManager& m) { m.pitchBend(1, 0, 64); }, 0.0,
         &ChannelState::pitchBend, &Voice::pitchBend, &RecordingVoice::lastPitchBend},
        {"bend top", [](VoiceManager& m) { m.pitchBend(1, 127, 127); }, 0.9998779296875,
         &ChannelState::pitchBend, &Voice::pitchBend, &RecordingVoice::lastPitchBend},
        {"bend bottom", [](VoiceManager& m) { m.pitchBend(1, 0, 0); }, -1.0,
         &ChannelState::pitchBend, &Voice::pitchBend, &RecordingVoice::lastPitchBend},
        {"modulation 64", [](VoiceManager& m) { m.modulation(1, 0, 64); }, 0.5,
         &ChannelState::modulation, &Voice::modulation, &RecordingVoice::lastModulation},
        {"modulation 127", [](VoiceManager& m) { m.modulation(1, 0, 127); }, 127.0 / 128.0,
         &ChannelState::modulation, &Voice::modulation, &RecordingVoice::lastModulation},
    };
    RecordingVoice* finished = play(40, 1);
    RecordingVoice* onChannel = play(41, 1);
    RecordingVoice* otherChannel = play(42, 2);
    // Marked only after all three notes have started, because a further allocation would have
    // freed this voice and handed it out again.
    finished->state = VoiceState::Finished;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // No message in the table can produce -5.0, so finding it afterwards proves that the field
        // was not written.
        otherChannel->*row.copied = -5.0;
        finished->*row.copied = -5.0;
        row.send(manager);
        EXPECT_EQ(manager.channelState(1)->*row.stored, row.expected);
        EXPECT_EQ(onChannel->*row.copied, row.expected);
        EXPECT_EQ(onChannel->*row.reported, row.expected);
        EXPECT_EQ(otherChannel->*row.copied, -5.0);
        EXPECT_EQ(finished->*row.copied, -5.0);
    }

    manager.controlChange(1, 74, 33);
    EXPECT_EQ(onChannel->lastController, 74);
    // Other controllers reach the voice with their raw value, not scaled to a level.
    EXPECT_EQ(onChannel->lastControllerValue, 33);
    EXPECT_EQ(otherChannel->lastController, -1);
    EXPECT_EQ(finished->lastController, -1);

    manager.programChange(1, 42);
    EXPECT_EQ(manager.channelProgram(1), 42);
    manager.programChange(16, 3); // out of range: ignored
    EXPECT_EQ(manager.channelProgram(15), 15);
}

TEST_F(VoiceManagerTest, IterationVisitsSoundingVoicesNewestFirst) {
    RecordingVoice* a = play(60);
    RecordingVoice* b = play(61);
    RecordingVoice* c = play(62);
    // The voice is still linked between the other two, so the iteration has to step over it by its
    // state.
    b->state = VoiceState::Finished;
    manager.resetVoiceIteration();
    EXPECT_EQ(manager.nextSoundingVoice(), c);
    EXPECT_EQ(manager.nextSoundingVoice(), a);
    EXPECT_EQ(manager.nextSoundingVoice(), nullptr);
    // The position is kept in the manager, so a new walk has to begin with a reset.
    manager.resetVoiceIteration();
    EXPECT_EQ(manager.nextSoundingVoice(), c);
}

TEST_F(VoiceManagerTest, FreeAllVoicesEmptiesTheSoundingList) {
    RecordingVoice* a = play(60);
    RecordingVoice* b = play(61);
    // Finished voices are still in the sounding list, so they too must be freed, and just once.
    b->state = VoiceState::Finished;
    manager.freeAllVoices();
    EXPECT_EQ(manager.soundingCount(), 0);
    EXPECT_EQ(a->frees, 1);
    EXPECT_EQ(b->frees, 1);
    EXPECT_FALSE(a->stealing);
    EXPECT_TRUE(listsAreConsistent(manager));
}

TEST(VoiceManagerLifetimeTest, DestructorDeletesEveryVoice) {
    // The counter is shared by all recording voices in the program, so the test compares with a
    // baseline instead of zero.
    const int32_t before = RecordingVoice::liveCount;
    {
        TestOwner owner;
        VoiceManager manager(&owner);
        for (int32_t i = 0; i < 4; ++i)
            manager.addVoice(new RecordingVoice(&owner));
        // Two of the four voices now sound and two are free, so the destructor has to empty both
        // lists.
        manager.noteOn(0, 60, 100, 0);
        manager.noteOn(0, 61, 100, 0);
        EXPECT_EQ(RecordingVoice::liveCount, before + 4);
    }
    EXPECT_EQ(RecordingVoice::liveCount, before);
}

// Random events, answers and renders; after every step each voice is in
// exactly one list with a state that fits it, and the count is right.
TEST_F(VoiceManagerTest, RandomSequenceKeepsTheListsConsistent) {
    std::mt19937 random(20240611); // fixed seed: the same sequence on every run
    auto pick = [&](int32_t below) {
        // Gives 0 to below - 1, so below must be positive. The plain remainder avoids the standard
        // distributions, whose results may differ between libraries.
        return static_cast<int32_t>(random() % static_cast<uint32_t>(below));
    };
    for (int32_t step = 0; step < 20000; ++step) {
        RecordingVoice* voice = voices[pick(kVoiceCount)];
        voice->releaseAnswer = pick(4) != 0;
        voice->stealAnswer = pick(4) != 0;
        voice->finishAtNoteOn = pick(10) == 0;
        // The limit is compared with the voice's running render count, so it is set relative to
        // it: a voice with 7 calls gets 8, 9 or 10. Zero means no limit.
        voice->finishAfterRenders = pick(3) == 0 ? voice->renderCallCount + 1 + pick(3) : 0;
        const auto channel = static_cast<int16_t>(pick(3));
        // Three channels and eight keys give only 24 combinations, so retriggers and matching
        // note-offs come up often.
        const auto key = static_cast<int16_t>(30 + pick(8));
        switch (pick(12)) {
        case 0:
        case 1:
        case 2:
        case 3:
            manager.noteOn(channel, key, static_cast<int16_t>(1 + pick(127)), pick(kBlock));
            break;
        case 4:
        case 5:
            // Covers an immediate note-off, one inside the block and, with deltas from 64 to 71,
            // one past its end.
            manager.noteOff(channel, key, pick(3) == 0 ? 0 : pick(kBlock + 8));
            break;
        case 6:
            // Any byte may come at any time, so messages are also cut short, or begin with data
            // bytes.
            manager.feedMidiByte(pick(256), pick(kBlock));
            break;
        case 7:
            if (pick(20) == 0)
                manager.allNotesOff();
            else
                manager.pitchBend(channel, 0, static_cast<int16_t>(pick(128)));
            break;
        case 8:
            // Kept rare, so that the lists have time to fill up and reach the stealing paths.
            if (pick(30) == 0)
                manager.freeAllVoices();
            break;
        default: {
            // One render in eight gets 0 to 63 frames. A render of 0 frames does nothing and may
            // leave offsets pending, which is why the loop below is skipped for it.
            const int32_t frames = pick(8) == 0 ? pick(kBlock) : kBlock;
            renderBlock(frames);
            for (const Voice* v = manager.soundingHead(); v != nullptr && frames > 0; v = v->next)
                if (v->state == VoiceState::Sounding) {
                    ASSERT_TRUE(v->startOffset == 0 && v->releaseOffset == 0) << step;
                }
            break;
        }
        }
        ASSERT_TRUE(listsAreConsistent(manager)) << "step " << step;
        if (step % 100 == 0) {
            // Counts how often each voice appears in the two lists together: 0 means it was lost,
            // 2 that it is linked twice. The nested search is slow, so it runs only on each
            // hundredth step.
            int32_t seen[kVoiceCount] = {};
            for (const Voice* list : {manager.soundingHead(), manager.freeList()})
                for (const Voice* v = list; v != nullptr; v = v->next)
                    for (int32_t i = 0; i < kVoiceCount; ++i)
                        seen[i] += v == voices[i];
            for (int32_t i = 0; i < kVoiceCount; ++i)
                ASSERT_EQ(seen[i], 1) << "voice " << i << " at step " << step;
        }
    }
}

} // namespace
