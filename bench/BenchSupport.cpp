#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QUORVEL_CAN_COUNT_INSTRUCTIONS 1
#else
#define QUORVEL_CAN_COUNT_INSTRUCTIONS 0
#endif

extern char** environ;

namespace bench
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// xorshift64*: the same numbers on every machine and library.
class Noise
{
public:
    explicit Noise(uint64_t seed) : state(seed) {}
    // Uniform in [-1, 1).
    double next() noexcept
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<double>((state * 2685821657736338717ull) >> 11) * 0x1.0p-52 - 1.0;
    }

private:
    uint64_t state;
};

Signal makeMusicLikeSignal()
{
    constexpr int seconds = 8;
    const int frames = static_cast<int>(sampleRate) * seconds;
    std::vector<double> left(static_cast<size_t>(frames)), right(left.size());
    Noise noise(0x5eed), hats(0xbeef);
    double lowLeft = 0.0, lowRight = 0.0, lastHat = 0.0;
    const double bassNotes[] = {55.0, 41.2, 49.0, 36.7};
    const double chord[] = {220.0, 277.2, 329.6, 440.0};
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / sampleRate;
        const double beat = std::fmod(t, 0.5); // 120 beats a minute
        const double bar = std::fmod(t, 1.0);  // a kick on 1 and 3, a snare on 2 and 4
        const double eighth = std::fmod(t, 0.125);

        double centre = 0.0;
        if (bar < 0.5) // kick: a falling sine
            centre +=
                0.8 * std::exp(-beat / 0.12) *
                std::sin(2.0 * pi * (50.0 * beat + 70.0 * 0.04 * (1.0 - std::exp(-beat / 0.04))));
        else // snare: a tone and a burst of noise
            centre += std::exp(-beat / 0.07) *
                      (0.35 * std::sin(2.0 * pi * 190.0 * beat) + 0.45 * noise.next());

        const double note = bassNotes[(i / (2 * static_cast<int>(sampleRate))) % 4];
        double bass = 0.0;
        for (int harmonic = 1; harmonic <= 4; ++harmonic)
            bass += std::sin(2.0 * pi * note * harmonic * t) / harmonic;
        centre += 0.45 * bass * (0.7 + 0.3 * std::exp(-beat / 0.3));

        double padLeft = 0.0, padRight = 0.0;
        for (const double f : chord)
        {
            padLeft += std::sin(2.0 * pi * f * t);
            padRight += std::sin(2.0 * pi * f * 1.003 * t + 0.7);
        }

        // Noise with a falling spectrum, and hats: noise with its low part taken out.
        lowLeft += 0.02 * (noise.next() - lowLeft);
        lowRight += 0.02 * (noise.next() - lowRight);
        const double hat = hats.next();
        const double hatHigh = (hat - lastHat) * std::exp(-eighth / 0.02);
        lastHat = hat;

        left[static_cast<size_t>(i)] = centre + 0.1 * padLeft + 1.5 * lowLeft + 0.15 * hatHigh;
        right[static_cast<size_t>(i)] = centre + 0.1 * padRight + 1.5 * lowRight - 0.12 * hatHigh;
    }

    double peak = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
        peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    // Bus compression of a sort, as a mix that meets a clipper has had:
    // the loudest moments rounded off, to a crest factor of about 11 dB.
    const auto squeezed = [peak](double x)
    { return 0.9 * std::tanh(1.2 * x / peak) / std::tanh(1.2); };
    Signal signal;
    signal.frames = frames;
    for (size_t i = 0; i < left.size(); ++i)
    {
        signal.left.push_back(static_cast<float>(squeezed(left[i])));
        signal.right.push_back(static_cast<float>(squeezed(right[i])));
    }
    return signal;
}

struct Figures
{
    double nanoseconds = 0.0; // per stereo frame, the least of the repetitions
    std::optional<double> instructions;
};

