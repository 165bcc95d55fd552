#include "MainWindow.h"
#include "Press.h"
#include "QtFailureTexts.h"
#include "QtPrinters.h"
#include "ui/TForm1.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Set in the child that runs the permission case as an ordinary user.
constexpr const char *userOnly = "INIVIEW_ROBUST_USER_ONLY";
// In that child: a file of the parent's, which the parent holds open for writing.
constexpr const char *heldByOther = "INIVIEW_ROBUST_HELD_BY_OTHER";

struct Case
{
    const char *name;
    QString typed;
    QString box; // empty: no box
    Items items; // compared when count is 0
    std::size_t count = 0;
    const char *skip = nullptr; // why the case cannot run, or the fault it shows
    bool asUser = false; // root reads any file: run as an ordinary user
    QString label = {}; // the label after an open that is not `typed` as it reads
};

class BadFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The ordinary user of the permission case reaches its files through this folder.
        ASSERT_EQ(chmod(QFile::encodeName(d()).constData(), 0755), 0);
    }
    void TearDown() override
    {
        for (const int fd : fds_)
            close(fd);
        // The folder's own clean-up lists names through QString and cannot reach this one.
        unlink(at("\xE9.ini").constData());
        chmod(at("closed").constData(), 0700);
    }

    QString d() const { return dir_.path(); }
    // The path as raw bytes for system calls, which lets a name hold bytes that are not valid
    // UTF-8.
    QByteArray at(const QByteArray &name) const { return QFile::encodeName(d()) + "/" + name; }

    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(d() + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
        return file.fileName();
    }
    // Creates the file by system calls because `name` may not survive a trip through QString, as
    // `write` would require.
    QString writeBytes(const QByteArray &name, const QByteArray &bytes)
    {
        const QByteArray path = at(name);
        const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        close(fd);
        return QFile::decodeName(path);
    }

    std::vector<Case> cases()
    {
        const QString sample = write("sample.ini", "[a]\nk=v\n");
        const QString missing = d() + "/missing.ini";
        const QString noFolder = d() + "/no-folder/a.ini";

        const QString fifo = d() + "/fifo.ini";
        EXPECT_EQ(mkfifo(at("fifo.ini").constData(), 0644), 0);
        const QString fedFifo = d() + "/fed-fifo.ini";
        EXPECT_EQ(mkfifo(at("fed-fifo.ini").constData(), 0644), 0);
        // O_RDWR holds a writer without waiting for a reader.
        const int feeder = open(at("fed-fifo.ini").constData(), O_RDWR | O_NONBLOCK);
        EXPECT_GE(feeder, 0);
        EXPECT_EQ(::write(feeder, "[a]\nk=v\n", 8), 8);
        fds_.push_back(feeder);

        const QString socketPath = d() + "/socket.ini";
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray socketName = at("socket.ini");
        EXPECT_LT(size_t(socketName.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener, 1), 0);
        fds_.push_back(listener);

        const QString dangling = d() + "/dangling.ini";
        EXPECT_EQ(symlink("nowhere.ini", at("dangling.ini").constData()), 0);
        const QString loop = d() + "/loop1.ini";
        EXPECT_EQ(symlink("loop2.ini", at("loop1.ini").constData()), 0);
        EXPECT_EQ(symlink("loop1.ini", at("loop2.ini").constData()), 0);

        const QString unreadable = write("unreadable.ini", "[a]\n");
        EXPECT_EQ(chmod(at("unreadable.ini").constData(), 0), 0);
        const QString closedFolder = d() + "/closed/a.ini";
        EXPECT_TRUE(QDir().mkdir(d() + "/closed"));
        write("closed/a.ini", "[a]\n");
        EXPECT_EQ(chmod(at("closed").constData(), 0), 0);

        // Held open for writing by this process, the file's owner: the read lease that keeps
        // writers out while the file is read cannot be had. One of another owner is read.
        const QString held = write("held.ini", "[a]\n");
        const int writer = open(at("held.ini").constData(), O_WRONLY | O_CLOEXEC);
        EXPECT_GE(writer, 0);
        fds_.push_back(writer);
        const char *other = std::getenv(heldByOther);
        const QString heldByAnother = other ? QString::fromLocal8Bit(other) : held;

        const QString empty = write("empty.ini", "");
        const QString nuls = write("nuls.ini", QByteArray(4096, '\0'));
        const QString utf16
            = write("utf16.ini", QByteArray("\xFF\xFE[\0a\0]\0\r\0\n\0k\0=\0v\0", 18));
        const QString bom = write("bom.ini", "\xEF\xBB\xBF");
        const std::string longLine = "k=" + std::string(99998, 'v');
        const QString longPath = write("long-line.ini", QByteArray::fromStdString(longLine + "\n"));
        QByteArray manyLines = "[s]\n";
        for (int i = 1; i < 70000; ++i)
            manyLines += "k=v\n";
        const QString many = write("many.ini", manyLines);

        QString deep = d();
        while (deep.size() < 950)
            deep += "/" + QString(48, u'f');
        EXPECT_TRUE(QDir().mkpath(deep));
        const QString deepFile = deep + "/deep.ini";
        write(deepFile.mid(d().size() + 1), "[a]\n");

        const QString amp = write("a&b.ini", "[a]\n");
        const QString lead = write(" lead.ini", "[a]\n");
        const QString latin = writeBytes("\xE9.ini", "[a]\n");
        const QString newline = write("new\nline.ini", "[a]\n");

        const auto notOpened
            = [](const QString &path, const char *why) { return CannotOpenFileBox(path, why); };
        return {
            { "a plain file", sample, "", { "1:sample.ini", "2:[a]", "3:k=v" } },
            { "a missing file", missing, notOpened(missing, "No such file or directory"), {} },
            { "a missing folder", noFolder, notOpened(noFolder, "No such file or directory"), {} },
            { "a FIFO without a writer is refused at once", fifo,
                notOpened(fifo, "Operation not supported"), {} },
            { "a FIFO with a writer", fedFifo, notOpened(fedFifo, "Operation not supported"), {} },
            { "/dev/zero", "/dev/zero", notOpened("/dev/zero", "Operation not supported"), {} },
            { "/dev/urandom", "/dev/urandom", notOpened("/dev/urandom", "Operation not supported"),
                {} },
            { "a Unix socket", socketPath, notOpened(socketPath, "No such device or address"), {} },
            { "a dangling symlink", dangling, notOpened(dangling, "No such file or directory"),
                {} },
            { "a symlink loop", loop, notOpened(loop, "Too many levels of symbolic links"), {} },
            { "a file without read permission", unreadable,
                notOpened(unreadable, "Permission denied"), {}, 0, nullptr, true },
            { "a file in a folder the user may not enter", closedFolder,
                notOpened(closedFolder, "Permission denied"), {}, 0, nullptr, true },
            { "a file its owner, the user, holds open for writing", held,
                notOpened(held, "Resource temporarily unavailable"), {} },
            { "a file another user holds open for writing, as its owner", heldByAnother, "",
                { "1:held.ini", "2:[a]" }, 0,
                other || geteuid() == 0 ? nullptr : "needs a file of another user: run as root",
                true },
            { "a file deleted between the dialog and the load", missing, "", {}, 0,
                "no seam between the dialog closing and the load; what the user sees is the "
                "missing file's case" },
            { "a 0-byte file", empty, "", { "1:empty.ini" } },
            { "NULs only", nuls, "", { "1:nuls.ini" } },
            { "UTF-16 with a BOM: the bytes before the first zero byte", utf16, "",
                { "1:utf16.ini", "2:\xFF\xFE[" } },
            { "a UTF-8 BOM alone", bom, "", { "1:bom.ini", "2:\xEF\xBB\xBF" } },
            { "a line of 100,000 bytes", longPath, "", { "1:long-line.ini", "2:" + longLine } },
            { "70,000 lines", many, "", {}, 70001 },
            { "a path of about 1,000 characters", deepFile, "", { "1:deep.ini", "2:[a]" } },
            { "an ampersand in the name", amp, "", { "1:a&b.ini", "2:[a]" } },
            { "a leading space in the name", lead, "", { "1:lead.ini", "2:[a]" } },
            // The label reads the name's bytes as the outline does, not as Qt's U+FFFD.
            { "a name that is not UTF-8", latin, "", { "1:\xE9.ini", "2:[a]" }, 0, nullptr, false,
                d() + QString::fromUtf8("/й.ini") },
            { "a newline in the name", newline, "", { "1:new\nline.ini", "2:[a]" } },
        };
    }

