#pragma once

#include "RenderError.h"
#include "RenderOptions.h"
#include "Summary.h"

#include <iosfwd>

// Runs one render as the options say, reporting to out and err, and hands
// what it measured to `summary` if given. Never writes a partial output: the
// result appears under its name only once it is complete.
int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err,
              RenderSummary* summary = nullptr);

// The factory presets, one a line: the name, then what it is for.
void listFactoryPresets(std::ostream& out);
