#pragma once

#include "ClapAbi.h"

#include <thread>

namespace QuorvelClap
{
// The thread the ABI lets a call run on.
enum class Thread
{
    main,
    audio
};

// In builds made for testing (QUORVEL_CLAP_THREAD_CHECKS defined), every entry point
// says which thread it may run on, and a call on another stops the program
// at once, naming the call, so that a host or a test that gets it wrong is
// told there and then. The host says which thread is which where it can
// (clap.thread-check); otherwise the thread that initialised the plug-in is
// the main thread and audio calls go unchecked. In other builds it does
// nothing.
class ThreadCheck
{
public:
    // From init, the first call made on the main thread.
    void start(const Clap::Host* host);
    void expect(Thread thread, const char* call) const;

#if defined(QUORVEL_CLAP_THREAD_CHECKS)
private:
    const Clap::Host* host = nullptr;
    const Clap::HostThreadCheck* hostCheck = nullptr;
    std::thread::id mainThread;
#endif
};

#if !defined(QUORVEL_CLAP_THREAD_CHECKS)
inline void ThreadCheck::start(const Clap::Host*) {}
inline void ThreadCheck::expect(Thread, const char*) const {}
#endif
} // namespace QuorvelClap
