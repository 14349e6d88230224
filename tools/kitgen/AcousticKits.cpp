/*
 * Describes seven drum kits as recipes: a map file name, a folder, format settings for drums and
 * metal, and one function per voice. Building a recipe makes no sound; each voice is a lambda that
 * fills a parameter struct, calls a synth function at the given rate and may pass the result
 * through reverb or saturation. Cymbals and toms start from shared presets, which a kit then
 * adjusts. The lambdas run after the kit function has returned, so they capture by value. The
 * number passed after the rate differs for every voice in all kits.
 */
#include "DrumSynth.h"
#include "Kits.h"
#include "Reverb.h"

namespace kitgen {

namespace {

// A small, fairly dead room: puts a drum in a space without washing it out.
Sound room(const Sound& dry, double wet, double size = 0.35, double scale = 0.45) {
    // Direct level and predelay are not set here, so they keep the ReverbSettings defaults.
    ReverbSettings rv;
    rv.size = size;
    rv.damping = 0.55;
    rv.scale = scale;
    rv.wet = wet;
    // The last argument grows with the room size: 0.35 gives 0.56, 0.55 gives 0.68 and 0.75 gives
    // 0.80.
    return reverb(dry, rv, 0.35 + size * 0.6);
}

// Big bright reverb cut short: the snare and tom sound of the eighties. Only
// the reverb is gated; the drum itself rings out as struck.
Sound gatedRoom(const Sound& dry, double wet, double hold) {
    ReverbSettings rv;
    rv.size = 0.92;
    rv.damping = 0.25;
    rv.scale = 1.1;
    rv.predelay = 0.004;
    rv.wet = wet;
    // With the direct signal at zero, reverb returns only the reflections. Otherwise the gate
    // would cut the drum as well, and the mix below would add it a second time.
    rv.dry = 0.0;
    Sound s = reverb(dry, rv, 0.6);
    // The gate has to come before the mix, because after it the drum's own ring would be cut along
    // with the reverb.
    gate(s, hold, 0.035);
    mixInto(s, dry, 1.0);
    return s;
}

// Base for the china and splash presets as well as the crashes, so a change here reaches those in
// every kit, except where a later assignment replaces the value.
CymbalParams crashParams() {
    CymbalParams p;
    p.decay = 2.0;
    p.length = 2.5;
    p.noiseLevel = 0.7;
    p.partialLevel = 0.6;
    return p;
}

// Noise and partial levels, 0.7 and 0.6, come from the crash preset; the decay, length and
// frequency values set below replace what that preset or the struct defaults gave.
CymbalParams chinaParams() {
    CymbalParams p = crashParams();
    p.decay = 1.5;
    p.length = 2.0;
    p.trash = 0.8;
    p.lowHz = 300.0;
    p.darkHz = 5000.0;
    return p;
}

// Shortens the crash to well under half its length, 1.1 against 2.5, and raises its low limit. The
// noise and partial levels stay those of the crash.
CymbalParams splashParams() {
    CymbalParams p = crashParams();
    p.decay = 0.8;
    p.length = 1.1;
    p.lowHz = 700.0;
    p.highHz = 12000.0;
    p.highPassHz = 2600.0;
    return p;
}

// Starts from the struct defaults and not from the crash, so edits to the crash preset do not
// reach the rides. Partials dominate here: 1.0 against a noise level of 0.22.
CymbalParams rideParams() {
    CymbalParams p;
    p.decay = 2.6;
    p.length = 2.5;
    p.partials = 40;
    p.lowHz = 420.0;
    p.highHz = 7000.0;
    p.partialLevel = 1.0;
    p.noiseLevel = 0.22;
    p.ping = 0.5;
    p.limit = 9.0;
    p.brightHz = 11000.0;
    p.darkHz = 6500.0;
    return p;
}

// Built on the ride so that both share the 40 partials, the frequency range and the noise level.
// Retuning rideParams therefore also retunes the bell in every kit.
CymbalParams bellParams() {
    CymbalParams p = rideParams();
    p.decay = 1.8;
    p.length = 2.0;
    p.bell = 1.6;
    p.limit = 3.0;
    p.partialLevel = 0.35;
    p.ping = 0.35;
    return p;
}

// Length is worked out once from the decay given here: 0.9 gives 1.08. A caller that changes
// p.decay afterwards must set p.length too, because it does not follow.
TomParams tomParams(double hz, double decay) {
    TomParams p;
    p.hz = hz;
    p.decay = decay;
    p.length = decay * 1.2;
    return p;
}

// Ordered from low to high, so toms[0] is the lowest drum. The real and basic kits share this
// table; the others have their own. At namespace scope it outlives the kit functions, so a lambda
// can index it without capturing it.
const double kAcousticTomHz[6] = {82.0, 98.0, 116.0, 138.0, 164.0, 196.0};

} // namespace

// The only kit besides the soul kit that gives soft closed hats their own voice. Fields that a
// lambda leaves alone keep the defaults of their parameter struct, so a change to those defaults
// alters this kit.
DrumKitRecipe realKit() {
    DrumKitRecipe r;
    r.mapFile = "GM Real Drumset.txt";
    r.folder = "Real";
    // Drums and metal carry separate settings so that a kit can store the two groups differently;
    // here they happen to match.
    r.drums = {FileKind::Wave, 24, 48000};
    r.metal = {FileKind::Wave, 24, 48000};
    // The kicks stay dry, while the snares, side stick, clap and toms below go through the room.
    r.kick = [](int rate) {
        KickParams p;
        p.startHz = 150.0;
        p.endHz = 55.0;
        p.sweep = 0.03;
        p.decay = 0.45;
        p.click = 0.3;
        p.thump = 0.15;
        p.drive = 1.3;
        p.tone = 7000.0;
        p.length = 0.7;
        p.knock = 0.3;
        return kick(p, rate, 101);
    };
    // A soft stroke is a different sound and not just a quieter one: the sweep starts lower (120
    // against 150), the tone limit is halved to 3500 and the click falls from 0.3 to 0.08. Drive
    // keeps its default.
    r.kickSoft = [](int rate) {
        KickParams p;
        p.startHz = 120.0;
        p.endHz = 54.0;
        p.sweep = 0.03;
        p.decay = 0.4;
        p.click = 0.08;
        p.thump = 0.12;
        p.tone = 3500.0;
        p.length = 0.6;
        p.knock = 0.25;
        return kick(p, rate, 102);
    };
    r.snare = [](int rate) {
        SnareParams p;
        p.crack = 0.4;
        p.drive = 1.3;
        // Only the wet level is given, so room uses its default size and scale. The three snares
        // share 0.5, which keeps them in the same space.
        return room(snare(p, rate, 103), 0.5);
    };
    // Keeps the default drum pitches, as the hard snare does, so both read as one drum; only
    // noise, crack, bend and the upper noise limit differ.
    r.snareSoft = [](int rate) {
        SnareParams p;
        p.noiseLevel = 0.6;
        p.crack = 0.12;
        p.bend = 0.15;
        p.noiseHighHz = 7000.0;
        return room(snare(p, rate, 104), 0.5);
    };
    // Sets its own two tone frequencies, which makes it a second drum and not a harder stroke on
    // the first.
    r.snare2 = [](int rate) {
        SnareParams p;
        p.toneHz = 225.0;
        p.tone2Hz = 395.0;
        p.crack = 0.7;
        p.noiseDecay = 0.28;
        p.drive = 1.5;
        return room(snare(p, rate, 105), 0.5);
    };
    r.sideStick = [](int rate) { return room(sideStick(StickParams{}, rate, 106), 0.35); };
    r.clap = [](int rate) {
        ClapParams p;
        p.bursts = 3;
        p.spacing = 0.009;
        p.bandHz = 1500.0;
        return room(clap(p, rate, 107), 0.6);
    };
    r.hatClosed = [](int rate) {
        HatParams p;
        p.decay = 0.14;
        p.length = 0.3;
        p.noise = 0.45;
        p.bandHz = 9000.0;
        p.highPassHz = 5500.0;
        return hat(p, rate, 108);
    };
    // Shorter and lower in band than the hard closed hat, 0.1 against 0.14 and 8000 against 9000,
    // so a light stroke sounds duller as well as briefer.
    r.hatClosedSoft = [](int rate) {
        HatParams p;
        p.decay = 0.1;
        p.length = 0.25;
        p.noise = 0.4;
        p.bandHz = 8000.0;
        p.highPassHz = 5000.0;
        return hat(p, rate, 109);
    };
    // The chick level is what sets the pedal apart from the closed hats, which leave it at the
    // default, as they do the attack.
    r.hatPedal = [](int rate) {
        HatParams p;
        p.decay = 0.11;
        p.length = 0.3;
        p.attack = 0.002;
        p.chick = 0.5;
        p.noise = 0.5;
        p.bandHz = 8500.0;
        p.highPassHz = 5000.0;
        return hat(p, rate, 110);
    };
    r.hatOpen = [](int rate) {
        HatParams p;
        p.decay = 0.9;
        p.length = 1.2;
        p.noise = 0.5;
        p.bandHz = 9000.0;
        p.highPassHz = 5500.0;
        // Of the four hats only the open one gets the room, and at a lower wet level than the
        // drums.
        return room(hat(p, rate, 111), 0.25);
    };
    for (int t = 0; t < 6; ++t) {
        r.toms[t] = [t](int rate) {
            // Higher toms ring for less time. For t = 0 the decay is 0.9 and the length 1.08; for
            // t = 5 they are 0.55 and 0.66.
            TomParams p = tomParams(kAcousticTomHz[t], 0.9 - 0.07 * t);
            // The cast keeps the sum unsigned. The six toms use 120 to 125, which leaves 130
            // onwards free for the cymbals.
            return room(tom(p, rate, 120u + static_cast<uint32_t>(t)), 0.4);
        };
    }
    r.crash = [](int rate) { return cymbal(crashParams(), rate, 130); };
    r.china = [](int rate) { return cymbal(chinaParams(), rate, 131); };
    r.splash = [](int rate) { return cymbal(splashParams(), rate, 132); };
    // Only the decay is raised, to 2.3; the length stays at the 2.5 inherited from the preset.
    r.crash2 = [](int rate) {
        CymbalParams p = crashParams();
        p.lowHz = 330.0;
        p.decay = 2.3;
        p.darkHz = 5000.0;
        return cymbal(p, rate, 133);
    };
    r.ride = [](int rate) { return cymbal(rideParams(), rate, 134); };
    // Lower and noisier than the first ride, with 380 against 420 and 0.35 against 0.22; the ping
    // stays the same.
    r.ride2 = [](int rate) {
        CymbalParams p = rideParams();
        p.lowHz = 380.0;
        p.noiseLevel = 0.35;
        return cymbal(p, rate, 135);
    };
    r.rideBell = [](int rate) { return cymbal(bellParams(), rate, 136); };
    r.tambourine = [](int rate) { return room(tambourine(TambourineParams{}, rate, 137), 0.3); };
    r.cowbell = [](int rate) {
        BellParams p;
        p.hz = 587.0;
        p.decay = 0.4;
        // Every kit in this file turns square off for its cowbell.
        p.square = false;
        return room(bell(p, rate, 138), 0.3);
    };
    return r;
}

// Kick, snares, side stick, clap and toms all go through gatedRoom, while hats, cymbals,
// tambourine and cowbell stay dry. No soft kick or soft closed hat is assigned, so those fields
// stay as DrumKitRecipe leaves them.
DrumKitRecipe eightiesKit() {
    DrumKitRecipe r;
    r.mapFile = "GM Eighties Drumset.txt";
    r.folder = "Eighties";
    r.drums = {FileKind::Aiff, 16, 44100};
    r.metal = {FileKind::Aiff, 16, 44100};
    r.kick = [](int rate) {
        KickParams p;
        p.startHz = 190.0;
        p.endHz = 58.0;
        p.sweep = 0.025;
        p.decay = 0.35;
        p.click = 0.45;
        p.clickHz = 4200.0;
        p.drive = 1.6;
        p.length = 0.6;
        // The lowest wet level in this kit, so the gated reverb colours the kick far less than it
        // does the snare.
        return gatedRoom(kick(p, rate, 201), 0.25, 0.12);
    };
    r.snare = [](int rate) {
        SnareParams p;
        p.toneHz = 200.0;
        p.tone2Hz = 350.0;
        p.noiseLevel = 0.9;
        p.noiseLowHz = 1800.0;
        p.crack = 0.5;
        p.drive = 1.4;
        // The wettest voice of the kit. The soft snare uses a little less reverb and a slightly
        // shorter hold, 0.75 and 0.24, so the effect shrinks with the stroke.
        return gatedRoom(snare(p, rate, 202), 0.9, 0.26);
    };
    r.snareSoft = [](int rate) {
        SnareParams p;
        p.toneHz = 200.0;
        p.tone2Hz = 350.0;
        p.noiseLevel = 0.7;
        p.crack = 0.2;
        return gatedRoom(snare(p, rate, 203), 0.75, 0.24);
    };
    r.snare2 = [](int rate) {
        SnareParams p;
        p.toneHz = 240.0;
        p.tone2Hz = 420.0;
        p.noiseDecay = 0.2;
        p.crack = 0.6;
        return gatedRoom(snare(p, rate, 204), 0.7, 0.18);
    };
    // Only the click frequency is changed; the remaining stick parameters come from the struct
    // defaults.
    r.sideStick = [](int rate) {
        StickParams p;
        p.clickHz = 2100.0;
        return gatedRoom(sideStick(p, rate, 205), 0.6, 0.12);
    };
    r.clap = [](int rate) {
        ClapParams p;
        p.bursts = 4;
        p.bandHz = 1300.0;
        return gatedRoom(clap(p, rate, 206), 0.8, 0.22);
    };
    r.hatClosed = [](int rate) {
        HatParams p;
        p.decay = 0.07;
        p.length = 0.2;
        p.bandHz = 11000.0;
        return hat(p, rate, 207);
    };
    r.hatPedal = [](int rate) {
        HatParams p;
        p.decay = 0.1;
        p.length = 0.25;
        p.attack = 0.002;
        p.chick = 0.4;
        return hat(p, rate, 208);
    };
    r.hatOpen = [](int rate) {
        HatParams p;
        p.decay = 0.7;
        p.length = 1.0;
        p.bandHz = 11000.0;
        return hat(p, rate, 209);
    };
    // This table is local and gone once the recipe is returned, so each lambda below copies its
    // own frequency into hz.
    const double tomHz[6] = {90.0, 110.0, 130.0, 155.0, 185.0, 220.0};
    for (int t = 0; t < 6; ++t) {
        const double hz = tomHz[t];
        r.toms[t] = [hz, t](int rate) {
            // All six toms share one decay, so each has a length of 0.84; only pitch and the
            // number after the rate tell them apart.
            TomParams p = tomParams(hz, 0.7);
            p.bend = 0.5;
            p.attack = 0.35;
            p.drive = 1.5;
            // The longest hold in the kit, 0.32, which lets the toms' reverb last beyond that of
            // the snares.
            return gatedRoom(tom(p, rate, 210u + static_cast<uint32_t>(t)), 0.55, 0.32);
        };
    }
    r.crash = [](int rate) {
        CymbalParams p = crashParams();
        // Raises both the bright and the dark limit for this crash alone; the second crash below
        // keeps the preset's values for them.
        p.brightHz = 16000.0;
        p.darkHz = 8000.0;
        return cymbal(p, rate, 220);
    };
    r.china = [](int rate) { return cymbal(chinaParams(), rate, 221); };
    r.splash = [](int rate) { return cymbal(splashParams(), rate, 222); };
    r.crash2 = [](int rate) {
        CymbalParams p = crashParams();
        p.decay = 2.4;
        p.lowHz = 300.0;
        return cymbal(p, rate, 223);
    };
    r.ride = [](int rate) { return cymbal(rideParams(), rate, 224); };
    // Differs from the first ride only in its ping, 0.7 against 0.5.
    r.ride2 = [](int rate) {
        CymbalParams p = rideParams();
        p.ping = 0.7;
        return cymbal(p, rate, 225);
    };
    r.rideBell = [](int rate) { return cymbal(bellParams(), rate, 226); };
    r.tambourine = [](int rate) { return tambourine(TambourineParams{}, rate, 227); };
    r.cowbell = [](int rate) {
        BellParams p;
        p.hz = 600.0;
        p.square = false;
        return bell(p, rate, 228);
    };
    return r;
}

// Drive is the main tool here: 3.0 on the kick and up to 3.5 on the second snare. Drums and metal
// have different format settings, so code that writes this kit cannot use one setting for both.
DrumKitRecipe heavyKit() {
    DrumKitRecipe r;
    r.mapFile = "GM Heavy Drumset.txt";
    r.folder = "Heavy";
    r.drums = {FileKind::Wave, 24, 44100};
    r.metal = {FileKind::Wave, 16, 44100};
    r.kick = [](int rate) {
        KickParams p;
        p.startHz = 200.0;
        p.endHz = 48.0;
        p.sweep = 0.02;
        p.decay = 0.5;
        p.hold = 0.02;
        p.click = 0.8;
        p.clickHz = 4500.0;
        p.drive = 3.0;
        p.length = 0.7;
        p.knock = 0.2;
        return kick(p, rate, 301);
    };
    // Both kicks settle at 48 Hz so they sound like one drum. The soft one starts lower, has half
    // the click and less drive.
    r.kickSoft = [](int rate) {
        KickParams p;
        p.startHz = 170.0;
        p.endHz = 48.0;
        p.sweep = 0.025;
        p.decay = 0.45;
        p.click = 0.4;
        p.drive = 2.0;
        p.length = 0.6;
        p.knock = 0.2;
        return kick(p, rate, 302);
    };
    r.snare = [](int rate) {
        SnareParams p;
        p.toneHz = 170.0;
        p.tone2Hz = 300.0;
        p.toneLevel = 0.9;
        p.noiseDecay = 0.4;
        p.crack = 0.6;
        p.drive = 2.6;
        // Size 0.55 and scale 0.8 replace the small-room defaults. The same pair is repeated for
        // the clap, open hat and toms; change them together or the drums will seem to stand in
        // different rooms.
        return room(snare(p, rate, 303), 0.8, 0.55, 0.8);
    };
    r.snareSoft = [](int rate) {
        SnareParams p;
        p.toneHz = 170.0;
        p.tone2Hz = 300.0;
        p.toneLevel = 0.8;
        p.crack = 0.3;
        p.drive = 1.8;
        return room(snare(p, rate, 304), 0.8, 0.55, 0.8);
    };
    r.snare2 = [](int rate) {
        SnareParams p;
        p.toneHz = 190.0;
        p.tone2Hz = 340.0;
        p.crack = 0.9;
        p.drive = 3.5;
        return room(snare(p, rate, 305), 0.7, 0.55, 0.8);
    };
    // Keeps the default small room, unlike the other reverberated voices of this kit.
    r.sideStick = [](int rate) { return room(sideStick(StickParams{}, rate, 306), 0.5); };
    r.clap = [](int rate) { return room(clap(ClapParams{}, rate, 307), 0.7, 0.55, 0.8); };
    r.hatClosed = [](int rate) {
        HatParams p;
        p.decay = 0.1;
        p.length = 0.3;
        // All three hats use a pitch of 0.9, so they sound like the same pair of cymbals. Keep the
        // values equal when retuning.
        p.pitch = 0.9;
        p.noise = 0.5;
        return hat(p, rate, 308);
    };
    r.hatPedal = [](int rate) {
        HatParams p;
        p.decay = 0.12;
        p.length = 0.3;
        p.pitch = 0.9;
        p.attack = 0.002;
        p.chick = 0.6;
        return hat(p, rate, 309);
    };
    r.hatOpen = [](int rate) {
        HatParams p;
        p.decay = 1.1;
        p.length = 1.4;
        p.pitch = 0.9;
        p.noise = 0.55;
        return room(hat(p, rate, 310), 0.3, 0.55, 0.8);
    };
    const double tomHz[6] = {65.0, 78.0, 95.0, 112.0, 134.0, 160.0};
    for (int t = 0; t < 6; ++t) {
        const double hz = tomHz[t];
        r.toms[t] = [hz, t](int rate) {
            // The decay falls by 0.08 per tom: t = 0 gives 1.1 and a length of 1.32, t = 5 gives
            // 0.7 and a length of 0.84.
            TomParams p = tomParams(hz, 1.1 - 0.08 * t);
            p.attack = 0.45;
            p.drive = 2.2;
            p.skin = 0.08;
            return room(tom(p, rate, 320u + static_cast<uint32_t>(t)), 0.6, 0.55, 0.8);
        };
    }
    r.crash = [](int rate) {
        CymbalParams p = crashParams();
        p.decay = 2.4;
        p.noiseLevel = 0.85;
        p.lowHz = 320.0;
        return cymbal(p, rate, 330);
    };
    // Raises only the trash amount, from 0.8 to 1.2; all else is the shared china.
    r.china = [](int rate) {
        CymbalParams p = chinaParams();
        p.trash = 1.2;
        return cymbal(p, rate, 331);
    };
    r.splash = [](int rate) { return cymbal(splashParams(), rate, 332); };
    r.crash2 = [](int rate) {
        CymbalParams p = crashParams();
        // Equal to the length of 2.5 inherited from the preset, so a longer decay would also call
        // for setting p.length.
        p.decay = 2.5;
        p.lowHz = 280.0;
        p.noiseLevel = 0.9;
        return cymbal(p, rate, 333);
    };
    r.ride = [](int rate) {
        CymbalParams p = rideParams();
        p.noiseLevel = 0.35;
        p.ping = 0.7;
        return cymbal(p, rate, 334);
    };
    r.ride2 = [](int rate) {
        CymbalParams p = rideParams();
        p.lowHz = 350.0;
        p.noiseLevel = 0.45;
        return cymbal(p, rate, 335);
    };
    r.rideBell = [](int rate) {
        CymbalParams p = bellParams();
        // Up from 1.6 in the preset, so the bell stands out more against the noisier rides of this
        // kit.
        p.bell = 2.0;
        return cymbal(p, rate, 336);
    };
    r.tambourine = [](int rate) { return tambourine(TambourineParams{}, rate, 337); };
    r.cowbell = [](int rate) {
        BellParams p;
        p.hz = 560.0;
        p.square = false;
        p.decay = 0.5;
        Sound s = bell(p, rate, 338);
        // drive changes the sound in place, which is why the bell is held in a named variable
        // before being returned.
        drive(s, 2.0);
        return s;
    };
    return r;
}

// The softest kit: low click levels, narrow kick sweeps and brushes in place of a struck snare.
// Drums and metal use different file kinds, so one kit produces both Wave and Aiff settings.
DrumKitRecipe jazzKit() {
    DrumKitRecipe r;
    r.mapFile = "GM Jazz Drumset.txt";
    r.folder = "Jazz";
    r.drums = {FileKind::Wave, 16, 48000};
    r.metal = {FileKind::Aiff, 24, 48000};
    r.kick = [](int rate) {
        KickParams p;
        p.startHz = 95.0;
        // The sweep covers only 29 Hz, from 95 to 66, where the heavy kit falls from 200 to 48.
        // That leaves a pitched note with little attack.
        p.endHz = 66.0;
        p.sweep = 0.04;
        p.decay = 0.5;
        p.click = 0.05;
        p.thump = 0.2;
        p.tone = 3000.0;
        p.length = 0.6;
        p.knock = 0.35;
        return room(kick(p, rate, 401), 0.2);
    };
    r.kickSoft = [](int rate) {
        KickParams p;
        p.startHz = 85.0;
        p.endHz = 66.0;
        p.sweep = 0.04;
        p.decay = 0.4;
        // The click is switched off outright, while the thump rises from 0.2 to 0.25, so the light
        // stroke keeps its body without a beater sound.
        p.click = 0.0;
        p.thump = 0.25;
        p.tone = 2000.0;
        p.length = 0.5;
        p.knock = 0.3;
        return room(kick(p, rate, 402), 0.2);
    };
    // Brushes: a slap for hard strokes, a tap for soft ones, a stir on key 40.
    r.snare = [](int rate) {
        BrushParams p;
        p.swish = 0.004;
        p.decay = 0.4;
        p.body = 0.3;
        return room(brush(p, rate, 403), 0.35);
    };
    r.snareSoft = [](int rate) {
        BrushParams p;
        // Nearly four times the swish of the hard stroke, with half the body, so the soft tap is
        // more brush than drum.
        p.swish = 0.015;
        p.decay = 0.3;
        p.highHz = 5500.0;
        p.body = 0.15;
        return room(brush(p, rate, 404), 0.35);
    };
    r.snare2 = [](int rate) {
        BrushParams p;
        // The stroke lasts 1.1, so the length is set to 1.2 to leave a little space after it.
        // Raise both together.
        p.sweepDuration = 1.1;
        p.length = 1.2;
        return room(brush(p, rate, 405), 0.3);
    };
    r.sideStick = [](int rate) {
        StickParams p;
        p.woodHz = 480.0;
        p.clickHz = 1600.0;
        p.noise = 0.35;
        return room(sideStick(p, rate, 406), 0.35);
    };
    // Two bursts, the fewest of any clap in this file that sets the count, and a wider spacing of
    // 0.012.
    r.clap = [](int rate) {
        ClapParams p;
        p.bursts = 2;
        p.spacing = 0.012;
        p.bandHz = 1100.0;
        p.tail = 0.18;
        return room(clap(p, rate, 407), 0.4);
    };
    r.hatClosed = [](int rate) {
        HatParams p;
        p.decay = 0.08;
        p.length = 0.25;
        // Shared by the three hats of this kit, as 0.9 is in the heavy kit, to keep them one
        // matched pair.
        p.pitch = 0.8;
        p.bandHz = 8000.0;
        p.highPassHz = 5000.0;
        return hat(p, rate, 408);
    };
    r.hatPedal = [](int rate) {
        HatParams p;
        p.decay = 0.12;
        p.length = 0.3;
        p.pitch = 0.8;
        p.attack = 0.003;
        // The highest chick level of all the pedal hats in this file.
        p.chick = 0.8;
        p.bandHz = 7000.0;
        p.highPassHz = 4000.0;
        return hat(p, rate, 409);
    };
    r.hatOpen = [](int rate) {
        HatParams p;
        p.decay = 0.8;
        p.length = 1.1;
        p.pitch = 0.8;
        p.bandHz = 8000.0;
        p.highPassHz = 5000.0;
        return hat(p, rate, 410);
    };
    const double tomHz[6] = {98.0, 123.0, 147.0, 175.0, 208.0, 247.0};
    for (int t = 0; t < 6; ++t) {
        const double hz = tomHz[t];
        r.toms[t] = [hz, t](int rate) {
            // A fixed decay of 0.6 gives every tom a length of 0.72. The small bend and attack set
            // below keep the pitch steady and the stroke light.
            TomParams p = tomParams(hz, 0.6);
            p.bend = 0.12;
            p.attack = 0.12;
            p.overtone = 0.4;
            return room(tom(p, rate, 420u + static_cast<uint32_t>(t)), 0.3);
        };
    }
    r.crash = [](int rate) {
        CymbalParams p = crashParams();
        p.decay = 2.2;
        p.noiseLevel = 0.45;
        p.brightHz = 11000.0;
        p.darkHz = 4500.0;
        return cymbal(p, rate, 430);
    };
    r.china = [](int rate) {
        CymbalParams p = chinaParams();
        // Lowered from 0.8, and the dark limit from 5000 to 4000, to tame the shared china for
        // this kit.
        p.trash = 0.5;
        p.darkHz = 4000.0;
        return cymbal(p, rate, 431);
    };
    r.splash = [](int rate) { return cymbal(splashParams(), rate, 432); };
    r.crash2 = [](int rate) {
        CymbalParams p = crashParams();
        p.decay = 2.5;
        p.lowHz = 300.0;
        p.noiseLevel = 0.4;
        p.darkHz = 4000.0;
        return cymbal(p, rate, 433);
    };
    // Dark, washy rides with a clear stick.
    r.ride = [](int rate) {
        CymbalParams p = rideParams();
        p.lowHz = 330.0;
        p.noiseLevel = 0.3;
        p.ping = 0.6;
        p.brightHz = 9000.0;
        p.darkHz = 4500.0;
        return cymbal(p, rate, 434);
    };
    r.ride2 = [](int rate) {
        // Starts again from the shared preset and not from the ride above, so the ping is 0.5 and
        // the bright limit 11000, not that ride's 0.6 and 9000.
        CymbalParams p = rideParams();
        p.lowHz = 300.0;
        p.noiseLevel = 0.4;
        p.trash = 0.15;
        p.darkHz = 4000.0;
        return cymbal(p, rate, 435);
    };
    r.rideBell = [](int rate) {
        CymbalParams p = bellParams();
        // The only bell voice here that sets its own bell frequency; the others use the
        // CymbalParams default.
        p.bellHz = 650.0;
        return cymbal(p, rate, 436);
    };
    r.tambourine = [](int rate) {
        TambourineParams p;
        p.decay = 0.2;
        return tambourine(p, rate, 437);
    };
    r.cowbell = [](int rate) {
        BellParams p;
        p.hz = 620.0;
        p.square = false;
        p.decay = 0.3;
        return bell(p, rate, 438);
    };
    return r;
}

DrumKitRecipe powerKit() {
    DrumKitRecipe r;
    r.mapFile = "GM Power Drumset.txt";
    r.folder = "Power";
    r.drums = {FileKind::Wave, 16, 48000};
    r.metal = {FileKind::Aiff, 16, 48000};
    // Fixes one large room for the whole kit, so callers choose only the wet level. Being a local
    // variable, it must be captured by value in each lambda that uses it. Size 0.75 makes the last
    // reverb argument 0.80, against 0.56 for the default room.
    auto big = [](const Sound& dry, double wet) { return room(dry, wet, 0.75, 1.2); };
    r.kick = [big](int rate) {
        KickParams p;
        p.startHz = 210.0;
        p.endHz = 50.0;
        p.sweep = 0.025;
        p.decay = 0.6;
        p.hold = 0.03;
        p.click = 0.5;
        p.drive = 2.2;
        p.length = 0.8;
        p.knock = 0.3;
        // Even the kick goes through the big room, but at 0.2, far below the 0.9 of the snare.
        return big(kick(p, rate, 501), 0.2);
    };
    // Sweep and hold are not set, so they fall back to the KickParams defaults and do not follow
    // the hard kick's 0.025 and 0.03.
    r.kickSoft = [big](int rate) {
        KickParams p;
        p.startHz = 170.0;
        p.endHz = 50.0;
        p.decay = 0.5;
        p.click = 0.2;
        p.drive = 1.5;
        p.length = 0.7;
        p.knock = 0.25;
        return big(kick(p, rate, 502), 0.2);
    };
    r.snare = [big](int rate) {
        SnareParams p;
        p.toneHz = 180.0;
        p.tone2Hz = 320.0;
        p.toneLevel = 0.8;
        p.noiseDecay = 0.45;
        p.crack = 0.5;
        p.drive = 2.0;
        return big(snare(p, rate, 503), 0.9);
    };
    // Tone level and noise decay keep their defaults here, so beyond a lower crack and drive this
    // stroke also differs from the hard snare in its body.
    r.snareSoft = [big](int rate) {
        SnareParams p;
        p.toneHz = 180.0;
        p.tone2Hz = 320.0;
        p.crack = 0.2;
        p.drive = 1.4;
        return big(snare(p, rate, 504), 0.9);
    };
    r.snare2 = [big](int rate) {
        SnareParams p;
        p.toneHz = 205.0;
        p.tone2Hz = 365.0;
        p.crack = 0.8;
        p.drive = 2.5;
        return big(snare(p, rate, 505), 0.8);
    };
    r.sideStick = [big](int rate) { return big(sideStick(StickParams{}, rate, 506), 0.5); };
    r.clap = [big](int rate) { return big(clap(ClapParams{}, rate, 507), 0.8); };
    // The closed and pedal hats skip the big room and so stay short; only the open hat below is
    // sent through it.
    r.hatClosed = [](int rate) {
        HatParams p;
        p.decay = 0.09;
        p.length = 0.25;
        p.noise = 0.4;
        return hat(p, rate, 508);
    };
    r.hatPedal = [](int rate) {
        HatParams p;
        p.decay = 0.11;
        p.length = 0.3;
        p.attack = 0.002;
        p.chick = 0.5;
        return hat(p, rate, 509);
    };
    r.hatOpen = [big](int rate) {
        HatParams p;
        p.decay = 0.9;
        p.length = 1.2;
        return big(hat(p, rate, 510), 0.3);
    };
    const double tomHz[6] = {70.0, 85.0, 102.0, 122.0, 146.0, 175.0};
    for (int t = 0; t < 6; ++t) {
        const double hz = tomHz[t];
        r.toms[t] = [big, hz, t](int rate) {
            // The decay falls by 0.06 per tom, from 1.0 at t = 0 to 0.7 at t = 5, which gives
            // lengths from 1.2 to 0.84.
            TomParams p = tomParams(hz, 1.0 - 0.06 * t);
            p.bend = 0.45;
            p.attack = 0.4;
            p.drive = 1.8;
            return big(tom(p, rate, 520u + static_cast<uint32_t>(t)), 0.7);
        };
    }
    r.crash = [](int rate) {
        CymbalParams p = crashParams();
        p.decay = 2.3;
        p.noiseLevel = 0.8;
        return cymbal(p, rate, 530);
    };
    r.china = [](int rate) { return cymbal(chinaParams(), rate, 531); };
    r.splash = [](int rate) { return cymbal(splashParams(), rate, 532); };
    r.crash2 = [](int rate) {
        CymbalParams p = crashParams();
        p.decay = 2.4;
        p.lowHz = 300.0;
        return cymbal(p, rate, 533);
    };
    r.ride = [](int rate) { return cymbal(rideParams(), rate, 534); };
    r.ride2 = [](int rate) {
        // Only the noise level changes, from 0.22 to 0.4, so this is the first ride with more
        // wash.
        CymbalParams p = rideParams();
        p.noiseLevel = 0.4;
        return cymbal(p, rate, 535);
    };
    r.rideBell = [](int rate) { return cymbal(bellParams(), rate, 536); };
    r.tambourine = [big](int rate) { return big(tambourine(TambourineParams{}, rate, 537), 0.3); };
    r.cowbell = [](int rate) {
        BellParams p;
        p.hz = 570.0;
        p.square = false;
        return bell(p, rate, 538);
    };
    return r;
}

// Every drum and hat voice passes through warm; the cymbals do not and are darkened through their
// own frequency limits instead. Where a room is used as well, it comes last.
DrumKitRecipe soulKit() {
    DrumKitRecipe r;
    r.mapFile = "GM Soul Drumset.txt";
    r.folder = "Soul";
    r.drums = {FileKind::Aiff, 16, 48000};
    r.metal = {FileKind::Aiff, 16, 48000};
    // Warm: rounded highs, a little tape-like saturation, damped heads.
    auto warm = [](Sound s, double driveAmount, double cutoff) {
        // The sound is a by-value parameter, so both steps work on a private copy. Saturation adds
        // new harmonics, so the low-pass has to come second to round them off.
        drive(s, driveAmount);
        lowpass(s, cutoff);
        return s;
    };
    r.kick = [warm](int rate) {
        KickParams p;
        p.startHz = 110.0;
        p.endHz = 60.0;
        p.sweep = 0.03;
        p.decay = 0.3;
        p.click = 0.1;
        p.thump = 0.3;
        p.tone = 3000.0;
        p.length = 0.45;
        p.knock = 0.4;
        // The cutoff is chosen per voice: 6000 for this kick, 5000 for the soft one and up to
        // 12000 for the closed hat.
        return warm(kick(p, rate, 601), 1.6, 6000.0);
    };
    r.kickSoft = [warm](int rate) {
        KickParams p;
        p.startHz = 95.0;
        p.endHz = 60.0;
        p.decay = 0.25;
        p.click = 0.02;
        p.thump = 0.3;
        p.tone = 2200.0;
        p.length = 0.4;
        p.knock = 0.35;
        return warm(kick(p, rate, 602), 1.3, 5000.0);
    };
    r.snare = [warm](int rate) {
        SnareParams p;
        p.toneHz = 210.0;
        p.tone2Hz = 370.0;
        p.toneDecay = 0.12;
        p.noiseDecay = 0.2;
        p.noiseHighHz = 7000.0;
        p.crack = 0.35;
        // Warming comes first, so the room receives the already rounded snare and its tail is not
        // driven. Size 0.5 and scale 0.6 recur for the clap and tambourine, so change them
        // together.
        return room(warm(snare(p, rate, 603), 1.8, 8000.0), 0.35, 0.5, 0.6);
    };
    r.snareSoft = [warm](int rate) {
        SnareParams p;
        p.toneHz = 210.0;
        p.tone2Hz = 370.0;
        p.toneDecay = 0.12;
        p.noiseDecay = 0.18;
        p.noiseLevel = 0.6;
        p.noiseHighHz = 6000.0;
        p.crack = 0.12;
        return room(warm(snare(p, rate, 604), 1.4, 7000.0), 0.35, 0.5, 0.6);
    };
    r.snare2 = [warm](int rate) {
        SnareParams p;
        p.toneHz = 240.0;
        p.tone2Hz = 410.0;
        p.noiseDecay = 0.15;
        p.crack = 0.5;
        return room(warm(snare(p, rate, 605), 2.0, 8000.0), 0.3, 0.5, 0.6);
    };
    // Warmed but left out of the room, unlike the snares and the clap.
    r.sideStick = [warm](int rate) {
        return warm(sideStick(StickParams{}, rate, 606), 1.3, 8000.0);
    };
    r.clap = [warm](int rate) {
        ClapParams p;
        p.bursts = 4;
        p.spacing = 0.012;
        p.bandHz = 1100.0;
        return room(warm(clap(p, rate, 607), 1.4, 7000.0), 0.4, 0.5, 0.6);
    };
    r.hatClosed = [warm](int rate) {
        HatParams p;
        p.decay = 0.07;
        p.length = 0.2;
        p.bandHz = 8000.0;
        p.highPassHz = 6000.0;
        return warm(hat(p, rate, 608), 1.2, 12000.0);
    };
    r.hatClosedSoft = [warm](int rate) {
        HatParams p;
        p.decay = 0.05;
        p.length = 0.15;
        p.bandHz = 7500.0;
        p.highPassHz = 5500.0;
        // The lowest drive amount in the kit, with a lower cutoff than the hard closed hat, 10000
        // against 12000.
        return warm(hat(p, rate, 609), 1.0, 10000.0);
    };
    r.hatPedal = [warm](int rate) {
        HatParams p;
        p.decay = 0.1;
        p.length = 0.25;
        p.attack = 0.002;
        p.chick = 0.6;
        // Unlike the other three hats, this one leaves the high-pass at the HatParams default.
        p.bandHz = 7500.0;
        return warm(hat(p, rate, 610), 1.2, 11000.0);
    };
    r.hatOpen = [warm](int rate) {
        HatParams p;
        p.decay = 0.6;
        p.length = 0.9;
        p.bandHz = 8000.0;
        p.highPassHz = 6000.0;
        return warm(hat(p, rate, 611), 1.2, 11000.0);
    };
    const double tomHz[6] = {92.0, 108.0, 128.0, 150.0, 176.0, 206.0};
    for (int t = 0; t < 6; ++t) {
        const double hz = tomHz[t];
        r.toms[t] = [warm, hz, t](int rate) {
            // The shortest toms in this file: a decay of 0.4 gives a length of 0.48.
            TomParams p = tomParams(hz, 0.4);
            p.bend = 0.2;
            p.attack = 0.2;
            p.overtone = 0.15;
            return warm(tom(p, rate, 620u + static_cast<uint32_t>(t)), 1.5, 5000.0);
        };
    }
    r.crash = [](int rate) {
        CymbalParams p = crashParams();
        p.decay = 1.8;
        // Takes the place of the warm step: the limits fall to 10000 and 4500, which darkens the
        // crash without driving it.
        p.brightHz = 10000.0;
        p.darkHz = 4500.0;
        return cymbal(p, rate, 630);
    };
    r.china = [](int rate) {
        CymbalParams p = chinaParams();
        p.darkHz = 4000.0;
        return cymbal(p, rate, 631);
    };
    r.splash = [](int rate) {
        CymbalParams p = splashParams();
        p.darkHz = 5000.0;
        return cymbal(p, rate, 632);
    };
    r.crash2 = [](int rate) {
        CymbalParams p = crashParams();
        // The same value as the preset, so this crash differs from the shared one only in its two
        // frequencies. It still rings longer than this kit's first crash, at 1.8.
        p.decay = 2.0;
        p.lowHz = 320.0;
        p.darkHz = 4000.0;
        return cymbal(p, rate, 633);
    };
    r.ride = [](int rate) {
        CymbalParams p = rideParams();
        p.brightHz = 9000.0;
        p.darkHz = 5000.0;
        return cymbal(p, rate, 634);
    };
    r.ride2 = [](int rate) {
        CymbalParams p = rideParams();
        p.lowHz = 360.0;
        p.darkHz = 4500.0;
        return cymbal(p, rate, 635);
    };
    r.rideBell = [](int rate) { return cymbal(bellParams(), rate, 636); };
    // Tambourine up front, as on many soul records.
    r.tambourine = [](int rate) {
        TambourineParams p;
        p.decay = 0.3;
        p.jingles = 30.0;
        p.spread = 0.12;
        // Shares the snares' room but skips warm, so the jingles keep their highs.
        return room(tambourine(p, rate, 637), 0.3, 0.5, 0.6);
    };
    r.cowbell = [](int rate) {
        BellParams p;
        p.hz = 545.0;
        p.square = false;
        p.decay = 0.45;
        return bell(p, rate, 638);
    };
    return r;
}

// A reduced kit: with extras off, no soft strokes, second snare, china, splash, second crash or
// second ride are assigned, and code that uses the recipe has to manage without them. No voice
// goes through a reverb.
DrumKitRecipe basicKit() {
    DrumKitRecipe r;
    r.mapFile = "Drums.smps";
    r.folder = "Basic";
    r.drums = {FileKind::Wave, 16, 44100};
    r.metal = {FileKind::Wave, 16, 44100};
    r.extras = false;
    r.kick = [](int rate) {
        KickParams p;
        p.startHz = 160.0;
        p.endHz = 54.0;
        p.decay = 0.4;
        p.drive = 1.3;
        p.length = 0.5;
        p.knock = 0.25;
        return kick(p, rate, 901);
    };
    r.snare = [](int rate) {
        SnareParams p;
        p.crack = 0.35;
        // Length and noise decay are both set explicitly, so shortening one calls for a look at
        // the other.
        p.length = 0.45;
        p.noiseDecay = 0.28;
        return snare(p, rate, 902);
    };
    r.sideStick = [](int rate) { return sideStick(StickParams{}, rate, 903); };
    r.clap = [](int rate) { return clap(ClapParams{}, rate, 904); };
    r.hatClosed = [](int rate) {
        HatParams p;
        p.decay = 0.08;
        p.length = 0.2;
        return hat(p, rate, 905);
    };
    r.hatPedal = [](int rate) {
        HatParams p;
        p.decay = 0.1;
        p.length = 0.25;
        p.attack = 0.002;
        p.chick = 0.5;
        return hat(p, rate, 906);
    };
    r.hatOpen = [](int rate) {
        HatParams p;
        p.decay = 0.6;
        p.length = 0.8;
        return hat(p, rate, 907);
    };
    for (int t = 0; t < 6; ++t) {
        r.toms[t] = [t](int rate) {
            // Uses the real kit's pitches with one fixed decay, so every tom has a length of 0.66
            // and the high ones are not shortened further.
            TomParams p = tomParams(kAcousticTomHz[t], 0.55);
            return tom(p, rate, 910u + static_cast<uint32_t>(t));
        };
    }
    r.crash = [](int rate) {
        CymbalParams p = crashParams();
        p.decay = 1.3;
        // Set along with the decay because the preset would otherwise keep its length of 2.5. The
        // ride and bell below do the same.
        p.length = 1.5;
        // All three cymbals of this kit turn stereo off; a cymbal added here should match them.
        p.stereo = false;
        return cymbal(p, rate, 920);
    };
    r.ride = [](int rate) {
        CymbalParams p = rideParams();
        p.decay = 1.5;
        p.length = 1.5;
        p.stereo = false;
        return cymbal(p, rate, 921);
    };
    r.rideBell = [](int rate) {
        CymbalParams p = bellParams();
        p.decay = 1.2;
        p.length = 1.3;
        p.stereo = false;
        return cymbal(p, rate, 922);
    };
    r.tambourine = [](int rate) { return tambourine(TambourineParams{}, rate, 923); };
    // The pitch is left to the BellParams default; the other six kits each set their own.
    r.cowbell = [](int rate) {
        BellParams p;
        p.square = false;
        p.decay = 0.35;
        return bell(p, rate, 924);
    };
    return r;
}

} // namespace kitgen
