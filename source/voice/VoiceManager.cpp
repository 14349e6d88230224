/*
 * Turns MIDI bytes into notes on a fixed stock of voices and mixes those voices into the host's
 * buffers. processEvents passes bytes through feedMidiByte to dataByte, which assembles messages
 * and calls noteOn, noteOff or a channel method; direct callers may enter at those methods too.
 * noteOn obtains a voice from allocateVoice and fills it from channels_, while start and release
 * frames wait on the voice until renderVoice consumes them, so a block's events must be fed before
 * that block is rendered. The free and the sounding list share each voice's next and previous
 * links, so a voice must leave one before it enters the other. capacity_ bounds the list walks.
 */
#include "voice/VoiceManager.h"

#include <algorithm>

#include "host/EffectBase.h"
#include "host/PluginTypes.h"

namespace {

// Status values with the channel bits cleared, as runningStatus_ holds them. Polyphonic pressure
// (0xA0) has no entry, so dataByte drops its data in the default branch.
constexpr int32_t kStatusNoteOff = 0x80;
constexpr int32_t kStatusNoteOn = 0x90;
constexpr int32_t kStatusController = 0xB0;
constexpr int32_t kStatusProgram = 0xC0;
constexpr int32_t kStatusChannelPressure = 0xD0;
constexpr int32_t kStatusPitchBend = 0xE0;

// Only these controllers have handling of their own; other numbers are passed to the voices by
// controlChange.
constexpr int32_t kControllerModulation = 1;
constexpr int32_t kControllerVolume = 7;
constexpr int32_t kControllerPan = 10;
constexpr int32_t kControllerAllNotesOff = 123;

// The first factor maps 0..127 to 0..1. The second maps a 14-bit value to 0..2, with the centre
// 8192 giving exactly 1.0.
constexpr double kInverse127 = 1.0 / 127.0;
constexpr double kInverse8192 = 1.0 / 8192.0;

// Guards every use of a caller's channel as an index into channels_.
bool validChannel(int32_t channel) {
    return channel >= 0 && channel < kMidiChannelCount;
}
// The key count doubles as the range of a 7-bit data value, so this check serves velocities as
// well as keys.
bool validMidiValue(int32_t value) {
    return value >= 0 && value < kMidiKeyCount;
}

// The pointers of `source` moved on by `frames`, written into `target`
// (room for kMaxBufferChannels). Null stays null.
float** shiftBuffers(float** source, int32_t count, int32_t frames, float** target) {
    if (source == nullptr)
        return nullptr;
    // `count` must come from bufferCount, which cuts it to kMaxBufferChannels; a larger count
    // would write past the end of `target`.
    for (int32_t i = 0; i < count; ++i)
        target[i] = source[i] != nullptr ? source[i] + frames : nullptr;
    return target;
}

} // namespace

VoiceManager::VoiceManager(EffectBase* owner) noexcept : owner_(owner) {
    // Each channel starts on the program of its own index, so channel 9 reports program 9 until a
    // program change arrives.
    for (int32_t channel = 0; channel < kMidiChannelCount; ++channel)
        channels_[channel].program = static_cast<int16_t>(channel);
}

// Delegates with a null owner, which makes bufferCount use the two fixed counts instead of a
// descriptor.
VoiceManager::VoiceManager(int32_t inputCount, int32_t outputCount) noexcept
    : VoiceManager(nullptr) {
    fixedInputs_ = inputCount;
    fixedOutputs_ = outputCount;
}

VoiceManager::~VoiceManager() {
    // Freeing first gives each voice its onFree call and moves it to the free list, so the single
    // walk below reaches the voices that were still sounding.
    for (int32_t guard = 0; soundingHead_ != nullptr && guard <= capacity_; ++guard)
        freeVoice(soundingHead_);
    Voice* voice = freeList_;
    for (int32_t guard = 0; voice != nullptr && guard < capacity_; ++guard) {
        // The link is read before the delete, because it lies inside the voice.
        Voice* following = voice->next;
        delete voice;
        voice = following;
    }
}

