#include "DrumSynth.h"
#include "EffectSynth.h"
#include "Kits.h"
#include "Reverb.h"

namespace kitgen {

namespace {

// Root keys of pads 1..18, the same as in the drum kits so that a groove
// keeps its pads when the kit changes.
constexpr int kPadKeys[18] = {36, 38, 37, 39, 42, 44, 46, 41, 43,
                              45, 47, 48, 50, 49, 51, 53, 54, 56};

struct SetEntry {
    const char* name;
    const char* stem;
    SampleFormat format;
    Renderer render;
    double peakDb = -1.0; // sustained tones sit lower to match the hits
};

// The sets' hits pile up in a groove as a drum kit's do: they sit this much
// lower, so that the demo groove stays under full scale.
constexpr double kSetHeadroomDb = 1.5;

bool buildSet(const std::string& mapFile, const std::string& folder, const SetEntry (&entries)[18],
              const FileSink& sink, std::vector<std::string>& errors) {
    KitBuilder kit(mapFile, folder, sink);
    for (int pad = 0; pad < 18; ++pad) {
        ZoneSpec z;
        z.pad = pad + 1;
        z.rootKey = z.keyLow = z.keyHigh = kPadKeys[pad];
        z.name = entries[pad].name;
        z.fileStem = entries[pad].stem;
        kit.add(z, entries[pad].format, entries[pad].peakDb - kSetHeadroomDb, entries[pad].render);
    }
    const bool ok = kit.finish();
    errors.insert(errors.end(), kit.errors().begin(), kit.errors().end());
    return ok;
}

// A large hall for the cinematic sounds.
Sound hall(const Sound& dry, double wet, double tail = 1.6) {
    ReverbSettings rv;
    rv.size = 0.88;
    rv.damping = 0.45;
    rv.scale = 1.4;
    rv.predelay = 0.012;
    rv.wet = wet;
    return reverb(dry, rv, tail);
}

Sound subBoom(double startHz, double endHz, double decay, double length, uint32_t seed, int rate) {
    KickParams p;
    p.startHz = startHz;
    p.endHz = endHz;
    p.sweep = 0.06;
    p.decay = decay;
    p.hold = 0.05;
    p.click = 0.15;
    p.clickHz = 1500.0;
    p.thump = 0.3;
    p.drive = 1.8;
    p.tone = 4000.0;
    p.length = length;
    return kick(p, rate, seed);
}

Sound crashOf(double decay, double length, uint32_t seed, int rate) {
    CymbalParams p;
    p.decay = decay;
    p.length = length;
    p.noiseLevel = 0.9;
    p.lowHz = 300.0;
    return cymbal(p, rate, seed);
}

const SampleFormat kPostWave{FileKind::Wave, 24, 48000};
const SampleFormat kPostAiff{FileKind::Aiff, 16, 44100};
const SampleFormat kFxAiff{FileKind::Aiff, 16, 44100};
const SampleFormat kFxWave{FileKind::Wave, 16, 48000};

} // namespace

bool buildPostProSet(const FileSink& sink, std::vector<std::string>& errors) {
    const SetEntry entries[18] = {
        {"Boom", "Boom", kPostAiff,
         [](int rate) { return hall(subBoom(90.0, 32.0, 2.2, 2.4, 1001, rate), 0.15, 0.6); }},
        {"Hit", "Hit", kPostAiff,
         [](int rate) {
             Sound s = subBoom(120.0, 45.0, 0.8, 1.0, 1002, rate);
             SnareParams sn;
             sn.toneHz = 150.0;
             sn.tone2Hz = 270.0;
             sn.noiseDecay = 0.6;
             sn.drive = 2.0;
             sn.length = 1.0;
             mixInto(s, snare(sn, rate, 1003), 0.8);
             return hall(s, 0.5);
         }},
        {"Tick", "Tick", kPostAiff,
         [](int rate) {
             StickParams p;
             p.woodHz = 900.0;
             p.clickHz = 3200.0;
             p.decay = 0.015;
             p.length = 0.1;
             return hall(sideStick(p, rate, 1004), 0.1, 0.4);
         }},
        {"Slam", "Slam", kPostWave,
         [](int rate) {
             Sound s = subBoom(140.0, 55.0, 0.35, 0.5, 1005, rate);
             Sound n = noiseBurst(1, 0.3, 0.001, 0.15, rate, 1006);
             lowpass(n, 3000.0);
             mixInto(s, n, 0.7);
             ReverbSettings rv;
             rv.size = 0.3;
             rv.scale = 0.5;
             rv.wet = 0.5;
             return reverb(s, rv, 0.4);
         }},
        {"Riser", "Riser", kPostWave,
         [](int rate) {
             NoiseSweepParams p;
             p.startHz = 250.0;
             p.endHz = 9000.0;
             p.length = 2.5;
             p.peak = 0.97;
             p.tone = 0.6;
             p.toneHz = 110.0;
             p.panFrom = -0.3;
             p.panTo = 0.3;
             return noiseSweep(p, rate, 1007);
         }},
        {"RiseSh", "RiserShort", kPostWave,
         [](int rate) {
             NoiseSweepParams p;
             p.startHz = 500.0;
             p.endHz = 8000.0;
             p.length = 1.0;
             p.peak = 0.95;
             p.q = 3.0;
             return noiseSweep(p, rate, 1008);
         }},
        {"Whoosh", "Whoosh", kPostWave,
         [](int rate) {
             NoiseSweepParams p;
             p.startHz = 400.0;
             p.endHz = 2500.0;
             p.q = 1.2;
             p.length = 1.2;
             p.peak = 0.55;
             p.panFrom = -0.9;
             p.panTo = 0.9;
             return noiseSweep(p, rate, 1009);
         }},
        {"Impact", "Impact", kPostWave,
         [](int rate) {
             Sound s = subBoom(110.0, 30.0, 1.8, 2.0, 1010, rate);
             s = toStereo(s);
             mixInto(s, crashOf(2.0, 2.2, 1011, rate), 0.4);
             return hall(s, 0.45, 0.4);
         }},
        {"Downer", "Downer", kPostAiff,
         [](int rate) {
             ToneSweepParams p;
             p.startHz = 320.0;
             p.endHz = 28.0;
             p.curve = 0.7;
             p.length = 2.2;
             p.release = 0.5;
             p.square = 0.2;
             p.drive = 2.0;
             return hall(toneSweep(p, rate, 1012), 0.2, 0.5);
         },
         -4.0},
        {"Thud", "Thud", kPostAiff,
         [](int rate) { return hall(subBoom(75.0, 38.0, 0.6, 0.8, 1013, rate), 0.2, 0.5); }},
        {"Swell", "Swell", kPostWave,
         [](int rate) {
             Sound s = crashOf(1.8, 2.0, 1014, rate);
             s = reversed(s);
             return s;
         }},
        {"Swish", "Swish", kPostAiff,
         [](int rate) {
             NoiseSweepParams p;
             p.startHz = 1500.0;
             p.endHz = 6000.0;
             p.q = 1.5;
             p.length = 0.45;
             p.peak = 0.4;
             p.panFrom = 0.6;
             p.panTo = -0.6;
             return noiseSweep(p, rate, 1015);
         }},
        {"Metal", "Metal", kPostAiff,
         [](int rate) {
             BellParams p;
             p.hz = 230.0;
             p.square = false;
             p.decay = 1.5;
             p.length = 1.6;
             Sound s = bell(p, rate, 1016);
             ringModulate(s, 173.0, 0.6);
             mixInto(s, noiseBurst(0, 0.2, 0.0005, 0.08, rate, 1017), 0.3);
             return hall(s, 0.4);
         }},
        {"Crash", "Crash", kPostWave,
         [](int rate) { return hall(crashOf(2.2, 2.3, 1018, rate), 0.3, 0.3); }},
        {"SweepD", "SweepDown", kPostWave,
         [](int rate) {
             NoiseSweepParams p;
             p.startHz = 9000.0;
             p.endHz = 200.0;
             p.length = 1.6;
             p.peak = 0.08;
             p.q = 2.5;
             p.panFrom = 0.5;
             p.panTo = -0.5;
             return noiseSweep(p, rate, 1019);
         }},
        {"Glass", "Glass", kPostAiff,
         [](int rate) {
             CymbalParams p;
             p.partials = 24;
             p.lowHz = 2500.0;
             p.highHz = 11000.0;
             p.partialLevel = 1.0;
             p.noiseLevel = 0.3;
             p.decay = 1.0;
             p.length = 1.2;
             p.highPassHz = 2000.0;
             return hall(cymbal(p, rate, 1020), 0.35, 0.6);
         }},
        {"Heart", "Heartbeat", kPostAiff,
         [](int rate) {
             Sound s = subBoom(70.0, 45.0, 0.25, 0.3, 1021, rate);
             Sound second = subBoom(65.0, 42.0, 0.3, 0.35, 1022, rate);
             mixInto(s, second, 0.7, static_cast<std::size_t>(0.22 * rate));
             lowpass(s, 600.0);
             return s;
         }},
        {"Gong", "Gong", kPostAiff,
         [](int rate) {
             CymbalParams p;
             p.partials = 40;
             p.lowHz = 90.0;
             p.highHz = 2500.0;
             p.partialLevel = 1.0;
             p.noiseLevel = 0.15;
             p.decay = 2.4;
             p.length = 2.5;
             p.highPassHz = 60.0;
             p.brightHz = 6000.0;
             p.darkHz = 1500.0;
             p.attack = 0.004;
             return cymbal(p, rate, 1023);
         }},
    };
    return buildSet("PostPro Soundset.txt", "PostPro", entries, sink, errors);
}

bool buildFxSet(const FileSink& sink, std::vector<std::string>& errors) {
    const SetEntry entries[18] = {
        {"Zap", "Zap", kFxAiff,
         [](int rate) {
             ToneSweepParams p;
             p.startHz = 3200.0;
             p.endHz = 90.0;
             p.curve = 0.5;
             p.length = 0.18;
             p.release = 0.3;
             p.square = 0.35;
             return toneSweep(p, rate, 2001);
         },
         -6.0},
        {"Laser", "Laser", kFxAiff,
         [](int rate) {
             ToneSweepParams p;
             p.startHz = 2200.0;
             p.endHz = 300.0;
             p.curve = 0.6;
             p.length = 0.38;
             p.fmRatio = 1.5;
             p.fmIndex = 0.8;
             return panned(toneSweep(p, rate, 2002), -0.3);
         },
         -6.0},
        {"Blip", "Blip", kFxWave,
         [](int rate) {
             ToneSweepParams p;
             p.startHz = 1500.0;
             p.endHz = 1500.0;
             p.length = 0.07;
             p.release = 0.6;
             return toneSweep(p, rate, 2003);
         },
         -6.0},
        {"Glitch", "Glitch1", kFxAiff,
         [](int rate) {
             GlitchParams p;
             return glitch(p, rate, 2004);
         }},
        {"ZapUp", "ZapUp", kFxWave,
         [](int rate) {
             ToneSweepParams p;
             p.startHz = 180.0;
             p.endHz = 2400.0;
             p.curve = 1.8;
             p.length = 0.15;
             p.square = 0.5;
             return toneSweep(p, rate, 2005);
         },
         -6.0},
        {"WNoise", "WhiteNoise", kFxAiff,
         [](int rate) { return noiseBurst(0, 0.5, 0.005, 0.35, rate, 2006); }},
        {"Pulse", "LaserPulse", kFxAiff,
         [](int rate) {
             ToneSweepParams p;
             p.startHz = 1800.0;
             p.endHz = 600.0;
             p.length = 0.6;
             p.fmRatio = 2.0;
             p.fmIndex = 0.5;
             p.pulseHz = 24.0;
             return panned(toneSweep(p, rate, 2007), 0.3);
         },
         -5.0},
        {"Glitch2", "Glitch2", kFxWave,
         [](int rate) {
             GlitchParams p;
             p.length = 0.8;
             p.grain = 0.02;
             p.bits = 5;
             p.lowHz = 400.0;
             p.highHz = 7000.0;
             return glitch(p, rate, 2008);
         }},
        {"Static", "Static", kFxAiff,
         [](int rate) { return noiseBurst(2, 1.2, 0.01, 0.9, rate, 2009); }},
        {"Pew", "Pew", kFxWave,
         [](int rate) {
             ToneSweepParams p;
             p.startHz = 2600.0;
             p.endHz = 500.0;
             p.curve = 0.4;
             p.length = 0.22;
             p.square = 0.2;
             return toneSweep(p, rate, 2010);
         },
         -6.0},
        {"Alarm", "Alarm", kFxAiff,
         [](int rate) {
             ToneSweepParams p;
             p.startHz = 820.0;
             p.endHz = 820.0;
             p.length = 1.2;
             p.release = 0.15;
             p.square = 0.6;
             p.vibratoHz = 5.0;
             p.vibratoDepth = 3.0;
             return toneSweep(p, rate, 2011);
         },
         -8.0},
        {"Bits", "Bits", kFxAiff,
         [](int rate) {
             GlitchParams p;
             p.length = 0.4;
             p.grain = 0.012;
             p.bits = 4;
             p.lowHz = 1000.0;
             p.highHz = 6000.0;
             return glitch(p, rate, 2012);
         }},
        {"Drop", "Drop", kFxWave,
         [](int rate) {
             ToneSweepParams p;
             p.startHz = 900.0;
             p.endHz = 40.0;
             p.curve = 0.8;
             p.length = 0.9;
             p.release = 0.4;
             p.drive = 2.5;
             return toneSweep(p, rate, 2013);
         },
         -6.0},
        {"Rise", "Rise", kFxWave,
         [](int rate) {
             ToneSweepParams p;
             p.startHz = 120.0;
             p.endHz = 3000.0;
             p.curve = 1.5;
             p.length = 1.1;
             p.release = 0.08;
             p.attack = 0.3;
             p.fmRatio = 0.75;
             p.fmIndex = 0.4;
             return panned(toneSweep(p, rate, 2014), 0.0);
         },
         -7.0},
        {"Ring", "Ring", kFxAiff,
         [](int rate) {
             BellParams p;
             p.hz = 440.0;
             p.square = true;
             p.bandHz = 1800.0;
             p.decay = 0.9;
             p.length = 1.0;
             Sound s = bell(p, rate, 2015);
             ringModulate(s, 1370.0, 1.0);
             return s;
         }},
        {"PNoise", "PinkNoise", kFxWave,
         [](int rate) { return noiseBurst(1, 0.9, 0.35, 0.5, rate, 2016); }},
        {"Scan", "Scan", kFxAiff,
         [](int rate) {
             ToneSweepParams p;
             p.startHz = 600.0;
             p.endHz = 2400.0;
             p.length = 0.7;
             p.pulseHz = 14.0;
             p.square = 0.3;
             return panned(toneSweep(p, rate, 2017), -0.2);
         },
         -6.0},
        {"Crush", "Crush", kFxWave,
         [](int rate) {
             KickParams p;
             p.startHz = 200.0;
             p.endHz = 50.0;
             p.decay = 0.5;
             p.click = 0.6;
             p.drive = 3.0;
             p.length = 0.6;
             Sound s = kick(p, rate, 2018);
             crush(s, 4, 6);
             lowpass(s, 7000.0);
             return s;
         }},
    };
    return buildSet("FX Soundset.txt", "FX", entries, sink, errors);
}

bool generateAllKits(const FileSink& sink, std::vector<std::string>& errors) {
    bool ok = true;
    const DrumKitStyle kits[] = {realKit(), eightiesKit(), electro1Kit(), electro2Kit(), heavyKit(),
                                 jazzKit(), powerKit(),    soulKit(),     basicKit()};
    for (const DrumKitStyle& kit : kits) {
        ok = buildGmKit(kit, sink, errors) && ok;
    }
    ok = buildPostProSet(sink, errors) && ok;
    ok = buildFxSet(sink, errors) && ok;
    return ok;
}

} // namespace kitgen
