#include "ClipAnimation.h"

#include "BaseLookAndFeel.h"

#include "Pictures.h"

namespace Gui
{
ClipAnimation::ClipAnimation()
    : background(std::make_unique<SharpImage>(Picture::animationBackdrop)), colour(accentColour)
{
}

ClipAnimation::~ClipAnimation() = default;

juce::Path ClipAnimation::wavePath(float w, float h, float curve, float activity)
{
    const float k = (1.0f - curve) * 0.15f * w;
    juce::Path path;
    path.startNewSubPath(0.0f, 0.5f * h);
    path.quadraticTo(0.1f * w, 0.25f * h, 0.1f * w + k, 0.25f * h);
    path.lineTo(0.4f * w - k, 0.25f * h);
    path.quadraticTo(0.4f * w, 0.25f * h, 0.5f * w, 0.5f * h);
    path.quadraticTo(0.6f * w, 0.75f * h, 0.6f * w + k, 0.75f * h);
    path.lineTo(0.9f * w - k, 0.75f * h);
    path.quadraticTo(0.9f * w, 0.75f * h, w, 0.5f * h);
    path.applyTransform(juce::AffineTransform::scale(0.7f + 0.02f * activity,
                                                     0.7f + 0.02f * activity, 0.5f * w, 0.5f * h));
    return path;
}

void ClipAnimation::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float activity = clipActivity.load();

    if (background != nullptr && w > 0.0f && h > 0.0f)
    {
        background->setTransformToFit({0.0f, 0.0f, w, h},
                                      juce::RectanglePlacement(juce::RectanglePlacement::xLeft |
                                                               juce::RectanglePlacement::yMid));
        background->draw(g, 0.4f + 0.6f * clipAmount.load());
    }

    const auto path = wavePath(w, h, curve.load(), activity);
    const juce::PathStrokeType::JointStyle joints = juce::PathStrokeType::curved;
    const juce::PathStrokeType::EndCapStyle caps = juce::PathStrokeType::rounded;

    g.setGradientFill(
        juce::ColourGradient(colour.withAlpha(static_cast<juce::uint8>(0x99)), 0.5f * w, 0.5f * h,
                             colour.withAlpha(static_cast<juce::uint8>(0)), 0.0f, 0.0f, true));
    g.strokePath(path, juce::PathStrokeType(8.0f * activity, joints, caps));

    const float lightness = std::min(1.0f, colour.getLightness() * (1.0f + 0.5f * activity));
    g.setColour(juce::Colour::fromHSL(colour.getHue(), colour.getSaturationHSL(), lightness, 1.0f));
    g.strokePath(path, juce::PathStrokeType(2.5f + activity, joints, caps));
}
} // namespace Gui
