// The sound sets as tables: each pad one sound made of one or more sources
// and how their mix is finished.

#include "Kits.h"
#include "Reverb.h"

namespace kitgen {

namespace {

// Root keys of pads 1..18, the same as in the drum kits so that a groove
// keeps its pads when the kit changes.
constexpr int kPadKeys[18] = {36, 38, 37, 39, 42, 44, 46, 41, 43,
                              45, 47, 48, 50, 49, 51, 53, 54, 56};

// One source of a set sound, mixed into what the sources before it made.
struct Source {
    // The tables put different parameter structs here, such as KickParams or NoiseSweepParams, and
    // renderSet hands the value to renderModel. Fields are filled by position, so a row that needs
    // ringHz must also write gain, offset and lowpassHz; Metal and Ring give 1.0, 0.0, 0.0 for
    // them.
    Model model;
    // The sources in the two tables have numbers of their own, 1001 to 1023 and 2001 to 2018, so
    // no two of them render from the same seed.
    uint32_t seed;
    double gain = 1.0;      // the first source is the bed and keeps its level
    // Read only for the sources after the first; the bed starts at 0.
    double offset = 0.0;    // seconds after the start
    double lowpassHz = 0.0; // this source alone (0: none)
    double ringHz = 0.0;    // ring modulation of this source alone
    double ringMix = 0.0;
};

// What happens to the mix, in this order.
struct SetFinish {
    // 0 leaves the crush step out, and crushHold is then not read.
    int crushBits = 0;
    int crushHold = 1;
    double lowpassHz = 0.0;
    bool reverse = false;
    bool pan = false; // place the mono mix in the stereo field at panTo
    double panTo = 0.0;
    // Above 0 it turns the reverb on and replaces the wet value in space; at 0 both space and tail
    // are ignored.
    double wet = 0.0; // send to the space
    ReverbSettings space = {};
    double tail = 0.0;
};

// One row of a set table. Its position decides the pad and so the key, which means that moving a
// row moves the sound to another key. name goes to the zone and stem to the file, and they can
// differ, as with RiseSh and RiserShort. Rows are filled by position, so some write {} for finish
// just to reach peakDb.
struct SetSound {
    const char* name;
    const char* stem;
    SampleFormat format;
    std::vector<Source> sources;
    SetFinish finish = {};
    double peakDb = -1.0;   // sustained tones sit lower to match the hits
    bool stereoBed = false; // the bed is made stereo before the others join
};

// The sets' hits pile up in a groove as a drum kit's do: they sit this much
// lower, so that the demo groove stays under full scale.
constexpr double kSetHeadroomDb = 1.5;

// A large hall for the cinematic sounds.
constexpr ReverbSettings kHall{.size = 0.88, .damping = 0.45, .scale = 1.4, .predelay = 0.012};

// The wet value stays outside kHall, since renderSet fills it in from the finish. Hit and Metal
// take the default tail of 1.6; the other rows that use hall give a shorter one.
constexpr SetFinish hall(double wet, double tail = 1.6) {
    return SetFinish{.wet = wet, .space = kHall, .tail = tail};
}

// The pan step runs even for 0, where both sides keep their full level; Rise comes out in two
// channels that way.
constexpr SetFinish panTo(double pan) {
    return SetFinish{.pan = true, .panTo = pan};
}

// The low kick shared by the booms, hits and heartbeats. Callers set pitch, decay and length, and
// the rest is fixed here, so a change reaches all of them. They keep length a little above decay,
// as with 2.4 and 2.2 for Boom.
constexpr KickParams subBoom(double startHz, double endHz, double decay, double length) {
    return KickParams{.startHz = startHz,
                      .endHz = endHz,
                      .sweep = 0.06,
                      .decay = decay,
                      .hold = 0.05,
                      .click = 0.15,
                      .clickHz = 1500.0,
                      .thump = 0.3,
                      .drive = 1.8,
                      .tone = 4000.0,
                      .length = length};
}

// Shared by Impact, Swell and Crash; parameters not named here keep the defaults of CymbalParams.
constexpr CymbalParams crashOf(double decay, double length) {
    return CymbalParams{.decay = decay, .lowHz = 300.0, .noiseLevel = 0.9, .length = length};
}

// Renders the sources in table order, applies each one's own low-pass and ring modulation before
// it joins the mix, then runs the finish over the whole. The result is neither levelled nor
// trimmed here: buildSet gives the target peak to the KitBuilder along with this renderer. Offsets
// are in seconds, so a row keeps its timing when the rate changes.
Sound renderSet(const SetSound& sound, int rate) {
    Sound s;
    // Must stay a reference: the test for the bed compares addresses, and a copy would never match
    // the front element.
    for (const Source& source : sound.sources) {
        Sound part = renderModel(source.model, 1.0, rate, source.seed);
        if (source.lowpassHz > 0.0) {
            lowpass(part, source.lowpassHz);
        }
        if (source.ringMix > 0.0) {
            ringModulate(part, source.ringHz, source.ringMix);
        }
        if (&source == &sound.sources.front()) {
            // mixInto never gives a mono target a second channel, so over a mono bed a stereo
            // source would lose its right side. Impact sets stereoBed before its crash joins the
            // boom.
            s = sound.stereoBed ? toStereo(part) : part;
        } else {
            // The second beat of Heart, at 0.22 s, starts at frame 9702 at 44100 Hz. mixInto
            // lengthens s when the part runs past its end.
            mixInto(s, part, source.gain, static_cast<std::size_t>(source.offset * rate));
        }
    }
    const SetFinish& f = sound.finish;
    if (f.crushBits > 0) {
        crush(s, f.crushBits, f.crushHold);
    }
    // Comes after the crush, so it also dulls what the crush adds at the top. The row Crush uses 4
    // bits, a hold of 6 and then 7000 Hz.
    if (f.lowpassHz > 0.0) {
        lowpass(s, f.lowpassHz);
    }
    // Before the reverb, so that a tail would still decay forwards after the reversed sound.
    if (f.reverse) {
        s = reversed(s);
    }
    if (f.pan) {
        // If the mix is already stereo, panned keeps its two sides and only turns one of them
        // down.
        s = panned(s, f.panTo);
    }
    if (f.wet > 0.0) {
        // A copy, because the row is const and its wet value is kept outside space.
        ReverbSettings rv = f.space;
        rv.wet = f.wet;
        s = reverb(s, rv, f.tail);
    }
    return s;
}

// Builds one set through a KitBuilder: each row becomes a zone on one pad, rendered by renderSet
// at the rate the builder asks for. Returns false when the builder's finish does or when there are
// not 18 rows. Messages are appended to errors, so what earlier builds put there stays.
bool buildSet(const std::string& mapFile, const std::string& folder,
              const std::vector<SetSound>& sounds, const FileSink& sink,
              std::vector<std::string>& errors) {
    KitBuilder kit(mapFile, folder, sink);
    // 18 guards kPadKeys and the size guards sounds. A table of 17 rows still gets its 17 pads
    // added before the count is reported.
    for (int pad = 0; pad < 18 && pad < static_cast<int>(sounds.size()); ++pad) {
        const SetSound& sound = sounds[static_cast<std::size_t>(pad)];
        ZoneSpec z;
        z.pad = pad + 1;
        // All three are equal, so the zone covers a single key: 36 for pad 1, 56 for pad 18.
        z.rootKey = z.keyLow = z.keyHigh = kPadKeys[pad];
        z.name = sound.name;
        z.fileStem = sound.stem;
        // A row with the default peak of -1.0 is asked for at -2.5 dB, and Alarm with -8.0 at
        // -9.5. The lambda refers to an element of sounds, which outlives kit, so it stays valid
        // however late the builder calls it.
        kit.add(z, sound.format, sound.peakDb - kSetHeadroomDb,
                [&sound](int rate) { return renderSet(sound, rate); });
    }
    if (sounds.size() != 18) {
        errors.push_back(mapFile + ": a set has 18 sounds");
    }
    // Runs for a wrong row count too, and before errors() is read, so that messages from finishing
    // are collected as well.
    const bool ok = kit.finish();
    errors.insert(errors.end(), kit.errors().begin(), kit.errors().end());
    return ok && sounds.size() == 18;
}

// Each row picks one of these, so a set mixes WAVE and AIFF files at 48000 and 44100 Hz, and
// renderSet cannot count on one rate for the whole set.
const SampleFormat kPostWave{FileKind::Wave, 24, 48000};
const SampleFormat kPostAiff{FileKind::Aiff, 16, 44100};
const SampleFormat kFxAiff{FileKind::Aiff, 16, 44100};
const SampleFormat kFxWave{FileKind::Wave, 16, 48000};

} // namespace

// Post-production: booms, hits, risers and swells.
bool buildPostProSet(const FileSink& sink, std::vector<std::string>& errors) {
    // 18 rows in pad order; buildSet reports any other number. The numbers after a seed are gain,
    // offset and low-pass: the noise in Slam joins at 0.7 with no delay, filtered at 3000 Hz, and
    // the second beat of Heart at 0.7 after 0.22 s. Impact writes out the default peak of -1.0
    // only to reach stereoBed.
    const std::vector<SetSound> sounds = {
        {"Boom", "Boom", kPostAiff, {{subBoom(90.0, 32.0, 2.2, 2.4), 1001}}, hall(0.15, 0.6)},
        {"Hit",
         "Hit",
         kPostAiff,
         {{subBoom(120.0, 45.0, 0.8, 1.0), 1002},
          {SnareParams{
               .toneHz = 150.0, .tone2Hz = 270.0, .noiseDecay = 0.6, .drive = 2.0, .length = 1.0},
           1003, 0.8}},
         hall(0.5)},
        {"Tick",
         "Tick",
         kPostAiff,
         {{StickParams{.woodHz = 900.0, .clickHz = 3200.0, .decay = 0.015, .length = 0.1}, 1004}},
         hall(0.1, 0.4)},
        {"Slam",
         "Slam",
         kPostWave,
         {{subBoom(140.0, 55.0, 0.35, 0.5), 1005},
          {NoiseHitParams{.colour = 1, .length = 0.3, .attack = 0.001, .decay = 0.15}, 1006, 0.7,
           0.0, 3000.0}},
         {.wet = 0.5, .space = {.size = 0.3, .scale = 0.5}, .tail = 0.4}},
        {"Riser",
         "Riser",
         kPostWave,
         {{NoiseSweepParams{.startHz = 250.0,
                            .endHz = 9000.0,
                            .length = 2.5,
                            .peak = 0.97,
                            .panFrom = -0.3,
                            .panTo = 0.3,
                            .toneHz = 110.0,
                            .tone = 0.6},
           1007}}},
        {"RiseSh",
         "RiserShort",
         kPostWave,
         {{NoiseSweepParams{
               .startHz = 500.0, .endHz = 8000.0, .q = 3.0, .length = 1.0, .peak = 0.95},
           1008}}},
        {"Whoosh",
         "Whoosh",
         kPostWave,
         {{NoiseSweepParams{.startHz = 400.0,
                            .endHz = 2500.0,
                            .q = 1.2,
                            .length = 1.2,
                            .peak = 0.55,
                            .panFrom = -0.9,
                            .panTo = 0.9},
           1009}}},
        {"Impact",
         "Impact",
         kPostWave,
         {{subBoom(110.0, 30.0, 1.8, 2.0), 1010}, {crashOf(2.0, 2.2), 1011, 0.4}},
         hall(0.45, 0.4),
         -1.0,
         true},
        {"Downer",
         "Downer",
         kPostAiff,
         {{ToneSweepParams{.startHz = 320.0,
                           .endHz = 28.0,
                           .curve = 0.7,
                           .length = 2.2,
                           .release = 0.5,
                           .square = 0.2,
                           .drive = 2.0},
           1012}},
         hall(0.2, 0.5),
         -4.0},
        {"Thud", "Thud", kPostAiff, {{subBoom(75.0, 38.0, 0.6, 0.8), 1013}}, hall(0.2, 0.5)},
        {"Swell", "Swell", kPostWave, {{crashOf(1.8, 2.0), 1014}}, {.reverse = true}},
        {"Swish",
         "Swish",
         kPostAiff,
         {{NoiseSweepParams{.startHz = 1500.0,
                            .endHz = 6000.0,
                            .q = 1.5,
                            .length = 0.45,
                            .peak = 0.4,
                            .panFrom = 0.6,
                            .panTo = -0.6},
           1015}}},
        {"Metal",
         "Metal",
         kPostAiff,
         {{BellParams{.hz = 230.0, .decay = 1.5, .square = false, .length = 1.6}, 1016, 1.0, 0.0,
           0.0, 173.0, 0.6},
          {NoiseHitParams{.length = 0.2, .attack = 0.0005, .decay = 0.08}, 1017, 0.3}},
         hall(0.4)},
        {"Crash", "Crash", kPostWave, {{crashOf(2.2, 2.3), 1018}}, hall(0.3, 0.3)},
        {"SweepD",
         "SweepDown",
         kPostWave,
         {{NoiseSweepParams{.startHz = 9000.0,
                            .endHz = 200.0,
                            .q = 2.5,
                            .length = 1.6,
                            .peak = 0.08,
                            .panFrom = 0.5,
                            .panTo = -0.5},
           1019}}},
        {"Glass",
         "Glass",
         kPostAiff,
         {{CymbalParams{.decay = 1.0,
                        .partials = 24,
                        .lowHz = 2500.0,
                        .highHz = 11000.0,
                        .partialLevel = 1.0,
                        .noiseLevel = 0.3,
                        .highPassHz = 2000.0,
                        .length = 1.2},
           1020}},
         hall(0.35, 0.6)},
        {"Heart",
         "Heartbeat",
         kPostAiff,
         {{subBoom(70.0, 45.0, 0.25, 0.3), 1021},
          {subBoom(65.0, 42.0, 0.3, 0.35), 1022, 0.7, 0.22}},
         {.lowpassHz = 600.0}},
        {"Gong",
         "Gong",
         kPostAiff,
         {{CymbalParams{.decay = 2.4,
                        .partials = 40,
                        .lowHz = 90.0,
                        .highHz = 2500.0,
                        .partialLevel = 1.0,
                        .noiseLevel = 0.15,
                        .highPassHz = 60.0,
                        .brightHz = 6000.0,
                        .darkHz = 1500.0,
                        .attack = 0.004,
                        .length = 2.5},
           1023}}},
    };
    return buildSet("PostPro Soundset.txt", "PostPro", sounds, sink, errors);
}

// Effects: zaps, lasers, glitches and noises.
bool buildFxSet(const FileSink& sink, std::vector<std::string>& errors) {
    // Again 18 rows in pad order. The rows built on ToneSweepParams set peaks from -8.0 to -5.0,
    // while the glitch, noise, bell and kick rows keep the default -1.0. Blip and Alarm start and
    // end on the same frequency, so their base pitch does not sweep.
    const std::vector<SetSound> sounds = {
        {"Zap",
         "Zap",
         kFxAiff,
         {{ToneSweepParams{.startHz = 3200.0,
                           .endHz = 90.0,
                           .curve = 0.5,
                           .length = 0.18,
                           .release = 0.3,
                           .square = 0.35},
           2001}},
         {},
         -6.0},
        {"Laser",
         "Laser",
         kFxAiff,
         {{ToneSweepParams{.startHz = 2200.0,
                           .endHz = 300.0,
                           .curve = 0.6,
                           .length = 0.38,
                           .fmRatio = 1.5,
                           .fmIndex = 0.8},
           2002}},
         panTo(-0.3),
         -6.0},
        {"Blip",
         "Blip",
         kFxWave,
         {{ToneSweepParams{.startHz = 1500.0, .endHz = 1500.0, .length = 0.07, .release = 0.6},
           2003}},
         {},
         -6.0},
        {"Glitch", "Glitch1", kFxAiff, {{GlitchParams{}, 2004}}},
        {"ZapUp",
         "ZapUp",
         kFxWave,
         {{ToneSweepParams{
               .startHz = 180.0, .endHz = 2400.0, .curve = 1.8, .length = 0.15, .square = 0.5},
           2005}},
         {},
         -6.0},
        {"WNoise",
         "WhiteNoise",
         kFxAiff,
         {{NoiseHitParams{.length = 0.5, .attack = 0.005, .decay = 0.35}, 2006}}},
        {"Pulse",
         "LaserPulse",
         kFxAiff,
         {{ToneSweepParams{.startHz = 1800.0,
                           .endHz = 600.0,
                           .length = 0.6,
                           .fmRatio = 2.0,
                           .fmIndex = 0.5,
                           .pulseHz = 24.0},
           2007}},
         panTo(0.3),
         -5.0},
        {"Glitch2",
         "Glitch2",
         kFxWave,
         {{GlitchParams{.length = 0.8, .grain = 0.02, .bits = 5, .lowHz = 400.0, .highHz = 7000.0},
           2008}}},
        {"Static",
         "Static",
         kFxAiff,
         {{NoiseHitParams{.colour = 2, .length = 1.2, .attack = 0.01, .decay = 0.9}, 2009}}},
        {"Pew",
         "Pew",
         kFxWave,
         {{ToneSweepParams{
               .startHz = 2600.0, .endHz = 500.0, .curve = 0.4, .length = 0.22, .square = 0.2},
           2010}},
         {},
         -6.0},
        {"Alarm",
         "Alarm",
         kFxAiff,
         {{ToneSweepParams{.startHz = 820.0,
                           .endHz = 820.0,
                           .length = 1.2,
                           .release = 0.15,
                           .square = 0.6,
                           .vibratoHz = 5.0,
                           .vibratoDepth = 3.0},
           2011}},
         {},
         -8.0},
        {"Bits",
         "Bits",
         kFxAiff,
         {{GlitchParams{
               .length = 0.4, .grain = 0.012, .bits = 4, .lowHz = 1000.0, .highHz = 6000.0},
           2012}}},
        {"Drop",
         "Drop",
         kFxWave,
         {{ToneSweepParams{.startHz = 900.0,
                           .endHz = 40.0,
                           .curve = 0.8,
                           .length = 0.9,
                           .release = 0.4,
                           .drive = 2.5},
           2013}},
         {},
         -6.0},
        {"Rise",
         "Rise",
         kFxWave,
         {{ToneSweepParams{.startHz = 120.0,
                           .endHz = 3000.0,
                           .curve = 1.5,
                           .length = 1.1,
                           .attack = 0.3,
                           .release = 0.08,
                           .fmRatio = 0.75,
                           .fmIndex = 0.4},
           2014}},
         panTo(0.0),
         -7.0},
        {"Ring",
         "Ring",
         kFxAiff,
         {{BellParams{.hz = 440.0, .decay = 0.9, .square = true, .bandHz = 1800.0, .length = 1.0},
           2015, 1.0, 0.0, 0.0, 1370.0, 1.0}}},
        {"PNoise",
         "PinkNoise",
         kFxWave,
         {{NoiseHitParams{.colour = 1, .length = 0.9, .attack = 0.35, .decay = 0.5}, 2016}}},
        {"Scan",
         "Scan",
         kFxAiff,
         {{ToneSweepParams{
               .startHz = 600.0, .endHz = 2400.0, .length = 0.7, .square = 0.3, .pulseHz = 14.0},
           2017}},
         panTo(-0.2),
         -6.0},
        {"Crush",
         "Crush",
         kFxWave,
         {{KickParams{.startHz = 200.0,
                      .endHz = 50.0,
                      .decay = 0.5,
                      .click = 0.6,
                      .drive = 3.0,
                      .length = 0.6},
           2018}},
         {.crushBits = 4, .crushHold = 6, .lowpassHz = 7000.0}},
    };
    return buildSet("FX Soundset.txt", "FX", sounds, sink, errors);
}

// Builds nine drum kits and then the two sound sets, all into the same sink and error list. The
// result is true only when every build succeeded.
bool generateAllKits(const FileSink& sink, std::vector<std::string>& errors) {
    bool ok = true;
    const DrumKitStyle kits[] = {realKit(), eightiesKit(), electro1Kit(), electro2Kit(), heavyKit(),
                                 jazzKit(), powerKit(),    soulKit(),     basicKit()};
    for (const DrumKitStyle& kit : kits) {
        // The build stands to the left of &&, so it runs even after an earlier failure. With ok
        // first, one failed kit would skip all those after it and their errors would not be
        // reported.
        ok = buildGmKit(kit, sink, errors) && ok;
    }
    ok = buildPostProSet(sink, errors) && ok;
    ok = buildFxSet(sink, errors) && ok;
    return ok;
}

} // namespace kitgen