// Events are read in list order; each MIDI event holds one message of up to
// three bytes. Program change and channel pressure have one data byte, so
// the padding byte after it is not fed (it would read as a second message).
// An event that begins with a data byte continues the running status: it is
// timed by its own delta and fed as long as that status's messages are.
void VoiceManager::processEvents(EventList* events) noexcept {
    if (events == nullptr)
        return;
    for (int32_t i = 0; i < events->count; ++i) {
        const MidiEvent* event = eventAt(events, i);
        if (event == nullptr || event->type != kEventTypeMidi)
            continue;
        const int32_t first = event->midiData[0];
        const bool runningStatus = first < 0x80;
        // Without a status byte of its own, the event takes its kind from the last status fed.
        // With no such status the kind is 0, and dataByte discards the bytes.
        const int32_t kind = runningStatus ? runningStatus_ : first & 0xF0;
        const int32_t dataBytes =
            (kind == kStatusProgram || kind == kStatusChannelPressure) ? 1 : 2;
        // A note-on 0x93 key velocity gives length 3, and the same message under running status
        // gives 2. A program change gives 2 with its status and 1 without.
        const int32_t length = runningStatus ? dataBytes : dataBytes + 1;
        // feedMidiByte takes a delta from status bytes only, so a running-status message has to
        // set it here. When a second data byte is still awaited, this byte completes an earlier
        // message, which keeps its own delta.
        if (runningStatus && !awaitingSecond_)
            pendingDelta_ = event->deltaFrames;
        feedMidiByte(first, event->deltaFrames);
        for (int32_t b = 1; b < length; ++b)
            feedMidiByte(event->midiData[b], 0);
    }
}

void VoiceManager::render(float** inputs, float** outputs, int32_t frames) noexcept {
    Voice* voice = soundingHead_;
    for (int32_t guard = 0; voice != nullptr && guard < capacity_; ++guard) {
        // Taken before anything else, since freeVoice relinks voice->next into the free list and
        // the walk would wander off into it.
        Voice* following = voice->next;
        // Finished voices are collected even when there are no frames or no output buffers, so a
        // call that renders nothing still returns them to the free list.
        if (voice->state == VoiceState::Finished) {
            freeVoice(voice);
        } else if (voice->state == VoiceState::Sounding && frames > 0 && outputs != nullptr) {
            // A refused pair costs nothing: the first voice is rendered alone and the second is
            // then offered with its own successor. From A, B, C, an accepted A+B leaves C to be
            // rendered alone.
            if (following != nullptr && guard + 1 < capacity_ &&
                renderedAsPair(voice, following, outputs, frames)) {
                // The pair used up two list entries, so both the guard and the link move one voice
                // further.
                ++guard;
                following = following->next;
            } else {
                renderVoice(voice, inputs, outputs, frames);
            }
        }
        voice = following;
    }
}

// Two voices next to each other in the list whose blocks the owner can add
// in one pass: each bus sample still gets the first voice's share and then
// the second's, but the buses are read and written once rather than twice.
bool VoiceManager::renderedAsPair(Voice* first, Voice* second, float** outputs,
                                  int32_t frames) noexcept {
    // render has already checked the state of `first`. The renderer gets the whole block with
    // unshifted buffers, hence the demand for four zero offsets, and it is called last because it
    // may write to the buses.
    return pairRenderer_ != nullptr && second->state == VoiceState::Sounding &&
           first->startOffset == 0 && first->releaseOffset == 0 && second->startOffset == 0 &&
           second->releaseOffset == 0 && pairRenderer_(first, second, outputs, frames);
}

void VoiceManager::renderReplacing(float** inputs, float** outputs, int32_t frames) noexcept {
    if (outputs != nullptr && frames > 0) {
        // render only adds, so old samples must be cleared first. The clearing covers the buffers
        // bufferCount reports, at most kMaxBufferChannels of them.
        const int32_t count = bufferCount(true);
        for (int32_t i = 0; i < count; ++i)
            if (outputs[i] != nullptr)
                std::fill(outputs[i], outputs[i] + frames, 0.0f);
    }
    render(inputs, outputs, frames);
}

