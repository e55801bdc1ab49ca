// Loads the built LV2 bundle the way LV2 hosts do, through Debian's lilv:
// its description, the control ports, the latency port, states as sessions
// keep them, the editor in a host window, and the format contract.

#include "FloatWav.h"
#include "FormatContract.h"
#include "Lv2Host.h"
#include "SettingsFileGuard.h"
#include "X11Wheel.h"

#include <X11/Xutil.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

#include "../AllocationCounter.h"
#include "../LockCounter.h"

namespace
{
const char* const uri = QUORVEL_LV2_URI;

// The built bundle, or another copy of it (an installed one) named by the
// environment.
std::string bundlePath()
{
    const char* installed = std::getenv("QUORVEL_LV2_BUNDLE");
    return installed != nullptr && *installed != 0 ? installed : QUORVEL_LV2_BUNDLE;
}

lv2_host::World& world()
{
    static lv2_host::World loaded(bundlePath());
    return loaded;
}

using Signal = std::vector<std::vector<float>>;

// Runs `audio` through the plug-in in place, in runs of `block` frames;
// `beforeRun(start)` may change ports before each run.
Signal runAll(lv2_host::Plugin& plugin, Signal audio, int block,
              const std::function<void(int)>& beforeRun = {})
{
    const auto frames = static_cast<int>(audio[0].size());
    for (int start = 0; start < frames; start += block)
    {
        if (beforeRun)
            beforeRun(start);
        std::vector<float*> buffers{audio[0].data() + start, audio[1].data() + start};
        buffers.push_back(buffers[0]);
        buffers.push_back(buffers[1]);
        plugin.run(buffers, static_cast<uint32_t>(std::min(block, frames - start)));
    }
    return audio;
}

Signal impulse(int frames, int at)
{
    Signal signal(2, std::vector<float>(static_cast<size_t>(frames)));
    signal[0][static_cast<size_t>(at)] = signal[1][static_cast<size_t>(at)] = 0.5f;
    return signal;
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A value of the processor's as its state (XML inside the blob) holds it.
double savedValue(const std::vector<char>& blob, const std::string& id)
{
    const std::string text(blob.begin(), blob.end());
    const auto at = text.find("<PARAM id=\"" + id + "\" value=\"");
    if (at == std::string::npos)
        return std::nan("");
    return std::stod(text.substr(at + id.size() + 20));
}

std::vector<char> processorState(lv2_host::Plugin& plugin)
{
    for (const auto& property : plugin.saveProperties())
        if (property.key == std::string(uri) + "#state")
            return property.value;
    ADD_FAILURE() << "no state property";
    return {};
}

class Lv2Plugin : public testing::Test
{
protected:
    static std::unique_ptr<lv2_host::Plugin> create(double rate = 48000.0,
                                                    std::optional<int> block = 512)
    {
        return std::make_unique<lv2_host::Plugin>(world(), uri, rate, block);
    }
};
} // namespace

// What a host's browser and generic controls show.
TEST_F(Lv2Plugin, DescribesItselfAsLv2HostsExpectIt)
{
    const auto* plugin = world().plugin(uri);
    ASSERT_NE(plugin, nullptr);
    auto* w = world().world;
    const auto text = [](LilvNode* node)
    {
        std::string value = node != nullptr ? lilv_node_as_string(node) : "";
        lilv_node_free(node);
        return value;
    };
    EXPECT_EQ(text(lilv_plugin_get_name(plugin)), QUORVEL_PRODUCT_NAME);
    EXPECT_EQ(text(lilv_plugin_get_author_name(plugin)), QUORVEL_COMPANY_NAME);
    EXPECT_EQ(text(lilv_plugin_get_author_homepage(plugin)), QUORVEL_COMPANY_URL);
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin))),
                 LV2_CORE__DistortionPlugin);

    const auto property = [&](const char* predicate)
    {
        auto* node = lilv_new_uri(w, predicate);
        auto* values = lilv_plugin_get_value(plugin, node);
        lilv_node_free(node);
        std::string value = values != nullptr && lilv_nodes_size(values) == 1
                                ? lilv_node_as_string(lilv_nodes_get_first(values))
                                : "";
        lilv_nodes_free(values);
        return value;
    };
    // A release by LV2's rules: an even, non-zero minor version and an even
    // micro version, from the project's version (major.minor.patch).
    int major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(QUORVEL_VERSION, "%d.%d.%d", &major, &minor, &patch), 3);
    EXPECT_EQ(property(LV2_CORE__minorVersion), std::to_string(2 * (100 * major + minor)));
    EXPECT_EQ(property(LV2_CORE__microVersion), std::to_string(2 * patch));
    EXPECT_EQ(property("http://usefulinc.com/ns/doap#license"), QUORVEL_LICENSE_URL);

    auto* required = lilv_plugin_get_required_features(plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u) << "a stock host offers no features at all";
    lilv_nodes_free(required);
    // What applies to the plug-in is the factory bank (the contract checks
    // its names and sound), and nothing else.
    auto* presetClass = lilv_new_uri(w, LV2_PRESETS__Preset);
    auto* related = lilv_plugin_get_related(plugin, nullptr);
    auto* presets = lilv_plugin_get_related(plugin, presetClass);
    EXPECT_GE(lilv_nodes_size(presets), 8u);
    EXPECT_EQ(lilv_nodes_size(related), lilv_nodes_size(presets));
    for (auto* nodes : {related, presets})
        lilv_nodes_free(nodes);
    lilv_node_free(presetClass);

    // The ports, in index order, with the units and kinds hosts show.
    const std::vector<std::string> symbols{"audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2",
                                           "quality",    "input",      "output",      "clip",
                                           "clipCurve",  "clipBypass", "enabled",     "latency"};
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), symbols.size());
    auto* db = lilv_new_uri(w, "http://lv2plug.in/ns/extensions/units#db");
    auto* unit = lilv_new_uri(w, "http://lv2plug.in/ns/extensions/units#unit");
    auto* toggled = lilv_new_uri(w, LV2_CORE__toggled);
    for (uint32_t index = 0; index < symbols.size(); ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index(plugin, index);
        const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        SCOPED_TRACE(symbol);
        EXPECT_EQ(symbol, symbols[index]);
        auto* units = lilv_port_get_value(plugin, port, unit);
        const bool inDecibels = units != nullptr && lilv_nodes_contains(units, db);
        lilv_nodes_free(units);
        EXPECT_EQ(inDecibels, symbol == "input" || symbol == "output" || symbol == "clip");
        EXPECT_EQ(lilv_port_has_property(plugin, port, toggled),
                  symbol == "quality" || symbol == "clipBypass" || symbol == "enabled");
    }
    lilv_node_free(db);
    lilv_node_free(unit);
    lilv_node_free(toggled);
    EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), 11u);

    // The editor asks a host for its window and the instance, nothing more:
    // a host that never idles (Audacity 3.2) may still embed it.
    auto* uis = lilv_plugin_get_uis(plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const auto* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    lilv_world_load_resource(w, lilv_ui_get_uri(ui));
    auto* requiredFeature = lilv_new_uri(w, LV2_CORE__requiredFeature);
    auto* uiNeeds = lilv_world_find_nodes(w, lilv_ui_get_uri(ui), requiredFeature, nullptr);
    std::vector<std::string> features;
    LILV_FOREACH(nodes, each, uiNeeds)
    features.emplace_back(lilv_node_as_uri(lilv_nodes_get(uiNeeds, each)));
    std::sort(features.begin(), features.end());
    EXPECT_EQ(features, (std::vector<std::string>{LV2_INSTANCE_ACCESS_URI, LV2_UI__parent}));
    lilv_nodes_free(uiNeeds);
    lilv_node_free(requiredFeature);
    lilv_uis_free(uis);
}