private:
    QTemporaryDir dir_;
    std::vector<int> fds_;
};

TEST_F(BadFiles, EachCaseShowsWhatItCallsFor)
{
    const bool onlyUser = std::getenv(userOnly) != nullptr;
    bool userCasesLeft = false;
    for (const Case &c : cases()) {
        if (c.skip || (onlyUser && !c.asUser))
            continue;
        if (c.asUser && geteuid() == 0) {
            userCasesLeft = true;
            continue;
        }
        SCOPED_TRACE(c.name);
        const QString before = MainWindow().Label1->Caption();
        const Outcome got = Press(c.typed);
        EXPECT_EQ(got.boxShown, !c.box.isEmpty());
        EXPECT_EQ(got.boxText, c.box);
        if (c.count)
            EXPECT_EQ(got.itemCount, c.count);
        else
            EXPECT_EQ(got.items, c.items);
        EXPECT_EQ(got.label, !c.box.isEmpty() ? before : c.label.isEmpty() ? c.typed : c.label);
        EXPECT_EQ(got.fileName, c.typed);
    }
    if (userCasesLeft) {
        const int status = RunSelf("BadFiles.EachCaseShowsWhatItCallsFor",
            { std::string(userOnly) + "=1", "HOME=/nonexistent",
                std::string(heldByOther) + "=" + at("held.ini").toStdString() },
            true, 120);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the cases run as an ordinary user failed, status " << status;
    }
}

// Kept apart from the test above because GTEST_SKIP marks a whole test as skipped, which would
// hide the result of the cases that did run.
TEST_F(BadFiles, CasesNotRun)
{
    std::string reasons;
    for (const Case &c : cases()) {
        if (c.skip)
            reasons += std::string("\n  ") + c.name + ": " + c.skip;
    }
    if (!reasons.empty())
        GTEST_SKIP() << reasons;
}

} // namespace
