#include "ClapEditor.h"

#include "ClapInstance.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

namespace QuorvelClap
{
namespace
{
QuorvelAudioProcessorEditor* quorvelEditor(juce::AudioProcessorEditor* view)
{
    return dynamic_cast<QuorvelAudioProcessorEditor*>(view);
}
} // namespace

Editor::Editor(Instance& owner) : instance(owner), view(owner.processor().createEditorIfNeeded())
{
    if (view == nullptr)
        return;
    window.setOpaque(true);
    window.addAndMakeVisible(*view);
    fitWindowToView();
    if (auto* editor = quorvelEditor(view.get()))
        acceptedZoom = editor->getZoom();
    view->addComponentListener(this);
}

Editor::~Editor()
{
    if (view == nullptr)
        return;
    view->removeComponentListener(this);
    // The processor forgets its editor before it goes, as JUCE's own
    // wrappers make it.
    instance.processor().editorBeingDeleted(view.get());
}

const char* Editor::windowApi()
{
#if JUCE_WINDOWS
    return Clap::windowApiWin32;
#else
    return Clap::windowApiX11;
#endif
}

void Editor::size(uint32_t& width, uint32_t& height) const
{
    width = static_cast<uint32_t>(window.getWidth());
    height = static_cast<uint32_t>(window.getHeight());
}

// The window holds the scaled editor whole: its size is the smallest whole
// number of pixels around it, which is what the host is told and what the
// window is.
bool Editor::fitWindowToView()
{
    const auto bounds = view->getBoundsInParent();
    const bool changed =
        bounds.getRight() != window.getWidth() || bounds.getBottom() != window.getHeight();
    window.setSize(bounds.getRight(), bounds.getBottom());
    return changed;
}

void Editor::setScale(double scale)
{
    view->setScaleFactor(static_cast<float>(scale));
    fitWindowToView();
}

bool Editor::attach(const Clap::Window& parent)
{
    if (parent.api == nullptr || std::strcmp(parent.api, windowApi()) != 0)
        return false;
#if JUCE_WINDOWS
    void* handle = parent.win32;
#else
    auto* handle = reinterpret_cast<void*>(static_cast<juce::pointer_sized_uint>(parent.x11));
#endif
    if (handle == nullptr)
        return false;
    window.addToDesktop(0, handle);
    window.setVisible(true);
    return true;
}

void Editor::setVisible(bool visible)
{
    window.setVisible(visible);
}

// The user picked another zoom: the host is asked for the room.
void Editor::componentMovedOrResized(juce::Component&, bool, bool resized)
{
    if (!resized || puttingZoomBack || !fitWindowToView())
        return;
    uint32_t width = 0, height = 0;
    size(width, height);
    const auto* gui = instance.hostExtension<Clap::HostGui>(Clap::extGui);
    auto* editor = quorvelEditor(view.get());
    if (gui == nullptr || gui->requestResize(instance.host(), width, height) || editor == nullptr)
    {
        if (editor != nullptr)
            acceptedZoom = editor->getZoom();
        return;
    }
    const juce::ScopedValueSetter<bool> restoring(puttingZoomBack, true);
    editor->applyZoom(acceptedZoom);
    fitWindowToView();
}

} // namespace QuorvelClap
