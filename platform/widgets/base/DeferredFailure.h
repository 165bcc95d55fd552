#pragma once

#include <exception>

namespace iniview {

// A failure raised where it must not unwind (a paint, Qt's own handling of a request), shown
// from the event loop's next turn with the exception display, as Guard shows it. Where the
// same work fails again on each try (every repaint), only the first failure is shown, until
// Rearm.
class DeferredFailure
{
public:
    // Shows `failure` once the event loop has the next turn, unless a failure was shown
    // through this since the last Rearm. Never raises: where not even the report fits in
    // memory, nothing is shown.
    void Show(std::exception_ptr failure) noexcept;
    // Lets the next failure be shown.
    void Rearm() { shown_ = false; }

private:
    bool shown_ = false;
};

} // namespace iniview
