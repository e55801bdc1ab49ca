// Loads the built CLAP plug-in the way a host does (the file, clap_entry,
// the plug-in factory, the extensions) and checks what hosts see.

#include "../ParameterTexts.h"
#include "ClapHost.h"
#include "FloatWav.h"
#include "FormatContract.h"
#include "ParameterIds.h"
#include "SettingsFileGuard.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include "../AllocationCounter.h"
#include "../LockCounter.h"
#include "X11Wheel.h"
#endif

namespace
{
// The built plug-in, or another copy of it (an installed one) named by the
// environment.
std::string pluginPath()
{
    const char* installed = std::getenv("QUORVEL_CLAP_BINARY");
    return installed != nullptr && *installed != 0 ? installed : QUORVEL_CLAP_BINARY;
}

// The VST3 build's ids, so that automation moves between the formats.
Clap::Id idOf(const std::string& id)
{
    return format_tests::hashedId(id);
}
using format_tests::bypassId;

std::vector<uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

using Signal = std::vector<std::vector<float>>;

Signal impulse(int channels, int frames, int at)
{
    Signal signal(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
    for (auto& channel : signal)
        channel[static_cast<size_t>(at)] = 0.5f;
    return signal;
}

using format_contract::peakAt;

class ClapPlugin : public testing::Test
{
protected:
    static void SetUpTestSuite() { module = std::make_unique<clap_host::Module>(pluginPath()); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override
    {
        ASSERT_NE(module->entry, nullptr) << "no clap_entry in " << pluginPath();
        ASSERT_NE(module->factory, nullptr);
    }

    // The host here keeps to the ABI's threads (where the plug-in checks them).
    void TearDown() override
    {
        const auto reported = clap_host::takeMisbehaviour();
        EXPECT_TRUE(reported.empty()) << reported.front();
    }

    static std::unique_ptr<clap_host::Plugin> create()
    {
        auto plugin = std::make_unique<clap_host::Plugin>(*module, QUORVEL_CLAP_ID);
        EXPECT_NE(plugin->plugin, nullptr);
        return plugin;
    }

    static void set(clap_host::Plugin& plugin, const char* id, double value)
    {
        clap_host::EventList events;
        events.addValue(0, id == nullptr ? bypassId : idOf(id), value);
        plugin.flush(events);
    }

    static inline std::unique_ptr<clap_host::Module> module;
};
} // namespace

TEST_F(ClapPlugin, EntryAndFactoryOfferOnePluginWithItsIdentity)
{
    EXPECT_EQ(module->entry->clapVersion.major, 1u);
    const auto* factory = module->factory;
    ASSERT_EQ(factory->getPluginCount(factory), 1u);
    EXPECT_EQ(factory->getPluginDescriptor(factory, 1), nullptr);
    const auto* descriptor = factory->getPluginDescriptor(factory, 0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(descriptor->id, "audio.velmora.quorvel");
    EXPECT_STREQ(descriptor->name, QUORVEL_PRODUCT_NAME);
    EXPECT_STREQ(descriptor->vendor, QUORVEL_COMPANY_NAME);
    EXPECT_STREQ(descriptor->url, "https://velmora.audio");
    EXPECT_STREQ(descriptor->version, QUORVEL_VERSION);
    EXPECT_GT(std::strlen(descriptor->description), 10u);
    std::vector<std::string> features;
    for (auto* const* feature = descriptor->features; *feature != nullptr; ++feature)
        features.emplace_back(*feature);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "distortion", "mono", "stereo"}));

    clap_host::Host host;
    EXPECT_EQ(factory->createPlugin(factory, host.get(), "audio.velmora.other"), nullptr);
}

TEST_F(ClapPlugin, HasOneMainPortEachWayMonoOrStereo)
{
    auto plugin = create();
    const auto* p = plugin->plugin;
    const auto port = [&](bool input)
    {
        Clap::AudioPortInfo info{};
        EXPECT_TRUE(plugin->ports->get(p, 0, input, &info));
        return info;
    };
    for (const bool input : {true, false})
    {
        EXPECT_EQ(plugin->ports->count(p, input), 1u);
        EXPECT_FALSE(plugin->ports->get(p, 1, input, nullptr));
        EXPECT_EQ(port(input).channelCount, 2u);
        EXPECT_STREQ(port(input).portType, "stereo");
        EXPECT_TRUE(port(input).flags & Clap::audioPortIsMain);
    }
    EXPECT_EQ(plugin->extension<void>("clap.note-ports"), nullptr);

    ASSERT_EQ(plugin->configs->count(p), 2u);
    Clap::AudioPortsConfig mono{}, stereo{};
    ASSERT_TRUE(plugin->configs->get(p, 0, &mono));
    ASSERT_TRUE(plugin->configs->get(p, 1, &stereo));
    EXPECT_EQ(mono.mainInputChannelCount, 1u);
    EXPECT_EQ(mono.mainOutputChannelCount, 1u);
    EXPECT_EQ(stereo.mainOutputChannelCount, 2u);

    ASSERT_TRUE(plugin->configs->select(p, mono.id));
    EXPECT_EQ(port(true).channelCount, 1u);
    EXPECT_STREQ(port(false).portType, "mono");
    ASSERT_TRUE(plugin->activate(48000.0, 256));
    EXPECT_FALSE(plugin->configs->select(p, stereo.id)) << "only while deactivated";
    plugin->deactivate();
    EXPECT_TRUE(plugin->configs->select(p, stereo.id));
    EXPECT_EQ(port(false).channelCount, 2u);
}

