#include "PendingFiles.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace PendingFiles
{
namespace
{
// Fixed room, so that the signal handler reads nothing but these arrays.
// A batch writes one file per worker, and a state or picture beside it.
constexpr int slotCount = 64;
constexpr size_t pathRoom = 4096;
std::array<std::array<char, pathRoom>, slotCount> paths{};
std::array<std::atomic<bool>, slotCount> taken{};
std::array<std::atomic<bool>, slotCount> ready{};

void removePending()
{
    for (int slot = 0; slot < slotCount; ++slot)
        if (ready[static_cast<size_t>(slot)].load())
            ::unlink(paths[static_cast<size_t>(slot)].data());
}

void onInterrupt(int signal)
{
    removePending();
    ::_exit(128 + signal);
}

// A fault: the files go, then the signal does what it would have done (a
// core dump, say), the handler being reset once it has run.
void onFault(int signal)
{
    removePending();
    ::raise(signal);
}

void handle(int signal, void (*handler)(int), int flags)
{
    struct sigaction action
    {
    };
    // A signal the caller ignores (nohup's SIGHUP, a shell's `trap '' XFSZ`)
    // stays ignored.
    if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
        return;
    action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}
} // namespace

void removeOnInterrupt()
{
    // Every signal whose default ends the process.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2,
                             SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR})
        handle(signal, onInterrupt, 0);
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS, SIGTRAP})
        handle(signal, onFault, SA_RESETHAND);
}

// A path of 4096 bytes or more, or a full table, leaves slot at -1: the file is then not
// registered.
Scope::Scope(const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    if (path.size() >= pathRoom)
        return;
    for (int candidate = 0; candidate < slotCount; ++candidate)
    {
        bool expected = false;
        if (taken[static_cast<size_t>(candidate)].compare_exchange_strong(expected, true))
        {
            slot = candidate;
            std::memcpy(paths[static_cast<size_t>(slot)].data(), path.c_str(), path.size() + 1);
            // Set last, so that the handler does not meet a path half copied.
            ready[static_cast<size_t>(slot)].store(true);
            return;
        }
    }
}

Scope::~Scope()
{
    if (slot < 0)
        return;
    // Cleared before the slot is given back, as another Scope may then overwrite the path at once.
    ready[static_cast<size_t>(slot)].store(false);
    taken[static_cast<size_t>(slot)].store(false);
}
} // namespace PendingFiles
