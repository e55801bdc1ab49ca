#include "Lv2Ui.h"

#include "JuceEventPump.h"
#include "Lv2Instance.h"
#include "Lv2Ports.h"
#include "processor/PluginProcessor.h"

namespace QuorvelLv2
{
std::unique_ptr<Ui> Ui::create(Instance* instance, void* parent, const HostCalls& host)
{
    if (instance == nullptr || parent == nullptr || host.write == nullptr)
        return nullptr;
    return std::unique_ptr<Ui>(new Ui(*instance, parent, host));
}

Ui::Ui(Instance& instance, void* parent, const HostCalls& calls)
    : plugin(instance), host(calls), view(instance.processor().createEditorIfNeeded())
{
    window.setOpaque(true);
    if (view != nullptr)
    {
        window.addAndMakeVisible(*view);
        view->addComponentListener(this);
    }
    tellHostTheSize();
    window.addToDesktop(0, parent);
    window.setVisible(true);
    plugin.processor().addListener(this);
}

Ui::~Ui()
{
    plugin.processor().removeListener(this);
    if (view == nullptr)
        return;
    view->removeComponentListener(this);
    // The processor forgets its editor before it goes, as JUCE's own
    // wrappers make it.
    plugin.processor().editorBeingDeleted(view.get());
}

void* Ui::widget() const
{
    return window.getWindowHandle();
}

// The ports reach the processor in the plug-in's run; the editor follows
// the processor. A port event only hurries that along.
void Ui::portEvent(uint32_t, float)
{
    idle();
}

void Ui::idle()
{
    if (!hostShownWhatPlays)
        showHostWhatPlays();
    plugin.announceHostChanges();
    JuceEventPump::serveAll();
}

// The host's controls start from what the plug-in holds, which a restored
// state may have set apart from them. Told once the UI is made: a host's
// controls may not take a write before (Ardour drops those).
void Ui::showHostWhatPlays()
{
    hostShownWhatPlays = true;
    const auto& parameters = plugin.parameters();
    for (int index = 0; index < parameters.size(); ++index)
        sendToHost(index, parameters[index]->getValue());
}

// The window holds the scaled editor whole; the host is told its size.
void Ui::tellHostTheSize()
{
    if (view == nullptr)
        return;
    const auto bounds = view->getBoundsInParent();
    window.setSize(bounds.getRight(), bounds.getBottom());
    if (host.resize != nullptr)
        host.resize->ui_resize(host.resize->handle, window.getWidth(), window.getHeight());
}

void Ui::componentMovedOrResized(juce::Component&, bool, bool resized)
{
    if (resized)
        tellHostTheSize();
}

void Ui::sendToHost(int index, float normalised)
{
    auto* parameter = plugin.parameters()[index];
    const float plain = parameter->convertFrom0to1(normalised);
    host.write(host.controller, parameterPort(static_cast<size_t>(index)), sizeof(float), 0,
               &plain);
}

// The editor's changes, and a state restored on this thread: anything
// elsewhere reaches the host through the ports or not at all.
void Ui::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value)
{
    if (!plugin.isApplyingHostChange() && juce::MessageManager::existsAndIsCurrentThread())
        sendToHost(index, value);
}

void Ui::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    if (host.touch != nullptr && juce::MessageManager::existsAndIsCurrentThread())
        host.touch->touch(host.touch->handle, parameterPort(static_cast<size_t>(index)), true);
}

void Ui::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    if (host.touch != nullptr && juce::MessageManager::existsAndIsCurrentThread())
        host.touch->touch(host.touch->handle, parameterPort(static_cast<size_t>(index)), false);
}
} // namespace QuorvelLv2
