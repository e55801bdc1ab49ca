#pragma once

#include <juce_core/juce_core.h>

// A new file written through its descriptor with every call's result kept.
// Encoders and libraries may ignore a short write (libsndfile's MP3 writer
// does), so the first failure of any write, seek, sync or close is remembered
// here, and a file on a full disk is never taken for a finished one.
class CheckedFile
{
public:
    // Creates (or empties) the file; failure() says why when it could not.
    explicit CheckedFile(const juce::File& file);
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    // Each returns what the system call returns (bytes moved, the position,
    // or -1), as libsndfile's virtual I/O expects.
    juce::int64 write(const void* data, juce::int64 size);
    juce::int64 read(void* data, juce::int64 size);
    juce::int64 seek(juce::int64 offset, int whence);
    juce::int64 tell();
    juce::int64 length();

    // Flushes the file to the disk and closes it: true only if every call
    // since it was opened succeeded.
    bool finish();
    bool failed() const { return error != 0; }
    // The system's reason for the first failure.
    juce::String failure() const;

private:
    juce::int64 checked(juce::int64 result);

    int descriptor = -1;
    int error = 0;
};

// Writes `data` as the whole of `file`, to the last byte and onto the disk;
// false with the system's reason in `why` if anything failed.
bool writeWholeFile(const juce::File& file, const juce::MemoryBlock& data, juce::String& why);