// What a pedalboard host (Zynthian's pages of controls, MOD's small
// displays) reads of the ports: the controls ranked with the main one first
// and the host's bypass among none of them, on pages named for their group,
// each with a short name; the presets in a named bank; the brand and label.
TEST_F(Lv2Plugin, PagesItsControlsAsPedalboardHostsDo)
{
    const auto* plugin = world().plugin(uri);
    ASSERT_NE(plugin, nullptr);
    auto* w = world().world;
    const auto node = [w](const char* address) { return lilv_new_uri(w, address); };
    // The one value of `predicate` on `subject`, as text ("" for none).
    const auto valueOf = [w](const LilvNode* subject, LilvNode* predicate)
    {
        auto* found = lilv_world_get(w, subject, predicate, nullptr);
        std::string text = found != nullptr ? lilv_node_as_string(found) : "";
        lilv_node_free(found);
        return text;
    };
    const auto portValue = [&](const LilvPort* port, LilvNode* predicate)
    {
        auto* values = lilv_port_get_value(plugin, port, predicate);
        std::string text = values != nullptr && lilv_nodes_size(values) == 1
                               ? lilv_node_as_string(lilv_nodes_get_first(values))
                               : "";
        lilv_nodes_free(values);
        return text;
    };
    auto* priority = node("http://lv2plug.in/ns/ext/port-props#displayPriority");
    auto* notOnGui = node("http://lv2plug.in/ns/ext/port-props#notOnGUI");
    auto* group = node("http://lv2plug.in/ns/ext/port-groups#group");
    auto* name = node(LV2_CORE__name);
    auto* shortName = node(LV2_CORE_PREFIX "shortName");
    auto* unit = node("http://lv2plug.in/ns/extensions/units#unit");
    auto* control = node(LV2_CORE__ControlPort);
    auto* input = node(LV2_CORE__InputPort);

    struct Shown
    {
        std::string symbol, page, shortName;
        int priority;
    };
    std::vector<Shown> shown;
    for (uint32_t index = 0; index < lilv_plugin_get_num_ports(plugin); ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index(plugin, index);
        const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        if (!lilv_port_is_a(plugin, port, control) || !lilv_port_is_a(plugin, port, input))
            continue;
        if (lilv_port_has_property(plugin, port, notOnGui))
        {
            EXPECT_EQ(symbol, "enabled") << "only the host's bypass is off the controls";
            continue;
        }
        auto* pageNode = lilv_new_uri(w, portValue(port, group).c_str());
        shown.push_back({symbol, valueOf(pageNode, name), portValue(port, shortName),
                         std::atoi(portValue(port, priority).c_str())});
        lilv_node_free(pageNode);
        EXPECT_LE(shown.back().shortName.size(), 16u) << symbol;
        EXPECT_FALSE(shown.back().shortName.empty()) << symbol;
        if (symbol == "clipCurve")
            EXPECT_EQ(portValue(port, unit), "http://lv2plug.in/ns/extensions/units#pc");
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Shown& a, const Shown& b) { return a.priority > b.priority; });
    std::vector<std::string> order, pages;
    for (const auto& control : shown)
    {
        order.push_back(control.symbol);
        pages.push_back(control.page);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"clip", "clipCurve", "input", "output", "quality",
                                               "clipBypass"}));
    EXPECT_EQ(pages, (std::vector<std::string>{"Clip", "Clip", "Gain", "Gain", "Quality", "Clip"}));

    // The bank every factory preset sits in, and what a pedalboard shows.
    auto* bank = node(LV2_PRESETS__bank);
    auto* label = node(LILV_NS_RDFS "label");
    auto* presetClass = node(LV2_PRESETS__Preset);
    auto* presets = lilv_plugin_get_related(plugin, presetClass);
    EXPECT_EQ(lilv_nodes_size(presets), 10u);
    LILV_FOREACH(nodes, each, presets)
    {
        const auto* preset = lilv_nodes_get(presets, each);
        auto* bankNode = lilv_new_uri(w, valueOf(preset, bank).c_str());
        EXPECT_EQ(valueOf(bankNode, label), "Factory") << lilv_node_as_string(preset);
        lilv_node_free(bankNode);
    }
    auto* brand = node("http://moddevices.com/ns/mod#brand");
    auto* modLabel = node("http://moddevices.com/ns/mod#label");
    EXPECT_EQ(valueOf(lilv_plugin_get_uri(plugin), brand), QUORVEL_COMPANY_NAME);
    EXPECT_EQ(valueOf(lilv_plugin_get_uri(plugin), modLabel), QUORVEL_PRODUCT_NAME);
    lilv_nodes_free(presets);
    for (auto* each : {priority, notOnGui, group, name, shortName, unit, control, input, bank,
                       label, presetClass, brand, modLabel})
        lilv_node_free(each);
}

