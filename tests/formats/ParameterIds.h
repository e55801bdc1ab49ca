#pragma once

#include <cstdint>
#include <string>

// The ids hosts know the parameters by in the VST3 and CLAP builds, worked
// out here independently of the plug-in: the string id hashed, h = h * 31 + c,
// top bit cleared; the host bypass is 'byps'.
namespace format_tests
{
inline uint32_t hashedId(const std::string& id)
{
    uint32_t h = 0;
    for (const char c : id)
        h = h * 31u + static_cast<unsigned char>(c);
    return h & 0x7fffffffu;
}

constexpr uint32_t bypassId = 0x62797073;
} // namespace format_tests
