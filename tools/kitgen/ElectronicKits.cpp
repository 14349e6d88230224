#include "DrumSynth.h"
#include "EffectSynth.h"
#include "Kits.h"
#include "Reverb.h"

namespace kitgen {

namespace {

Sound smallPlate(const Sound& dry, double wet) {
    ReverbSettings rv;
    rv.size = 0.5;
    rv.damping = 0.3;
    rv.scale = 0.6;
    rv.wet = wet;
    return reverb(dry, rv, 0.4);
}

// Machine cymbal: the metal oscillators with a long decay.
Sound metalCymbal(double decay, double pitch, double bandHz, double highPassHz, double noise,
                  int rate, uint32_t seed) {
    HatParams p;
    p.decay = decay;
    p.length = decay * 1.2;
    p.pitch = pitch;
    p.bandHz = bandHz;
    p.highPassHz = highPassHz;
    p.noise = noise;
    return hat(p, rate, seed);
}

} // namespace

// Analogue drum-machine style: booming sine kick, two-oscillator snare,
// square-wave metal, pure sine toms.
DrumKitRecipe electro1Kit() {
    DrumKitRecipe r;
    r.mapFile = "GM Electro1 Drumset.txt";
    r.folder = "Electro1";
    r.drums = {FileKind::Wave, 16, 44100};
    r.metal = {FileKind::Wave, 16, 44100};
    r.kick = [](int rate) {
        KickParams p;
        p.startHz = 110.0;
        p.endHz = 47.0;
        p.sweep = 0.018;
        p.decay = 1.6;
        p.click = 0.04;
        p.clickHz = 2000.0;
        p.thump = 0.0;
        p.drive = 1.2;
        p.tone = 3000.0;
        p.length = 1.8;
        return kick(p, rate, 701);
    };
    r.kickSoft = [](int rate) {
        KickParams p;
        p.startHz = 100.0;
        p.endHz = 47.0;
        p.sweep = 0.018;
        p.decay = 0.9;
        p.click = 0.02;
        p.thump = 0.0;
        p.tone = 2500.0;
        p.length = 1.1;
        return kick(p, rate, 702);
    };
    r.snare = [](int rate) {
        SnareParams p;
        p.toneHz = 238.0;
        p.tone2Hz = 476.0;
        p.toneDecay = 0.12;
        p.toneLevel = 0.9;
        p.bend = 0.05;
        p.noiseDecay = 0.34;
        p.noiseLevel = 0.8;
        p.noiseLowHz = 1800.0;
        p.noiseHighHz = 11000.0;
        p.crack = 0.0;
        p.length = 0.4;
        return snare(p, rate, 703);
    };
    r.snare2 = [](int rate) {
        SnareParams p;
        p.toneHz = 180.0;
        p.tone2Hz = 330.0;
        p.toneLevel = 0.7;
        p.bend = 0.05;
        p.noiseDecay = 0.3;
        p.noiseLevel = 0.9;
        p.crack = 0.0;
        p.length = 0.45;
        return snare(p, rate, 704);
    };
    r.sideStick = [](int rate) {
        StickParams p;
        p.woodHz = 500.0;
        p.clickHz = 1700.0;
        p.decay = 0.025;
        p.ring = 0.6;
        p.noise = 0.2;
        p.length = 0.12;
        return sideStick(p, rate, 705);
    };
    r.clap = [](int rate) {
        ClapParams p;
        p.bursts = 4;
        p.spacing = 0.01;
        p.bandHz = 1000.0;
        p.q = 1.8;
        p.tail = 0.3;
        return clap(p, rate, 706);
    };
    r.hatClosed = [](int rate) {
        HatParams p;
        p.decay = 0.075;
        p.length = 0.15;
        p.noise = 0.05;
        p.bandHz = 8000.0;
        p.highPassHz = 6000.0;
        return hat(p, rate, 707);
    };
    r.hatPedal = [](int rate) {
        HatParams p;
        p.decay = 0.09;
        p.length = 0.2;
        p.noise = 0.05;
        p.bandHz = 7500.0;
        p.highPassHz = 6000.0;
        p.attack = 0.001;
        return hat(p, rate, 708);
    };
    r.hatOpen = [](int rate) {
        HatParams p;
        p.decay = 0.45;
        p.length = 0.6;
        p.noise = 0.05;
        p.bandHz = 8000.0;
        p.highPassHz = 6000.0;
        return hat(p, rate, 709);
    };
    const double tomHz[6] = {80.0, 98.0, 120.0, 145.0, 178.0, 218.0};
    for (int t = 0; t < 6; ++t) {
        const double hz = tomHz[t];
        r.toms[t] = [hz, t](int rate) {
            TomParams p;
            p.hz = hz;
            p.bend = 0.18;
            p.bendTime = 0.08;
            p.decay = 0.55;
            p.overtone = 0.0;
            p.attack = 0.03;
            p.skin = 0.02;
            p.length = 0.7;
            return tom(p, rate, 710u + static_cast<uint32_t>(t));
        };
    }
    r.crash = [](int rate) { return metalCymbal(1.6, 1.0, 7000.0, 4000.0, 0.2, rate, 720); };
    r.china = [](int rate) {
        Sound s = metalCymbal(1.2, 0.75, 5000.0, 3000.0, 0.1, rate, 721);
        ringModulate(s, 590.0, 0.5);
        return s;
    };
    r.splash = [](int rate) { return metalCymbal(0.7, 1.2, 9000.0, 5000.0, 0.2, rate, 722); };
    r.crash2 = [](int rate) { return metalCymbal(1.9, 0.9, 6500.0, 3500.0, 0.25, rate, 723); };
    r.ride = [](int rate) { return metalCymbal(1.3, 1.4, 5000.0, 3000.0, 0.02, rate, 724); };
    r.ride2 = [](int rate) { return metalCymbal(1.1, 1.6, 5500.0, 3200.0, 0.02, rate, 725); };
    r.rideBell = [](int rate) {
        BellParams p;
        p.hz = 830.0;
        p.bandHz = 3400.0;
        p.decay = 0.9;
        p.length = 1.0;
        return bell(p, rate, 726);
    };
    r.tambourine = [](int rate) {
        Sound s = noiseBurst(0, 0.08, 0.002, 0.05, rate, 727);
        highpass(s, 6000.0);
        s.right.clear();
        return s;
    };
    r.cowbell = [](int rate) {
        BellParams p;
        p.hz = 540.0;
        p.bandHz = 2600.0;
        p.decay = 0.35;
        p.length = 0.45;
        return bell(p, rate, 728);
    };
    return r;
}

// Hybrid drum-machine style: punchy clicky kick, noisy snare, bright metal
// with a gritty low-resolution edge.
DrumKitRecipe electro2Kit() {
    DrumKitRecipe r;
    r.mapFile = "GM Electro2 Drumset.txt";
    r.folder = "Electro2";
    r.drums = {FileKind::Aiff, 24, 48000};
    r.metal = {FileKind::Aiff, 24, 48000};
    r.kick = [](int rate) {
        KickParams p;
        p.startHz = 260.0;
        p.endHz = 52.0;
        p.sweep = 0.012;
        p.decay = 0.5;
        p.hold = 0.03;
        p.click = 0.5;
        p.clickHz = 4500.0;
        p.thump = 0.05;
        p.drive = 1.8;
        p.length = 0.7;
        return kick(p, rate, 801);
    };
    r.kickSoft = [](int rate) {
        KickParams p;
        p.startHz = 220.0;
        p.endHz = 52.0;
        p.sweep = 0.012;
        p.decay = 0.4;
        p.hold = 0.02;
        p.click = 0.25;
        p.drive = 1.4;
        p.length = 0.6;
        return kick(p, rate, 802);
    };
    r.snare = [](int rate) {
        SnareParams p;
        p.toneHz = 200.0;
        p.tone2Hz = 350.0;
        p.toneDecay = 0.1;
        p.toneLevel = 0.6;
        p.noiseDecay = 0.25;
        p.noiseLevel = 1.0;
        p.noiseLowHz = 2500.0;
        p.noiseHighHz = 12000.0;
        p.crack = 0.4;
        p.drive = 1.4;
        p.length = 0.45;
        return snare(p, rate, 803);
    };
    r.snare2 = [](int rate) {
        SnareParams p;
        p.toneHz = 220.0;
        p.tone2Hz = 390.0;
        p.toneDecay = 0.08;
        p.noiseDecay = 0.18;
        p.noiseLevel = 1.1;
        p.noiseLowHz = 3000.0;
        p.crack = 0.5;
        p.drive = 2.0;
        p.length = 0.35;
        return smallPlate(snare(p, rate, 804), 0.5);
    };
    r.sideStick = [](int rate) {
        StickParams p;
        p.woodHz = 460.0;
        p.clickHz = 2200.0;
        p.decay = 0.03;
        p.ring = 0.5;
        p.length = 0.15;
        return sideStick(p, rate, 805);
    };
    r.clap = [](int rate) {
        ClapParams p;
        p.bursts = 3;
        p.spacing = 0.008;
        p.bandHz = 1300.0;
        p.q = 1.6;
        p.tail = 0.2;
        return smallPlate(clap(p, rate, 806), 0.6);
    };
    r.hatClosed = [](int rate) {
        HatParams p;
        p.decay = 0.06;
        p.length = 0.18;
        p.noise = 0.6;
        p.bandHz = 11000.0;
        p.highPassHz = 8000.0;
        Sound s = hat(p, rate, 807);
        crush(s, 10, 1);
        return s;
    };
    r.hatPedal = [](int rate) {
        HatParams p;
        p.decay = 0.09;
        p.length = 0.22;
        p.noise = 0.6;
        p.bandHz = 10000.0;
        p.highPassHz = 7500.0;
        p.attack = 0.0015;
        Sound s = hat(p, rate, 811);
        crush(s, 10, 1);
        return s;
    };
    r.hatOpen = [](int rate) {
        HatParams p;
        p.decay = 0.5;
        p.length = 0.7;
        p.noise = 0.6;
        p.bandHz = 11000.0;
        p.highPassHz = 8000.0;
        Sound s = hat(p, rate, 809);
        crush(s, 10, 1);
        return s;
    };
    const double tomHz[6] = {75.0, 92.0, 112.0, 136.0, 165.0, 200.0};
    for (int t = 0; t < 6; ++t) {
        const double hz = tomHz[t];
        r.toms[t] = [hz, t](int rate) {
            TomParams p;
            p.hz = hz;
            p.bend = 0.4;
            p.bendTime = 0.04;
            p.decay = 0.45;
            p.overtone = 0.1;
            p.attack = 0.4;
            p.skin = 0.15;
            p.drive = 1.3;
            p.length = 0.6;
            return tom(p, rate, 810u + static_cast<uint32_t>(t));
        };
    }
    auto gritty = [](CymbalParams p, int rate, uint32_t seed) {
        Sound s = cymbal(p, rate, seed);
        crush(s, 9, 1);
        return s;
    };
    r.crash = [gritty](int rate) {
        CymbalParams p;
        p.decay = 1.6;
        p.length = 2.0;
        p.partials = 30;
        p.highHz = 12000.0;
        p.noiseLevel = 0.9;
        return gritty(p, rate, 820);
    };
    r.china = [gritty](int rate) {
        CymbalParams p;
        p.decay = 1.2;
        p.length = 1.6;
        p.trash = 1.0;
        return gritty(p, rate, 821);
    };
    r.splash = [gritty](int rate) {
        CymbalParams p;
        p.decay = 0.7;
        p.length = 1.0;
        p.lowHz = 800.0;
        p.highHz = 12000.0;
        return gritty(p, rate, 822);
    };
    r.crash2 = [gritty](int rate) {
        CymbalParams p;
        p.decay = 1.9;
        p.length = 2.2;
        p.partials = 30;
        p.noiseLevel = 0.8;
        p.lowHz = 330.0;
        return gritty(p, rate, 823);
    };
    r.ride = [gritty](int rate) {
        CymbalParams p;
        p.decay = 1.8;
        p.length = 2.0;
        p.partials = 36;
        p.lowHz = 500.0;
        p.partialLevel = 1.0;
        p.noiseLevel = 0.25;
        p.ping = 0.4;
        return gritty(p, rate, 824);
    };
    r.ride2 = [gritty](int rate) {
        CymbalParams p;
        p.decay = 1.6;
        p.length = 1.8;
        p.partials = 36;
        p.lowHz = 450.0;
        p.partialLevel = 1.0;
        p.noiseLevel = 0.3;
        p.ping = 0.6;
        return gritty(p, rate, 825);
    };
    r.rideBell = [](int rate) {
        BellParams p;
        p.hz = 760.0;
        p.bandHz = 3000.0;
        p.decay = 0.8;
        p.length = 1.0;
        return bell(p, rate, 826);
    };
    r.tambourine = [](int rate) {
        TambourineParams p;
        p.decay = 0.18;
        p.jingles = 12.0;
        p.spread = 0.05;
        return tambourine(p, rate, 827);
    };
    r.cowbell = [](int rate) {
        BellParams p;
        p.hz = 590.0;
        p.bandHz = 2900.0;
        p.decay = 0.3;
        p.length = 0.4;
        return bell(p, rate, 828);
    };
    return r;
}

} // namespace kitgen