// Without any feature (lv2apply offers none) the audio runs; the state,
// which needs the URID map, is refused.
TEST_F(Lv2Plugin, RunsWithoutFeaturesAndRefusesStateWithoutTheMap)
{
    const auto* plugin = world().plugin(uri);
    auto* instance = lilv_plugin_instantiate(plugin, 48000.0, nullptr);
    ASSERT_NE(instance, nullptr);
    std::vector<float> controls(12);
    float minimum[12], maximum[12], defaults[12];
    lilv_plugin_get_port_ranges_float(plugin, minimum, maximum, defaults);
    for (uint32_t index = 4; index < 12; ++index)
    {
        controls[index] = std::isnan(defaults[index]) ? 0.0f : defaults[index];
        lilv_instance_connect_port(instance, index, &controls[index]);
    }
    controls[4] = 1.0f; // HQ
    Signal audio = impulse(4096, 100);
    for (uint32_t index = 0; index < 4; ++index)
        lilv_instance_connect_port(instance, index, audio[index % 2].data());
    lilv_instance_activate(instance);
    lilv_instance_run(instance, 4096);
    EXPECT_EQ(controls[11], 49.0f);
    EXPECT_EQ(format_contract::peakAt(audio[0]), 149);

    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    ASSERT_NE(state, nullptr);
    const auto status = state->save(
        lilv_instance_get_handle(instance),
        [](LV2_State_Handle, uint32_t, const void*, size_t, uint32_t, uint32_t)
        { return LV2_STATE_SUCCESS; },
        nullptr, 0, nullptr);
    EXPECT_EQ(status, LV2_STATE_ERR_NO_FEATURE);
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
}

