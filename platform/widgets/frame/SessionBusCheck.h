#pragma once

#include <chrono>
#include <string>

namespace iniview {

// Whether the desktop's message buses answer, asked the way Qt's accessibility bridge asks
// them when the first window is made, but each question bounded in time: Qt waits for the
// answers on the thread that shows the window, without a bound for the first.
//
// The session bus at `address` (a D-Bus address: its "unix" entries are tried in order, as
// the bus library tries them) is asked to accept the process (the EXTERNAL authentication and
// Hello) and whether the accessibility bus's launcher is there (NameHasOwner "org.a11y.Bus");
// when it is, that launcher is asked for the accessibility settings and the accessibility
// bus's address, and that bus to accept the process in turn. Nothing is started: no bus is
// launched and no name activated.
class SessionBusCheck
{
public:
    enum class Result {
        answered, // every question was answered, or refused, within the time
        unanswered, // a bus took the connection and said nothing in time
        unchecked, // no entry of the address can be asked (no "unix" one, or none connects)
    };

    // Asks the buses as above, giving up at `deadline`. `what` then names the bus that did
    // not answer.
    static Result Ask(const std::string &address, std::chrono::steady_clock::time_point deadline,
        std::string &what);
    // Asks the accessibility bus at `address` alone to accept the process.
    static Result AskAccessibilityBus(const std::string &address,
        std::chrono::steady_clock::time_point deadline, std::string &what);
};

} // namespace iniview
