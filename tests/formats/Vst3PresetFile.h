#pragma once

// Reads a VST3 preset file (.vstpreset) as the format defines it: "VST3",
// version, the class id as 32 hexadecimal digits, the chunk list's offset;
// the list ("List", a count, then per chunk a four-letter id, an offset and
// a size). Without JUCE, for tests of our own files.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vst3_preset
{
struct File
{
    std::string classId;
    std::map<std::string, std::vector<char>> chunks; // by id: "Comp", "Cont", "Info"
};

inline std::optional<File> parse(const std::vector<char>& bytes)
{
    const auto read = [&bytes](size_t at, size_t size, void* into)
    {
        if (at > bytes.size() || bytes.size() - at < size)
            return false;
        std::memcpy(into, bytes.data() + at, size);
        return true;
    };
    char magic[4];
    int32_t version = 0;
    char classId[32];
    int64_t listAt = 0;
    if (!read(0, 4, magic) || std::memcmp(magic, "VST3", 4) != 0 || !read(4, 4, &version) ||
        version != 1 || !read(8, 32, classId) || !read(40, 8, &listAt) || listAt < 48)
        return std::nullopt;
    int32_t count = 0;
    if (!read(static_cast<size_t>(listAt), 4, magic) || std::memcmp(magic, "List", 4) != 0 ||
        !read(static_cast<size_t>(listAt) + 4, 4, &count) || count < 0)
        return std::nullopt;
    File file{std::string(classId, 32), {}};
    for (int32_t i = 0; i < count; ++i)
    {
        const auto entry = static_cast<size_t>(listAt) + 8 + static_cast<size_t>(i) * 20;
        char id[4];
        int64_t offset = 0, size = 0;
        if (!read(entry, 4, id) || !read(entry + 4, 8, &offset) || !read(entry + 12, 8, &size) ||
            offset < 0 || size < 0 || static_cast<uint64_t>(offset + size) > bytes.size())
            return std::nullopt;
        file.chunks[std::string(id, 4)].assign(bytes.data() + offset, bytes.data() + offset + size);
    }
    return file;
}

inline std::optional<File> read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return parse({std::istreambuf_iterator<char>(in), {}});
}
} // namespace vst3_preset
