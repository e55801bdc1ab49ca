#include "PluginEditor.h"

#include "processor/PluginProcessor.h"

QuorvelAudioProcessorEditor::QuorvelAudioProcessorEditor(QuorvelAudioProcessor& owner)
    : juce::AudioProcessorEditor(owner)
{
    setResizable(false, false);
    setSize(width, height);
}

void QuorvelAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour::fromString("FF303034"));
}
