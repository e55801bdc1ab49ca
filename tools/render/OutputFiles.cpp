#include "OutputFiles.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A file that exists and may not be written: no write permission for
// anyone (which root, whom the system lets write anything, is held to as
// well), or none for this user.
bool isReadOnly(const juce::File& file)
{
    struct stat status
    {
    };
    const auto path = file.getFullPathName().toRawUTF8();
    if (::stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path, W_OK) != 0;
}

// The same file, however named: the same path, one through `..` or a
// symbolic link, or a hard link to it.
bool sameFile(const juce::File& a, const juce::File& b)
{
    std::error_code error;
    const auto pathA = std::filesystem::path(a.getFullPathName().toStdString());
    const auto pathB = std::filesystem::path(b.getFullPathName().toStdString());
    return std::filesystem::equivalent(pathA, pathB, error) ||
           std::filesystem::weakly_canonical(pathA, error) ==
               std::filesystem::weakly_canonical(pathB, error);
}
} // namespace

// Where writing `file` lands: a symbolic link is written through, to the
// file it names (made if it is not there), and stays a link.
juce::File writtenThrough(const juce::File& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path path(file.getFullPathName().toStdString());
    // As many links in a chain as the system follows.
    for (int links = 0; links < 40 && fs::is_symlink(path, error); ++links)
    {
        const auto target = fs::read_symlink(path, error);
        if (error)
            break;
        path = (target.is_absolute() ? target : path.parent_path() / target).lexically_normal();
    }
    return juce::File(juce::String::fromUTF8(path.c_str()));
}

// Nothing the render writes may be a file it reads, nor another file it
// writes: one would destroy the other.
void refuseClashes(const std::vector<NamedFile>& reads, const std::vector<NamedFile>& writes)
{
    for (auto written = writes.begin(); written != writes.end(); ++written)
    {
        const auto refuseSame = [&](const NamedFile& other, const char* relation)
        {
            if (other.file != juce::File() && sameFile(written->file, other.file))
                fail(juce::String(written->role) + " '" + written->file.getFullPathName() +
                         "' is " + relation + other.role + "; choose another name",
                     renderUsageError);
        };
        if (written->file == juce::File())
            continue;
        for (const auto& read : reads)
            refuseSame(read, "");
        for (auto other = writes.begin(); other != written; ++other)
            refuseSame(*other, "also ");
    }
}

// A file the request names to be written: its folder must be there to take
// it, found before any audio is.
void checkWritable(const juce::File& named, const char* what)
{
    const auto file = writtenThrough(named);
    const auto folder = file.getParentDirectory();
    if (!folder.isDirectory())
        fail("cannot write " + juce::String(what) + " '" + named.getFullPathName() +
                 "': there is no folder '" + folder.getFullPathName() + "'",
             renderUsageError);
    if (file.isDirectory())
        fail("cannot write " + juce::String(what) + " '" + named.getFullPathName() +
                 "': it is a folder",
             renderUsageError);
    if (!folder.hasWriteAccess())
        fail("cannot write " + juce::String(what) + " '" + named.getFullPathName() +
                 "': the folder is not writable",
             renderUsageError);
    if (isReadOnly(file))
        fail("cannot write " + juce::String(what) + " '" + named.getFullPathName() +
                 "': it is read-only",
             renderUsageError);
}

std::unique_ptr<SoundFileWriter> createWriter(const Destination& destination,
                                              const juce::File& file)
{
    juce::String why;
    auto writer = SoundFileWriter::create(file, destination.format, destination.request, why);
    if (writer == nullptr)
        fail(why);
    return writer;
}
