#include "ClapThreadCheck.h"

#if defined(QUORVEL_CLAP_THREAD_CHECKS)
#include <cstdio>
#include <cstdlib>

namespace QuorvelClap
{
void ThreadCheck::start(const Clap::Host* clapHost)
{
    host = clapHost;
    hostCheck =
        static_cast<const Clap::HostThreadCheck*>(host->getExtension(host, Clap::extThreadCheck));
    mainThread = std::this_thread::get_id();
}

void ThreadCheck::expect(Thread thread, const char* call) const
{
    if (host == nullptr)
        return;
    bool right = true;
    if (hostCheck != nullptr)
        right =
            thread == Thread::main ? hostCheck->isMainThread(host) : hostCheck->isAudioThread(host);
    else if (thread == Thread::main)
        right = std::this_thread::get_id() == mainThread;
    if (right)
        return;
    std::fprintf(stderr, "Quorvel CLAP: %s called off the %s thread\n", call,
                 thread == Thread::main ? "main" : "audio");
    std::abort();
}
} // namespace QuorvelClap
#endif
