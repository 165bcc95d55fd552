// The start-up failure path of real processes: the "Application Error" box, its text on
// standard error, and the exit status.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Outcome
{
    bool finished = false;
    QProcess::ExitStatus exit = QProcess::CrashExit;
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs `program` to its end, killing it when it has not ended in time, so that no test hangs.
Outcome run(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment, const std::function<void()> &inChild = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(program, arguments);
    Outcome outcome;
    outcome.finished = process.waitForFinished(30000);
    if (!outcome.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    outcome.exit = process.exitStatus();
    outcome.status = process.exitCode();
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

QProcessEnvironment platform(const QString &name)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), name);
    // In a sanitizer build the leak check at exit needs a thread of its own, which the
    // process limits of these cases forbid; elsewhere the setting does nothing.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        asan.isEmpty() ? QStringLiteral("detect_leaks=0")
                       : asan + QStringLiteral(":detect_leaks=0"));
    return environment;
}

// The eight hexadecimal digits of the code location after `head`, or an empty text.
QString locationAfter(const QString &head, const QByteArray &text)
{
    const QRegularExpression pattern(
        "^" + QRegularExpression::escape(head) + "([0-9A-F]{8})\\.\\r\\n");
    return pattern.match(QString::fromUtf8(text)).captured(1);
}

TEST(Startup, MissingMainWindowDescriptionShowsTheApplicationErrorBoxAndEndsWithOne)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString report = scratch.filePath(QStringLiteral("box.txt"));

    const Outcome outcome
        = run(QStringLiteral(STARTUP_PROBE), { report }, platform(QStringLiteral("offscreen")));

    ASSERT_TRUE(outcome.finished) << outcome.err.toStdString();
    ASSERT_EQ(outcome.exit, QProcess::NormalExit) << outcome.err.toStdString();
    EXPECT_EQ(outcome.status, 1) << outcome.err.toStdString();

    // The loader names the main program by the path it was started with.
    const QString module = QFileInfo(QStringLiteral(STARTUP_PROBE)).fileName();
    EXPECT_EQ(module, QStringLiteral("startup_probe"));
    const QString head = "Exception EResNotFound in module " + module + " at ";
    // Qt's warnings may stand around the failure text on standard error.
    const qsizetype start = outcome.err.indexOf(head.toUtf8());
    ASSERT_GE(start, 0) << outcome.err.toStdString();
    const QByteArray failure = outcome.err.mid(start);
    const QString location = locationAfter(head, failure);
    ASSERT_FALSE(location.isEmpty()) << failure.toStdString();
    // An offset into the program, not an absolute address.
    EXPECT_LT(location.toULongLong(nullptr, 16), quint64(QFileInfo(STARTUP_PROBE).size()));
    EXPECT_NE(location, QStringLiteral("00000000"));

    const QString text = head + location + ".\r\nResource TForm2 not found.\r\n";
    EXPECT_EQ(QString::fromUtf8(failure.left(text.size())), text);

    QFile box(report);
    ASSERT_TRUE(box.open(QIODevice::ReadOnly)) << "no box was shown";
    // Caption, stop icon, the single OK button, then the text as the box shows it.
    const QString shown = QStringLiteral("Application Error\n%1\n%2\n")
                              .arg(int(QMessageBox::Critical))
                              .arg(int(QMessageBox::Ok))
        + text;
    EXPECT_EQ(QString::fromUtf8(box.readAll()), shown);
    EXPECT_EQ(outcome.out, QByteArray());
}

TEST(Startup, ViewerWithoutADisplayEndsWithOneAndTheFailureText)
{
    const Outcome outcome
        = run(QStringLiteral(INIVIEW_BINARY), {}, platform(QStringLiteral("xcb")));

    ASSERT_TRUE(outcome.finished) << outcome.err.toStdString();
    ASSERT_EQ(outcome.exit, QProcess::NormalExit) << outcome.err.toStdString();
    EXPECT_EQ(outcome.status, 1) << outcome.err.toStdString();
    EXPECT_EQ(outcome.out, QByteArray());

    // Qt's warnings come first; the failure text, holding Qt's fatal message, ends the output.
    const QByteArray head = "Exception Exception in module iniview at ";
    const qsizetype start = outcome.err.indexOf(head);
    ASSERT_GE(start, 0) << outcome.err.toStdString();
    const QByteArray failure = outcome.err.mid(start);
    const QString location = locationAfter(QString::fromLatin1(head), failure);
    ASSERT_FALSE(location.isEmpty()) << failure.toStdString();
    const QByteArray message = failure.mid(head.size() + 11);
    EXPECT_TRUE(message.startsWith("This application failed to start because no Qt platform "
                                   "plugin could be initialized."))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(".\r\n")) << message.toStdString();
    EXPECT_EQ(message.count("\r\n"), 1) << message.toStdString();
}

// Start-up under a limit that leaves Qt too little to show a box: the failure text on standard
// error, status 1, and no window ever waiting for an answer.
TEST(Startup, ViewerWithTooLittleToShowABoxEndsWithOneAndTheSystemsText)
{
    const struct
    {
        const char *name;
        void (*limit)(); // in the child, before the viewer starts
        bool asRoot; // whether the case needs root to set its limit
        const char *message;
    } cases[] = {
        { "ten descriptors",
            [] {
                const rlimit ten { 10, 10 };
                setrlimit(RLIMIT_NOFILE, &ten);
            },
            false, "Too many open files." },
        // Root is not held to a process limit: the case runs as nobody.
        { "no thread beside the first, as another user",
            [] {
                const rlimit one { 1, 1 };
                if (setgid(65534) != 0 || setuid(65534) != 0 || setrlimit(RLIMIT_NPROC, &one) != 0)
                    _exit(125);
            },
            true, "Resource temporarily unavailable." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asRoot && geteuid() != 0) {
            std::printf("skipped \"%s\": needs root to run as another user\n", c.name);
            continue;
        }
        const Outcome outcome = run(
            QStringLiteral(INIVIEW_BINARY), {}, platform(QStringLiteral("offscreen")), c.limit);

        ASSERT_TRUE(outcome.finished) << outcome.err.toStdString();
        ASSERT_EQ(outcome.exit, QProcess::NormalExit) << outcome.err.toStdString();
        EXPECT_EQ(outcome.status, 1) << outcome.err.toStdString();
        EXPECT_EQ(outcome.out, QByteArray());
        const QByteArray head = "Exception Exception in module iniview at ";
        const qsizetype start = outcome.err.indexOf(head);
        ASSERT_GE(start, 0) << outcome.err.toStdString();
        const QByteArray failure = outcome.err.mid(start);
        EXPECT_FALSE(locationAfter(QString::fromLatin1(head), failure).isEmpty())
            << failure.toStdString();
        EXPECT_EQ(failure.mid(head.size() + 11), QByteArray(c.message) + "\r\n");
    }
}

} // namespace
