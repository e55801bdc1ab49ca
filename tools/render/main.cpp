/*
 * Parses the command line, then prints the help or the factory presets, or runs one render or a
 * batch, whose return value becomes the exit code.
 */
#include "Batch.h"
#include "PendingFiles.h"
#include "Render.h"

#include <iostream>
#include <juce_events/juce_events.h>

int main(int argc, char* argv[])
{
    // The processor's parameter state runs a message-thread timer.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));

    juce::String error;
    const auto options = parseRenderOptions(arguments, error);
    if (!options)
    {
        std::cerr << "quorvel-render: error: " << error << " (see --help)\n";
        return renderUsageError;
    }

    // Tested before the preset listing, so help wins when both are asked for.
    if (options->help)
    {
        std::cout << renderUsage();
        return renderSucceeded;
    }
    if (options->listPresets)
    {
        listFactoryPresets(std::cout);
        return renderSucceeded;
    }

    PendingFiles::removeOnInterrupt();
    // Two or more inputs make a batch; anything less goes to runRender.
    if (options->inputs.size() > 1)
        return runBatch(*options, std::cout, std::cerr);
    return runRender(*options, std::cout, std::cerr);
}
