#pragma once

#include <cstdint>

namespace QuorvelLv2
{
// A host's offer to set the plug-in's own control input ports, as KXStudio
// describes it (Carla offers it, and Qtractor where it is built with it;
// Debian 12's Ardour 7.3 and Qtractor 0.9.31 do not): the feature's URI and
// the structure its data points to, declared here from that description
// (Debian ships no header for it). The plug-in may ask only during run();
// the host may say no (while it automates the port, say).
inline constexpr const char* portChangeRequestUri =
    "http://kx.studio/ns/lv2ext/control-input-port-change-request";

// A request answers with an int-sized C enum: 0 for done, other values say
// why not.
constexpr int portChangeDone = 0;

struct PortChangeRequest
{
    void* handle;
    int (*requestChange)(void* handle, uint32_t portIndex, float value);
};
} // namespace QuorvelLv2