void VoiceManager::resetVoiceIteration() noexcept {
    iterationIndex_ = 0;
}

Voice* VoiceManager::nextSoundingVoice() noexcept {
    // The position is a count rather than a pointer: with iterationIndex_ at 2 the walk passes two
    // sounding voices and returns the third. No pointer can go stale, but notes that start or end
    // between calls shift the count, so a voice may then be skipped or met twice.
    int32_t counted = 0;
    Voice* voice = soundingHead_;
    for (int32_t guard = 0; voice != nullptr && guard < capacity_; ++guard) {
        if (voice->state == VoiceState::Sounding) {
            if (counted == iterationIndex_) {
                ++iterationIndex_;
                return voice;
            }
            ++counted;
        }
        voice = voice->next;
    }
    return nullptr;
}

int16_t VoiceManager::channelProgram(int16_t channel) noexcept {
    return validChannel(channel) ? channels_[channel].program : int16_t(-1);
}

void VoiceManager::feedMidiByte(int32_t byte, int32_t delta) noexcept {
    // Removes sign extension: a byte passed as -112 becomes 0x90, a note-on for channel 0.
    byte &= 0xFF;
    if (byte >= 0x80) {
        pendingDelta_ = delta;
        currentChannel_ = byte & 0x0F;
        runningStatus_ = byte & 0xF0;
        // A new status abandons a half-received message, so its first data byte can't be paired
        // with data of the next one.
        awaitingSecond_ = false;
        return;
    }
    dataByte(byte);
}

// Interprets a data byte by the running status. The status stays after a
// complete message, so further data bytes form further messages of the same
// kind and delta.
void VoiceManager::dataByte(int32_t byte) noexcept {
    const int16_t channel = static_cast<int16_t>(currentChannel_);
    // This first switch decides whether a message is complete. Two-byte kinds store the first byte
    // and return; only their second byte gets through to the dispatch below.
    switch (runningStatus_) {
    case kStatusNoteOff:
    case kStatusNoteOn:
    case kStatusController:
    case kStatusPitchBend:
        if (!awaitingSecond_) {
            firstData_ = byte;
            awaitingSecond_ = true;
            return;
        }
        awaitingSecond_ = false;
        break;
    case kStatusProgram:
        programChange(channel, static_cast<int16_t>(byte));
        return;
    // Channel pressure is read and ignored. The status stays, so further pressure bytes are
    // swallowed in the same way.
    case kStatusChannelPressure:
        return;
    default: // no status yet, polyphonic pressure or a system message
        awaitingSecond_ = false;
        // Clearing the status makes all following data bytes end up here until the next status
        // byte.
        runningStatus_ = kNoStatus;
        return;
    }

    const int16_t first = static_cast<int16_t>(firstData_);
    const int16_t second = static_cast<int16_t>(byte);
    switch (runningStatus_) {
    case kStatusNoteOn:
        // In MIDI a note-on with velocity 0 means note-off, and keyboards using running status
        // rely on it.
        if (second != 0) {
            noteOn(channel, first, second, pendingDelta_);
            return;
        }
        noteOff(channel, first, pendingDelta_);
        return;
    case kStatusNoteOff:
        noteOff(channel, first, pendingDelta_);
        return;
    case kStatusPitchBend:
        pitchBend(channel, first, second);
        return;
    default:
        break;
    }
    // Only controller messages get this far: `first` is the controller number and `second` its
    // value.
    switch (first) {
    case kControllerModulation:
        // The controller's value serves as the high seven bits with low bits 0, so 64 gives 8192 /
        // 16384 = 0.5 and 127 gives 0.9921875.
        modulation(channel, 0, second);
        break;
    case kControllerVolume:
        channelVolume(channel, second);
        break;
    case kControllerPan:
        channelPan(channel, second);
        break;
    case kControllerAllNotesOff:
        allNotesOff();
        break;
    default:
        controlChange(channel, first, second);
        break;
    }
}

