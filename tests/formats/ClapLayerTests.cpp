// The CLAP layer linked into the test program, driven through its C calls
// by the test host, where a test must reach the editor's own menu or make
// more changes than a host would wait for.

#include "ClapHost.h"
#include "ParameterIds.h"
#include "SettingsFileGuard.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include "ClapEditor.h"
#include "ClapInstance.h"

#include <gtest/gtest.h>

extern "C" const Clap::PluginEntry clap_entry;

namespace
{
struct ClapLayer : testing::Test
{
    ClapLayer() { std::ofstream(guard.file(), std::ios::trunc) << ""; }

    QuorvelAudioProcessorEditor& openEditor()
    {
        EXPECT_TRUE(plugin.gui->create(plugin.plugin, QuorvelClap::Editor::windowApi(), false));
        auto& processor = QuorvelClap::Instance::of(plugin.plugin).processor();
        auto* editor = dynamic_cast<QuorvelAudioProcessorEditor*>(processor.getActiveEditor());
        EXPECT_NE(editor, nullptr);
        return *editor;
    }

    // The zoom menu's item, chosen as a user does.
    static void chooseZoom(QuorvelAudioProcessorEditor& editor, int percent)
    {
        auto menu = editor.createZoomMenu();
        for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
            if (items.getItem().itemID == percent && items.getItem().action != nullptr)
                return items.getItem().action();
        FAIL() << "no item for " << percent << " %";
    }

    std::pair<uint32_t, uint32_t> size()
    {
        uint32_t width = 0, height = 0;
        EXPECT_TRUE(plugin.gui->getSize(plugin.plugin, &width, &height));
        return {width, height};
    }

    const format_tests::SettingsFileGuard guard;
    clap_host::Module module{&clap_entry};
    clap_host::Plugin plugin{module, QUORVEL_CLAP_ID};
};
} // namespace

// A zoom the host makes room for sticks and is remembered; one it refuses
// is put back, and the next window opens at the zoom that stuck.
TEST_F(ClapLayer, ARefusedResizePutsTheZoomBack)
{
    auto& editor = openEditor();
    EXPECT_EQ(size(), std::make_pair(218u, 523u));

    plugin.host.acceptResize = false;
    chooseZoom(editor, 200);
    ASSERT_EQ(plugin.host.resizeRequests.size(), 1u);
    EXPECT_EQ(plugin.host.resizeRequests[0], std::make_pair(436u, 1046u));
    EXPECT_EQ(editor.getZoom(), 100);
    EXPECT_EQ(size(), std::make_pair(218u, 523u));

    plugin.host.acceptResize = true;
    chooseZoom(editor, 150);
    EXPECT_EQ(editor.getZoom(), 150);
    EXPECT_EQ(size(), std::make_pair(327u, 785u));
    plugin.gui->destroy(plugin.plugin);
    openEditor();
    EXPECT_EQ(size(), std::make_pair(327u, 785u)) << "remembered";

    // The host's scale on top: the window is the smallest whole size that
    // holds the scaled editor, and get_size says just that.
    ASSERT_TRUE(plugin.gui->setScale(plugin.plugin, 1.25));
    EXPECT_EQ(size(), std::make_pair(409u, 982u));
    plugin.gui->destroy(plugin.plugin);
}

// A drag in the editor longer than the queue to the host: values may be
// merged, but the host always hears the gesture end.
TEST_F(ClapLayer, AGestureEndIsNeverDroppedWhenTheQueueIsFull)
{
    auto& processor = QuorvelClap::Instance::of(plugin.plugin).processor();
    auto* clip = processor.valueTreeState.getParameter("clip");
    clip->beginChangeGesture();
    for (int step = 0; step <= 1000; ++step)
        clip->setValueNotifyingHost(static_cast<float>(step) / 1000.0f);
    clip->endChangeGesture();

    const auto sent = plugin.takeEditorChanges();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.front().type, Clap::eventParamGestureBegin);
    EXPECT_EQ(sent.back().type, Clap::eventParamGestureEnd);
    const auto count = [&](uint16_t type)
    {
        return std::count_if(sent.begin(), sent.end(),
                             [type](const auto& event) { return event.type == type; });
    };
    EXPECT_EQ(count(Clap::eventParamGestureBegin), 1);
    EXPECT_EQ(count(Clap::eventParamGestureEnd), 1);
    EXPECT_EQ(sent[sent.size() - 2].value, 15.0) << "the latest value";
    for (const auto& event : sent)
        EXPECT_EQ(event.paramId, format_tests::hashedId("clip"));

    // Afterwards the queue is used again, in order.
    clip->beginChangeGesture();
    clip->setValueNotifyingHost(0.5f);
    clip->endChangeGesture();
    const auto next = plugin.takeEditorChanges();
    ASSERT_EQ(next.size(), 3u);
    EXPECT_EQ(next[1].value, 7.5);
}
