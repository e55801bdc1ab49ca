#pragma once

#include "RenderOptions.h"

#include <iosfwd>

// Renders every input of the options into the output folder, each under its
// own name, on as many worker threads as the machine has cores: one progress
// line per file as it finishes, a table at the end (or, with --json, one
// JSON array). A file that fails gets its one-line error and the others
// still render. Returns 0 when every file rendered, 1 otherwise.
int runBatch(const RenderOptions& options, std::ostream& out, std::ostream& err);