void VoiceManager::noteOn(int16_t channel, int16_t key, int16_t velocity, int32_t delta) noexcept {
    if (!validChannel(channel) || !validMidiValue(key) || !validMidiValue(velocity))
        return;
    // Needed for direct callers; dataByte has already turned such messages into note-offs.
    if (velocity == 0) {
        noteOff(channel, key, delta);
        return;
    }
    // allocateVoice also releases older notes of this key and stores the channel in the voice,
    // which nothing below does.
    Voice* voice = allocateVoice(channel, key);
    if (voice == nullptr)
        return;
    const ChannelState& state = channels_[channel];
    voice->key = key;
    voice->released = false;
    voice->stealing = false;
    voice->velocityLevel = velocity * kInverse127;
    voice->velocity = velocity;
    voice->volume = state.volume;
    voice->pan = state.pan;
    voice->pitchBend = state.pitchBend;
    voice->modulation = state.modulation;
    // A voice that was taken over may still carry the pending release of its previous note, which
    // would cut the new one short.
    voice->releaseOffset = 0;
    // A negative delta would move the voice's buffers before their start.
    voice->startOffset = delta > 0 ? delta : 0;
    // A voice taken over may still be Finished from its old note. Resetting the state means that
    // Finished after the call below can only be the answer to this note.
    voice->state = VoiceState::Idle;
    voice->noteOn(key, voice->velocityLevel);
    if (voice->state == VoiceState::Finished)
        freeVoice(voice);
    else
        voice->state = VoiceState::Sounding;
}

// Releases one voice per call, the newest sounding match, since the walk starts at the head. With
// a positive delta the voice is only marked, and renderVoice performs the release at that frame.
void VoiceManager::noteOff(int16_t channel, int16_t key, int32_t delta) noexcept {
    if (!validChannel(channel))
        return;
    Voice* voice = nullptr;
    Voice* candidate = soundingHead_;
    for (int32_t guard = 0; candidate != nullptr && guard < capacity_; ++guard) {
        if (candidate->state == VoiceState::Sounding && candidate->channel == channel &&
            candidate->key == key) {
            voice = candidate;
            break;
        }
        candidate = candidate->next;
    }
    if (voice == nullptr)
        return;
    // A negative delta is taken as "now" rather than a frame before the block.
    if (delta > 0)
        voice->releaseOffset = delta;
    else
        releaseVoice(voice);
}

void VoiceManager::allNotesOff() noexcept {
    // Bend and modulation return to rest on every channel for notes to come, while volume, pan and
    // program stay. The voices' own copies are not touched here.
    for (ChannelState& state : channels_) {
        state.pitchBend = 0.0;
        state.modulation = 0.0;
    }
    Voice* voice = soundingHead_;
    for (int32_t guard = 0; voice != nullptr && guard < capacity_; ++guard) {
        // Saved because releaseVoice frees a voice that refuses to go on, which changes its next
        // link.
        Voice* following = voice->next;
        if (voice->state == VoiceState::Sounding)
            releaseVoice(voice);
        voice = following;
    }
}

void VoiceManager::pitchBend(int16_t channel, int16_t lsb, int16_t msb) noexcept {
    if (!validChannel(channel))
        return;
    // Lsb 0 and msb 64 make 8192, which gives 0.0. Both at 0 give -1.0, and both at 127 give 16383
    // / 8192 - 1, just under +1.
    const double value = (lsb + 128 * msb) * kInverse8192 - 1.0;
    // Stored even when no voice sounds, because noteOn copies the channel's value into each new
    // voice.
    channels_[channel].pitchBend = value;
    Voice* voice = soundingHead_;
    for (int32_t guard = 0; voice != nullptr && guard < capacity_; ++guard) {
        if (voice->state == VoiceState::Sounding && voice->channel == channel) {
            voice->pitchBend = value;
            voice->pitchBendChanged(value);
        }
        voice = voice->next;
    }
}

