#include "Batch.h"
#include "PendingFiles.h"
#include "Render.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <juce_events/juce_events.h>

namespace
{
// What the tool printed must have reached its reader: a full disk or a
// closed pipe under the standard output fails the run.
int reported(int code)
{
    if (code != renderSucceeded || std::cout.flush())
        return code;
    std::cerr << "quorvel-render: error: cannot write to the standard output: "
              << std::strerror(errno) << "\n";
    return code == renderSucceeded ? renderFailed : code;
}
} // namespace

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

    if (options->help)
    {
        std::cout << renderUsage();
        return reported(renderSucceeded);
    }
    if (options->listPresets)
    {
        listFactoryPresets(std::cout);
        return reported(renderSucceeded);
    }

    PendingFiles::removeOnInterrupt();
    if (options->inputs.size() > 1)
        return reported(runBatch(*options, std::cout, std::cerr));
    return reported(runRender(*options, std::cout, std::cerr));
}
