// A mix session's worth of instances under load, for a given time: two audio
// threads process half the instances each with random automation of every
// parameter and the host bypass (HQ switched now and then), a third thread
// saves and restores states, and the message thread opens and closes
// editors. Prints what was done and what went wrong; exits non-zero when
// anything that must stay zero did not, or memory kept growing.
//
// With --clap every instance is a CLAP plug-in of our own CLAP layer (the
// code of the .clap file, linked in), driven as a CLAP host drives it: the
// automation arrives as events inside each block, and the message thread
// answers the plug-in's calls for the main thread. HQ is then set per
// instance before activation, since CLAP changes it only on a restart.
//
//   quorvel-soak [--instances N] [--seconds S] [--seed N] [--clap]
//
// Its counters of allocations and locks are the test suites' own; the rule
// for when a sample may stand above the ceiling is in CeilingRule.h.

#include "AllocationCounter.h"
#include "CeilingRule.h"
#include "ClapInstance.h"
#include "LockCounter.h"
#include "formats/ClapHost.h"
#include "processor/PluginProcessor.h"
#include "processor/StateBlob.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <juce_events/juce_events.h>
#include <malloc.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace juce
{
// JUCE's own step of the Linux message loop (not in its public headers).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

extern "C" const Clap::PluginEntry clap_entry;

extern "C" size_t __sanitizer_get_current_allocated_bytes();

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channels = 2;
// How many blocks the output gain takes to glide to a new target.
constexpr int glideBlocks = static_cast<int>(0.2 * sampleRate / blockSize) + 2;

struct Options
{
    int instances = 32;
    double seconds = 10.0;
    int seed = 1;
    bool clap = false;
};

// Returns the exit code when the run should end here (help, or a mistake).
std::optional<int> parse(int argc, char** argv, Options& options)
{
    CLI::App app("Many instances under load; exits non-zero when anything that must stay zero "
                 "did not.",
                 "quorvel-soak");
    app.add_option("--instances", options.instances, "instances, half on each audio thread")
        ->check(CLI::Range(2, 1024));
    app.add_option("--seconds", options.seconds, "how long to run")->check(CLI::PositiveNumber);
    app.add_option("--seed", options.seed, "where the random automation starts")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--clap", options.clap, "drive every instance through the CLAP layer");
    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::ParseError& failure)
    {
        return app.exit(failure) == 0 ? 0 : 2;
    }
    return std::nullopt;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Resident memory now, in MiB.
double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The program's own heap in use, in MiB: what a leak would make grow. The
// resident size also counts what the sanitizers keep for themselves.
double heapMegabytes()
{
    // The editor's decoded pictures stay cached for a while after it
    // closes; what comes and goes with them is not growth.
    juce::ImageCache::releaseUnusedImages();
#if defined(QUORVEL_SANITIZED)
    return static_cast<double>(__sanitizer_get_current_allocated_bytes()) / 1048576.0;
#else
    const auto info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1048576.0;
#endif
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One plug-in instance as a host drives it from the audio thread: the
// processor itself, or a CLAP plug-in around it.
struct Voice
{
    Voice(int seed, const clap_host::Module* clapModule) : random(seed)
    {
        if (clapModule == nullptr)
        {
            own = std::make_unique<QuorvelAudioProcessor>();
            processor = own.get();
            processor->setPlayConfigDetails(channels, channels, sampleRate, blockSize);
            processor->prepareToPlay(sampleRate, blockSize);
            return;
        }
        clap = std::make_unique<clap_host::Plugin>(*clapModule, QUORVEL_CLAP_ID);
        processor = &QuorvelClap::Instance::of(clap->plugin).processor();
        clap_host::EventList quality;
        quality.addValue(0, QuorvelClap::idForParameter("quality"), random.nextBool() ? 1.0 : 0.0);
        clap->flush(quality);
        clap->activate(sampleRate, blockSize);
        events.values.reserve(16);
        // The plug-in reports the restorer's changes as its own; the host
        // keeps room for them, so that only the plug-in's allocations count.
        sent.events.reserve(4096);
    }

    // The bound on the output gain, given the target read now, with what the
    // restorer set since the audio thread last looked.
    float outputBound(float target, bool processed)
    {
        gainBound.note(restoredGain.exchange(0.0f));
        return gainBound.at(target, processed);
    }

    std::unique_ptr<QuorvelAudioProcessor> own;
    std::unique_ptr<clap_host::Plugin> clap;
    QuorvelAudioProcessor* processor = nullptr;
    clap_host::EventList events; // the next block's, with --clap
    clap_host::OutputList sent;
    juce::Random random;
    juce::AudioBuffer<float> buffer{channels, blockSize};
    soak::OutputGainBound gainBound{glideBlocks};
    // Odd while a restore is under way (see soak::BlockWitness).
    std::atomic<unsigned> restores{0};
    // The highest output gain restored since the audio thread last looked,
    // whose glide may still be on its way down in the blocks after.
    std::atomic<float> restoredGain{0.0f};
    bool hostBypassed = false;
    int framesSinceHostBypassChanged = 1 << 30;
};

struct Totals
{
    std::atomic<long long> blocks{0}, frames{0}, hqSwitches{0}, allocations{0}, locks{0},
        notificationLocks{0}, nonFinite{0}, overCeiling{0};
    std::atomic<long long> restores{0}, editors{0};
    std::atomic<double> audioCpuSeconds{0.0};
};

// A parameter's own value: with --clap its listeners hear of host changes
// later, on the message thread.
float parameterValue(QuorvelAudioProcessor& processor, const char* id)
{
    const auto* parameter = processor.valueTreeState.getParameter(id);
    return parameter->convertFrom0to1(parameter->getValue());
}

// A parameter's value in a saved state.
float restoredValue(const juce::MemoryBlock& state, const char* id, float fallback)
{
    const auto xml = readStateBlob(state.getData(), static_cast<int>(state.getSize()));
    const auto* parameter = xml != nullptr ? xml->getChildByAttribute("id", id) : nullptr;
    return parameter != nullptr
               ? static_cast<float>(parameter->getDoubleAttribute("value", fallback))
               : fallback;
}

// Host automation, as a host sends it from the audio thread: now and then
// one parameter moves, HQ switches rarely, the host bypass now and then.
// A CLAP host sends it as events at a frame of the next block.
void automate(Voice& voice, Totals& totals)
{
    auto& random = voice.random;
    auto& parameters = voice.processor->valueTreeState;
    const auto change = [&voice, &parameters](const char* id, float normalised)
    {
        auto* parameter = parameters.getParameter(id);
        if (voice.clap == nullptr)
            return parameter->setValueNotifyingHost(normalised);
        voice.events.addValue(static_cast<uint32_t>(voice.random.nextInt(blockSize)),
                              QuorvelClap::idForParameter(id),
                              parameter->convertFrom0to1(normalised));
    };
    if (random.nextInt(8) == 0)
    {
        const char* ids[] = {"input", "output", "clip", "clipCurve", "clipBypass"};
        change(ids[random.nextInt(5)], random.nextFloat());
    }
    if (voice.clap == nullptr && random.nextInt(400) == 0)
    {
        auto* quality = parameters.getParameter("quality");
        change("quality", quality->getValue() < 0.5f ? 1.0f : 0.0f);
        ++totals.hqSwitches;
    }
    if (random.nextInt(200) == 0)
    {
        voice.hostBypassed = !voice.hostBypassed;
        voice.framesSinceHostBypassChanged = 0;
        if (voice.clap != nullptr)
            voice.events.addValue(0, QuorvelClap::bypassId, voice.hostBypassed ? 1.0 : 0.0);
    }
}

void fillInput(Voice& voice)
{
    // Up to twice full scale: the clip stage and the ceiling have work.
    const float level = 2.0f * voice.random.nextFloat();
    for (int channel = 0; channel < channels; ++channel)
    {
        float* samples = voice.buffer.getWritePointer(channel);
        for (int i = 0; i < blockSize; ++i)
            samples[i] = level * (2.0f * voice.random.nextFloat() - 1.0f);
    }
}

void runBlock(Voice& voice, Totals& totals)
{
    auto& processor = *voice.processor;
    soak::BlockWitness witness;
    witness.restoresBefore = voice.restores.load();
    {
        const testing_support::ScopedLockCount locks;
        automate(voice, totals);
        totals.notificationLocks += locks.count();
    }
    fillInput(voice);

    const auto outputGain = [&processor]
    { return juce::Decibels::decibelsToGain(parameterValue(processor, "output")); };
    const auto clipStageOn = [&processor]
    { return parameterValue(processor, clipBypassInfo.id) < 0.5f; };
    witness.hostBypassed = voice.hostBypassed;
    witness.hostBypassFading =
        voice.framesSinceHostBypassChanged < Dsp::HostBypassFade::fadeSeconds * sampleRate;
    voice.framesSinceHostBypassChanged += blockSize;
    witness.clipStageOnBefore = clipStageOn();
    const float boundBefore = voice.outputBound(outputGain(), !voice.hostBypassed);

    // A CLAP host hands the events over in the order of their frames.
    auto& events = voice.events.values;
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.header.time < b.header.time; });
    juce::MidiBuffer midi;
    {
        const testing_support::ScopedLockCount locks;
        const testing_support::ScopedAllocationCount count;
        if (voice.clap != nullptr)
        {
            float* pointers[channels] = {voice.buffer.getWritePointer(0),
                                         voice.buffer.getWritePointer(1)};
            voice.clap->process(pointers, pointers, channels, blockSize, &voice.events,
                                &voice.sent);
        }
        else if (voice.hostBypassed)
            processor.processBlockBypassed(voice.buffer, midi);
        else
            processor.processBlock(voice.buffer, midi);
        totals.allocations += count.count();
        totals.locks += locks.count();
    }
    // What the block's events set, which a restore later in the block may
    // have replaced before the reads below.
    for (const auto& event : events)
    {
        if (event.paramId == QuorvelClap::idForParameter(outputInfo.id))
            voice.gainBound.note(juce::Decibels::decibelsToGain(static_cast<float>(event.value)));
        if (event.paramId == QuorvelClap::idForParameter(clipBypassInfo.id) && event.value >= 0.5)
            witness.clipBypassedByEvent = true;
    }
    events.clear();
    voice.sent.events.clear();

    const float ceiling = soak::ceilingFor(boundBefore, voice.outputBound(outputGain(), false));
    witness.clipStageOnAfter = clipStageOn();
    witness.restoresAfter = voice.restores.load();
    const bool checkCeiling = soak::ceilingApplies(witness);
    long long nonFinite = 0, over = 0;
    for (int channel = 0; channel < channels; ++channel)
    {
        const float* samples = voice.buffer.getReadPointer(channel);
        for (int i = 0; i < blockSize; ++i)
        {
            nonFinite += std::isfinite(samples[i]) ? 0 : 1;
            over += checkCeiling && std::abs(samples[i]) > ceiling ? 1 : 0;
        }
    }
    totals.nonFinite += nonFinite;
    totals.overCeiling += over;
    ++totals.blocks;
    totals.frames += blockSize;
}