TEST_F(ClapPlugin, PublishesTheSixParametersThenTheHostBypass)
{
    const struct
    {
        const char* id;
        const char* name;
        double min, max, defaultValue;
        bool stepped;
    } expected[] = {
        {"quality", "Quality", 0.0, 1.0, 0.0, true},
        {"input", "Input Gain", -20.0, 20.0, 0.0, false},
        {"output", "Output Gain", -20.0, 20.0, 0.0, false},
        {"clip", "Clip", 0.0, 15.0, 0.0, false},
        {"clipCurve", "Clip Curve", 0.0, 100.0, 80.0, false},
        {"clipBypass", "Clip Bypass", 0.0, 1.0, 0.0, true},
        {nullptr, "Bypass", 0.0, 1.0, 0.0, true},
    };
    auto plugin = create();
    const auto* p = plugin->plugin;
    ASSERT_EQ(plugin->params->count(p), 7u);
    for (uint32_t index = 0; index < 7; ++index)
    {
        const auto& e = expected[index];
        SCOPED_TRACE(e.name);
        Clap::ParamInfo info{};
        ASSERT_TRUE(plugin->params->getInfo(p, index, &info));
        EXPECT_EQ(info.id, e.id != nullptr ? idOf(e.id) : bypassId);
        EXPECT_EQ(info.minValue, e.min);
        EXPECT_EQ(info.maxValue, e.max);
        EXPECT_EQ(info.defaultValue, e.defaultValue);
        EXPECT_EQ(plugin->value(info.id), e.defaultValue);
        EXPECT_TRUE(info.flags & Clap::paramIsAutomatable);
        EXPECT_EQ((info.flags & Clap::paramIsStepped) != 0, e.stepped);
        EXPECT_EQ((info.flags & Clap::paramIsBypass) != 0, e.id == nullptr);
    }
    Clap::ParamInfo beyond{};
    EXPECT_FALSE(plugin->params->getInfo(p, 7, &beyond));

    // Texts both ways: the parameters' own texts, with the unit, since CLAP
    // has no field for it.
    const struct
    {
        const char* id;
        double value;
        const char* text;
    } texts[] = {
        {"clip", 7.5, "7.50 dB"}, {"input", -3.25, "-3.25 dB"}, {"clipCurve", 40.0, "40.00"},
        {"quality", 1.0, "On"},   {"clipBypass", 0.0, "Off"},   {nullptr, 1.0, "On"},
    };
    for (const auto& t : texts)
    {
        SCOPED_TRACE(t.text);
        const auto id = t.id != nullptr ? idOf(t.id) : bypassId;
        char text[64] = {};
        ASSERT_TRUE(plugin->params->valueToText(p, id, t.value, text, sizeof(text)));
        EXPECT_STREQ(text, t.text);
        double back = -100.0;
        ASSERT_TRUE(plugin->params->textToValue(p, id, text, &back));
        EXPECT_NEAR(back, t.value, 1e-6);
    }
    char text[8];
    EXPECT_FALSE(plugin->params->valueToText(p, 12345, 0.0, text, sizeof(text)));

    // What a person types, and what is not a value at all: as the one
    // reading of a parameter's text says; the host bypass as a switch.
    for (const auto& c : parameter_texts::cases)
    {
        SCOPED_TRACE(std::string(c.id) + " '" + c.text + "'");
        double value = -100.0;
        EXPECT_EQ(plugin->params->textToValue(p, idOf(c.id), c.text, &value),
                  c.nearest.has_value());
        if (c.nearest.has_value())
            EXPECT_NEAR(value, *c.nearest, 1e-6);
    }
    for (const auto& [typed, on] : {std::pair{"off", 0.0}, {" TRUE ", 1.0}, {"maybe", -1.0}})
    {
        double value = -100.0;
        EXPECT_EQ(plugin->params->textToValue(p, bypassId, typed, &value), on >= 0.0) << typed;
        if (on >= 0.0)
            EXPECT_EQ(value, on) << typed;
    }
}

// The page of remote controls a host maps its controllers to, as the host
// reads it: the six parameters in the order a user reaches for them.
TEST_F(ClapPlugin, OffersOnePageOfRemoteControls)
{
    auto plugin = create();
    const auto* p = plugin->plugin;
    const std::vector<Clap::Id> expected{idOf("clip"),    idOf("clipCurve"), idOf("input"),
                                         idOf("output"),  idOf("quality"),   idOf("clipBypass"),
                                         Clap::invalidId, Clap::invalidId};
    for (const auto* id : Clap::extRemoteControlsIds)
    {
        SCOPED_TRACE(id);
        const auto* controls =
            static_cast<const Clap::PluginRemoteControls*>(p->getExtension(p, id));
        ASSERT_NE(controls, nullptr);
        ASSERT_EQ(controls->count(p), 1u);
        Clap::RemoteControlsPage page{};
        ASSERT_TRUE(controls->get(p, 0, &page));
        EXPECT_STREQ(page.pageName, "Controls");
        EXPECT_FALSE(page.isForPreset);
        EXPECT_EQ(std::vector<Clap::Id>(std::begin(page.paramIds), std::end(page.paramIds)),
                  expected);
        EXPECT_FALSE(controls->get(p, 1, &page));
    }
}

TEST_F(ClapPlugin, ADamagedStateIsRefusedAndChangesNothing)
{
    auto plugin = create();
    set(*plugin, "clip", 6.0);
    set(*plugin, nullptr, 1.0);
    const auto before = plugin->save();
    ASSERT_FALSE(before.empty());
    // Beyond the contract's damage (Contract.ADamagedStateChangesNothing): a
    // byte changed in the processor's blob; the end of the state, where the
    // host bypass is, cut short anywhere, added to, or with any byte changed.
    // None of it may release the bypass by being read as a blob without one.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
    auto flipped = before;
    flipped[flipped.size() / 2] ^= 0x5a;
    damaged.emplace_back("a byte of the blob changed", flipped);
    // The blob's header gives the length of its text; a zero byte ends it.
    const size_t blobSize =
        9 + (static_cast<size_t>(before[4]) | static_cast<size_t>(before[5]) << 8 |
             static_cast<size_t>(before[6]) << 16 | static_cast<size_t>(before[7]) << 24);
    ASSERT_LT(blobSize, before.size());
    const size_t trailer = before.size() - blobSize;
    for (size_t cut = 1; cut <= trailer + 4; ++cut)
        damaged.emplace_back("cut " + std::to_string(cut) + " bytes short",
                             std::vector<uint8_t>(before.begin(), before.end() - cut));
    for (const size_t added : {1, 8, 100})
    {
        auto longer = before;
        longer.insert(longer.end(), added, 0x20);
        damaged.emplace_back(std::to_string(added) + " bytes added", longer);
    }
    for (size_t at = before.size() - trailer; at < before.size(); ++at)
    {
        auto changed = before;
        changed[at] ^= 0x01;
        damaged.emplace_back("byte " + std::to_string(at) + " changed", changed);
    }
    // Two of those are states, not damage: the blob alone (which loads with
    // the bypass off) and the state saved with the bypass off, whose trailer
    // differs from this one's in one bit.
    set(*plugin, nullptr, 0.0);
    const auto bypassOff = plugin->save();
    set(*plugin, nullptr, 1.0);
    const std::vector<uint8_t> blobAlone(before.begin(), before.begin() + blobSize);
    for (const auto& [what, bytes] : damaged)
    {
        if (bytes == blobAlone || bytes == bypassOff)
            continue;
        EXPECT_FALSE(plugin->load(bytes)) << what;
        EXPECT_EQ(plugin->save(), before) << what;
    }

    // A stream that claims to have read more than it was asked for.
    Clap::InputStream lying{nullptr, [](const Clap::InputStream*, void*, uint64_t size)
                            { return static_cast<int64_t>(size + 1); }};
    EXPECT_FALSE(plugin->state->load(plugin->plugin, &lying));
    EXPECT_EQ(plugin->save(), before);
}