void VoiceManager::modulation(int16_t channel, int16_t lsb, int16_t msb) noexcept {
    if (!validChannel(channel))
        return;
    // Halving the factor divides by 16384, so the full 14-bit range maps to 0 up to just under 1.
    const double value = (lsb + 128 * msb) * 0.5 * kInverse8192;
    channels_[channel].modulation = value;
    Voice* voice = soundingHead_;
    for (int32_t guard = 0; voice != nullptr && guard < capacity_; ++guard) {
        if (voice->state == VoiceState::Sounding && voice->channel == channel) {
            voice->modulation = value;
            voice->modulationChanged(value);
        }
        voice = voice->next;
    }
}

void VoiceManager::channelVolume(int16_t channel, int16_t value) noexcept {
    if (!validChannel(channel))
        return;
    const double volume = value * kInverse127;
    channels_[channel].volume = volume;
    Voice* voice = soundingHead_;
    for (int32_t guard = 0; voice != nullptr && guard < capacity_; ++guard) {
        if (voice->state == VoiceState::Sounding && voice->channel == channel) {
            // The field is set before the hook runs, so an override finds the same value in the
            // voice as in its argument. The other channel messages keep this order too.
            voice->volume = volume;
            voice->volumeChanged(volume);
        }
        voice = voice->next;
    }
}

void VoiceManager::channelPan(int16_t channel, int16_t value) noexcept {
    if (!validChannel(channel))
        return;
    // 0 gives 0.0 and 127 gives 1.0. The middle value 64 gives about 0.504, slightly above the
    // default of 0.5.
    const double pan = value * kInverse127;
    channels_[channel].pan = pan;
    Voice* voice = soundingHead_;
    for (int32_t guard = 0; voice != nullptr && guard < capacity_; ++guard) {
        if (voice->state == VoiceState::Sounding && voice->channel == channel) {
            voice->pan = pan;
            voice->panChanged(pan);
        }
        voice = voice->next;
    }
}

void VoiceManager::programChange(int16_t channel, int16_t program) noexcept {
    // Only recorded for channelProgram and channelState; sounding voices are not told.
    if (validChannel(channel))
        channels_[channel].program = program;
}

void VoiceManager::controlChange(int16_t channel, int16_t controller, int16_t value) noexcept {
    if (!validChannel(channel))
        return;
    // Nothing is stored per channel, so a note started later does not learn of this controller
    // value.
    Voice* voice = soundingHead_;
    for (int32_t guard = 0; voice != nullptr && guard < capacity_; ++guard) {
        if (voice->state == VoiceState::Sounding && voice->channel == channel)
            voice->controllerChanged(controller, value);
        voice = voice->next;
    }
}

// Retrigger sweep, then a soft steal once half the voices are in use, then a
// free voice or, when every voice is in use, the oldest one.
Voice* VoiceManager::allocateVoice(int16_t channel, int16_t key) noexcept {
    if (capacity_ == 0)
        return nullptr;
    // Runs first because it may free voices, which lowers soundingCount_ and can make the steal or
    // the takeover below unnecessary.
    releaseRetriggeredNotes(channel, key);
    if (soundingCount_ >= softStealThreshold(capacity_))
        stealOldestVoice();
    Voice* voice = nullptr;
    // The soft steal may have freed a voice at once, so the count is tested again here rather than
    // reused from above.
    if (soundingCount_ < capacity_)
        voice = takeFreeVoice();
    if (voice == nullptr)
        voice = takeOverOldestVoice();
    if (voice == nullptr)
        return nullptr;
    // Set here so that the next retrigger sweep and the channel messages can match the voice.
    voice->key = key;
    voice->channel = channel;
    return voice;
}

void VoiceManager::freeVoice(Voice* voice) noexcept {
    if (voice == nullptr || voice->manager != this || !voice->inSoundingList_)
        return;
    // The hook runs while the voice is still linked and keeps its state, so an override can see
    // which note is ending.
    voice->onFree();
    voice->stealing = false;
    voice->state = VoiceState::Idle;
    // Must come before the free list is linked, as both lists use the same pointers. It also
    // clears `previous`, which the head of the free list needs to be null.
    unlinkSounding(voice);
    voice->next = freeList_;
    if (freeList_ != nullptr)
        freeList_->previous = voice;
    freeList_ = voice;
    --soundingCount_;
}

