/*
 * Wraps a POSIX descriptor so that the first errno of a run of calls is kept to the end. A caller
 * may ignore the results of single calls: finish() closes the file and answers for all of them,
 * and failure() puts the kept errno into words. When opening fails, the later calls fail too,
 * without replacing that first reason.
 */
#include "CheckedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CheckedFile::CheckedFile(const juce::File& file)
{
    descriptor =
        ::open(file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
        error = errno;
}

CheckedFile::~CheckedFile()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

// Has to get the result straight from the system call, before another call changes errno.
juce::int64 CheckedFile::checked(juce::int64 result)
{
    if (result < 0 && error == 0)
        error = errno;
    return result;
}

juce::int64 CheckedFile::write(const void* data, juce::int64 size)
{
    // A write may move fewer bytes than asked without failing (a signal, a
    // pipe); only one that moves none is the disk refusing.
    const auto* bytes = static_cast<const char*>(data);
    juce::int64 done = 0;
    while (done < size)
    {
        const auto wrote = ::write(descriptor, bytes + done, static_cast<size_t>(size - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
        {
            // A write that moves nothing sets no errno, so a full disk is given as the reason.
            if (error == 0)
                error = wrote < 0 ? errno : ENOSPC;
            break;
        }
        done += wrote;
    }
    return done;
}

juce::int64 CheckedFile::read(void* data, juce::int64 size)
{
    return checked(::read(descriptor, data, static_cast<size_t>(size)));
}

juce::int64 CheckedFile::seek(juce::int64 offset, int whence)
{
    return checked(::lseek(descriptor, static_cast<off_t>(offset), whence));
}

juce::int64 CheckedFile::tell()
{
    return seek(0, SEEK_CUR);
}

juce::int64 CheckedFile::length()
{
    struct stat status
    {
    };
    return checked(::fstat(descriptor, &status)) < 0 ? -1 : status.st_size;
}

bool CheckedFile::finish()
{
    if (descriptor < 0)
        return false;
    // The sync comes first: it can report disk errors that buffered writes did not, and needs the
    // descriptor open.
    checked(::fsync(descriptor));
    checked(::close(descriptor));
    // Keeps the destructor from closing the number again, when it may belong to another file.
    descriptor = -1;
    return error == 0;
}

juce::String CheckedFile::failure() const
{
    return error != 0 ? juce::String(std::strerror(error)) : juce::String();
}

bool writeWholeFile(const juce::File& file, const juce::MemoryBlock& data, juce::String& why)
{
    CheckedFile out(file);
    out.write(data.getData(), static_cast<juce::int64>(data.getSize()));
    if (out.finish())
        return true;
    why = out.failure();
    return false;
}
