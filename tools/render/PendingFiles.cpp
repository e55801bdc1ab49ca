/*
 * Keeps a fixed table of paths that a signal handler can unlink without locks or memory
 * allocation. A Scope claims a slot, writes its path there and marks it ready, then gives the slot
 * back when it is destroyed; onInterrupt removes the files of the ready slots and ends the
 * process.
 */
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

void onInterrupt(int signal)
{
    for (int slot = 0; slot < slotCount; ++slot)
        if (ready[static_cast<size_t>(slot)].load())
            ::unlink(paths[static_cast<size_t>(slot)].data());
    ::_exit(128 + signal);
}
} // namespace

void removeOnInterrupt()
{
    struct sigaction action
    {
    };
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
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
