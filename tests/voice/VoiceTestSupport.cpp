/*
 * Defines the one live-voice count shared by every RecordingVoice.
 */
#include "VoiceTestSupport.h"

int32_t RecordingVoice::liveCount = 0;
