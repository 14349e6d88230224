// Turns a kit description into a Tamo kit: pads by General MIDI role,
// velocity layers as velocity ranges, gains and pans as zone gains, choke
// groups as voice groups; then writes NAME.txt and its sample folder beside
// the module. Everything is written into a temporary folder first and moved
// into place at the end, so a failed import leaves nothing behind.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Common/Limits.h"
#include "KitDescription.h"

namespace kitimport {

// The module's limits as the writer counts them. Choke groups of the source
// follow the hi-hats' group (kHatGroup).
constexpr size_t kMaxZoneName = kPadLabelLength; // fits a pad label of the editor
constexpr size_t kMaxKitName = kKitNameLength;
constexpr int kLastGroup = kVoiceGroupCount - 1;
constexpr size_t kMaxSetMembers = kMaxAlternatives; // kept in one set by the map reader

struct PlannedZone {
    int pad = 1; // 1-based, as the map writes it
    int rootKey = 36;
    int keyLow = 36;
    int keyHigh = 36;
    int velocityLow = 1;
    int velocityHigh = 127;
    std::string name; // the instrument's label
    std::string file; // file name inside the sample folder
    double gainLeft = 1.0;
    double gainRight = 1.0;
    int group = 0;
    int groupLimit = 0;
    int set = 0; // 0: stands alone; n: member of set n (the first member leads)
    AlternativeMode mode = AlternativeMode::RoundRobin;
    const Layer* layer = nullptr; // the source layer (valid while the Kit lives)
};

// One row of the import table.
struct PlannedInstrument {
    int pad = 1;
    std::string name;
    std::string sourceName;
    int keyLow = 36;
    int keyHigh = 36;
    int layers = 0;
    int group = 0;
};

struct KitPlan {
    std::vector<PlannedInstrument> instruments; // by pad, then key
    std::vector<PlannedZone> zones;
    int sets = 0;                     // sets of alternatives among the zones
    std::vector<std::string> dropped; // the kit's own report and what planning left out
};

// Decides pads, keys, velocity ranges, names, gains and groups, and sets of
// alternatives unless `alternatives` is false (then the first of each set
// plays). False with a message when nothing of the kit can be played.
bool planKit(const Kit& kit, KitPlan* plan, std::string* error, bool alternatives = true);

// Why a kit name cannot name a map file; empty when it can.
std::string kitNameProblem(const std::string& name);
// A kit name made of the characters the map keeps, from a source's name.
std::string defaultKitName(const std::string& sourceName);

struct WrittenKit {
    std::string mapPath;      // the bundle's NAME.txt
    std::string sampleFolder; // the folder holding the samples, in native form
    std::string folderField;  // the map's folder field (backslashes)
};

// Told before each sample is written and at the end (done == total);
// answers false to stop the import, which then leaves nothing behind.
using WriteProgress = std::function<bool(size_t done, size_t total)>;

// Writes the planned kit as `kitName`.txt into `bundleFolder` with its
// samples in Kits/Imported/<folder>. Refuses to replace an existing map.
// The samples are written into a temporary folder of the bundle first,
// named after this process, and moved into place at the end.
bool writeKit(const KitPlan& plan, const std::string& kitName, const std::string& bundleFolder,
              WrittenKit* written, std::string* error, const WriteProgress& progress = {});

// Removes the temporary folders that imports killed before they could
// clean up left in `bundleFolder`: only folders of writeKit's naming whose
// process is gone. Answers the names of those removed.
std::vector<std::string> removeAbandonedStaging(const std::string& bundleFolder);

// Removes a kit writeKit put in place.
void removeWrittenKit(const WrittenKit& written);

} // namespace kitimport
