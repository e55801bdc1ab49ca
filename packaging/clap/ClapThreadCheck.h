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

// In builds made for testing (QUORVEL_CLAP_THREAD_CHECKS defined), every
// entry point says which thread it may run on, and a call on another is
// reported at once, naming the call, so that a host or a test that gets it
// wrong is told there and then: to the host's log as host misbehaviour
// (clap.log), or on the standard error. It does not stop the program: real
// hosts bend the rules harmlessly (Qtractor 0.9.31 starts processing and
// flushes parameters from its main thread), and a debug build must still run
// in them. The host says which thread is which where it can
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
    const Clap::HostLog* hostLog = nullptr;
    std::thread::id mainThread;
#endif
};

#if !defined(QUORVEL_CLAP_THREAD_CHECKS)
inline void ThreadCheck::start(const Clap::Host*) {}
inline void ThreadCheck::expect(Thread, const char*) const {}
#endif
} // namespace QuorvelClap
