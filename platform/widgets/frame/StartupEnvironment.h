#pragma once

#include <QByteArray>

#include <chrono>

namespace iniview {

// While one exists, Qt can start without reaching outside the process. Where the desktop
// announces no session bus, none is launched, for the life of the process; a bus announced by
// its address, or by the socket in the runtime folder, is used as ever once it has answered
// (SessionBusCheck) within BusWait, and withheld for the life of the process, with a line on
// standard error, when it has not. No runtime folder is
// created. Everything else Qt reads from the environment works as ever.
class StartupEnvironment
{
public:
    // How long start-up waits for the answers of the accessibility bus named by hand, and
    // then for those of the session bus with the accessibility bus it names.
    static constexpr std::chrono::milliseconds BusWait { 1000 };

    StartupEnvironment();
    // Puts the runtime and temporary folders back as they were.
    ~StartupEnvironment();
    StartupEnvironment(const StartupEnvironment &) = delete;
    StartupEnvironment &operator=(const StartupEnvironment &) = delete;

    // Whether one exists: Qt's complaints about its runtime folder are then about the one
    // withheld on purpose.
    static bool Active();

private:
    bool hadRuntime_;
    QByteArray runtime_;
    bool hadTemporary_;
    QByteArray temporary_;
};

} // namespace iniview
