// What an import leaves besides the kit itself, once the module has played
// the kit: its LV2 preset in the user's ~/.lv2 (so hosts' preset menus list
// it) and the record of every file the import made (KitManifest.h), which
// `tamo-host remove-kit` goes by.
#pragma once

#include <ostream>
#include <string>

#include "KitWriter.h"

namespace kitimport {

// The Velocity value an imported kit's preset sets when the importer
// recommends none.
constexpr float kDefaultVelocityValue = 0.5f;

struct KitRecordRequest {
    std::string modulePath; // the module that plays the kit
    std::string kitFolder;  // where the kit's map lies
    std::string kitName;
    std::string source;
    std::string format;
    float velocity = kDefaultVelocityValue; // the preset's Velocity value
    std::string lv2Folder;                  // ~/.lv2; empty: no preset
};

// Writes the preset (where `lv2Folder` is given) and the record. The
// preset's other values are the module's own for a program renamed to the
// kit, so that choosing the preset plays as `tamo-host render --kit NAME`
// does. Tells `out` where they went; false with a message when the record
// could not be written (a preset that could not be is reported and left
// out).
bool recordImportedKit(const KitRecordRequest& request, const WrittenKit& written,
                       std::ostream& out, std::string* error);

} // namespace kitimport