void VoiceManager::addVoice(Voice* voice) {
    if (voice == nullptr || voice->manager != nullptr)
        return;
    voice->manager = this;
    voice->owner = owner_;
    voice->state = VoiceState::Idle;
    voice->previous = nullptr;
    // Voices go in at the front, so the one added last is the first to be played.
    voice->next = freeList_;
    if (freeList_ != nullptr)
        freeList_->previous = voice;
    freeList_ = voice;
    ++capacity_;
}

// Cuts notes without asking: voices get onFree but no release, so none of them can fade out.
void VoiceManager::freeAllVoices() noexcept {
    Voice* voice = soundingHead_;
    for (int32_t guard = 0; voice != nullptr && guard < capacity_; ++guard) {
        Voice* following = voice->next;
        if (voice->state != VoiceState::Idle)
            freeVoice(voice);
        voice = following;
    }
}

const ChannelState* VoiceManager::channelState(int32_t channel) const noexcept {
    return validChannel(channel) ? &channels_[channel] : nullptr;
}

// Every sounding voice with this channel and key that has not been released
// yet is released. A voice that refuses is freed and the walk starts over
// from the newest voice, as does every Finished voice met on the way.
void VoiceManager::releaseRetriggeredNotes(int32_t channel, int32_t key) noexcept {
    // Each restart follows a free, so there are at most capacity restarts.
    const int32_t stepLimit = (capacity_ + 1) * (capacity_ + 1);
    Voice* voice = soundingHead_;
    // With 32 voices the limit is 33 * 33 = 1089 steps, enough for a full walk after each possible
    // restart.
    for (int32_t steps = 0; voice != nullptr && steps < stepLimit; ++steps) {
        if (voice->state == VoiceState::Finished) {
            freeVoice(voice);
            // freeVoice has redirected this voice's next link into the free list, so the walk
            // can't go on from it.
            voice = soundingHead_;
            continue;
        }
        // The `released` test leaves a note that is already fading from an earlier release alone,
        // so fast repeats of a key don't release it again.
        if (voice->state == VoiceState::Sounding && voice->channel == channel &&
            voice->key == key && !voice->released) {
            if (!releaseVoice(voice)) {
                voice = soundingHead_;
                continue;
            }
        }
        voice = voice->next;
    }
}

// Asks the oldest voice that is not already fading to give way.
void VoiceManager::stealOldestVoice() noexcept {
    Voice* voice = soundingTail_;
    for (int32_t guard = 0; voice != nullptr && guard < capacity_; ++guard) {
        if (!voice->stealing) {
            if (voice->steal())
                voice->stealing = true;
            else
                freeVoice(voice);
            return;
        }
        voice = voice->previous;
    }
}

Voice* VoiceManager::takeFreeVoice() noexcept {
    Voice* voice = freeList_;
    if (voice == nullptr)
        return nullptr;
    // The link must be read before pushSoundingFront overwrites it with the old sounding head.
    freeList_ = voice->next;
    if (freeList_ != nullptr)
        freeList_->previous = nullptr;
    pushSoundingFront(voice);
    // Counted here and not in pushSoundingFront, because takeOverOldestVoice uses that method for
    // a voice that is already counted.
    ++soundingCount_;
    return voice;
}

Voice* VoiceManager::takeOverOldestVoice() noexcept {
    Voice* voice = soundingTail_;
    if (voice == nullptr)
        return nullptr;
    // The old note is cut with onFree but without freeVoice: the voice only moves from tail to
    // head, so soundingCount_ stays right. Its old state remains until noteOn resets it.
    voice->onFree();
    unlinkSounding(voice);
    pushSoundingFront(voice);
    return voice;
}

// After a false answer the voice is in the free list, so callers must not render it or follow its
// next link.
bool VoiceManager::releaseVoice(Voice* voice) noexcept {
    if (voice->release(0.0)) {
        voice->released = true;
        return true;
    }
    freeVoice(voice);
    return false;
}

