// The panel as the bundle's Turtle declares it, read with lilv from the
// built bundle: the UI of the plug-in with the panel's URI, its class, its
// binary and the features it requires of a host.
#pragma once

#include <string>
#include <vector>

struct UiDeclaration {
    bool found = false;
    bool x11 = false;   // a ui:X11UI
    std::string binary; // path of the UI binary
    std::vector<std::string> requiredFeatures;
    std::vector<std::string> optionalFeatures;
    std::vector<std::string> extensionData;
};

// Looks up UI `uiUri` of plug-in `pluginUri` in the bundle folder.
UiDeclaration readUiDeclaration(const std::string& bundle, const char* pluginUri,
                                const char* uiUri);