// The host bypass goes after the processor's own state, as JUCE's VST3
// wrapper stores it (the contract's round trip carries it); a processor's
// state on its own loads with it off.
TEST_F(ClapPlugin, TheHostBypassIsSavedAfterTheProcessorsState)
{
    const auto processorOnly =
        readBytes(std::filesystem::path(QUORVEL_REFERENCE_DIR) / "settings.state");
    auto plugin = create();
    set(*plugin, nullptr, 1.0);
    ASSERT_TRUE(plugin->load(processorOnly));
    EXPECT_EQ(plugin->value(bypassId), 0.0);
    EXPECT_EQ(plugin->value(idOf("clip")), 9.0);

    set(*plugin, nullptr, 1.0);
    const auto saved = plugin->save();
    ASSERT_GT(saved.size(), processorOnly.size());
    EXPECT_TRUE(std::equal(processorOnly.begin(), processorOnly.end(), saved.begin()));
}

// Hosts read the values again only when told to.
TEST_F(ClapPlugin, ALoadedStateAsksTheHostToRescanChangedValues)
{
    auto source = create();
    set(*source, "clipCurve", 30.0);
    const auto other = source->save();

    auto plugin = create();
    const auto own = plugin->save();
    ASSERT_TRUE(plugin->load(own));
    EXPECT_TRUE(plugin->host.rescans.empty()) << "nothing changed";
    ASSERT_TRUE(plugin->load(other));
    ASSERT_EQ(plugin->host.rescans.size(), 1u);
    EXPECT_EQ(plugin->host.rescans[0], Clap::paramRescanValues);
    EXPECT_EQ(plugin->value(idOf("clipCurve")), 30.0);
    set(*source, nullptr, 1.0);
    ASSERT_TRUE(plugin->load(source->save()));
    EXPECT_EQ(plugin->host.rescans.size(), 2u) << "the host bypass is a value too";
}

// Hosts that activate first and restore the session after: the first block
// is already at the saved settings, HQ included (nothing has been heard that
// its delay could shift), not gliding to them from the defaults. The new
// latency is reported at once, and the host asked to restart as CLAP wants.
// A state restored after activation but before the first block takes effect
// at once (the contract checks the audio), its HQ setting included: the host
// is asked for the restart that tells it the new latency.
TEST_F(ClapPlugin, AStateRestoredBeforeTheFirstBlockAsksForARestartOnlyForHq)
{
    const std::filesystem::path folder(QUORVEL_REFERENCE_DIR);
    for (const auto* variant : {"", "-plain"})
    {
        SCOPED_TRACE(*variant != 0 ? "HQ off" : "HQ on");
        auto plugin = create();
        ASSERT_TRUE(plugin->activate(48000.0, 512));
        ASSERT_TRUE(
            plugin->load(readBytes(folder / ("settings" + std::string(variant) + ".state"))));
        EXPECT_EQ(plugin->latency->get(plugin->plugin), *variant != 0 ? 0u : 49u);
        plugin->onMainThread();
        EXPECT_EQ(plugin->host.restartRequests, *variant != 0 ? 0 : 1);
    }
}

// Qtractor answers a restart by discarding the plug-in's automation and
// leaving it inactive: there HQ waits for the next activation, unasked.
TEST_F(ClapPlugin, AHostWhoseRestartLosesThePluginIsNeverAskedForOne)
{
    auto plugin =
        std::make_unique<clap_host::Plugin>(*module, QUORVEL_CLAP_ID, "qtractorClapPlugin");
    const auto& qtractor = plugin->host;
    ASSERT_TRUE(plugin->activate(48000.0, 256));
    plugin->processAll(Signal(2, std::vector<float>(256)), 256);
    set(*plugin, "quality", 1.0);
    plugin->onMainThread();
    EXPECT_EQ(qtractor.restartRequests, 0);
    EXPECT_EQ(plugin->latency->get(plugin->plugin), 0u);
    EXPECT_EQ(peakAt(plugin->processAll(impulse(2, 1024, 300), 256)[0]), 300);
    plugin->deactivate();
    ASSERT_TRUE(plugin->activate(48000.0, 256));
    EXPECT_EQ(plugin->latency->get(plugin->plugin), 49u);
    EXPECT_EQ(peakAt(plugin->processAll(impulse(2, 1024, 300), 256)[0]), 349);
}

// A reset forgets what was heard: the filters' ringing and the bypass delay.
TEST_F(ClapPlugin, ResetForgetsTheAudioHeardSoFar)
{
    for (const bool hostBypass : {false, true})
    {
        SCOPED_TRACE(hostBypass ? "host bypass" : "HQ");
        auto plugin = create();
        set(*plugin, "quality", 1.0);
        set(*plugin, nullptr, hostBypass ? 1.0 : 0.0);
        ASSERT_TRUE(plugin->activate(48000.0, 256));
        plugin->processAll(Signal(2, std::vector<float>(256, 0.9f)), 256);
        const auto* p = plugin->plugin;
        ASSERT_TRUE(plugin->host.onAudioThread(
            [p]
            {
                p->stopProcessing(p);
                p->reset(p);
                return p->startProcessing(p);
            }));
        const auto after = plugin->processAll(Signal(2, std::vector<float>(256, 0.0f)), 256);
        for (const auto& channel : after)
            EXPECT_EQ(*std::max_element(channel.begin(), channel.end()), 0.0f);
    }
}

