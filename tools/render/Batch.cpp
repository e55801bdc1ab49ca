/*
 * Shares a list of renders out among worker threads and reports on them together. Each worker
 * draws the next index from an atomic counter, renders that input with runRender and fills the
 * Outcome of the same index; a mutex covers the shared count and the progress lines. Once the
 * threads are joined, runBatch reads the outcomes in input order for the JSON array or the table,
 * whatever order they finished in.
 */
#include "Batch.h"

#include "Render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
struct Outcome
{
    int code = 0;
    juce::String error; // the render's one-line error, without its prefix
    RenderSummary summary;
};

// Keeps what follows the first "error: ", so "quorvel-render: error: cannot make the folder"
// becomes "cannot make the folder". A text without that mark gives an empty string. The trim takes
// off the newline at the end.
juce::String withoutPrefix(const std::string& message)
{
    return juce::String(message).fromFirstOccurrenceOf("error: ", false, false).trimEnd();
}

// Output minus input: going from -20 to -14 LUFS is a change of +6 LU, so louder is positive.
juce::String change(const RenderSummary& summary)
{
    return signedTenths(
        summary.figures.output.integratedLufs - summary.figures.input.integratedLufs, "LU");
}

void printTable(std::ostream& out, const RenderOptions& options,
                const std::vector<Outcome>& outcomes)
{
    out << "file                                  in LUFS   out LUFS    change   true peak\n";
    for (size_t index = 0; index < outcomes.size(); ++index)
    {
        const auto& outcome = outcomes[index];
        out << options.inputs[index].getFileName().substring(0, 34).paddedRight(' ', 34);
        if (outcome.code != 0)
        {
            out << "  failed: " << outcome.error << "\n";
            continue;
        }
        const auto& figures = outcome.summary.figures;
        out << tenths(figures.input.integratedLufs, "").paddedLeft(' ', 11)
            << tenths(figures.output.integratedLufs, "").paddedLeft(' ', 11)
            << change(outcome.summary).paddedLeft(' ', 10)
            << tenths(figures.output.truePeakDbtp, "dBTP").paddedLeft(' ', 12) << "\n";
    }
}
} // namespace

int runBatch(const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    const auto& inputs = options.inputs;
    if (!options.output.isDirectory() && !options.output.createDirectory())
    {
        err << "quorvel-render: error: cannot make the folder '" << options.output.getFullPathName()
            << "'\n";
        return 1;
    }

    // Sized before the threads start and not resized afterwards, so each worker can write its own
    // element without the lock.
    std::vector<Outcome> outcomes(inputs.size());
    std::atomic<size_t> next{0};
    std::mutex reporting;
    size_t finished = 0;
    const auto work = [&]
    {
        // Reading and advancing the counter is one atomic step, so no two workers get the same
        // input.
        for (size_t index = next++; index < inputs.size(); index = next++)
        {
            auto single = options;
            single.input = inputs[index];
            single.inputs = {inputs[index]};
            single.output = outputInFolder(options, inputs[index]);
            single.outputIsFolder = false;
            single.format = {};
            single.quiet = true;
            single.json = false;
            // Streams of its own keep concurrent renders from mixing their text; only the error
            // text is used.
            std::ostringstream ignored, error;
            auto& outcome = outcomes[index];
            outcome.code = runRender(single, ignored, error, &outcome.summary);
            outcome.error = withoutPrefix(error.str());

            const std::lock_guard<std::mutex> lock(reporting);
            // Counting and printing under the same lock keeps the numbers rising from line to
            // line.
            ++finished;
            if (options.quiet || options.json)
                continue;
            out << "[" << finished << "/" << inputs.size() << "] " << inputs[index].getFileName()
                << ": "
                << (outcome.code == 0
                        ? "rendered, " + change(outcome.summary) + " at " +
                              tenths(outcome.summary.figures.output.truePeakDbtp, "dBTP")
                        : "error: " + outcome.error)
                << std::endl;
        }
    };
    // hardware_concurrency may return 0, which becomes 1; 8 cores and 3 inputs give 3 threads. The
    // bounds need at least one input.
    const auto workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, inputs.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < workers; ++i)
        threads.emplace_back(work);
    for (auto& thread : threads)
        thread.join();

    const bool allRendered = std::all_of(outcomes.begin(), outcomes.end(),
                                         [](const Outcome& outcome) { return outcome.code == 0; });
    if (options.json)
    {
        out << "[";
        for (size_t index = 0; index < outcomes.size(); ++index)
        {
            if (index > 0)
                out << ",";
            if (outcomes[index].code == 0)
            {
                std::ostringstream one;
                printJsonSummary(one, outcomes[index].summary);
                // Trimmed so that the comma or bracket follows the object directly.
                out << juce::String(one.str()).trimEnd();
            }
            else
            {
                // The var below takes a reference to the object and frees it when it goes.
                auto* failed = new juce::DynamicObject();
                failed->setProperty("source", inputs[index].getFileName());
                failed->setProperty("error", outcomes[index].error);
                out << juce::JSON::toString(juce::var(failed), true);
            }
        }
        out << "]\n";
    }
    else
    {
        printTable(out, options, outcomes);
    }
    return allRendered ? 0 : 1;
}
