#pragma once

// A small LV2 host for the tests, on Debian's lilv: it loads a bundle from
// its folder, instantiates the plug-in with the features a host offers (URID
// map and unmap, options with the block bounds when asked), connects every
// control port to a value it holds, and saves and restores states the way
// sessions do (port values and the plug-in's properties, through lilv) or
// the plug-in's properties alone (its state interface, called directly).

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lv2_host
{
// Gives each distinct URI a number, starting at 1 because LV2 reserves 0. The numbers mean
// something in one table alone: the same URI can be 3 here and 7 in another Plugin's table, so
// whatever moves between instances has to travel as URI text.
class Urids
{
public:
    Urids()
    {
        mapFeature = {this, [](LV2_URID_Map_Handle self, const char* uri)
                      { return static_cast<Urids*>(self)->map(uri); }};
        unmapFeature = {this, [](LV2_URID_Unmap_Handle self, LV2_URID urid)
                        { return static_cast<Urids*>(self)->unmap(urid); }};
    }
    // The two features carry this object's address as their handle, so a copy's features would
    // still lead to the first object's tables.
    Urids(const Urids&) = delete;
    Urids& operator=(const Urids&) = delete;

    LV2_URID map(const char* uri)
    {
        const auto found = ids.find(uri);
        if (found != ids.end())
            return found->second;
        // The text goes in first, so the new size is the number: the first URI gets 1 and sits at
        // index 0.
        uris.push_back(std::make_unique<std::string>(uri));
        return ids[uri] = static_cast<LV2_URID>(uris.size());
    }

    const char* unmap(LV2_URID urid) const
    {
        // Number 3 reads uris[2]; 0 and numbers not handed out yet give null.
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
    }

    LV2_URID_Map mapFeature{};
    LV2_URID_Unmap unmapFeature{};

private:
    std::map<std::string, LV2_URID> ids;
    // Each string has its own allocation, so a pointer returned by unmap() stays valid when the
    // vector grows.
    std::vector<std::unique_ptr<std::string>> uris;
};

// One lilv world with one bundle loaded.
class World
{
public:
    // With LV2's core vocabulary (lv2core), which names the plug-in classes.
    explicit World(const std::string& bundleFolder) : world(lilv_world_new())
    {
        // Loading two bundles by folder, not all installed ones, keeps other plug-ins on the
        // machine out of the tests.
        for (const auto& folder : {std::string("/usr/lib/lv2/core.lv2"), bundleFolder})
        {
            // lilv expects a bundle's URI to end in a slash, hence the one added here.
            auto* uri = lilv_new_file_uri(world, nullptr, (folder + "/").c_str());
            lilv_world_load_bundle(world, uri);
            lilv_node_free(uri);
        }
        // Both calls work on what the loaded bundles declare, so they have to follow the loop.
        lilv_world_load_specifications(world);
        lilv_world_load_plugin_classes(world);
    }
    ~World() { lilv_world_free(world); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Null when no loaded bundle declares the URI. The result belongs to the world and must not be
    // freed by the caller; the node is just the search key.
    const LilvPlugin* plugin(const char* uri) const
    {
        auto* node = lilv_new_uri(world, uri);
        const auto* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        lilv_node_free(node);
        return found;
    }

    LilvWorld* world;
};

// The host's side of KXStudio's control-input-port-change-request feature,
// from its published description: a plug-in asks, during run(), for one of
// its control input ports to be set; 0 says done.
struct PortChangeRequest
{
    void* handle;
    int (*requestChange)(void* handle, uint32_t portIndex, float value);
};
inline constexpr const char* portChangeRequestUri =
    "http://kx.studio/ns/lv2ext/control-input-port-change-request";

// A plug-in instance as a host drives it.
class Plugin
{
public:
    // With `maximumBlock`, the options feature announces it as the bound.
    // With `offersPortChanges`, the plug-in may ask for its ports to be set,
    // which this host does at once, as Ardour does before the next run.
    Plugin(World& lv2, const char* uri, double rate, std::optional<int> maximumBlock = 512,
           bool offersPortChanges = false)
        : world(lv2), plugin(lv2.plugin(uri))
    {
        if (plugin == nullptr)
            throw std::runtime_error(std::string("no plug-in ") + uri);
        const auto ports = lilv_plugin_get_num_ports(plugin);
        values.assign(ports, 0.0f);
        std::vector<float> minimum(ports), maximum(ports), defaults(ports);
        lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
        auto* controlClass = lilv_new_uri(world.world, LV2_CORE__ControlPort);
        auto* atomClass = lilv_new_uri(world.world, LV2_ATOM__AtomPort);
        for (uint32_t index = 0; index < ports; ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index(plugin, index);
            symbols[lilv_node_as_string(lilv_port_get_symbol(plugin, port))] = index;
            if (lilv_port_is_a(plugin, port, controlClass))
            {
                controls.push_back(index);
                ranges[index] = {minimum[index], maximum[index]};
                values[index] = std::isnan(defaults[index]) ? 0.0f : defaults[index];
            }
            if (lilv_port_is_a(plugin, port, atomClass))
                atoms.push_back(index);
            else if (!lilv_port_is_a(plugin, port, controlClass))
                audio.push_back(index);
        }
        lilv_node_free(controlClass);
        lilv_node_free(atomClass);

        if (maximumBlock.has_value())
        {
            block = *maximumBlock;
            const auto intType = urids.map(LV2_ATOM__Int);
            options = {{LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength),
                        sizeof(int32_t), intType, &block},
                       {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength),
                        sizeof(int32_t), intType, &minimumBlock},
                       {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
            features.push_back({LV2_OPTIONS__options, options.data()});
            features.push_back({LV2_BUF_SIZE__boundedBlockLength, nullptr});
        }
        features.push_back({LV2_URID__map, &urids.mapFeature});
        features.push_back({LV2_URID__unmap, &urids.unmapFeature});
        portChanges = {this, [](void* self, uint32_t index, float value)
                       {
                           auto& host = *static_cast<Plugin*>(self);
                           if (index >= host.values.size())
                               return 2;
                           host.values[index] = value;
                           host.portsChangedOnRequest.emplace_back(index, value);
                           return 0;
                       }};
        if (offersPortChanges)
            features.push_back({portChangeRequestUri, &portChanges});
        for (auto& feature : features)
            featureList.push_back(&feature);
        featureList.push_back(nullptr);

        instance = lilv_plugin_instantiate(plugin, rate, featureList.data());
        if (instance == nullptr)
            throw std::runtime_error("the plug-in did not instantiate");
        for (const auto index : controls)
            lilv_instance_connect_port(instance, index, &values[index]);
        for (const auto index : atoms)
        {
            sequences.emplace_back(4096 / sizeof(LV2_Atom_Sequence));
            auto& sequence = sequences.back().front();
            sequence.atom.type = urids.map(LV2_ATOM__Sequence);
            sequence.atom.size = 4096 - sizeof(LV2_Atom);
            lilv_instance_connect_port(instance, index, &sequence);
        }
    }

    ~Plugin()
    {
        if (active)
            lilv_instance_deactivate(instance);
        // Freed in the destructor's body, before the members go, so the ports, options and URID
        // tables outlast the instance.
        lilv_instance_free(instance);
    }
    // The instance holds addresses of this object's fields, so it can be neither copied nor moved.
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Turns a port symbol into its index and throws on an unknown one, so a misspelt symbol fails
    // the test instead of touching another port.
    uint32_t port(const std::string& symbol) const
    {
        const auto found = symbols.find(symbol);
        if (found == symbols.end())
            throw std::runtime_error("no port " + symbol);
        return found->second;
    }

    // Takes effect in the plug-in at the next run(); the value is stored as given, without
    // clamping to the port's range.
    void set(const std::string& symbol, float value) { values[port(symbol)] = value; }
    float get(const std::string& symbol) const { return values[port(symbol)]; }
    // A control port's range, from the bundle.
    std::pair<float, float> range(const std::string& symbol) const
    {
        return ranges.at(port(symbol));
    }
    const std::vector<uint32_t>& controlPorts() const { return controls; }
    const LilvPlugin* description() const { return plugin; }

    // The flag makes repeated calls harmless, since LV2 expects activate and deactivate to
    // alternate.
    void activate()
    {
        if (!active)
            lilv_instance_activate(instance);
        active = true;
    }

    void deactivate()
    {
        if (active)
            lilv_instance_deactivate(instance);
        active = false;
    }

    bool isActive() const { return active; }

    // One run: the audio ports in index order (inputs, then outputs).
    void run(const std::vector<float*>& buffers, uint32_t frames)
    {
        // Audio ports are connected anew for each run, so a test may pass different buffers every
        // time. Give one buffer for each audio port, with room for `frames` samples, and keep
        // `frames` within the announced maximum.
        for (size_t i = 0; i < audio.size() && i < buffers.size(); ++i)
            lilv_instance_connect_port(instance, audio[i], buffers[i]);
        for (auto& sequence : sequences)
        {
            // A sequence without events still has its 8-byte body header, so its size is 8, not 0.
            // This is done before each run, as the plug-in may have changed the buffer in the last
            // one.
            sequence.front().atom.size = sizeof(LV2_Atom_Sequence_Body);
            sequence.front().body = {};
        }
        lilv_instance_run(instance, frames);
    }

    // The whole state as a session keeps it: port values and properties.
    std::string saveSession()
    {
        // lilv collects the port values through portValue(), which reads the values array, and
        // asks the plug-in's state interface for the properties.
        auto* state = lilv_state_new_from_instance(
            plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr, portValue,
            this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, featureList.data());
        auto* text = lilv_state_to_string(world.world, &urids.mapFeature, &urids.unmapFeature,
                                          state, "urn:quorvel:test-session", nullptr);
        // The text is copied because lilv allocated it and it has to go back through lilv_free.
        std::string saved = text;
        lilv_free(text);
        lilv_state_free(state);
        return saved;
    }

    // Returns false if the text can't be read as a state. Port values arrive through
    // setPortValue(), so get() shows them at once, while the plug-in reads them in its next run.
    bool restoreSession(const std::string& saved)
    {
        auto* state = lilv_state_new_from_string(world.world, &urids.mapFeature, saved.c_str());
        if (state == nullptr)
            return false;
        lilv_state_restore(state, instance, setPortValue, this, 0, featureList.data());
        lilv_state_free(state);
        return true;
    }

    // The plug-in's presets as a host finds them: address and label, in the
    // order of their addresses.
    std::vector<std::pair<std::string, std::string>> presets() const
    {
        std::vector<std::pair<std::string, std::string>> found;
        auto* presetClass = lilv_new_uri(world.world, LV2_PRESETS__Preset);
        auto* label = lilv_new_uri(world.world, LILV_NS_RDFS "label");
        auto* related = lilv_plugin_get_related(plugin, presetClass);
        LILV_FOREACH(nodes, i, related)
        {
            const auto* preset = lilv_nodes_get(related, i);
            // The bundle's manifest may hold no more than a pointer to the preset's own file;
            // loading the resource brings in the label and the port values.
            lilv_world_load_resource(world.world, preset);
            auto* name = lilv_world_get(world.world, preset, label, nullptr);
            found.emplace_back(lilv_node_as_uri(preset),
                               name != nullptr ? lilv_node_as_string(name) : "");
            lilv_node_free(name);
        }
        lilv_nodes_free(related);
        lilv_node_free(label);
        lilv_node_free(presetClass);
        // Pairs compare by address first, which gives the promised order whatever order lilv
        // returns.
        std::sort(found.begin(), found.end());
        return found;
    }

    // A preset applied as hosts apply one: its port values (and state, if any).
    bool loadPreset(const std::string& address)
    {
        auto* node = lilv_new_uri(world.world, address.c_str());
        // This reads what is already in the world, so a preset kept in a file of its own has to be
        // loaded by presets() first. Null means that the world knows no such state.
        auto* state = lilv_state_new_from_world(world.world, &urids.mapFeature, node);
        lilv_node_free(node);
        if (state == nullptr)
            return false;
        lilv_state_restore(state, instance, setPortValue, this, 0, featureList.data());
        lilv_state_free(state);
        return true;
    }

    // The plug-in's own state interface, called directly: what it stores.
    struct Property
    {
        std::string key;
        std::string type;
        std::vector<char> value;
    };

    // Works in two steps: storeProperty() sees just the list, not the URID table, so it writes the
    // numbers as decimal text, and the loop then replaces them with URIs. That makes the result
    // usable with another Plugin, whose numbers may differ.
    std::vector<Property> saveProperties()
    {
        std::vector<Property> stored;
        stateInterface()->save(lilv_instance_get_handle(instance), storeProperty, &stored, 0,
                               featureList.data());
        for (auto& property : stored)
        {
            property.key = urids.unmap(static_cast<LV2_URID>(std::stoul(property.key)));
            property.type = urids.unmap(static_cast<LV2_URID>(std::stoul(property.type)));
        }
        return stored;
    }

    // The list must outlive the call, as the plug-in is handed pointers into it. Leaving out or
    // altering entries lets a test see how the plug-in takes an incomplete or unusual state.
    LV2_State_Status restoreProperties(const std::vector<Property>& properties)
    {
        Retrieval retrieval{this, &properties};
        return stateInterface()->restore(lilv_instance_get_handle(instance), retrieveProperty,
                                         &retrieval, 0, featureList.data());
    }

    LilvInstance* instance = nullptr;
    // What the plug-in asked this host to set: port, value.
    std::vector<std::pair<uint32_t, float>> portsChangedOnRequest;

private:
    // Null for a plug-in without the state extension; saveProperties() and restoreProperties() are
    // for plug-ins that have it.
    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    }

    static const void* portValue(const char* symbol, void* self, uint32_t* size, uint32_t* type)
    {
        auto* host = static_cast<Plugin*>(self);
        *size = sizeof(float);
        *type = host->urids.map(LV2_ATOM__Float);
        return &host->values[host->port(symbol)];
    }

    static void setPortValue(const char* symbol, void* self, const void* value, uint32_t size,
                             uint32_t type)
    {
        // A port the plug-in no longer has is passed over, as hosts do.
        auto* host = static_cast<Plugin*>(self);
        // Looked up in the map directly because port() would throw on an unknown symbol. A value
        // of another size or type is passed over too, and the port keeps what it had.
        const auto port = host->symbols.find(symbol);
        if (port != host->symbols.end() && size == sizeof(float) &&
            type == host->urids.map(LV2_ATOM__Float))
            std::memcpy(&host->values[port->second], value, sizeof(float));
    }

    static LV2_State_Status storeProperty(LV2_State_Handle handle, uint32_t key, const void* value,
                                          size_t size, uint32_t type, uint32_t)
    {
        const auto* bytes = static_cast<const char*>(value);
        // The value is copied here, since LV2 lets the plug-in discard its own data once the
        // callback returns.
        static_cast<std::vector<Property>*>(handle)->push_back(
            {std::to_string(key), std::to_string(type), std::vector<char>(bytes, bytes + size)});
        return LV2_STATE_SUCCESS;
    }

    struct Retrieval
    {
        Plugin* host;
        const std::vector<Property>* properties;
    };

    static const void* retrieveProperty(LV2_State_Handle handle, uint32_t key, size_t* size,
                                        uint32_t* type, uint32_t* flags)
    {
        auto* retrieval = static_cast<Retrieval*>(handle);
        // Compares numbers by mapping each stored URI in this host's table. With duplicate keys
        // the first entry wins, and null tells the plug-in that the key is not stored.
        for (const auto& property : *retrieval->properties)
            if (retrieval->host->urids.map(property.key.c_str()) == key)
            {
                *size = property.value.size();
                *type = retrieval->host->urids.map(property.type.c_str());
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return property.value.data();
            }
        return nullptr;
    }

    World& world;
    const LilvPlugin* plugin;
    Urids urids;
    int32_t block = 512;
    int32_t minimumBlock = 1;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> featureList;
    PortChangeRequest portChanges{};

    std::map<std::string, uint32_t> symbols;
    std::map<uint32_t, std::pair<float, float>> ranges;
    std::vector<uint32_t> controls, audio, atoms;
    std::vector<float> values;
    std::vector<std::vector<LV2_Atom_Sequence>> sequences;
    bool active = false;
};

// The plug-in's editor as a host embeds it: loaded from its binary, given a
// parent window, the plug-in instance, a resize and a touch feature; what it
// writes to the ports and tells the host is recorded.
class Editor
{
public:
    Editor(Plugin& plugin, unsigned long parentWindow)
    {
        auto* uis = lilv_plugin_get_uis(plugin.description());
        const LilvUI* ui = nullptr;
        LILV_FOREACH(uis, i, uis)
        ui = lilv_uis_get(uis, i);
        if (ui == nullptr)
            throw std::runtime_error("no UI");
        auto* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        lilv_free(path);
        const auto find = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(
            library != nullptr ? dlsym(library, "lv2ui_descriptor") : nullptr);
        descriptor = find != nullptr ? find(0) : nullptr;
        if (descriptor == nullptr)
            throw std::runtime_error("no UI descriptor");
        uri = lilv_node_as_uri(lilv_ui_get_uri(ui));
        lilv_uis_free(uis);

        resize = {this, [](LV2UI_Feature_Handle self, int width, int height)
                  {
                      static_cast<Editor*>(self)->size = {width, height};
                      return 0;
                  }};
        touch = {this, [](LV2UI_Feature_Handle self, uint32_t port, bool grabbed)
                 { static_cast<Editor*>(self)->touched.emplace_back(port, grabbed); }};
        const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(parentWindow)};
        const LV2_Feature instanceFeature{LV2_INSTANCE_ACCESS_URI,
                                          lilv_instance_get_handle(plugin.instance)};
        const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
        const LV2_Feature touchFeature{LV2_UI__touch, &touch};
        const LV2_Feature* features[] = {&parentFeature, &instanceFeature, &resizeFeature,
                                         &touchFeature, nullptr};
        for (const auto* feature : features)
            if (feature != nullptr)
                offeredFeatures.emplace_back(feature->URI);
        handle = descriptor->instantiate(
            descriptor, lilv_node_as_uri(lilv_plugin_get_uri(plugin.description())), "",
            [](LV2UI_Controller self, uint32_t port, uint32_t bufferSize, uint32_t format,
               const void* buffer)
            {
                auto& editor = *static_cast<Editor*>(self);
                // As in Ardour, whose controls the UI reaches exist only once
                // the UI is made: what the UI writes before that is lost.
                if (editor.handle != nullptr && format == 0 && bufferSize == sizeof(float))
                    editor.written.emplace_back(port, *static_cast<const float*>(buffer));
            },
            this, &widget, features);
        if (handle == nullptr)
            throw std::runtime_error("the UI did not instantiate");
        idleInterface = static_cast<const LV2UI_Idle_Interface*>(
            descriptor->extension_data(LV2_UI__idleInterface));
    }

    ~Editor()
    {
        // The cleanup code lies in the library, so the library is closed last. The Plugin must
        // still exist here, because the UI was given its instance handle.
        descriptor->cleanup(handle);
        dlclose(library);
    }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    bool offered(const std::string& feature) const
    {
        return std::find(offeredFeatures.begin(), offeredFeatures.end(), feature) !=
               offeredFeatures.end();
    }
    void idle() { idleInterface->idle(handle); }
    void portEvent(uint32_t port, float value)
    {
        descriptor->port_event(handle, port, sizeof(float), 0, &value);
    }

    std::string uri;
    LV2UI_Widget widget = nullptr;
    std::pair<int, int> size{0, 0};
    // Port and value in the order the UI wrote them, repeats included.
    std::vector<std::pair<uint32_t, float>> written;
    // True when the UI takes hold of a port's control, false when it lets go.
    std::vector<std::pair<uint32_t, bool>> touched;

private:
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2UI_Resize resize{};
    LV2UI_Touch touch{};
    std::vector<std::string> offeredFeatures;
};
} // namespace lv2_host