// Each event lands on its sample: the block is split there.
TEST_F(ClapPlugin, AnAutomationEventTakesEffectAtItsSample)
{
    for (const uint32_t at : {1u, 100u, 255u})
    {
        SCOPED_TRACE(at);
        const auto run = [&](bool withEvent)
        {
            auto plugin = create();
            EXPECT_TRUE(plugin->activate(48000.0, 256));
            Signal audio(2, std::vector<float>(256, 0.25f));
            std::vector<float*> pointers{audio[0].data(), audio[1].data()};
            clap_host::EventList events;
            if (withEvent)
                events.addValue(at, idOf("output"), -12.0);
            plugin->process(pointers.data(), pointers.data(), 2, 256, &events);
            return audio;
        };
        const auto plain = run(false), automated = run(true);
        for (size_t channel = 0; channel < 2; ++channel)
        {
            size_t first = 0;
            while (first < 256 && automated[channel][first] == plain[channel][first])
                ++first;
            EXPECT_EQ(first, at);
            EXPECT_LT(automated[channel][255], plain[channel][255]) << "on its way down";
        }
    }
}

// A modulation (a host's LFO or envelope on a parameter) sounds as the
// value it adds up to, set plainly, sample for sample, within the range and
// so under the ceiling; the host reads back, and a state saves, the value
// alone; taken back, the plug-in sounds as the value again. HQ, whose change
// of latency waits for a restart, and the host bypass take none.
TEST_F(ClapPlugin, AModulationSoundsAsTheValueItAddsUpTo)
{
    {
        auto plugin = create();
        for (uint32_t index = 0; index < plugin->params->count(plugin->plugin); ++index)
        {
            Clap::ParamInfo info{};
            ASSERT_TRUE(plugin->params->getInfo(plugin->plugin, index, &info));
            EXPECT_EQ((info.flags & Clap::paramIsModulatable) != 0,
                      info.id != idOf("quality") && info.id != bypassId)
                << info.name;
        }
    }
    constexpr uint32_t block = 512, blocks = 40; // past the 0.2 s glides
    // Blocks of a loud tone, with `events` in the first block and `later`
    // in block 20; the plug-in as it ends.
    const auto run = [&](const std::function<void(clap_host::EventList&)>& events,
                         const std::function<void(clap_host::EventList&)>& later,
                         std::unique_ptr<clap_host::Plugin>* keep = nullptr)
    {
        auto plugin = create();
        EXPECT_TRUE(plugin->activate(48000.0, block));
        Signal all(2);
        for (uint32_t b = 0; b < blocks; ++b)
        {
            Signal audio(2, std::vector<float>(block));
            for (uint32_t i = 0; i < block; ++i)
                audio[0][i] = audio[1][i] =
                    0.8f * static_cast<float>(std::sin(0.05 * static_cast<double>(b * block + i)));
            std::vector<float*> pointers{audio[0].data(), audio[1].data()};
            clap_host::EventList list;
            if (b == 0)
                events(list);
            if (b == 20 && later)
                later(list);
            plugin->process(pointers.data(), pointers.data(), 2, block, &list);
            for (size_t channel = 0; channel < 2; ++channel)
                all[channel].insert(all[channel].end(), audio[channel].begin(),
                                    audio[channel].end());
        }
        if (keep != nullptr)
            *keep = std::move(plugin);
        return all;
    };
    const auto plainly = [&](double clip)
    { return run([clip](auto& list) { list.addValue(0, idOf("clip"), clip); }, nullptr); };

    std::unique_ptr<clap_host::Plugin> modulated;
    const auto withModulation = run(
        [](auto& list)
        {
            list.addValue(0, idOf("clip"), 2.0);
            list.addModulation(0, idOf("clip"), 4.0);
        },
        nullptr, &modulated);
    EXPECT_EQ(withModulation, plainly(6.0));
    EXPECT_EQ(modulated->value(idOf("clip")), 2.0) << "the host reads back the value alone";
    const auto state = modulated->save();
    EXPECT_NE(std::string(state.begin(), state.end()).find("id=\"clip\" value=\"2.0\""),
              std::string::npos);

    // Beyond the range: the range's end, and the ceiling holds.
    const auto beyond = run([](auto& list) { list.addModulation(0, idOf("clip"), 40.0); }, nullptr);
    EXPECT_EQ(beyond, plainly(15.0));
    for (const auto& channel : beyond)
        for (const float sample : channel)
            ASSERT_LE(std::abs(sample), 1.0f);

    // Taken back at block 20: once the glide has arrived, the value's sound.
    const auto takenBack = run(
        [](auto& list)
        {
            list.addValue(0, idOf("clip"), 2.0);
            list.addModulation(0, idOf("clip"), 4.0);
        },
        [](auto& list) { list.addModulation(0, idOf("clip"), 0.0); });
    const auto atTwo = plainly(2.0);
    for (size_t channel = 0; channel < 2; ++channel)
        EXPECT_TRUE(std::equal(takenBack[channel].end() - block, takenBack[channel].end(),
                               atTwo[channel].end() - block));

    // HQ takes none: the render stays the one without HQ.
    const auto hqModulated =
        run([](auto& list) { list.addModulation(0, idOf("quality"), 1.0); }, nullptr);
    EXPECT_EQ(hqModulated, plainly(0.0));
}

