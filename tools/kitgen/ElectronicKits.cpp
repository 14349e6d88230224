// The drum-machine kits as tables, in the same form as the acoustic ones.

#include "Kits.h"

namespace kitgen {

namespace {

// Shared by both kits, so a change here alters the room of Electro1 and Electro2 alike.
constexpr ReverbSettings kSmallPlate{.size = 0.5, .damping = 0.3, .scale = 0.6};

// Machine cymbal: the metal oscillators with a long decay.
constexpr HatParams metalCymbal(double decay, double pitch, double bandHz, double highPassHz,
                                double noise) {
    // The length follows the decay with a fifth to spare: a decay of 1.6 s renders 1.92 s. The
    // arguments take bandHz before highPassHz, but designated initialisers must follow the order
    // of the struct, where highPassHz comes first. All five arguments are doubles, so a swapped
    // pair in a call would still compile. Attack, chick and strength keep their HatParams
    // defaults.
    return HatParams{.decay = decay,
                     .pitch = pitch,
                     .highPassHz = highPassHz,
                     .bandHz = bandHz,
                     .noise = noise,
                     .length = decay * 1.2};
}

// Takes the kit's rows by value, adds the toms and returns the joined list, so the caller's table
// is left as it was. The reference to an array of six makes the compiler reject a pitch table of
// another size.
std::vector<Part> withToms(std::vector<Part> parts, const TomParams& tom, const double (&hz)[6]) {
    // The loop variable is a non-const reference into the list returned by tomParts, which lives
    // until the loop ends. Each part can therefore be corrected in place before it is copied out.
    for (Part& p : tomParts(tom, hz, 0.0, {})) {
        // The lambda runs at once: it copies the tom parameters out of the part, replaces the
        // length and hands the result back as the new model. The other fields stay as tomParts set
        // them. std::get throws if the model holds something other than TomParams, so this loop
        // relies on tomParts returning toms only.
        p.model = [&] {
            TomParams t = std::get<TomParams>(p.model);
            t.length = tom.length; // machine toms keep one length
            return t;
        }();
        // Appending puts the toms after the kit's own rows, in the order in which tomParts
        // returned them.
        parts.push_back(p);
    }
    return parts;
}

} // namespace

// Analogue drum-machine style: booming sine kick, a snare led by its two
// tuned oscillators, square-wave metal, pure sine toms.
DrumKitStyle electro1Kit() {
    // A row is a slot, the parameters of one voice and an optional finish; here only the China has
    // one, a ring modulation at 590 Hz. A field left out takes its default from DrumSynth.h, which
    // is often not zero: Snare2 names no toneDecay and gets 0.18 s. That is why click, thump and
    // crack are written out as 0.0 where they must be silent. The crashes, rides, splash and China
    // use the hat voice through metalCymbal, not CymbalParams.
    std::vector<Part> parts = {
        {Slot::Kick, KickParams{.startHz = 125.0,
                                .endHz = 47.0,
                                .sweep = 0.02,
                                .decay = 1.6,
                                .click = 0.0,
                                .clickHz = 2000.0,
                                .thump = 0.0,
                                .drive = 1.2,
                                .tone = 2000.0,
                                .length = 1.8,
                                .rise = 0.0015}},
        {Slot::BassDrum, KickParams{.startHz = 120.0,
                                    .endHz = 44.0,
                                    .sweep = 0.025,
                                    .decay = 1.1,
                                    .click = 0.03,
                                    .clickHz = 2000.0,
                                    .thump = 0.0,
                                    .drive = 1.1,
                                    .tone = 2500.0,
                                    .length = 1.3}},
        {Slot::Snare, SnareParams{.toneHz = 238.0,
                                  .tone2Hz = 476.0,
                                  .toneDecay = 0.16,
                                  .toneLevel = 1.4,
                                  .bend = 0.05,
                                  .noiseDecay = 0.28,
                                  .noiseLevel = 0.9,
                                  .noiseLowHz = 1800.0,
                                  .noiseHighHz = 9000.0,
                                  .crack = 0.0,
                                  .limit = 2.0,
                                  .length = 0.4}},
        {Slot::Snare2, SnareParams{.toneHz = 180.0,
                                   .tone2Hz = 330.0,
                                   .toneLevel = 0.7,
                                   .bend = 0.05,
                                   .noiseDecay = 0.3,
                                   .noiseLevel = 0.9,
                                   .crack = 0.0,
                                   .length = 0.45}},
        {Slot::SideStick, StickParams{.woodHz = 500.0,
                                      .clickHz = 1700.0,
                                      .decay = 0.025,
                                      .ring = 0.6,
                                      .noise = 0.2,
                                      .length = 0.12}},
        {Slot::Clap,
         ClapParams{.bursts = 4, .spacing = 0.01, .bandHz = 1000.0, .q = 1.8, .tail = 0.3}},
        {Slot::HatClosed, HatParams{.decay = 0.075,
                                    .highPassHz = 6000.0,
                                    .bandHz = 8000.0,
                                    .noise = 0.05,
                                    .length = 0.15}},
        {Slot::HatPedal, HatParams{.decay = 0.09,
                                   .highPassHz = 6000.0,
                                   .bandHz = 7500.0,
                                   .noise = 0.05,
                                   .attack = 0.001,
                                   .length = 0.2}},
        {Slot::HatOpen,
         HatParams{
             .decay = 0.45, .highPassHz = 6000.0, .bandHz = 8000.0, .noise = 0.05, .length = 0.6}},
        {Slot::Crash, metalCymbal(1.6, 1.0, 7000.0, 4000.0, 0.2)},
        {Slot::China,
         metalCymbal(1.2, 0.75, 5000.0, 3000.0, 0.1),
         {.ringHz = 590.0, .ringMix = 0.5}},
        {Slot::Splash, metalCymbal(0.7, 1.2, 9000.0, 5000.0, 0.2)},
        {Slot::Crash2, metalCymbal(1.9, 0.9, 6500.0, 3500.0, 0.25)},
        {Slot::Ride, metalCymbal(1.3, 1.4, 5000.0, 3000.0, 0.02)},
        {Slot::Ride2, metalCymbal(1.1, 1.6, 5500.0, 3200.0, 0.02)},
        {Slot::RideBell, BellParams{.hz = 830.0, .decay = 0.9, .bandHz = 3400.0, .length = 1.0}},
        {Slot::Tambourine, NoiseHitParams{.highPassHz = 6000.0, .mono = true}},
        {Slot::Cowbell, BellParams{.hz = 540.0, .decay = 0.35, .bandHz = 2600.0, .length = 0.45}},
    };
    // One setting for all six toms; hz is not set here because the pitches go to withToms
    // separately. Overtone 0 drops the head's second mode, and little attack or skin noise is left
    // over the sine. A bend of 0.55 starts an 80 Hz tom at 124 Hz, falling back with a time
    // constant of 80 ms. The length of 0.7 s leaves 0.15 s beyond the decay given here.
    const TomParams tom{.bend = 0.55,
                        .bendTime = 0.08,
                        .decay = 0.55,
                        .overtone = 0.0,
                        .attack = 0.03,
                        .skin = 0.02,
                        .length = 0.7};
    // Rising pitches with neighbours a factor of about 1.21 to 1.23 apart, a little over three
    // semitones. Keep the steps similar when retuning, or a fill across the toms will sound
    // uneven.
    const double tomHz[6] = {80.0, 98.0, 120.0, 145.0, 178.0, 218.0};
    // These values are matched to the fields of DrumKitStyle by position, so their order matters:
    // the two file formats, or the two flags, could be exchanged without a compile error. Both
    // formats are the same here, 16-bit Wave at 44100 Hz. The toms join the table only in this
    // last entry.
    return {"GM Electro1 Drumset.txt",
            "Electro1",
            {FileKind::Wave, 16, 44100},
            {FileKind::Wave, 16, 44100},
            true,
            kSmallPlate,
            0.4,
            false,
            withToms(parts, tom, tomHz)};
}

// Hybrid drum-machine style: punchy kick with a hard click, noisy snare,
// bright metal with a gritty low-resolution edge.
DrumKitStyle electro2Kit() {
    // Shared by the closed, pedal and open hats, so the three keep the same grain when one follows
    // another.
    const Finish grit{.crushBits = 10};
    // One bit fewer than the hats doubles the size of a quantising step, so the cymbals are
    // rougher. The crashes, China, splash and both rides use it; the ride bell has no finish.
    const Finish cymbalGrit{.crushBits = 9};
    // Here the cymbals use CymbalParams, with separate levels for partials and noise: the rides
    // raise the partials to 1.0 and cut the noise to 0.3 or less, while the crashes raise the
    // noise. Snare2 and the clap are the rows with a wet value of their own. Defaults matter here
    // too: BassDrum names no thump and so gets 0.1, twice the 0.05 of the Kick. The cymbals also
    // keep the default limit of 6 dB off the strike's peak.
    std::vector<Part> parts = {
        {Slot::Kick, KickParams{.startHz = 260.0,
                                .endHz = 52.0,
                                .sweep = 0.012,
                                .decay = 0.5,
                                .hold = 0.03,
                                .click = 0.5,
                                .clickHz = 4500.0,
                                .thump = 0.05,
                                .drive = 1.8,
                                .tone = 12000.0,
                                .length = 0.7,
                                .beater = 1.6,
                                .beaterHz = 5000.0,
                                .beaterDecay = 0.012}},
        {Slot::BassDrum, KickParams{.startHz = 220.0,
                                    .endHz = 48.0,
                                    .sweep = 0.014,
                                    .decay = 0.55,
                                    .hold = 0.02,
                                    .click = 0.3,
                                    .clickHz = 4000.0,
                                    .drive = 1.5,
                                    .tone = 10000.0,
                                    .length = 0.7,
                                    .beater = 1.4,
                                    .beaterHz = 4500.0,
                                    .beaterDecay = 0.012}},
        {Slot::Snare, SnareParams{.toneHz = 200.0,
                                  .tone2Hz = 350.0,
                                  .toneDecay = 0.1,
                                  .toneLevel = 0.6,
                                  .noiseDecay = 0.25,
                                  .noiseLevel = 1.0,
                                  .noiseLowHz = 2500.0,
                                  .noiseHighHz = 12000.0,
                                  .crack = 0.4,
                                  .drive = 1.4,
                                  .length = 0.45}},
        {Slot::Snare2,
         SnareParams{.toneHz = 220.0,
                     .tone2Hz = 390.0,
                     .toneDecay = 0.08,
                     .noiseDecay = 0.18,
                     .noiseLevel = 1.1,
                     .noiseLowHz = 3000.0,
                     .crack = 0.5,
                     .drive = 2.0,
                     .length = 0.35},
         {.wet = 0.5}},
        {Slot::SideStick,
         StickParams{
             .woodHz = 460.0, .clickHz = 2200.0, .decay = 0.03, .ring = 0.5, .length = 0.15}},
        {Slot::Clap,
         ClapParams{.bursts = 3, .spacing = 0.008, .bandHz = 1300.0, .q = 1.6, .tail = 0.2},
         {.wet = 0.6}},
        {Slot::HatClosed,
         HatParams{
             .decay = 0.06, .highPassHz = 8000.0, .bandHz = 11000.0, .noise = 0.6, .length = 0.18},
         grit},
        {Slot::HatPedal,
         HatParams{.decay = 0.09,
                   .highPassHz = 7500.0,
                   .bandHz = 10000.0,
                   .noise = 0.6,
                   .attack = 0.0015,
                   .length = 0.22},
         grit},
        {Slot::HatOpen,
         HatParams{
             .decay = 0.5, .highPassHz = 8000.0, .bandHz = 11000.0, .noise = 0.6, .length = 0.7},
         grit},
        {Slot::Crash,
         CymbalParams{
             .decay = 1.6, .partials = 30, .highHz = 12000.0, .noiseLevel = 0.9, .length = 2.0},
         cymbalGrit},
        {Slot::China, CymbalParams{.decay = 1.2, .trash = 1.0, .length = 1.6}, cymbalGrit},
        {Slot::Splash, CymbalParams{.decay = 0.7, .lowHz = 800.0, .highHz = 12000.0, .length = 1.0},
         cymbalGrit},
        {Slot::Crash2,
         CymbalParams{
             .decay = 1.9, .partials = 30, .lowHz = 330.0, .noiseLevel = 0.8, .length = 2.2},
         cymbalGrit},
        {Slot::Ride,
         CymbalParams{.decay = 1.8,
                      .partials = 36,
                      .lowHz = 500.0,
                      .partialLevel = 1.0,
                      .noiseLevel = 0.25,
                      .ping = 0.4,
                      .length = 2.0},
         cymbalGrit},
        {Slot::Ride2,
         CymbalParams{.decay = 1.6,
                      .partials = 36,
                      .lowHz = 450.0,
                      .partialLevel = 1.0,
                      .noiseLevel = 0.3,
                      .ping = 0.6,
                      .length = 1.8},
         cymbalGrit},
        {Slot::RideBell, BellParams{.hz = 760.0, .decay = 0.8, .bandHz = 3000.0, .length = 1.0}},
        {Slot::Tambourine, TambourineParams{.decay = 0.18, .jingles = 12.0, .spread = 0.05}},
        {Slot::Cowbell, BellParams{.hz = 590.0, .decay = 0.3, .bandHz = 2900.0, .length = 0.4}},
    };
    // Harder toms than in Electro1: a bend of 0.8 starts the 75 Hz tom at 135 Hz, and the 40 ms
    // time constant brings it down twice as fast. Attack 0.4 against 0.03 puts the stick noise in
    // front, and the drive above 1 adds saturation. withToms gives all six the length of 0.6 s set
    // here.
    const TomParams tom{.bend = 0.8,
                        .bendTime = 0.04,
                        .decay = 0.45,
                        .overtone = 0.1,
                        .attack = 0.4,
                        .skin = 0.15,
                        .drive = 1.3,
                        .length = 0.6};
    // Each pitch lies 6 to 8 percent below its counterpart in Electro1, with neighbours again a
    // little over three semitones apart.
    const double tomHz[6] = {75.0, 92.0, 112.0, 136.0, 165.0, 200.0};
    // The same positional order as in Electro1, with the same reverb, flags and 0.4. The two
    // formats differ here, though: both are 24-bit Aiff, but the first runs at 48000 Hz and the
    // second at 44100 Hz, so exchanging them would change the output without a compile error.
    return {"GM Electro2 Drumset.txt",
            "Electro2",
            {FileKind::Aiff, 24, 48000},
            {FileKind::Aiff, 24, 44100},
            true,
            kSmallPlate,
            0.4,
            false,
            withToms(parts, tom, tomHz)};
}

} // namespace kitgen
