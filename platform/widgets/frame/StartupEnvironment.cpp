#include "widgets/frame/StartupEnvironment.h"

#include "widgets/frame/SessionBusCheck.h"

#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <string>

#include <sys/stat.h>

namespace iniview {

namespace {

bool active = false;

bool isDirectory(const QByteArray &path)
{
    struct stat status = {};
    return path.startsWith('/') && stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isSocket(const QByteArray &path)
{
    struct stat status = {};
    return stat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

void restore(const char *name, bool had, const QByteArray &value)
{
    if (had)
        qputenv(name, value);
    else
        qunsetenv(name);
}

// Qt's accessibility bridge asks the buses from the thread that shows the window, and waits
// for the session bus's first answer without a bound: a bus that takes the connection and
// never answers would keep the window from ever appearing. Each is asked here first, within a
// bound; one that does not answer in time is withheld for the life of the process, and the
// viewer runs without accessibility, saying so.
void withholdSilentBuses()
{
    const auto wait = [] { return std::chrono::steady_clock::now() + StartupEnvironment::BusWait; };
    std::string silent;
    const QByteArray accessibility = qgetenv("AT_SPI_BUS_ADDRESS");
    if (!accessibility.isEmpty()
        && SessionBusCheck::AskAccessibilityBus(accessibility.toStdString(), wait(), silent)
            == SessionBusCheck::Result::unanswered)
        qunsetenv("AT_SPI_BUS_ADDRESS");
    else
        silent.clear();

    QByteArray session = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (session.isEmpty())
        session = "unix:path=" + qgetenv("XDG_RUNTIME_DIR") + "/bus";
    std::string sessionSilent;
    if (session != "disabled:"
        && SessionBusCheck::Ask(session.toStdString(), wait(), sessionSilent)
            == SessionBusCheck::Result::unanswered) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        qunsetenv("AT_SPI_BUS_ADDRESS");
        silent = sessionSilent;
    }
    if (!silent.empty())
        std::fprintf(stderr,
            "%s did not answer within %lld ms: the viewer runs without it, and screen readers "
            "cannot reach it.\n",
            silent.c_str(),
            static_cast<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(StartupEnvironment::BusWait)
                    .count()));
}

} // namespace

StartupEnvironment::StartupEnvironment()
    : hadRuntime_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    , runtime_(qgetenv("XDG_RUNTIME_DIR"))
    , hadTemporary_(qEnvironmentVariableIsSet("TMPDIR"))
    , temporary_(qgetenv("TMPDIR"))
{
    // Where the desktop announces no session bus, libdbus launches one when Qt asks for it
    // (the accessibility bridge, the desktop portal): dbus-launch runs, a daemon outlives the
    // viewer and files are written under ~/.dbus. An address that no transport takes leaves
    // the viewer without a bus instead. libdbus's other way to find a running bus is the socket
    // in the runtime folder.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        && !(isDirectory(runtime_) && isSocket(runtime_ + "/bus")))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    withholdSilentBuses();

    // While Qt starts it looks for its runtime folder (to tell whether it runs in a sandbox)
    // and creates the folder where it is missing: the one XDG_RUNTIME_DIR names, or else
    // runtime-USER in the temporary folder, which is the root folder when TMPDIR names none.
    // Meanwhile a runtime folder that does not exist is not named, and the temporary folder is
    // one that cannot hold a folder, so there is nothing to create.
    if (!isDirectory(runtime_))
        qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QByteArrayLiteral("/dev/null"));
    active = true;
}

StartupEnvironment::~StartupEnvironment()
{
    restore("XDG_RUNTIME_DIR", hadRuntime_, runtime_);
    restore("TMPDIR", hadTemporary_, temporary_);
    active = false;
}

bool StartupEnvironment::Active()
{
    return active;
}

} // namespace iniview
