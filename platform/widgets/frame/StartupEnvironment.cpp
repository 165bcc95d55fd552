#include "widgets/frame/StartupEnvironment.h"

#include <QtGlobal>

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