// A voice with a start or release offset renders from buffers moved on to its
// start frame; a pending release splits the render at the release frame.
// Both offsets are kept inside [0, frames] so that no voice writes outside
// the block or sounds before its start.
void VoiceManager::renderVoice(Voice* voice, float** inputs, float** outputs,
                               int32_t frames) noexcept {
    // The common case, a note that neither starts nor ends in this block, uses the host's buffers
    // directly.
    if (voice->startOffset == 0 && voice->releaseOffset == 0) {
        voice->render(inputs, outputs, frames);
        return;
    }
    const int32_t inputCount = bufferCount(false);
    const int32_t outputCount = bufferCount(true);
    float* shiftedInputs[kMaxBufferChannels];
    float* shiftedOutputs[kMaxBufferChannels];

    // In a block of 256 frames a start offset of 300 becomes 256: nothing is rendered now, and
    // with the offset cleared the note begins at frame 0 of the next block.
    const int32_t start = std::min(std::max(voice->startOffset, 0), frames);
    if (voice->releaseOffset == 0) {
        voice->startOffset = 0;
        if (frames - start > 0)
            voice->render(shiftBuffers(inputs, inputCount, start, shiftedInputs),
                          shiftBuffers(outputs, outputCount, start, shiftedOutputs),
                          frames - start);
        return;
    }

    // With 256 frames, start 64 and release 192, the voice renders 128 frames from 64, is
    // released, then renders 64 frames from 192. A release before the start, say 40 against 100,
    // moves up to 100, and one beyond the block takes effect at its end.
    const int32_t split = std::min(std::max(voice->releaseOffset, start), frames);
    voice->startOffset = 0;
    voice->releaseOffset = 0;
    if (split - start > 0)
        voice->render(shiftBuffers(inputs, inputCount, start, shiftedInputs),
                      shiftBuffers(outputs, outputCount, start, shiftedOutputs), split - start);
    // A note that ended before its release frame is freed by the next pass.
    if (voice->state != VoiceState::Sounding || !releaseVoice(voice))
        return;
    // Only a voice that accepted the release gets here; it renders its tail from the release frame
    // on.
    if (frames - split > 0)
        voice->render(shiftBuffers(inputs, inputCount, split, shiftedInputs),
                      shiftBuffers(outputs, outputCount, split, shiftedOutputs), frames - split);
}

// A missing neighbour means the voice is head or tail, so that end of the list moves instead. For
// a sole voice both ends become null. The count is left to the caller.
void VoiceManager::unlinkSounding(Voice* voice) noexcept {
    if (voice->previous != nullptr)
        voice->previous->next = voice->next;
    else
        soundingHead_ = voice->next;
    if (voice->next != nullptr)
        voice->next->previous = voice->previous;
    else
        soundingTail_ = voice->previous;
    voice->next = nullptr;
    voice->previous = nullptr;
    voice->inSoundingList_ = false;
}

// The voice must be in neither list when it comes here, since both links are overwritten. In an
// empty list it becomes the tail as well.
void VoiceManager::pushSoundingFront(Voice* voice) noexcept {
    voice->previous = nullptr;
    voice->next = soundingHead_;
    if (soundingHead_ != nullptr)
        soundingHead_->previous = voice;
    else
        soundingTail_ = voice;
    soundingHead_ = voice;
    voice->inSoundingList_ = true;
}

int32_t VoiceManager::bufferCount(bool outputs) const noexcept {
    int32_t count = outputs ? fixedOutputs_ : fixedInputs_;
    // An owner's descriptor takes precedence over the fixed counts and is read anew on each call.
    // The result is kept in range: -1 gives 0 and 100 gives 64, the size of the shifted pointer
    // arrays.
    if (owner_ != nullptr) {
        const PluginDescriptor* descriptor = owner_->descriptor();
        count = outputs ? descriptor->outputCount : descriptor->inputCount;
    }
    return std::min(std::max(count, 0), kMaxBufferChannels);
}
