/*
 * Frees a zone's sample buffer together with the zone.
 */
#include "samples/SampleZone.h"

SampleZone::~SampleZone() {
    // Null until loaded, which delete[] ignores.
    delete[] samples;
}
