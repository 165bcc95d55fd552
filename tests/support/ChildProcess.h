#pragma once

#include <functional>
#include <string>

// Runs `body` in a forked child, which must be done within ten seconds, and returns what it
// returned; "hung" when it was not done in time, "killed by signal N" when a signal ended it.
// The body runs in a copy of this process, so what it changes (limits, its user, signals)
// leaves the test program as it was.
std::string inChild(const std::function<std::string()> &body);