// The tail is as long as the response after the input ends; after silence
// for longer than that (and than the meters take to fall), with nothing
// gliding, the plug-in lets the host stop calling it, and when input comes
// again it sounds exactly as one that was called all along.
TEST_F(ClapPlugin, TheTailIsTheResponseAndSilenceLetsTheHostSleep)
{
    constexpr uint32_t block = 256;
    for (const double quality : {0.0, 1.0})
    {
        SCOPED_TRACE(quality != 0.0 ? "HQ on" : "HQ off");
        const auto activated = [&]
        {
            auto plugin = create();
            set(*plugin, "quality", quality);
            set(*plugin, "clip", 6.0);
            EXPECT_TRUE(plugin->activate(48000.0, block));
            return plugin;
        };
        auto plugin = activated();
        const auto tail = plugin->tail->get(plugin->plugin);
        EXPECT_EQ(tail, quality != 0.0 ? 98u : 0u);
        auto response = plugin->processAll(impulse(2, 4 * block, 0), block);
        size_t last = 0;
        for (size_t i = 0; i < response[0].size(); ++i)
            if (response[0][i] != 0.0f)
                last = i;
        EXPECT_EQ(last, tail);

        // Loud noise with the output gain gliding down at its end, silence
        // until the plug-in says it may sleep, then noise again; beside it
        // one that is called through the whole silence and more.
        auto slept = activated();
        auto awake = activated();
        const auto noise = [](int seed)
        {
            Signal audio(2, std::vector<float>(block));
            uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1u;
            for (auto& channel : audio)
                for (auto& sample : channel)
                {
                    state = state * 1664525u + 1013904223u;
                    sample = 1.5f * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
                }
            return audio;
        };
        const auto run = [&](clap_host::Plugin& instance, Signal audio, bool glide)
        {
            std::vector<float*> pointers{audio[0].data(), audio[1].data()};
            clap_host::EventList events;
            if (glide)
                events.addValue(100, idOf("output"), -9.0);
            const auto status =
                instance.process(pointers.data(), pointers.data(), 2, block, &events);
            return std::pair{status, audio};
        };
        for (int index = 0; index < 20; ++index)
            for (auto* instance : {slept.get(), awake.get()})
                EXPECT_EQ(run(*instance, noise(index), index == 19).first, Clap::processContinue);
        const Signal silence(2, std::vector<float>(block));
        int silentBlocks = 0;
        for (bool asleep = false; !asleep && silentBlocks < 100; ++silentBlocks)
        {
            const auto [status, out] = run(*slept, silence, false);
            run(*awake, silence, false);
            asleep = status == Clap::processSleep;
            if (asleep)
                EXPECT_EQ(out, silence);
        }
        // The glide, begun 156 frames before the silence, takes 0.2 s.
        EXPECT_GE(silentBlocks * block + 156, 0.2 * 48000.0);
        ASSERT_LT(silentBlocks, 100) << "never asked to sleep";
        for (int index = 0; index < 30; ++index)
            run(*awake, silence, false);
        for (int index = 0; index < 10; ++index)
            EXPECT_EQ(run(*slept, noise(100 + index), false).second,
                      run(*awake, noise(100 + index), false).second)
                << "block " << index << " after waking";
    }
}

// CLAP lets the latency change only while the host activates the plug-in:
// HQ switched while active waits for the restart the plug-in asks for (from
// the main thread, through the host's callback), and the audio and the
// reported latency change together then.
TEST_F(ClapPlugin, HqWaitsForARestartAndChangesWithTheLatency)
{
    auto plugin = create();
    const auto* p = plugin->plugin;
    EXPECT_EQ(plugin->tail->get(p), 0u);
    EXPECT_EQ(plugin->extension<void>("clap.render"), nullptr) << "nothing to choose";
    ASSERT_TRUE(plugin->activate(48000.0, 512));
    EXPECT_EQ(plugin->latency->get(p), 0u);

    // HQ switched on by automation while active: the delay stays...
    auto audio = impulse(2, 2048, 300);
    std::vector<float*> pointers{audio[0].data(), audio[1].data()};
    clap_host::EventList events;
    events.addValue(10, idOf("quality"), 1.0);
    plugin->process(pointers.data(), pointers.data(), 2, 512, &events);
    events.values.clear();
    for (uint32_t start = 512; start < 2048; start += 512)
    {
        std::vector<float*> rest{audio[0].data() + start, audio[1].data() + start};
        plugin->process(rest.data(), rest.data(), 2, 512, &events);
    }
    EXPECT_EQ(peakAt(audio[0]), 300) << "no delay before the restart";
    EXPECT_EQ(plugin->latency->get(p), 0u);
    EXPECT_EQ(plugin->value(idOf("quality")), 1.0);

    // ...and the restart is asked for from the main thread, once.
    EXPECT_GE(plugin->host.callbackRequests, 1);
    EXPECT_EQ(plugin->host.restartRequests, 0) << "not from the audio thread";
    plugin->onMainThread();
    plugin->onMainThread();
    EXPECT_EQ(plugin->host.restartRequests, 1);

    // The new latency is told as the host activates it again, and an
    // impulse comes out exactly that late.
    plugin->deactivate();
    const int changesBefore = plugin->host.latencyChanges;
    ASSERT_TRUE(plugin->activate(48000.0, 512));
    EXPECT_EQ(plugin->latency->get(p), 49u);
    EXPECT_EQ(plugin->host.latencyChanges, changesBefore + 1);
    const auto out = plugin->processAll(impulse(2, 2048, 300), 333);
    EXPECT_EQ(peakAt(out[0]), 349);

    // A state with HQ off, loaded while active, asks for a restart too.
    auto plain = create();
    ASSERT_TRUE(plugin->load(plain->save()));
    plugin->onMainThread();
    EXPECT_EQ(plugin->host.restartRequests, 2);
    EXPECT_EQ(plugin->latency->get(p), 49u) << "until the restart";
}

