#pragma once

#include "AaxInterfaces.h"

#include <atomic>

// One AAX plug-in instance and its editor, as the host reaches them through
// the creation functions the description registers.
namespace QuorvelAax
{
IParameters* createParameters();
IGui* createGui(IParameters* instance);

// Instances and editors alive right now (the module may unload at zero).
int liveObjects();

// The host bypass that the AAX layer adds after the plug-in's own parameters.
constexpr const char* masterBypassId = "MasterBypassID";
constexpr const char* masterBypassName = "Master Bypass";
} // namespace QuorvelAax
