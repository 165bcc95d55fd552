/*
 * Catches whatever a handler throws, turns it into an Exception and passes it to the running
 * application's display or to standard error.
 */
#include "widgets/base/Guard.h"

#include "core/failures/EOutOfMemory.h"
#include "core/failures/Exception.h"
#include "widgets/base/FailureText.h"
#include "widgets/base/GuardedApplication.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace iniview {

void Guard(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        HandleException();
    }
}

void HandleException()
{
    WithCaughtFailure([](const Exception &failure) {
        if (GuardedApplication *application = GuardedApplication::Running()) {
            application->ShowException(failure);
            return;
        }
        const std::string text = StartupFailureText(failure);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    });
}

void WithCaughtFailure(const std::function<void(const Exception &)> &use)
{
    try {
        // Rethrowing lets the clauses below sort the failure by type; with no exception being
        // handled, this would end the program.
        throw;
    } catch (const Exception &failure) {
        use(failure);
    } catch (const std::bad_alloc &) {
        // This clause must precede the one for std::exception, the base class of std::bad_alloc,
        // which would otherwise take it.
        use(EOutOfMemory());
    } catch (const std::exception &failure) {
        use(Exception(failure.what()));
    } catch (...) {
        use(Exception("Unknown failure"));
    }
}

} // namespace iniview
