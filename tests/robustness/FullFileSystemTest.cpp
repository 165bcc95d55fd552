#include "MainWindow.h"
#include "Press.h"
#include "QtFailureTexts.h"
#include "QtPrinters.h"
#include "ui/TForm1.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace iniview;

namespace {

// Writes "k=0", "k=1"... one line a write, a fifth of a millisecond apart, until the file
// system is full, opening the file once or for every line. Only calls that are safe between
// fork and exit in a threaded process.
[[noreturn]] void writeUntilFull(const char *path, bool openEachLine)
{
    int fd = -1;
    for (unsigned long line = 0;; ++line) {
        char text[32] = "k=";
        char digits[24];
        int count = 0;
        for (unsigned long n = line; count == 0 || n; n /= 10)
            digits[count++] = char('0' + n % 10);
        int at = 2;
        while (count)
            text[at++] = digits[--count];
        text[at++] = '\n';
        if (fd < 0)
            fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            _exit(2);
        const ssize_t written = write(fd, text, size_t(at));
        if (written >= 0 && written < at)
            _exit(0); // full, the line cut short
        if (written < 0 && errno != EINTR)
            _exit(errno == ENOSPC ? 0 : 10 + errno);
        if (openEachLine) {
            close(fd);
            fd = -1;
        }
        const timespec pause = { 0, 200000 };
        nanosleep(&pause, nullptr);
    }
}

// The outline's items below the file item are "k=0", "k=1"... in order, the last one perhaps
// cut short by a write under way: one version of the file as it grew.
::testing::AssertionResult isAVersion(const OutlineTree &tree, const std::string &name)
{
    if (tree.ItemCount() == 0 || tree.Text(0) != name)
        return ::testing::AssertionFailure() << "no file item " << name;
    for (OutlineTree::Item item = 1; item < tree.ItemCount(); ++item) {
        const std::string expected = "k=" + std::to_string(item - 1);
        const std::string_view text = tree.Text(item);
        const bool last = item + 1 == tree.ItemCount();
        if (text != expected && !(last && expected.compare(0, text.size(), text) == 0))
            return ::testing::AssertionFailure() << "item " << item << " is " << text;
    }
    return ::testing::AssertionSuccess();
}

// The file's lines as the outline should show them once nobody writes: read here by Qt.
std::vector<std::string> linesOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<std::string> lines;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    return lines;
}

// A small tmpfs that another program fills by writing one file: every load while it writes
// shows one version of the file or the system's message, and the load once it has stopped
// shows the file as it is.
TEST(FullFileSystem, AFileWrittenUntilTheFileSystemIsFullShowsAVersionOrTheSystemsMessage)
{
    QTemporaryDir folder;
    const QByteArray point = QFile::encodeName(folder.path());
    if (mount("iniview-test", point.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        GTEST_SKIP() << "mounting a tmpfs needs the privilege to: " << std::strerror(errno);
    struct Unmount
    {
        const QByteArray &point;
        ~Unmount() { umount2(point.constData(), MNT_DETACH); }
    } unmount { point };
    struct Case
    {
        const char *name;
        bool openEachLine;
    };
    const Case cases[] = {
        { "the writer holds the file open", false },
        { "the writer opens it for every line", true },
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "full" + std::to_string(++number) + ".ini";
        const QString path = folder.filePath(QString::fromStdString(name));
        const QByteArray native = QFile::encodeName(path);
        const pid_t writer = fork();
        if (writer == 0)
            writeUntilFull(native.constData(), c.openEachLine);
        ASSERT_GT(writer, 0);
        const QStringList messages = {
            // The lease that keeps writers out while the file is read cannot be had while one
            // holds it open, or the file changed under every try.
            CannotOpenFileBox(path, "Resource temporarily unavailable"),
            CannotOpenFileBox(path, "The file changed while it was read"),
            CannotOpenFileBox(path, "No such file or directory"), // not yet made
        };
        int status = 0;
        for (int press = 0; press < 200 && waitpid(writer, &status, WNOHANG) == 0; ++press) {
            const Outcome got = Press(path);
            if (got.boxShown)
                EXPECT_TRUE(messages.contains(got.boxText)) << got.boxText.toStdString();
            else
                EXPECT_TRUE(isAVersion(MainWindow().Outline1->Tree(), name));
        }
        if (waitpid(writer, &status, WNOHANG) == 0)
            status = WaitBounded(writer, 30);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        const Outcome got = Press(path);
        EXPECT_FALSE(got.boxShown) << got.boxText.toStdString();
        const OutlineTree &tree = MainWindow().Outline1->Tree();
        const std::vector<std::string> lines = linesOf(path);
        ASSERT_EQ(tree.ItemCount(), lines.size() + 1);
        EXPECT_TRUE(isAVersion(tree, name));
        EXPECT_GT(lines.size(), 1000u); // the file system was filled
        QFile::remove(path); // room for the next case
    }
}

} // namespace