// Runs the message thread's queue for a while, as a host's event loop does.
void dispatchMessagesFor(int milliseconds)
{
    const auto until =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < until)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Checks that the counters count, so that zeros mean something.
bool countersCount()
{
    static volatile const void* sink = nullptr;
    testing_support::ScopedAllocationCount count;
    std::vector<int> vector(100);
    sink = vector.data();
    juce::CriticalSection section;
    const testing_support::ScopedLockCount locks;
    {
        const juce::ScopedLock lock(section);
    }
    return count.count() >= 1 && locks.count() == 1;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const auto exitCode = parse(argc, argv, options))
        return *exitCode;

    juce::ScopedJuceInitialiser_GUI juce;
    if (!countersCount())
    {
        std::cerr << "quorvel-soak: error: the allocation or lock counter does not count\n";
        return 1;
    }

    std::unique_ptr<clap_host::Module> clapModule;
    if (options.clap)
        clapModule = std::make_unique<clap_host::Module>(&clap_entry);
    std::vector<std::unique_ptr<Voice>> voices;
    for (int i = 0; i < options.instances; ++i)
        voices.push_back(std::make_unique<Voice>(options.seed * 1000 + i, clapModule.get()));

    Totals totals;
    std::atomic<bool> stop{false};
    std::vector<std::thread> audioThreads;
    for (int thread = 0; thread < 2; ++thread)
        audioThreads.emplace_back(
            [&, thread]
            {
                const double start = threadCpuSeconds();
                while (!stop.load())
                    for (size_t i = static_cast<size_t>(thread); i < voices.size(); i += 2)
                        runBlock(*voices[i], totals);
                const double used = threadCpuSeconds() - start;
                for (double seen = totals.audioCpuSeconds.load();
                     !totals.audioCpuSeconds.compare_exchange_weak(seen, seen + used);)
                {
                }
            });

    // Saves a state from one instance and restores it into another, as a
    // host does when it loads a project or recalls a preset.
    std::thread restorer(
        [&]
        {
            juce::Random random(options.seed);
            while (!stop.load())
            {
                auto& from =
                    *voices[static_cast<size_t>(random.nextInt(options.instances))]->processor;
                auto& voice = *voices[static_cast<size_t>(random.nextInt(options.instances))];
                auto& to = *voice.processor;
                juce::MemoryBlock state;
                from.getStateInformation(state);
                // The gain as the state has it: by the time the restore
                // returns, the audio thread may have changed it again.
                const float gain = juce::Decibels::decibelsToGain(
                    restoredValue(state, outputInfo.id, outputInfo.defaultValue));
                voice.restores.fetch_add(1);
                to.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
                for (float seen = voice.restoredGain.load();
                     gain > seen && !voice.restoredGain.compare_exchange_weak(seen, gain);)
                {
                }
                voice.restores.fetch_add(1);
                ++totals.restores;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

    // The message thread: editors open on a random instance, draw a few
    // frames and close again; memory is sampled as the run goes.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto elapsed = [&]
    { return (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0; };
    juce::Random random(options.seed + 7);
    double memoryAtTenth = 0.0, heapAtTenth = 0.0, heapAtHalf = 0.0;
    while (elapsed() < options.seconds)
    {
        auto& processor =
            *voices[static_cast<size_t>(random.nextInt(options.instances))]->processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        ++totals.editors;
        for (int frame = 0; frame < 3; ++frame)
        {
            dispatchMessagesFor(20);
            // The host answers the CLAP plug-ins' calls for the main thread.
            for (auto& voice : voices)
                if (voice->clap != nullptr)
                    voice->clap->onMainThread();
            editor->createComponentSnapshot(editor->getLocalBounds());
        }
        editor.reset();
        dispatchMessagesFor(10);
        if (memoryAtTenth == 0.0 && elapsed() >= options.seconds / 10.0)
        {
            memoryAtTenth = residentMegabytes();
            heapAtTenth = heapMegabytes();
        }
        if (heapAtHalf == 0.0 && elapsed() >= options.seconds / 2.0)
            heapAtHalf = heapMegabytes();
    }
    stop.store(true);
    for (auto& thread : audioThreads)
        thread.join();
    restorer.join();
    const double memoryAtEnd = residentMegabytes();
    const double heapAtEnd = heapMegabytes();
    const double growth = heapAtEnd - heapAtTenth;
    // JUCE's caches behind the editors fill over the first half minute or so
    // (they level off near 10 MiB): a leak shows as growth that goes on.
    const double lateGrowth = heapAtEnd - heapAtHalf;
    const double audioSeconds = static_cast<double>(totals.frames.load()) / sampleRate;
    const double cpuPerInstance = totals.audioCpuSeconds.load() / options.instances;

    std::printf("soak: %d %sinstances for %.0f s on 2 audio threads\n", options.instances,
                options.clap ? "CLAP " : "", elapsed());
    std::printf("blocks processed           %lld (%lld frames, %.1f s of audio per instance)\n",
                totals.blocks.load(), totals.frames.load(), audioSeconds / options.instances);
    std::printf("state restores             %lld\n", totals.restores.load());
    std::printf("HQ switches                %lld\n", totals.hqSwitches.load());
    std::printf("editors opened             %lld\n", totals.editors.load());
    std::printf("allocations in processing  %lld (must be 0)\n", totals.allocations.load());
    std::printf("locks in processing        %lld (must be 0)\n", totals.locks.load());
    std::printf("locks in JUCE's parameter notification on the audio threads  %lld\n",
                totals.notificationLocks.load());
    std::printf("non-finite output samples  %lld (must be 0)\n", totals.nonFinite.load());
    std::printf("samples above the ceiling  %lld (must be 0)\n", totals.overCeiling.load());
    std::printf("peak memory                %.1f MiB\n", peakMegabytes());
    std::printf("resident memory after 1/10 %.1f MiB, at the end %.1f MiB\n", memoryAtTenth,
                memoryAtEnd);
    std::printf("heap growth after 1/10     %.2f MiB (%.2f to %.2f)\n", growth, heapAtTenth,
                heapAtEnd);
    std::printf("heap growth after 1/2      %.2f MiB (must stay under 1)\n", lateGrowth);
    std::printf("CPU per instance           %.3f s, %.2f ms per second of its audio\n",
                cpuPerInstance, 1000.0 * cpuPerInstance / (audioSeconds / options.instances));

    // Calls on the wrong thread, which the CLAP layer reports in test builds.
    const auto misbehaviour = clap_host::takeMisbehaviour();
    std::printf("calls on a wrong thread    %zu (must be 0)%s%s\n", misbehaviour.size(),
                misbehaviour.empty() ? "" : ", first: ",
                misbehaviour.empty() ? "" : misbehaviour.front().c_str());

    const bool clean = totals.allocations == 0 && totals.locks == 0 && totals.nonFinite == 0 &&
                       totals.overCeiling == 0 && lateGrowth < 1.0 && totals.blocks > 0 &&
                       misbehaviour.empty();
    std::printf("%s\n", clean ? "soak passed" : "soak FAILED");
    return clean ? 0 : 1;
}
