#pragma once

#include "CheckedFile.h"
#include "PendingFiles.h"
#include "RenderError.h"
#include "SoundFile.h"

#include <juce_core/juce_core.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

// The files a render writes: where they land, what they may not be, and
// how each appears under its name only once it is complete.

// Where writing `file` lands: a symbolic link is written through, to the
// file it names (made if it is not there), and stays a link.
juce::File writtenThrough(const juce::File& file);

// A file that appears under its name only once all of it is on the disk:
// until then it is written as a temporary beside it, which an interruption
// removes. A file it replaces keeps its permissions.
class PendingReplacement
{
public:
    explicit PendingReplacement(const juce::File& target)
        : temporary(writtenThrough(target)), pending(temporary.getFile())
    {
    }

    const juce::File& file() const { return temporary.getFile(); }

    void write(const juce::MemoryBlock& data)
    {
        if (juce::String why; !writeWholeFile(temporary.getFile(), data, why))
            fail("writing '" + temporary.getTargetFile().getFullPathName() + "' failed: " + why);
    }

    void replaceTarget()
    {
        struct stat existing
        {
        };
        if (::stat(temporary.getTargetFile().getFullPathName().toRawUTF8(), &existing) == 0)
            ::chmod(temporary.getFile().getFullPathName().toRawUTF8(), existing.st_mode & 07777);
        if (!temporary.overwriteTargetFileWithTemporary())
            fail("cannot move the result into '" + temporary.getTargetFile().getFullPathName() +
                 "'");
    }

private:
    juce::TemporaryFile temporary;
    PendingFiles::Scope pending;
};

struct NamedFile
{
    const char* role;
    juce::File file; // none: not part of this render
};

// Where a render writes its audio and how, checked with every other file it
// names before any audio is read.
struct Destination
{
    juce::File output;
    OutputFormat format;
    WriteRequest request;
};

// Nothing the render writes may be a file it reads, nor another file it
// writes: one would destroy the other.
void refuseClashes(const std::vector<NamedFile>& reads, const std::vector<NamedFile>& writes);

// A file the request names to be written: its folder must be there to take
// it, found before any audio is.
void checkWritable(const juce::File& named, const char* what);

std::unique_ptr<SoundFileWriter> createWriter(const Destination& destination,
                                              const juce::File& file);
