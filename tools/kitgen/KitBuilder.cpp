/*
 * Conditions rendered sounds, encodes them into sample files and collects the map entries that tie
 * them to pads, keys and velocities. Sounds passed to add() are levelled and trimmed before they
 * reach write(); finished sounds can enter at write() directly. A zone that breaks a rule is still
 * written and listed, and the complaint is kept for errors(), so one run reports every bad zone.
 * finish() belongs after the last zone, because the map text is built from the records present at
 * that moment.
 */
#include "KitBuilder.h"

#include <utility>

namespace kitgen {

namespace {
// Tails are kept down to this level below the peak.
constexpr double kTailFloorDb = -60.0;
// One-shots stay short; a longer tail is faded out over the last part.
constexpr double kMaxSeconds = 2.5;
constexpr double kMaxFadeSeconds = 0.3;
} // namespace

// Empty text and a leading blank are refused too, so "Kick 1" passes while " Kick" does not.
bool isMapText(const std::string& text) {
    if (text.empty() || text[0] == ' ') {
        return false;
    }
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == ':' || c == ' ' || c == '\\';
        if (!ok) {
            return false;
        }
    }
    return true;
}

uint32_t hashOf(const std::string& text) {
    uint32_t h = 2166136261u;
    for (char c : text) {
        // The cast keeps a negative char from sign-extending into the upper bits, which would make
        // the hash depend on the platform.
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

KitBuilder::KitBuilder(std::string mapFileName, std::string folderName, FileSink fileSink)
    : mapFile(std::move(mapFileName)), folder(std::move(folderName)), sink(std::move(fileSink)) {}

void KitBuilder::check(const ZoneSpec& z) {
    const std::string where = mapFile + " zone " + z.name + ": ";
    if (z.pad < 1 || z.pad > kPadCount) {
        problems.push_back(where + "pad out of range");
    }
    if (z.name.size() > kMaxZoneName || !isMapText(z.name)) {
        problems.push_back(where + "name too long or with characters the map reader drops");
    }
    // isMapText() lets a backslash through, but in a file stem it would act as a folder separator.
    if (!isMapText(z.fileStem) || z.fileStem.find('\\') != std::string::npos) {
        problems.push_back(where + "file name with characters the map reader drops");
    }
    if (!(1 <= z.keyLow && z.keyLow <= z.rootKey && z.rootKey <= z.keyHigh && z.keyHigh <= 127)) {
        problems.push_back(where + "root key outside its key range");
    }
    if (!(1 <= z.velocityLow && z.velocityLow <= z.velocityHigh && z.velocityHigh <= 127)) {
        problems.push_back(where + "bad velocity range");
    }
    if (z.group < 0 || z.group >= kVoiceGroupCount || z.groupLimit < 0) {
        problems.push_back(where + "bad group");
    }
    // Stems are compared without extension, so a Wave and an AIFF of the same stem also count as a
    // duplicate.
    for (const std::string& s : stems) {
        if (s == z.fileStem) {
            problems.push_back(where + "file name used twice");
        }
    }
    stems.push_back(z.fileStem);
}

void KitBuilder::add(const ZoneSpec& zone, const SampleFormat& format, double peakDb,
                     const Renderer& render) {
    Sound sound = render(format.rate);
    // The filter and every length in seconds below read sound.rate, so it has to match the format
    // first.
    sound.rate = format.rate;
    // An offset would distort the measured peak and could hold the tail above the trim floor, so
    // it goes before levelling. The fade-in comes last because trimming can leave the first sample
    // well away from zero.
    removeDc(sound);
    levelAndTrim(sound, peakDb, kTailFloorDb);
    limitLength(sound, kMaxSeconds, kMaxFadeSeconds);
    fadeIn(sound);
    write(zone, format, sound);
}

void KitBuilder::write(const ZoneSpec& zone, const SampleFormat& format, const Sound& sound) {
    check(zone);
    const std::string fileName = zone.fileStem + extensionOf(format.kind);
    // The dither seed comes from folder and file name, so a rebuild gives the same bytes whatever
    // the order of the zones.
    sink("Kits/" + folder + "/" + fileName,
         encodeSound(sound, format, hashOf(folder + "/" + fileName)));

    mapfile::MapRecord record;
    record.pad = zone.pad;
    record.rootKey = zone.rootKey;
    record.name = zone.name;
    record.file = fileName;
    record.velocityLow = zone.velocityLow;
    record.velocityHigh = zone.velocityHigh;
    record.keyLow = zone.keyLow;
    record.keyHigh = zone.keyHigh;
    record.group = zone.group;
    record.groupLimit = zone.groupLimit;
    record.set = zone.set;
    record.mode = zone.mode;
    records.push_back(record);
}

bool KitBuilder::finish() {
    const std::string text =
        mapfile::sampleMapText("Tamo Drums sample map", "Kits\\" + folder, records);
    sink(mapFile, std::vector<uint8_t>(text.begin(), text.end()));
    return problems.empty();
}

} // namespace kitgen