// The latency port holds the delay of the audio of the same run: hosts
// align what that run produced by it, from the first run on.
TEST_F(Lv2Plugin, TheLatencyPortCarriesTheDelayOfItsOwnRun)
{
    const struct
    {
        const char* what;
        bool bypassed;
        bool restored;
        int block;
    } cases[] = {
        {"HQ set before the first run", false, false, 512},
        {"in runs of 64", false, false, 64},
        {"with the host bypass on", true, false, 512},
        {"HQ from a state restored before the first run", false, true, 512},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto plugin = create();
        if (c.restored)
        {
            auto source = create();
            source->set("quality", 1.0f);
            const auto saved = source->saveProperties();
            ASSERT_EQ(plugin->restoreProperties(saved), LV2_STATE_SUCCESS);
        }
        else
        {
            plugin->set("quality", 1.0f);
        }
        plugin->set("enabled", c.bypassed ? 0.0f : 1.0f);
        plugin->activate();
        auto audio = impulse(c.block, 10);
        audio = runAll(*plugin, audio, c.block);
        EXPECT_EQ(plugin->get("latency"), 49.0f);
        EXPECT_EQ(format_contract::peakAt(audio[0]), 59);

        // Switched off between runs: the next run's audio and port agree.
        // A restored HQ holds while the host's port stays where it was.
        plugin->set("quality", 0.0f);
        auto later = runAll(*plugin, impulse(c.block, 10), c.block);
        const int delay = c.restored ? 49 : 0;
        EXPECT_EQ(plugin->get("latency"), static_cast<float>(delay));
        EXPECT_EQ(format_contract::peakAt(later[0]), 10 + delay);
    }
}

// A session saved with the earlier release (JUCE's LV2 wrapper: the
// processor's blob as base-64 text, no ports for the parameters) reopens
// with its settings and sounds as the render tool does with them; the
// host's controls, still at their defaults, change nothing until moved.
TEST_F(Lv2Plugin, ASessionOfTheEarlierReleaseReopensWithItsSettingsAndSound)
{
    const auto session =
        readText(std::filesystem::path(QUORVEL_FIXTURES_DIR) / "juce-era-session.ttl");
    auto plugin = create();
    ASSERT_TRUE(plugin->restoreSession(session));
    plugin->activate();
    const auto input = float_wav::read(std::string(QUORVEL_REFERENCE_DIR) + "/in.wav");
    const auto output = runAll(*plugin, input.samples, 512);
    const auto expected =
        float_wav::read(std::string(QUORVEL_REFERENCE_DIR) + "/juce-era-settings.wav");
    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < output[channel].size(); ++i)
            ASSERT_EQ(output[channel][i], expected.samples[channel][i])
                << "channel " << channel << " frame " << i;

    const auto state = processorState(*plugin);
    const std::pair<const char*, double> settings[] = {
        {"clip", 12.0}, {"clipCurve", 100.0}, {"quality", 1.0}, {"input", -3.5}, {"output", 2.25}};
    for (const auto& [id, value] : settings)
        EXPECT_EQ(savedValue(state, id), value) << id;

    // A control the host then moves is taken.
    plugin->set("clip", 3.0f);
    runAll(*plugin, Signal(2, std::vector<float>(512)), 512);
    EXPECT_EQ(savedValue(processorState(*plugin), "clip"), 3.0);
    EXPECT_EQ(savedValue(processorState(*plugin), "clipCurve"), 100.0);
}

