/*
 * Renders whichever parameter set a Model holds by picking the matching synthesis function at
 * compile time. The strength is first multiplied into a copy of the parameters, so the caller's
 * table stays unchanged and can be rendered again for another velocity layer. Noise hits have no
 * function of their own and are put together here from a burst, a filter and a gain.
 */
#include "Models.h"

#include <type_traits>

namespace kitgen {

Sound renderModel(const Model& model, double strength, int rate, uint32_t seed) {
    return std::visit(
        [&](auto params) -> Sound {
            using P = std::decay_t<decltype(params)>;
            // A set without a strength field ignores the argument, so its layers can differ only
            // through rate and seed. With the field, a set strength of 0.8 played at 0.55 renders
            // at 0.44.
            if constexpr (requires { params.strength; }) {
                params.strength *= strength;
            }
            if constexpr (std::is_same_v<P, KickParams>) {
                return kick(params, rate, seed);
            } else if constexpr (std::is_same_v<P, SnareParams>) {
                return snare(params, rate, seed);
            } else if constexpr (std::is_same_v<P, HeadSnareParams>) {
                return headSnare(params, rate, seed);
            } else if constexpr (std::is_same_v<P, TomParams>) {
                return tom(params, rate, seed);
            } else if constexpr (std::is_same_v<P, HatParams>) {
                return hat(params, rate, seed);
            } else if constexpr (std::is_same_v<P, MetalHatParams>) {
                return metalHat(params, rate, seed);
            } else if constexpr (std::is_same_v<P, CymbalParams>) {
                return cymbal(params, rate, seed);
            } else if constexpr (std::is_same_v<P, ClapParams>) {
                return clap(params, rate, seed);
            } else if constexpr (std::is_same_v<P, StickParams>) {
                return sideStick(params, rate, seed);
            } else if constexpr (std::is_same_v<P, BellParams>) {
                return bell(params, rate, seed);
            } else if constexpr (std::is_same_v<P, TambourineParams>) {
                return tambourine(params, rate, seed);
            } else if constexpr (std::is_same_v<P, BrushParams>) {
                return brush(params, rate, seed);
            } else if constexpr (std::is_same_v<P, ToneSweepParams>) {
                return toneSweep(params, rate, seed);
            } else if constexpr (std::is_same_v<P, NoiseSweepParams>) {
                return noiseSweep(params, rate, seed);
            } else if constexpr (std::is_same_v<P, GlitchParams>) {
                return glitch(params, rate, seed);
            } else {
                // A type added to Model without a branch above stops the build here instead of
                // being rendered as noise.
                static_assert(std::is_same_v<P, NoiseHitParams>);
                Sound s = noiseBurst(params.colour, params.length, params.attack, params.decay,
                                     rate, seed);
                if (params.highPassHz > 0.0) {
                    highpass(s, params.highPassHz);
                }
                if (params.mono) {
                    // This keeps the left channel as it is; the two sides are not mixed.
                    s.right.clear();
                }
                // The burst takes no strength, so it acts as plain gain: a softer layer is quieter
                // but not darker.
                if (params.strength != 1.0) {
                    applyGain(s, params.strength);
                }
                return s;
            }
        },
        model);
}

} // namespace kitgen