// Any legal order of the lifecycle calls, rates and block sizes changing
// between activations, mono and stereo in turn.
TEST_F(ClapPlugin, ActivatesAndProcessesInAnyLegalOrder)
{
    auto plugin = create();
    const auto* p = plugin->plugin;
    const struct
    {
        double rate;
        uint32_t block;
        Clap::Id config;
    } runs[] = {{44100.0, 64, 2}, {96000.0, 4096, 1}, {48000.0, 1, 2}, {22050.0, 333, 1}};
    for (const auto& run : runs)
    {
        ASSERT_TRUE(plugin->configs->select(p, run.config));
        const uint32_t channels = run.config == 1 ? 1 : 2;
        ASSERT_TRUE(p->activate(p, run.rate, 1, run.block));
        for (int startStop = 0; startStop < 2; ++startStop)
        {
            ASSERT_TRUE(plugin->host.onAudioThread([p] { return p->startProcessing(p); }));
            Signal audio(channels, std::vector<float>(run.block, 0.9f));
            std::vector<float*> pointers;
            for (auto& channel : audio)
                pointers.push_back(channel.data());
            EXPECT_EQ(plugin->process(pointers.data(), pointers.data(), channels, run.block),
                      Clap::processContinue);
            for (const auto& channel : audio)
                for (const float sample : channel)
                    ASSERT_TRUE(std::isfinite(sample) && std::abs(sample) <= 1.0f);
            plugin->host.onAudioThread(
                [p]
                {
                    p->stopProcessing(p);
                    p->reset(p);
                });
        }
        p->deactivate(p);
    }
}

#if defined(QUORVEL_CLAP_THREAD_CHECKS)
// In the builds made for testing, a call made on a thread the ABI does not
// allow is reported to the host at once, naming the call. (Every other test
// here finds nothing reported: the fixture checks.)
TEST_F(ClapPlugin, ACallOnTheWrongThreadIsReportedToTheHost)
{
    auto plugin = create();
    const auto* p = plugin->plugin;
    plugin->host.onAudioThread([&] { return plugin->save(); });
    ASSERT_TRUE(plugin->activate(48000.0, 256));
    p->reset(p);
    clap_host::EventList none;
    clap_host::OutputList sent;
    plugin->params->flush(p, none.input(), sent.output());
    EXPECT_EQ(clap_host::takeMisbehaviour(),
              (std::vector<std::string>{"Quorvel CLAP: state.save called off the main thread",
                                        "Quorvel CLAP: reset called off the audio thread",
                                        "Quorvel CLAP: params.flush called off the audio thread"}));
}
#endif

#if !defined(_WIN32)
// The audio thread's calls never touch the heap nor take a lock, automation
// included: the parameters' listeners hear of the host's changes later, on
// the main thread. (The Windows DLL carries its own C runtime, which a test
// program cannot watch.)
TEST_F(ClapPlugin, ProcessingNeitherAllocatesNorLocks)
{
    ASSERT_TRUE(testing_support::allocationCountingAvailable());
    auto plugin = create();
    set(*plugin, "quality", 1.0);
    ASSERT_TRUE(plugin->activate(48000.0, 512));
    Signal audio(2, std::vector<float>(512, 0.8f));
    std::vector<float*> pointers{audio[0].data(), audio[1].data()};
    clap_host::EventList events;
    for (uint32_t i = 0; i < 16; ++i)
        events.addValue(i * 30, idOf(i % 2 == 0 ? "clip" : "output"), i * 0.5);
    events.addValue(400, bypassId, 1.0);
    clap_host::OutputList sent;
    sent.events.reserve(64);
    plugin->process(pointers.data(), pointers.data(), 2, 512, &events, &sent); // warmed up

    testing_support::ScopedAllocationCount allocations;
    testing_support::ScopedLockCount locks;
    for (int block = 0; block < 50; ++block)
        plugin->process(pointers.data(), pointers.data(), 2, 512, &events, &sent);
    EXPECT_EQ(allocations.count(), 0);
    if (testing_support::lockCountingAvailable())
        EXPECT_EQ(locks.count(), 0);

    // The counter counts: the parameters' listeners lock, on the main thread.
    testing_support::ScopedLockCount mainThreadLocks;
    plugin->onMainThread();
    if (testing_support::lockCountingAvailable())
        EXPECT_GT(mainThreadLocks.count(), 0);
    EXPECT_EQ(plugin->value(idOf("clip")), 7.0);
}
#endif

#if !defined(_WIN32)
namespace
{
// A turn of the mouse wheel over the clip knob (its centre at 108, 394 on
// the panel, zoomed to 150 %) goes back to the host as a gesture: its
// begin, the new values and its end, through the params flush, which the
// plug-in asks for since no audio runs.
void turnTheClipKnob(clap_host::Plugin& plugin, Display* display, ::Window editor)
{
    const int flushesBefore = plugin.host.flushRequests;
    x11_input::turnWheelUp(display, editor, 162, 591, 0);
    for (int i = 0; i < 100 && plugin.host.flushRequests == flushesBefore; ++i)
        plugin.runMainLoop(std::chrono::milliseconds(10));
    EXPECT_GT(plugin.host.flushRequests, flushesBefore);

    const auto sent = plugin.takeEditorChanges();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.front().type, Clap::eventParamGestureBegin);
    EXPECT_EQ(sent.back().type, Clap::eventParamGestureEnd);
    for (const auto& event : sent)
        EXPECT_EQ(event.paramId, idOf("clip"));
    EXPECT_EQ(sent[1].type, Clap::eventParamValue);
    EXPECT_GT(sent[1].value, 0.0);
    EXPECT_EQ(plugin.value(idOf("clip")), sent[sent.size() - 2].value);
}
} // namespace
#endif

