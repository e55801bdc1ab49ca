#pragma once

#include <juce_core/juce_core.h>

// Exit codes of the render tool.
enum RenderExitCode
{
    renderSucceeded = 0,
    renderFailed = 1,
    renderUsageError = 2
};

// What ends a render early: its one-line reason and the exit code it gets.
struct RenderError
{
    juce::String message;
    RenderExitCode code;
};

[[noreturn]] inline void fail(const juce::String& message, RenderExitCode code = renderFailed)
{
    throw RenderError{message, code};
}