// A host that offers to set the plug-in's ports on request learns the values
// of an earlier release's session when it is restored: its controls show
// what plays, a control set to a value it shows does what it says, and a
// session saved after that holds port values that are the ones that play.
TEST_F(Lv2Plugin, AHostThatSetsPortsOnRequestLearnsARestoredSessionsValues)
{
    const auto session =
        readText(std::filesystem::path(QUORVEL_FIXTURES_DIR) / "juce-era-session.ttl");
    auto plugin = std::make_unique<lv2_host::Plugin>(world(), uri, 48000.0, 512, true);
    ASSERT_TRUE(plugin->restoreSession(session));
    plugin->activate();
    runAll(*plugin, Signal(2, std::vector<float>(512)), 512);
    const std::pair<const char*, float> restored[] = {{"clip", 12.0f},   {"clipCurve", 100.0f},
                                                      {"quality", 1.0f}, {"input", -3.5f},
                                                      {"output", 2.25f}, {"clipBypass", 0.0f}};
    for (const auto& [id, value] : restored)
        EXPECT_EQ(plugin->get(id), value) << id;
    EXPECT_EQ(plugin->portsChangedOnRequest.size(), 5u) << "only the ports that differed";

    // HQ shows on: switching it off, as the control shows, turns it off.
    EXPECT_EQ(plugin->get("latency"), 49.0f);
    plugin->set("quality", 0.0f);
    runAll(*plugin, Signal(2, std::vector<float>(512)), 512);
    EXPECT_EQ(plugin->get("latency"), 0.0f);

    const auto state = processorState(*plugin);
    for (const auto& [id, value] : restored)
        EXPECT_EQ(savedValue(state, id), plugin->get(id)) << id;
    EXPECT_TRUE(plugin->portsChangedOnRequest.size() == 5u) << "no more requests";
}

// A mono host feeds one buffer to both inputs; another may connect the
// outputs across the inputs. Either way each channel is processed as its own.
// A state restores every value it holds, whatever the ports hold: one whose
// clip is at its default still brings clip back there from where the
// host's port had set it.
TEST_F(Lv2Plugin, ARestoredStateSetsEveryValueItHoldsWhateverThePortsHold)
{
    auto source = create();
    source->set("input", 3.0f);
    const auto saved = source->saveProperties();

    auto plugin = create();
    plugin->set("clip", 4.0f);
    plugin->activate();
    runAll(*plugin, Signal(2, std::vector<float>(512)), 512);
    ASSERT_EQ(plugin->restoreProperties(saved), LV2_STATE_SUCCESS);
    runAll(*plugin, Signal(2, std::vector<float>(512)), 512);
    EXPECT_EQ(savedValue(processorState(*plugin), "clip"), 0.0);
    EXPECT_EQ(savedValue(processorState(*plugin), "input"), 3.0);
}

TEST_F(Lv2Plugin, SharedAndCrossedBuffersAreProcessedAsSeparateChannels)
{
    const auto noise = [](int channel)
    {
        std::vector<float> samples(1024);
        for (int i = 0; i < 1024; ++i)
            samples[static_cast<size_t>(i)] = 0.5f * format_contract::loud(channel, i);
        return samples;
    };
    const auto expected = [&]
    {
        auto plugin = create();
        plugin->set("clip", 9.0f);
        plugin->activate();
        return runAll(*plugin, {noise(0), noise(0)}, 512);
    }();

    auto plugin = create();
    plugin->set("clip", 9.0f);
    plugin->activate();
    // One input buffer for both channels, the outputs apart.
    auto mono = noise(0);
    std::vector<float> left(1024), right(1024);
    plugin->run({mono.data(), mono.data(), left.data(), right.data()}, 1024);
    EXPECT_EQ(left, expected[0]);
    EXPECT_EQ(right, expected[1]);

    // Each output on the other channel's input.
    auto plugin2 = create();
    plugin2->set("clip", 9.0f);
    plugin2->activate();
    auto a = noise(0), b = noise(0);
    plugin2->run({a.data(), b.data(), b.data(), a.data()}, 1024);
    EXPECT_EQ(b, expected[0]);
    EXPECT_EQ(a, expected[1]);
}

TEST_F(Lv2Plugin, RunNeitherAllocatesNorLocks)
{
    ASSERT_TRUE(testing_support::allocationCountingAvailable());
    auto plugin = create();
    plugin->set("quality", 1.0f);
    plugin->activate();
    Signal audio(2, std::vector<float>(2048, 0.8f));
    std::vector<float*> buffers{audio[0].data(), audio[1].data(), audio[0].data(), audio[1].data()};
    plugin->run(buffers, 512); // warmed up

    testing_support::ScopedAllocationCount allocations;
    testing_support::ScopedLockCount locks;
    for (int run = 0; run < 50; ++run)
    {
        plugin->set("clip", 0.25f * static_cast<float>(run % 40));
        plugin->set("enabled", run % 10 == 9 ? 0.0f : 1.0f);
        plugin->set("quality", run % 20 < 10 ? 1.0f : 0.0f);
        plugin->run(buffers, run % 3 == 0 ? 2048 : 512); // beyond the bound too
    }
    EXPECT_EQ(allocations.count(), 0);
    if (testing_support::lockCountingAvailable())
        EXPECT_EQ(locks.count(), 0);

    // The counter counts: saving announces the changes, which locks.
    testing_support::ScopedLockCount savingLocks;
    processorState(*plugin);
    if (testing_support::lockCountingAvailable())
        EXPECT_GT(savingLocks.count(), 0);
}

