#pragma once

// The bundle's MOD pedal: its description, which the manifest points to,
// and the folder of its page and pictures.
namespace QuorvelLv2::ModGui
{
inline constexpr const char* description = "modgui.ttl";
inline constexpr const char* folder = "modgui";
} // namespace QuorvelLv2::ModGui
