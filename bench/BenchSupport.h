#pragma once

// What both benchmarks share: a program-like test signal, cases that each
// process the next block of it, and a run that times every case, counts its
// instructions under callgrind where valgrind is installed, and prints both
// per stereo frame with the fixed cost per call worked out from the two block
// sizes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench
{
constexpr double sampleRate = 48000.0;

// Eight seconds of stereo program material made up: a kick and a snare on a
// beat, a bass line, noise filtered to a falling spectrum and a chord of
// partials, peaking at 0.9 (-0.9 dBFS) with a mix bus's crest factor (about
// 11 dB). At a clip of 6 dB four blocks in five reach the knee and a tenth of
// the samples are in it; at 12 dB every block and half the samples; at 0 dB
// almost none. So the knee, the fast path below it and the meters work as
// they do in use. The same signal every run.
struct Signal
{
    int frames = 0;
    std::vector<float> left, right;
};
const Signal& musicLikeSignal();

// Something that processes the next block of the signal each call.
class Runner
{
public:
    virtual ~Runner() = default;
    virtual void nextBlock() = 0;
};

// Reads the signal in consecutive blocks of `frames`, from the start again
// at its end, into a stereo buffer of its own.
class SignalReader
{
public:
    explicit SignalReader(int frames);
    // The next block, copied into left() and right().
    void advance() noexcept;
    float* left() noexcept { return buffers[0].data(); }
    float* right() noexcept { return buffers[1].data(); }
    float** channels() noexcept { return pointers; }
    int frames() const noexcept { return length; }

private:
    int length;
    int position = 0;
    std::vector<float> buffers[2];
    float* pointers[2];
};

struct Case
{
    std::string name;   // "what/hq:1/block:512/clip:6": the block size as "block:N"
    int framesPerBlock; // stereo frames each nextBlock() processes
    std::function<std::unique_ptr<Runner>()> make;
};

// Times each case with Google Benchmark (its --benchmark_* flags apply, and
// the minimum over its repetitions is reported), then counts instructions
// for each case that ran, in a child of this program under callgrind.
// Prints the table and returns the exit code.
int run(int argc, char** argv, const std::vector<Case>& cases);
} // namespace bench
