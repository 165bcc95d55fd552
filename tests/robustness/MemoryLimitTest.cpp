/*
 * Runs the viewer under a 600 MiB address space limit to see that a file too large for it ends in
 * a message box and a window that still works. The parent half of the test writes four files to a
 * temporary folder and starts this same test again through RunSelf, naming the folder in an
 * environment variable. In the child that variable makes a static initialiser set the limit, and
 * the files are then pressed one after another in one window, so a later press also shows that the
 * earlier one did no harm. The result comes back as the child's exit status.
 */
#include "MainWindow.h"
#include "Press.h"
#include "ui/TForm1.h"
#include "widgets/outline/TOutline.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace iniview;

namespace {

// Set in the child: the folder with the files; the address space limit is set before main.
constexpr const char *childDir = "INIVIEW_ROBUST_DIR";
constexpr rlim_t addressLimit = rlim_t(600) << 20;
constexpr off_t bigSize = off_t(400) * 1000 * 1000; // "k=v\n" lines
constexpr off_t sparseSize = off_t(4) << 30;
constexpr std::size_t wideLine = std::size_t(96) << 20; // laid out whole, it would not fit

// Runs during static initialisation, so the limit already holds when Qt starts. In the parent the
// variable is unset and the address space stays as it was.
[[maybe_unused]] const bool limited = [] {
    if (!std::getenv(childDir))
        return false;
    const rlimit limit { addressLimit, addressLimit };
    return setrlimit(RLIMIT_AS, &limit) == 0;
}();

std::string statusLine(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return {};
    // Files under /proc report a size of 0, so an empty line, not the size, marks the end.
    for (QByteArray line; !(line = status.readLine()).isEmpty();) {
        if (line.startsWith(field))
            return line.simplified().toStdString();
    }
    return {};
}

TEST(MemoryLimit, OutOfMemoryIsShownAndTheWindowStaysUsable)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the limit "
                    "leaves; the build without it runs this test";
#endif
    // The child's half must return before the code below, or the child would write the files and
    // start a child of its own.
    if (const char *dir = std::getenv(childDir)) {
        ASSERT_TRUE(limited);
        const QString d = QFile::decodeName(dir);
        std::printf("before: %s\n", statusLine("VmSize").c_str());
        const Outcome big = Press(d + "/big.ini");
        EXPECT_TRUE(big.boxShown);
        EXPECT_EQ(big.boxText, "Out of memory.");
        EXPECT_EQ(big.items, Items {});
        // The dialog keeps the name of the file that failed, although the outline is empty.
        EXPECT_EQ(big.fileName, d + "/big.ini");

        const Outcome small = Press(d + "/small.ini");
        EXPECT_EQ(small.boxText, "");
        EXPECT_EQ(small.items, (Items { "1:small.ini", "2:[a]", "3:k=v" }));
        EXPECT_EQ(small.label, d + "/small.ini");

        // All NUL bytes: only the file item, and the read stops at the first block.
        const Outcome sparse = Press(d + "/sparse.ini");
        EXPECT_EQ(sparse.boxText, "");
        EXPECT_EQ(sparse.items, Items { "1:sparse.ini" });
        EXPECT_EQ(sparse.label, d + "/sparse.ini");

        // One line of 96 MiB, shown and repainted: only what can be seen is decoded.
        const Outcome wide = Press(d + "/wide.ini");
        EXPECT_EQ(wide.boxText, "");
        // 103 is the file item, the section, the long key and the 100 short keys.
        EXPECT_EQ(wide.itemCount, 103u);
        QStringList boxes;
        QTimer answer;
        // A box opened while painting would wait for an answer and hold the child until its time
        // runs out. The timer notes its text and clicks OK, so the check below can report it.
        QObject::connect(&answer, &QTimer::timeout, [&boxes] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxes.push_back(box->text());
                box->button(QMessageBox::Ok)->click();
            }
        });
        answer.start(5);
        TOutline &outline = *MainWindow().Outline1;
        // The outline starts with its file item collapsed; the asterisk key has to open all levels
        // for the rows to reach 103.
        QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, "*");
        QApplication::sendEvent(&outline, &star);
        EXPECT_EQ(outline.Tree().RowCount(), 103u);
        // Halfway along, the visible part of the long line lies tens of millions of characters
        // from its start.
        outline.horizontalScrollBar()->setValue(outline.horizontalScrollBar()->maximum() / 2);
        for (int turn = 0; turn < 20; ++turn) {
            outline.viewport()->repaint();
            QApplication::processEvents();
        }
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
        std::printf("after: %s, %s\n", statusLine("VmSize").c_str(), statusLine("VmPeak").c_str());
        return;
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray d = QFile::encodeName(dir.path());
    {
        const int fd = open((d + "/big.ini").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        QByteArray block;
        // 2,097,152 lines of 4 bytes make a block of 8 MiB; 48 such blocks, 402,653,184 bytes, are
        // the first to reach bigSize.
        for (int i = 0; i < (8 << 20) / 4; ++i)
            block += "k=v\n";
        for (off_t written = 0; written < bigSize; written += block.size())
            ASSERT_EQ(write(fd, block.constData(), size_t(block.size())), block.size());
        close(fd);
    }
    {
        const int fd = open((d + "/sparse.ini").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Extending an empty file this way takes almost no disk space, and the gap reads back as
        // NUL bytes.
        ASSERT_EQ(ftruncate(fd, sparseSize), 0);
        close(fd);
        // Both QFile objects close at the end of this block, which flushes them before the child
        // starts reading.
        QFile small(dir.path() + "/small.ini");
        ASSERT_TRUE(small.open(QIODevice::WriteOnly));
        small.write("[a]\nk=v\n");
        QFile wide(dir.path() + "/wide.ini");
        ASSERT_TRUE(wide.open(QIODevice::WriteOnly));
        wide.write("[a]\nk=");
        const QByteArray value(1 << 20, 'v');
        for (std::size_t written = 0; written < wideLine; written += std::size_t(value.size()))
            ASSERT_EQ(wide.write(value), value.size());
        wide.write("\n");
        for (int key = 0; key < 100; ++key) // so Press leaves the items uncopied
            wide.write("k=v\n");
    }
    // The folder must outlive the child, so dir stays in scope until RunSelf returns.
    const int status = RunSelf("MemoryLimit.OutOfMemoryIsShownAndTheWindowStaysUsable",
        { std::string(childDir) + "=" + d.toStdString() }, false, 240);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child under the address space limit failed, status " << status;
}

} // namespace
