/*
 * Gives a voice inert defaults: events are ignored and both requests answer false, so a derived
 * class overrides only what it needs.
 */
#include "voice/Voice.h"

Voice::Voice(EffectBase* owner, int32_t channel) noexcept : owner(owner), channel(channel) {}

Voice::~Voice() = default;

void Voice::noteOn(int32_t, double) noexcept {}

bool Voice::release(double) noexcept {
    return false;
}

bool Voice::steal() noexcept {
    return false;
}

void Voice::onFree() noexcept {}

void Voice::volumeChanged(double) noexcept {}

void Voice::panChanged(double) noexcept {}

void Voice::pitchBendChanged(double) noexcept {}

void Voice::modulationChanged(double) noexcept {}

void Voice::controllerChanged(int32_t, int32_t) noexcept {}

void Voice::reservedUpdate(double) noexcept {}

// Leaves the outputs as they are instead of clearing them, which keeps sound other voices have
// already added.
void Voice::render(float**, float**, int32_t) noexcept {}