// Keeps the least time per frame of each case over its repetitions, and says
// which case is running.
class Collector : public benchmark::BenchmarkReporter
{
public:
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const auto items = run.counters.find("items_per_second");
            if (items == run.counters.end() || items->second.value <= 0.0)
                continue;
            const double ns = 1e9 / items->second.value;
            const auto name = run.run_name.function_name;
            auto [entry, added] = figures.try_emplace(name, Figures{ns, {}});
            if (added)
                std::cerr << "timing " << name << "\n";
            else
                entry->second.nanoseconds = std::min(entry->second.nanoseconds, ns);
        }
    }

    std::map<std::string, Figures> figures;
};

int blocksToCount(int framesPerBlock)
{
    return std::max(64, 131072 / framesPerBlock);
}

// In the child under callgrind: only the counted blocks are collected.
int countInstructions(const Case& measured)
{
    auto runner = measured.make();
    for (int i = 0; i < 16; ++i)
        runner->nextBlock();
#if QUORVEL_CAN_COUNT_INSTRUCTIONS
    CALLGRIND_TOGGLE_COLLECT;
#endif
    for (int i = blocksToCount(measured.framesPerBlock); i > 0; --i)
        runner->nextBlock();
#if QUORVEL_CAN_COUNT_INSTRUCTIONS
    CALLGRIND_TOGGLE_COLLECT;
#endif
    return 0;
}