// The editor: created, embedded in a window of the host's on the display,
// at the zoom the user chose times the host's scale, and destroyed, again
// and again.
TEST_F(ClapPlugin, EditorOpensInAHostWindowAtTheChosenZoom)
{
#if !defined(_WIN32)
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        if (std::getenv("QUORVEL_REQUIRE_DISPLAY") != nullptr)
            FAIL() << "no display";
        GTEST_SKIP() << "no display";
    }
    // A host's toolkit counts X errors instead of exiting, as Xlib's own
    // handler would; a plug-in leaves the handling to its host. The virtual
    // display runs no window manager, so the atoms one would have made are
    // made here: the plug-in's windows use the ones that exist.
    static int xErrors = 0;
    const auto previousHandler =
        XSetErrorHandler([](Display*, XErrorEvent*) { return ++xErrors, 0; });
    for (const char* atom :
         {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
          "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
        XInternAtom(display, atom, False);
#endif
    const format_tests::SettingsFileGuard guard;
    std::ofstream(guard.file(), std::ios::binary | std::ios::trunc)
        << "<PROPERTIES><VALUE name=\"zoom\" val=\"150\"/></PROPERTIES>";

    auto plugin = create();
    const auto* p = plugin->plugin;
    const auto* gui = plugin->gui;
    ASSERT_NE(gui, nullptr);
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->getPreferredApi(p, &api, &floating));
    EXPECT_FALSE(floating);
    EXPECT_TRUE(gui->isApiSupported(p, api, false));
    EXPECT_FALSE(gui->isApiSupported(p, api, true));
    EXPECT_FALSE(gui->canResize(p));

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(gui->create(p, api, false));
        const double scale = round == 2 ? 2.0 : 1.0;
        EXPECT_TRUE(gui->setScale(p, scale));
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(gui->getSize(p, &width, &height));
        EXPECT_EQ(width, static_cast<uint32_t>(std::lround(327 * scale)));
        EXPECT_EQ(height, static_cast<uint32_t>(std::lround(785 * scale)));
        EXPECT_FALSE(gui->setSize(p, width + 10, height));
        // Hosts ask for the hints at every opening: the size is the zoom's.
        Clap::GuiResizeHints hints{true, true, false, 0, 0};
        ASSERT_TRUE(gui->getResizeHints(p, &hints));
        EXPECT_FALSE(hints.canResizeHorizontally || hints.canResizeVertically);
        EXPECT_TRUE(hints.preserveAspectRatio);
        EXPECT_EQ(std::pair(hints.aspectRatioWidth, hints.aspectRatioHeight),
                  std::pair(width, height));
#if !defined(_WIN32)
        const auto parent =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        Clap::Window window{};
        window.api = Clap::windowApiX11;
        window.x11 = parent;
        ASSERT_TRUE(gui->setParent(p, &window));
        ASSERT_TRUE(gui->show(p));
        plugin->runMainLoop(std::chrono::milliseconds(300));
        EXPECT_FALSE(plugin->host.fds.empty()) << "JUCE's descriptors are the host's to watch";

        ::Window root = 0, parentOfParent = 0, *children = nullptr;
        unsigned int childCount = 0;
        XQueryTree(display, parent, &root, &parentOfParent, &children, &childCount);
        EXPECT_EQ(childCount, 1u) << "the editor's window inside the host's";
        if (round == 0 && childCount == 1)
            turnTheClipKnob(*plugin, display, children[0]);
        if (round == 1 && childCount == 1)
        {
            // A new scale while open: the window follows, and get_size says
            // what the window is (327 x 785 at 125 % is 408.75 x 981.25).
            ASSERT_TRUE(gui->setScale(p, 1.25));
            plugin->runMainLoop(std::chrono::milliseconds(100));
            ASSERT_TRUE(gui->getSize(p, &width, &height));
            XWindowAttributes attributes{};
            XGetWindowAttributes(display, children[0], &attributes);
            EXPECT_EQ(width, 409u);
            EXPECT_EQ(height, 982u);
            EXPECT_EQ(static_cast<uint32_t>(attributes.width), width);
            EXPECT_EQ(static_cast<uint32_t>(attributes.height), height);
        }
        if (children != nullptr)
            XFree(children);
        gui->destroy(p);
        plugin->runMainLoop(std::chrono::milliseconds(50));
        XQueryTree(display, parent, &root, &parentOfParent, &children, &childCount);
        EXPECT_EQ(childCount, 0u) << "the editor's window gone with it";
        if (children != nullptr)
            XFree(children);
        XDestroyWindow(display, parent);
        XSync(display, False);
#else
        HWND parent = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                      static_cast<int>(width), static_cast<int>(height), nullptr,
                                      nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        Clap::Window window{};
        window.api = Clap::windowApiWin32;
        window.win32 = parent;
        ASSERT_TRUE(gui->setParent(p, &window));
        ASSERT_TRUE(gui->show(p));
        plugin->runMainLoop(std::chrono::milliseconds(300));
        EXPECT_NE(GetWindow(parent, GW_CHILD), nullptr) << "the editor's window inside the host's";
        gui->destroy(p);
        plugin->runMainLoop(std::chrono::milliseconds(50));
        EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
        DestroyWindow(parent);
#endif
    }
#if !defined(_WIN32)
    EXPECT_EQ(xErrors, 0);
    XSetErrorHandler(previousHandler);
    XCloseDisplay(display);
#endif
}

// The contract every format meets, through the CLAP calls: parameters as
// plain values, mapped to and from the contract's normalised ones by their
// published ranges.
// What a preset browser reads: each preset inside the plug-in, for this
// plug-in, as factory content with its description; a key that names no
// preset is refused and the host told so, the settings left as they were.
TEST_F(ClapPlugin, PresetDiscoveryDescribesTheBankAndPresetLoadRefusesWhatIsNotInIt)
{
    const auto presets = clap_host::discoverPresets(*module);
    ASSERT_FALSE(presets.empty());
    for (const auto& preset : presets)
    {
        SCOPED_TRACE(preset.name);
        EXPECT_EQ(preset.location, Clap::presetLocationPlugin);
        EXPECT_EQ(preset.ids, std::vector<std::string>{std::string("clap:") + QUORVEL_CLAP_ID});
        EXPECT_EQ(preset.flags, Clap::presetIsFactoryContent);
        EXPECT_GT(preset.description.size(), 20u);
    }
    for (const auto* id : Clap::presetDiscoveryFactoryIds)
        EXPECT_NE(module->entry->getFactory(id), nullptr) << id;

    auto plugin = create();
    ASSERT_TRUE(plugin->activate(48000.0, 512));
    const auto before = plugin->save();
    EXPECT_FALSE(plugin->loadPreset(Clap::presetLocationPlugin, nullptr, "No Such Preset"));
    EXPECT_FALSE(plugin->loadPreset(Clap::presetLocationFile, "/tmp/x", presets[1].key.c_str()));
    EXPECT_EQ(plugin->host.presetErrors,
              (std::vector<std::string>{"No Such Preset", presets[1].key}));
    EXPECT_EQ(plugin->save(), before);
}

