/*
 * Holds each call to the thread it was declared for and reports a breach without stopping the
 * call. start stores the host, its two optional extensions and the calling thread, which expect
 * then reads, so start has to run first: while the host is null, expect returns without checking.
 */
#include "ClapThreadCheck.h"

#if defined(QUORVEL_CLAP_THREAD_CHECKS)
#include <cstdio>

namespace QuorvelClap
{
void ThreadCheck::start(const Clap::Host* clapHost)
{
    host = clapHost;
    hostCheck =
        static_cast<const Clap::HostThreadCheck*>(host->getExtension(host, Clap::extThreadCheck));
    hostLog = static_cast<const Clap::HostLog*>(host->getExtension(host, Clap::extLog));
    mainThread = std::this_thread::get_id();
}

void ThreadCheck::expect(Thread thread, const char* call) const
{
    if (host == nullptr)
        return;
    const bool onMain = hostCheck != nullptr ? hostCheck->isMainThread(host)
                                             : std::this_thread::get_id() == mainThread;
    // Without the host's word, any thread may be its audio thread.
    const bool onAudio = hostCheck != nullptr ? hostCheck->isAudioThread(host) : true;
    if (thread == Thread::main ? onMain : onAudio)
        return;
    char message[256];
    // A long call name is cut to fit: snprintf writes at most 255 characters and the terminating
    // zero.
    std::snprintf(message, sizeof(message), "Quorvel CLAP: %s called off the %s thread", call,
                  thread == Thread::main ? "main" : "audio");
    if (hostLog != nullptr)
        hostLog->log(host, Clap::logHostMisbehaving, message);
    else
        std::fprintf(stderr, "%s\n", message);
}
} // namespace QuorvelClap
#endif
