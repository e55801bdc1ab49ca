#include "BaseLookAndFeel.h"

#include <BinaryData.h>

namespace Gui
{
const juce::Colour accentColour = juce::Colour::fromString("#FFF0235C");
const juce::Colour captionColour = juce::Colour::fromString("#FFB9B9BA");

namespace
{
// The embedded face, made once for the whole process. A face made anew for
// every editor was kept alive by the renderer's glyph cache (every cached
// glyph holds its font), so memory grew by some 10 MiB over a few hundred
// editor openings before levelling off.
struct EmbeddedTypeface : private juce::DeletedAtShutdown
{
    ~EmbeddedTypeface() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor(
        BinaryData::DDIN_otf, static_cast<size_t>(BinaryData::DDIN_otfSize));

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(EmbeddedTypeface)
};
JUCE_IMPLEMENT_SINGLETON(EmbeddedTypeface)
} // namespace

BaseLookAndFeel::BaseLookAndFeel()
{
    // Installed on the framework's default look-and-feel, not on this one:
    // that is where fonts without a typeface of their own are resolved.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface(
        EmbeddedTypeface::getInstance()->face);
}
} // namespace Gui