std::optional<std::string> valgrindPath()
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= folders.size())
    {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const auto candidate = folders.substr(start, end - start) + "/valgrind";
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

// Runs this program again under callgrind for one case and reads the total
// it collected from callgrind's closing lines.
std::optional<double> instructionsPerFrame(std::string valgrind, const char* self,
                                           const Case& measured)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<std::string> words{
        valgrind, "--tool=callgrind",     "--collect-atstart=no", "--callgrind-out-file=/dev/null",
        self,     "--count-instructions", measured.name};
    std::vector<char*> arguments;
    for (auto& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, valgrind.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);

    std::string log;
    char chunk[4096];
    for (ssize_t got; spawned == 0 && (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        log.append(chunk, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return std::nullopt;

    const auto at = log.rfind("Collected :");
    if (at == std::string::npos)
        return std::nullopt;
    const double collected = std::strtod(log.c_str() + at + std::strlen("Collected :"), nullptr);
    const double frames =
        static_cast<double>(blocksToCount(measured.framesPerBlock)) * measured.framesPerBlock;
    return collected / frames;
}

// The name with its "block:N" part replaced by `block`, or taken out.
std::string withBlock(const std::string& name, const std::string& block)
{
    const auto at = name.find("/block:");
    if (at == std::string::npos)
        return {};
    const auto end = name.find('/', at + 1);
    return name.substr(0, at) + block + (end == std::string::npos ? "" : name.substr(end));
}

void printTable(const std::vector<Case>& cases, const std::map<std::string, Figures>& figures)
{
    std::cout << "\nper stereo frame: ns (the least of the repetitions) and instructions "
                 "(callgrind)\n";
    std::cout << std::left << std::setw(44) << "case" << std::right << std::setw(10) << "ns"
              << std::setw(14) << "instructions"
              << "\n";
    for (const auto& c : cases)
    {
        const auto found = figures.find(c.name);
        if (found == figures.end())
            continue;
        std::cout << std::left << std::setw(44) << c.name << std::right << std::fixed
                  << std::setprecision(2) << std::setw(10) << found->second.nanoseconds;
        if (found->second.instructions)
            std::cout << std::setw(14) << std::setprecision(1) << *found->second.instructions;
        std::cout << "\n";
    }

    // With cost per frame = c + F / block, the two block sizes give F, the
    // fixed cost of one call, and c, the cost of each frame: where the work
    // per frame does not depend on the block size, that is below the knee
    // (clip 0), where the clip-activity meter has nothing to follow.
    std::cout << "\nbelow the knee, from blocks 64 and 512: the fixed cost per call and the cost "
                 "per frame\n";
    std::cout << std::left << std::setw(44) << "case" << std::right << std::setw(12) << "ns/call"
              << std::setw(12) << "ns/frame" << std::setw(14) << "instr/call" << std::setw(14)
              << "instr/frame"
              << "\n";
    for (const auto& c : cases)
    {
        if (c.framesPerBlock != 64 || c.name.find("/clip:") != c.name.find("/clip:0"))
            continue;
        const auto small = figures.find(c.name);
        const auto large = figures.find(withBlock(c.name, "/block:512"));
        if (small == figures.end() || large == figures.end())
            continue;
        const auto split = [](double at64, double at512)
        {
            const double perCall = (at64 - at512) / (1.0 / 64.0 - 1.0 / 512.0);
            return std::pair{perCall, at512 - perCall / 512.0};
        };
        const auto [nsCall, nsFrame] = split(small->second.nanoseconds, large->second.nanoseconds);
        std::cout << std::left << std::setw(44) << withBlock(c.name, "") << std::right << std::fixed
                  << std::setprecision(1) << std::setw(12) << nsCall << std::setw(12)
                  << std::setprecision(2) << nsFrame;
        if (small->second.instructions && large->second.instructions)
        {
            const auto [call, frame] =
                split(*small->second.instructions, *large->second.instructions);
            std::cout << std::setw(14) << std::setprecision(0) << call << std::setw(14)
                      << std::setprecision(1) << frame;
        }
        std::cout << "\n";
    }
}
} // namespace

const Signal& musicLikeSignal()
{
    static const Signal signal = makeMusicLikeSignal();
    return signal;
}

SignalReader::SignalReader(int frames) : length(frames)
{
    for (auto& buffer : buffers)
        buffer.assign(static_cast<size_t>(frames), 0.0f);
    pointers[0] = buffers[0].data();
    pointers[1] = buffers[1].data();
}

void SignalReader::advance() noexcept
{
    const auto& signal = musicLikeSignal();
    for (int done = 0; done < length;)
    {
        const int n = std::min(length - done, signal.frames - position);
        std::copy_n(signal.left.data() + position, n, buffers[0].data() + done);
        std::copy_n(signal.right.data() + position, n, buffers[1].data() + done);
        done += n;
        position = (position + n) % signal.frames;
    }
}

int run(int argc, char** argv, const std::vector<Case>& cases)
{
    if (argc == 3 && std::strcmp(argv[1], "--count-instructions") == 0)
    {
        for (const auto& c : cases)
            if (c.name == argv[2])
                return countInstructions(c);
        std::cerr << "no case named " << argv[2] << "\n";
        return 2;
    }

    musicLikeSignal();
    // Three repetitions unless asked otherwise: the least is the figure.
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=3";
    if (std::none_of(arguments.begin(), arguments.end(),
                     [](const char* a)
                     { return std::strncmp(a, "--benchmark_repetitions", 23) == 0; }))
        arguments.push_back(repetitions.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 2;

    for (const auto& c : cases)
        benchmark::RegisterBenchmark(c.name.c_str(),
                                     [&c](benchmark::State& state)
                                     {
                                         auto runner = c.make();
                                         for (auto _ : state)
                                             runner->nextBlock();
                                         state.SetItemsProcessed(state.iterations() *
                                                                 c.framesPerBlock);
                                     });
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    const auto valgrind = QUORVEL_CAN_COUNT_INSTRUCTIONS ? valgrindPath() : std::nullopt;
    if (valgrind)
    {
        // Counts do not depend on what else runs: one child per core at once.
        std::cerr << "counting instructions under callgrind\n";
        std::vector<std::pair<Figures*, std::future<std::optional<double>>>> counting;
        const auto cores = std::max(1u, std::thread::hardware_concurrency());
        for (const auto& c : cases)
        {
            const auto found = collector.figures.find(c.name);
            if (found == collector.figures.end())
                continue;
            if (counting.size() >= cores)
            {
                counting.front().first->instructions = counting.front().second.get();
                counting.erase(counting.begin());
            }
            counting.emplace_back(&found->second,
                                  std::async(std::launch::async, instructionsPerFrame, *valgrind,
                                             argv[0], std::cref(c)));
        }
        for (auto& [figures, count] : counting)
            figures->instructions = count.get();
    }
    else
    {
        std::cout << "valgrind is not installed: no instruction counts\n";
    }
    printTable(cases, collector.figures);
    return 0;
}
} // namespace bench
