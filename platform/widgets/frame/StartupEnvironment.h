#pragma once

#include <QByteArray>

namespace iniview {

// While one exists, Qt can start without reaching outside the process. Where the desktop
// announces no session bus, none is launched, for the life of the process; a bus announced by
// its address, or by the socket in the runtime folder, is used as ever. No runtime folder is
// created. Everything else Qt reads from the environment works as ever.
class StartupEnvironment
{
public:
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
