/*
 * Loads one bundle into a lilv world of its own and copies what it says about a UI into plain
 * strings. The lookup goes from plug-in to UI, and a miss at either step returns the default
 * declaration with found still false. Nothing returned refers to lilv memory, so the world is
 * freed before returning.
 */
#include "UiDeclaration.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

namespace {
// Collects the object of each statement with this subject and predicate, giving an empty list when
// there is none. The strings are copied before the nodes that own them are freed.
std::vector<std::string> objects(LilvWorld* world, const LilvNode* subject, const char* predicate) {
    std::vector<std::string> found;
    LilvNode* property = lilv_new_uri(world, predicate);
    LilvNodes* nodes = lilv_world_find_nodes(world, subject, property, nullptr);
    LILV_FOREACH(nodes, i, nodes)
    found.push_back(lilv_node_as_string(lilv_nodes_get(nodes, i)));
    lilv_nodes_free(nodes);
    lilv_node_free(property);
    return found;
}
} // namespace

UiDeclaration readUiDeclaration(const std::string& bundle, const char* pluginUri,
                                const char* uiUri) {
    UiDeclaration declaration;
    LilvWorld* world = lilv_world_new();
    // A bundle URI has to end in a slash for lilv to resolve files inside it, so "/x/a.lv2"
    // becomes "/x/a.lv2/". The path must not be empty, because back() needs a character.
    const std::string folder = bundle.back() == '/' ? bundle : bundle + "/";
    LilvNode* bundleNode = lilv_new_file_uri(world, nullptr, folder.c_str());
    lilv_world_load_bundle(world, bundleNode);
    LilvNode* pluginNode = lilv_new_uri(world, pluginUri);
    LilvNode* uiNode = lilv_new_uri(world, uiUri);
    LilvNode* x11 = lilv_new_uri(world, LV2_UI__X11UI);
    const LilvPlugin* plugin =
        lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginNode);
    // The collection belongs to this function while `ui` only points into it, so it is freed after
    // the last use of `ui`.
    LilvUIs* uis = plugin != nullptr ? lilv_plugin_get_uis(plugin) : nullptr;
    const LilvUI* ui = uis != nullptr ? lilv_uis_get_by_uri(uis, uiNode) : nullptr;
    if (ui != nullptr) {
        // The UI's own Turtle, which the manifest names as its rdfs:seeAlso.
        lilv_world_load_resource(world, uiNode);
        declaration.found = true;
        declaration.x11 = lilv_ui_is_a(ui, x11);
        // The parsed path is allocated for the caller and is null when the URI is not a file URI;
        // `binary` then stays empty.
        char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        if (path != nullptr)
            declaration.binary = path;
        lilv_free(path);
        declaration.requiredFeatures = objects(world, uiNode, LV2_CORE__requiredFeature);
        declaration.optionalFeatures = objects(world, uiNode, LV2_CORE__optionalFeature);
        declaration.extensionData = objects(world, uiNode, LV2_CORE__extensionData);
    }
    // The collection and nodes go before the world they were made from.
    lilv_uis_free(uis);
    lilv_node_free(x11);
    lilv_node_free(uiNode);
    lilv_node_free(pluginNode);
    lilv_node_free(bundleNode);
    lilv_world_free(world);
    return declaration;
}
