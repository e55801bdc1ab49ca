#include "GuiTestSupport.h"
#include "TestHelpers.h"
#include "gui/Layout.h"

#include <cmath>

using namespace testing_support;

namespace
{
// The mean difference of the colour channels over an area of two opaque images.
double meanDifference(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt(x, y);
            const auto q = b.getPixelAt(x, y);
            sum += std::abs(p.getRed() - q.getRed()) + std::abs(p.getGreen() - q.getGreen()) +
                   std::abs(p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * area.getWidth() * area.getHeight());
}

struct Setting
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};

juce::Image editorAt(const Setting& setting)
{
    QuorvelAudioProcessor processor;
    for (const auto& [id, value] : setting.values)
        setParameter(processor, id, value);
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    dispatchPendingMessages();
    return render(*editor);
}

// The pedal's panel as MOD's host shows it, in headless Chromium.
juce::Image pedalAt(const Setting& setting, const juce::File& folder)
{
    const auto shot = folder.getChildFile(juce::String(setting.name) + ".png");
    juce::StringArray command{"/usr/bin/python3", QUORVEL_MODGUI_PAGE, QUORVEL_LV2_BUNDLE,
                              shot.getFullPathName()};
    for (const auto& [id, value] : setting.values)
        command.add(juce::String(id) + "=" + juce::String(value));
    juce::ChildProcess page;
    if (!page.start(command))
        return {};
    const auto output = page.readAllProcessOutput();
    // Its output ends a moment before the process does.
    if (!page.waitForProcessToFinish(60000) || page.getExitCode() != 0)
    {
        ADD_FAILURE() << output;
        return {};
    }
    const auto whole = juce::ImageFileFormat::loadFrom(shot);
    // modgui-page.py puts the pedal's top left at (20, 0).
    return whole.isValid() ? whole.getClippedImage(Gui::Layout::panel.translated(20, 0))
                           : juce::Image();
}
} // namespace

// The MOD pedal beside the editor at the same settings: every control in its
// place, showing its value as the editor shows it (a film one frame apart at
// most: MOD's host rounds a value down to its frame, the editor up), the
// clip controls dimmed with the clip bypass, the panel the same. The clip
// animation stands still on a pedal: it is compared at rest only.
TEST(ModGui, PedalShowsWhatTheEditorShows)
{
    const auto folder = juce::File(QUORVEL_SCREENSHOT_DIR).getChildFile("modgui");
    folder.createDirectory();
    const Setting atRest{"at-rest", {}};
    const Setting driven{"driven",
                         {{"clip", 15.0f},
                          {"clipCurve", 0.0f},
                          {"input", -12.0f},
                          {"output", 6.0f},
                          {"quality", 1.0f}}};
    const Setting bypassed{"clip-bypassed",
                           {{"clipBypass", 1.0f}, {"input", 20.0f}, {"output", -20.0f}}};
    const Setting halfway{"halfway", {{"clip", 7.5f}, {"clipCurve", 50.0f}, {"input", 3.3f}}};

    std::map<juce::String, std::pair<juce::Image, juce::Image>> shown;
    for (const auto* setting : {&atRest, &driven, &bypassed, &halfway})
    {
        SCOPED_TRACE(setting->name);
        const auto pedal = pedalAt(*setting, folder);
        ASSERT_TRUE(pedal.isValid());
        const auto editor = editorAt(*setting);
        shown[setting->name] = {editor, pedal};

        namespace Layout = Gui::Layout;
        const std::pair<const char*, juce::Rectangle<int>> parts[] = {
            {"clip knob", Layout::clipKnob},
            {"curve control", Layout::curveControl},
            {"input knob", Layout::inputKnob},
            {"output knob", Layout::outputKnob},
            {"HQ lamp", Layout::hqLamp},
            {"clip caption", Layout::clipCaption},
            {"title", Layout::title},
            {"meters", Layout::meters[0].getUnion(Layout::meters[3])}};
        for (const auto& [part, area] : parts)
            EXPECT_LT(meanDifference(editor, pedal, area), 2.5) << part;
        if (setting != &driven && setting != &halfway)
            EXPECT_LT(meanDifference(editor, pedal, Layout::clipAnimation), 1.0)
                << "clip animation";
        EXPECT_LT(
            meanDifference(editor, pedal, Layout::panel.withTop(Layout::clipAnimation.getBottom())),
            1.0)
            << "the panel below the animation";
    }

    // What the comparison tells apart: the pedal at one setting differs from
    // the editor at another by more than any match above may.
    const struct
    {
        const char* pedal;
        const char* editor;
        const char* part;
        juce::Rectangle<int> area;
    } apart[] = {{"driven", "at-rest", "clip knob", Gui::Layout::clipKnob},
                 {"driven", "at-rest", "input knob", Gui::Layout::inputKnob},
                 {"driven", "at-rest", "HQ lamp", Gui::Layout::hqLamp},
                 {"at-rest", "halfway", "clip knob", Gui::Layout::clipKnob},
                 {"clip-bypassed", "at-rest", "dimmed clip knob", Gui::Layout::clipKnob},
                 {"clip-bypassed", "at-rest", "dimmed animation", Gui::Layout::clipAnimation}};
    for (const auto& each : apart)
        EXPECT_GT(meanDifference(shown[each.pedal].second, shown[each.editor].first, each.area),
                  2.5)
            << each.part << ": the " << each.pedal << " pedal against the " << each.editor
            << " editor";
}

// The page check itself: a page that leaves a control port unbound, binds
// one twice or names a port the plug-in lacks is refused, with the reason.
TEST(ModGui, PageCheckRefusesPagesThatMissOrInventPorts)
{
    const juce::TemporaryFile copy;
    const auto bundle = copy.getFile();
    ASSERT_TRUE(juce::File(QUORVEL_LV2_BUNDLE).copyDirectoryTo(bundle));
    const auto page = bundle.getChildFile("modgui/icon.html");
    const auto original = page.loadFileAsString();
    const struct
    {
        const char* from;
        const char* to;
        const char* reason;
    } damage[] = {
        {"mod-port-symbol=\"quality\"", "mod-port-symbol=\"hq\"", "names the port 'hq'"},
        {"mod-port-symbol=\"clipCurve\"", "mod-port-symbol=\"clip\"",
         "port 'clip' is bound by ['input-control-port', 'input-control-port']"},
        {"mod-role=\"input-control-port\" mod-port-symbol=\"output\"", "mod-port-symbol=\"output\"",
         "port 'output' is bound by nothing"},
        {"mod-role=\"bypass\"", "mod-role=\"bypass-light\"", "0 footswitches"},
    };
    for (const auto& each : damage)
    {
        SCOPED_TRACE(each.from);
        ASSERT_TRUE(original.contains(each.from));
        ASSERT_TRUE(page.replaceWithText(original.replace(each.from, each.to)));
        juce::ChildProcess check;
        ASSERT_TRUE(check.start(
            juce::StringArray{"/usr/bin/python3", QUORVEL_MODGUI_PAGE, bundle.getFullPathName(),
                              bundle.getChildFile("shot.png").getFullPathName()}));
        const auto output = check.readAllProcessOutput();
        ASSERT_TRUE(check.waitForProcessToFinish(60000));
        EXPECT_EQ(check.getExitCode(), 1u);
        EXPECT_TRUE(output.contains(each.reason)) << output;
        EXPECT_FALSE(bundle.getChildFile("shot.png").exists());
    }
    bundle.deleteRecursively();
}
