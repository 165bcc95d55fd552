#pragma once

#include <functional>

class Exception;

namespace iniview {

// Runs `handler` and shows any failure escaping it with the exception display of the running
// GuardedApplication; never throws. The event handlers of our controls run inside it, so a
// failure never unwinds through Qt's own frames. Where no GuardedApplication runs (before the
// frame has made it, or after it has gone), the failure's start-up failure text goes to
// standard error instead: passing over it in silence would hide it.
void Guard(const std::function<void()> &handler);

// Inside a catch block: shows the failure being handled as Guard does.
void HandleException();

// Inside a catch block: calls `use` with the failure being handled as an Exception: an
// Exception as it is, std::bad_alloc as EOutOfMemory, any other std::exception as an Exception
// with its what(), anything else as Exception "Unknown failure".
void WithCaughtFailure(const std::function<void(const Exception &)> &use);

} // namespace iniview
