#pragma once

#include <juce_core/juce_core.h>

// Files the tool is writing that must not outlive an interruption. On any
// signal that would end the tool (SIGINT, SIGTERM, SIGHUP, SIGPIPE from a
// closed pipe, ...) every such file is removed and the tool exits with 128
// plus the signal's number, as a shell's own commands do; on a fault
// (SIGSEGV, SIGABRT, ...) the files go and the signal then takes its course.
namespace PendingFiles
{
// Once, before any file is written.
void removeOnInterrupt();

// A file registered as pending for as long as the object lives.
class Scope
{
public:
    explicit Scope(const juce::File& file);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    int slot = -1;
};
} // namespace PendingFiles