// A host that asks for 64-bit buffers hears what it would in float.
TEST_F(ClapPlugin, SixtyFourBitBuffersSoundAsTheSameBlocksInFloat)
{
    auto info = [](const clap_host::Plugin& p, bool input)
    {
        Clap::AudioPortInfo port{};
        p.ports->get(p.plugin, 0, input, &port);
        return port.flags;
    };
    auto doubles = create(), floats = create();
    for (const bool input : {true, false})
        EXPECT_NE(info(*doubles, input) & Clap::audioPortSupports64Bits, 0u);
    for (auto* p : {doubles.get(), floats.get()})
    {
        clap_host::EventList settings;
        settings.addValue(0, idOf("clip"), 9.0);
        settings.addValue(0, idOf("quality"), 1.0);
        p->flush(settings);
        ASSERT_TRUE(p->activate(48000.0, 256));
    }
    std::vector<std::vector<float>> audio(2, std::vector<float>(256));
    for (int block = 0; block < 20; ++block)
    {
        std::vector<std::vector<double>> wide(2, std::vector<double>(256));
        for (size_t channel = 0; channel < 2; ++channel)
            for (size_t i = 0; i < 256; ++i)
                wide[channel][i] = audio[channel][i] =
                    1.5f * std::sin(0.01f * static_cast<float>(block * 256 + i) *
                                    static_cast<float>(channel + 1));
        double* widePointers[] = {wide[0].data(), wide[1].data()};
        float* pointers[] = {audio[0].data(), audio[1].data()};
        ASSERT_EQ(doubles->processDoubles(widePointers, 2, 256), Clap::processContinue);
        floats->process(pointers, pointers, 2, 256);
        for (size_t channel = 0; channel < 2; ++channel)
            for (size_t i = 0; i < 256; ++i)
                ASSERT_EQ(wide[channel][i], static_cast<double>(audio[channel][i]))
                    << "block " << block << " channel " << channel << " frame " << i;
    }
}

class ClapContract : public ClapPlugin, public testing::WithParamInterface<format_contract::Check>
{
protected:
    class Layer final : public format_contract::Layer
    {
    public:
        explicit Layer(std::unique_ptr<clap_host::Plugin> made) : plugin(std::move(made)) {}

        void prepare(double sampleRate, int maximumBlock, int channels) override
        {
            plugin->deactivate();
            plugin->configs->select(plugin->plugin, channels == 1 ? 1 : 2);
            plugin->activate(sampleRate, static_cast<uint32_t>(maximumBlock));
        }

        void release() override { plugin->deactivate(); }

        // While processing, a change goes with the next block, as hosts send it.
        void setParameter(const char* id, double normalised) override
        {
            const auto info = infoOf(id);
            pending.addValue(0, info.id,
                             info.minValue + normalised * (info.maxValue - info.minValue));
            if (!plugin->processing)
            {
                plugin->flush(pending);
                pending.values.clear();
            }
        }

        double parameter(const char* id) override
        {
            const auto info = infoOf(id);
            return (plugin->value(info.id) - info.minValue) / (info.maxValue - info.minValue);
        }

        // Hosts call process only between start and stop; a block outside
        // that is the host's to drop.
        void process(float* const* in, float* const* out, int channels, int frames) override
        {
            for (int channel = 0; channel < channels; ++channel)
                std::copy_n(in[channel], frames, out[channel]);
            if (!plugin->processing)
                return;
            plugin->process(out, out, static_cast<uint32_t>(channels),
                            static_cast<uint32_t>(frames), &pending);
            pending.values.clear();
        }

        std::vector<format_contract::Published> parameters() override
        {
            std::vector<format_contract::Published> published;
            for (uint32_t index = 0; index < plugin->params->count(plugin->plugin); ++index)
            {
                Clap::ParamInfo info{};
                EXPECT_TRUE(plugin->params->getInfo(plugin->plugin, index, &info));
                published.push_back({info.name, (info.defaultValue - info.minValue) /
                                                    (info.maxValue - info.minValue)});
            }
            return published;
        }

        int latency() override { return static_cast<int>(plugin->latency->get(plugin->plugin)); }

        std::vector<char> save() override
        {
            const auto bytes = plugin->save();
            return {bytes.begin(), bytes.end()};
        }

        bool load(const std::vector<char>& state) override
        {
            return plugin->load({state.begin(), state.end()});
        }

        std::pair<int, int> editorSize() override
        {
            const auto* p = plugin->plugin;
            const char* api = nullptr;
            bool floating = false;
            uint32_t width = 0, height = 0;
            if (plugin->gui->getPreferredApi(p, &api, &floating) &&
                plugin->gui->create(p, api, floating))
            {
                plugin->gui->getSize(p, &width, &height);
                plugin->gui->destroy(p);
            }
            return {static_cast<int>(width), static_cast<int>(height)};
        }

        // As a host's preset browser finds them: through preset discovery.
        std::vector<std::string> factoryPresets() override
        {
            std::vector<std::string> names;
            for (const auto& preset : clap_host::discoverPresets(*module))
                names.push_back(preset.name);
            return names;
        }

        bool loadFactoryPreset(const std::string& name) override
        {
            for (const auto& preset : clap_host::discoverPresets(*module))
                if (preset.name == name)
                    return plugin->loadPreset(preset.location, nullptr, preset.key.c_str()) &&
                           plugin->host.presetsLoaded == std::vector<std::string>{preset.key};
            return false;
        }

    private:
        Clap::ParamInfo infoOf(const char* id) const
        {
            const auto wanted = id != nullptr ? idOf(id) : bypassId;
            Clap::ParamInfo info{};
            for (uint32_t i = 0; i < plugin->params->count(plugin->plugin); ++i)
                if (plugin->params->getInfo(plugin->plugin, i, &info) && info.id == wanted)
                    return info;
            ADD_FAILURE() << "no parameter " << wanted;
            return info;
        }

        std::unique_ptr<clap_host::Plugin> plugin;
        clap_host::EventList pending;
    };
};

TEST_P(ClapContract, Holds)
{
    GetParam().run({[] { return std::make_unique<Layer>(create()); }, "Bypass",
                    /* hostBypassInState */ true,
                    /* refusesDamagedState */ true,
                    /* blocksBeyondTheMaximum */ false});
}

INSTANTIATE_TEST_SUITE_P(ClapPlugin, ClapContract, testing::ValuesIn(format_contract::checks()),
                         format_contract::nameOf);