namespace
{
// A host's window on the display; the virtual display runs no window
// manager, so the atoms one would have made are made here.
struct HostWindow
{
    HostWindow()
    {
        // The virtual display may turn a connection away for a moment
        // (EAGAIN) while it still tears down the previous test's.
        for (int attempt = 0; attempt < 50 && display == nullptr; ++attempt)
        {
            display = XOpenDisplay(nullptr);
            if (display == nullptr && std::getenv("DISPLAY") != nullptr)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (display == nullptr)
            return;
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        for (const char* atom : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW",
                                 "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                                 "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
            XInternAtom(display, atom, False);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 800, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~HostWindow()
    {
        if (display == nullptr)
            return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    // Whether there is a display to open editors on; where one is required,
    // a test without it fails.
    bool opened() const
    {
        if (display == nullptr && std::getenv("QUORVEL_REQUIRE_DISPLAY") != nullptr)
            ADD_FAILURE() << "no display";
        return display != nullptr;
    }

    std::vector<::Window> children() const
    {
        ::Window root = 0, parent = 0, *list = nullptr;
        unsigned int count = 0;
        XQueryTree(display, window, &root, &parent, &list, &count);
        std::vector<::Window> found(list, list + count);
        if (list != nullptr)
            XFree(list);
        return found;
    }

    Display* display = nullptr;
    ::Window window = 0;
};

void idleFor(lv2_host::Editor& editor, int milliseconds)
{
    for (int i = 0; i < milliseconds / 10; ++i)
    {
        editor.idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
} // namespace

// The editor inside the host's window: its size told through ui:resize,
// the editor's changes sent to the ports with the touch of a gesture, the
// host's changes (through the run) shown, and the host's controls brought
// to what a restored state holds.
TEST_F(Lv2Plugin, EditorOpensInTheHostsWindowAndTalksThroughThePorts)
{
    HostWindow host;
    if (!host.opened())
        GTEST_SKIP() << "no display";
    const format_tests::SettingsFileGuard noSettings;
    auto plugin = create();
    auto source = create();
    source->set("clip", 6.0f);
    ASSERT_EQ(plugin->restoreProperties(source->saveProperties()), LV2_STATE_SUCCESS);
    plugin->activate();

    float clip = 6.0f;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        lv2_host::Editor editor(*plugin, host.window);
        idleFor(editor, 200);
        EXPECT_EQ(editor.size, std::make_pair(218, 523));
        ASSERT_EQ(host.children().size(), 1u) << "the editor's window inside the host's";
        const auto clipPort = plugin->port("clip");
        bool told = false;
        for (const auto& [port, value] : editor.written)
            told = told || (port == clipPort && value == clip);
        EXPECT_TRUE(told) << "the host's clip control brought to the plug-in's " << clip << " dB";
        editor.written.clear();

        // A turn of the mouse wheel over the clip knob (its centre at 108,
        // 394 on the panel), until the host hears of it.
        auto* display = host.display;
        const auto editorWindow = host.children().front();
        for (int turn = 1; turn <= 20 && editor.written.empty(); ++turn)
        {
            x11_input::turnWheelUp(display, editorWindow, 108, 394,
                                   static_cast<Time>(1000 * (20 * round + turn)));
            idleFor(editor, 100);
        }
        ASSERT_FALSE(editor.written.empty()) << "the editor's change went to the host";
        EXPECT_EQ(editor.written.back().first, clipPort);
        EXPECT_GT(editor.written.back().second, clip);
        clip = editor.written.back().second;
        ASSERT_GE(editor.touched.size(), 2u);
        EXPECT_EQ(editor.touched.front(), std::make_pair(clipPort, true));
        EXPECT_EQ(editor.touched.back(), std::make_pair(clipPort, false));
    }
}

// A value the host put into a port is the host's: saving a session with the
// editor open must not send it back to the host as though the editor had
// made it (the host would take it for a user's move).
TEST_F(Lv2Plugin, ASaveWithTheEditorOpenSendsTheHostsOwnChangesNowhere)
{
    HostWindow host;
    if (!host.opened())
        GTEST_SKIP() << "no display";
    const format_tests::SettingsFileGuard noSettings;
    auto plugin = create();
    plugin->activate();
    lv2_host::Editor editor(*plugin, host.window);
    idleFor(editor, 200);
    editor.written.clear();

    plugin->set("clip", 5.0f);
    runAll(*plugin, Signal(2, std::vector<float>(512)), 512);
    plugin->saveProperties();
    idleFor(editor, 200);
    EXPECT_EQ(savedValue(processorState(*plugin), "clip"), 5.0);
    for (const auto& [port, value] : editor.written)
        EXPECT_NE(port, plugin->port("clip")) << "sent " << value << " back to the host";
}

namespace
{
// The editor's window as the display shows it, one 0xRRGGBB per pixel.
std::vector<unsigned long> pixelsOf(Display* display, ::Window window, int width, int height)
{
    std::vector<unsigned long> pixels;
    auto* image = XGetImage(display, window, 0, 0, static_cast<unsigned int>(width),
                            static_cast<unsigned int>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}
} // namespace

// A host that offers no idle feature (Audacity 3.2 through suil, which
// calls the editor's idle interface itself if there is one, as here): the
// editor shows, follows the host's changes to the ports and draws its
// meters from the playing instance.
TEST_F(Lv2Plugin, EditorFollowsThePortsAndDrawsItsMetersWithoutTheIdleFeature)
{
    HostWindow host;
    if (!host.opened())
        GTEST_SKIP() << "no display";
    const format_tests::SettingsFileGuard noSettings;
    auto plugin = create();
    plugin->activate();
    lv2_host::Editor editor(*plugin, host.window);
    ASSERT_FALSE(editor.offered(LV2_UI__idleInterface));
    idleFor(editor, 200);
    ASSERT_EQ(host.children().size(), 1u);
    const auto window = host.children().front();
    constexpr int width = 218, height = 523;
    const auto before = pixelsOf(host.display, window, width, height);
    ASSERT_EQ(before.size(), static_cast<size_t>(width * height));

    // The host turns clip up and plays a loud tone, telling the editor of
    // the port as hosts do; suil's pace of idle calls, 30 a second.
    plugin->set("clip", 9.0f);
    editor.portEvent(plugin->port("clip"), 9.0f);
    Signal tone(2, std::vector<float>(512));
    for (int round = 0; round < 30; ++round)
    {
        for (size_t i = 0; i < tone[0].size(); ++i)
            tone[0][i] = tone[1][i] = 0.9f * std::sin(0.05f * static_cast<float>(i));
        runAll(*plugin, tone, 512);
        editor.idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    const auto after = pixelsOf(host.display, window, width, height);
    ASSERT_EQ(after.size(), before.size());
    const auto at = [&](const std::vector<unsigned long>& pixels, int x, int y)
    { return pixels[static_cast<size_t>(y * width + x)]; };
    int knobChanged = 0;
    for (int y = 339; y < 450; ++y)
        for (int x = 59; x < 158; ++x)
            knobChanged += at(before, x, y) != at(after, x, y) ? 1 : 0;
    EXPECT_GT(knobChanged, 300) << "the clip knob turned to 9 dB";
    for (const auto& [x, y] : {std::pair{60, 499}, {60, 505}, {168, 499}, {168, 505}})
    {
        EXPECT_NE(at(before, x, y), 0xFFFFFFu) << x << ", " << y << ": the meter at rest";
        EXPECT_EQ(at(after, x, y), 0xFFFFFFu) << x << ", " << y << ": the meter lit";
    }
}

namespace
{
// The format contract through the in-process host. An LV2 instance lives at
// one rate: a host that changes it makes a new instance and carries the
// session over, as here. Mono hosts feed one buffer to both inputs.
class Lv2Contract : public Lv2Plugin, public testing::WithParamInterface<format_contract::Check>
{
protected:
    class Layer final : public format_contract::Layer
    {
    public:
        Layer() : plugin(create()) {}

        void prepare(double sampleRate, int maximumBlock, int channels) override
        {
            plugin->deactivate();
            if (sampleRate != rate)
            {
                const auto session = plugin->saveSession();
                plugin = create(sampleRate, maximumBlock);
                plugin->restoreSession(session);
                rate = sampleRate;
            }
            (void)channels; // each run says how many it feeds
            plugin->activate();
        }

        void release() override { plugin->deactivate(); }

        void setParameter(const char* id, double normalised) override
        {
            if (id == nullptr)
            {
                // A number that is not finite goes into the port as it is.
                if (std::isfinite(normalised))
                    bypassed = normalised >= 0.5;
                plugin->set("enabled", std::isfinite(normalised) ? (bypassed ? 0.0f : 1.0f)
                                                                 : static_cast<float>(normalised));
                return;
            }
            const auto [low, high] = plugin->range(id);
            plugin->set(id, static_cast<float>(low + normalised * (high - low)));
        }

        // What the plug-in holds, as its state says: LV2 gives a host no
        // other way to read it back.
        double parameter(const char* id) override
        {
            // The port is the host's: holding a number that is not finite, it
            // tells nothing of what the plug-in plays (the contract listens).
            if (id == nullptr)
                return std::isfinite(plugin->get("enabled"))
                           ? (plugin->get("enabled") < 0.5f ? 1.0 : 0.0)
                           : (bypassed ? 1.0 : 0.0);
            const auto [low, high] = plugin->range(id);
            return (savedValue(processorState(*plugin), id) - low) / (high - low);
        }

        // Hosts run a plug-in only while it is active; a block outside that
        // is the host's to drop.
        void process(float* const* in, float* const* out, int channels, int frames) override
        {
            for (int channel = 0; channel < channels; ++channel)
                std::copy_n(in[channel], frames, out[channel]);
            if (!plugin->isActive())
                return;
            if (channels == 1)
            {
                spare.resize(static_cast<size_t>(frames));
                plugin->run({out[0], out[0], out[0], spare.data()}, static_cast<uint32_t>(frames));
                return;
            }
            plugin->run({out[0], out[1], out[0], out[1]}, static_cast<uint32_t>(frames));
        }

        std::vector<format_contract::Published> parameters() override
        {
            std::vector<format_contract::Published> published;
            const auto* description = plugin->description();
            for (const auto index : plugin->controlPorts())
            {
                const auto* port = lilv_plugin_get_port_by_index(description, index);
                const std::string symbol =
                    lilv_node_as_string(lilv_port_get_symbol(description, port));
                if (symbol == "latency")
                    continue;
                auto* name = lilv_port_get_name(description, port);
                LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
                lilv_port_get_range(description, port, &defaultValue, &minimum, &maximum);
                const double low = lilv_node_as_float(minimum), high = lilv_node_as_float(maximum);
                double normalised = (lilv_node_as_float(defaultValue) - low) / (high - low);
                if (symbol == "enabled")
                    normalised = 1.0 - normalised;
                published.push_back({lilv_node_as_string(name), normalised});
                for (auto* node : {name, defaultValue, minimum, maximum})
                    lilv_node_free(node);
            }
            return published;
        }

        int latency() override { return static_cast<int>(plugin->get("latency")); }

        std::vector<char> save() override { return processorState(*plugin); }

        bool load(const std::vector<char>& state) override
        {
            return plugin->restoreProperties({{std::string(uri) + "#state", LV2_ATOM__Chunk,
                                               state}}) == LV2_STATE_SUCCESS;
        }

        std::pair<int, int> editorSize() override
        {
            HostWindow host;
            if (host.display == nullptr)
                return {0, 0};
            lv2_host::Editor editor(*plugin, host.window);
            idleFor(editor, 50);
            return editor.size;
        }

        std::vector<std::string> factoryPresets() override
        {
            std::vector<std::string> labels;
            for (const auto& preset : plugin->presets())
                labels.push_back(preset.second);
            return labels;
        }

        bool loadFactoryPreset(const std::string& name) override
        {
            for (const auto& [address, label] : plugin->presets())
                if (label == name)
                    return plugin->loadPreset(address);
            return false;
        }

    private:
        std::unique_ptr<lv2_host::Plugin> plugin;
        double rate = 48000.0;
        std::vector<float> spare;
        bool bypassed = false; // the last host bypass set with a number
    };
};
} // namespace

TEST_P(Lv2Contract, Holds)
{
    GetParam().run({[] { return std::make_unique<Layer>(); }, "Enabled",
                    /* hostBypassInState: the host keeps the enabled port */ false,
                    /* refusesDamagedState */ true,
                    /* blocksBeyondTheMaximum */ true});
}

INSTANTIATE_TEST_SUITE_P(Lv2Plugin, Lv2Contract, testing::ValuesIn(format_contract::checks()),
                         format_contract::nameOf);
