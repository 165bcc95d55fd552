#include "MainWindow.h"
#include "Press.h"
#include "SystemCallFaults.h"
#include "ui/TForm1.h"
#include "widgets/outline/OutlineFindField.h"
#include "widgets/outline/TOutline.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>

using namespace iniview;

namespace {

// Set in a child: the folder with the files.
constexpr const char *childDir = "INIVIEW_FIND_DIR";

// The texts of the message boxes that came up since it was made, each answered with OK.
class Boxes
{
public:
    Boxes()
    {
        QObject::connect(&answer_, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts_.push_back(box->text().toStdString());
                box->button(QMessageBox::Ok)->click();
            }
        });
        answer_.start(5);
    }
    const std::vector<std::string> &Texts() const { return texts_; }

private:
    QTimer answer_;
    std::vector<std::string> texts_;
};

TOutline &outline()
{
    return *MainWindow().Outline1;
}

void press(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    const QString &text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &event);
}

// Ctrl+F on the outline, which has the focus as after a click on it.
void openFind()
{
    QApplication::setActiveWindow(&MainWindow());
    outline().setFocus();
    press(&outline(), Qt::Key_F, Qt::ControlModifier);
}

// Until every search and count under way has reported, and the boxes they brought are answered.
bool settle()
{
    const bool settled = QTest::qWaitFor([] { return !outline().Searching(); }, 30000);
    QTest::qWait(50);
    return settled;
}

// The find field emptied, then `text` typed into it a character at a time, as a user does:
// each character starts a search that replaces the one before.
void typeInFind(const QString &text)
{
    if (!outline().FindField() || !outline().FindField()->isVisible())
        openFind();
    QLineEdit *line = outline().FindField()->Line();
    line->selectAll();
    press(line, Qt::Key_Backspace);
    for (const QChar c : text)
        press(line, Qt::Key_unknown, Qt::NoModifier, QString(c));
}

// The current item's text, its first bytes only: a copy of a long one would not fit a limit.
std::string current()
{
    const OutlineTree &tree = outline().Tree();
    return std::string(tree.Text(tree.ItemAtRow(outline().CurrentRow())).substr(0, 40));
}

std::string note()
{
    return outline().FindField()->Note().toStdString();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Items in several stretches of a search, the only "needle" at the very end.
QByteArray manyItems()
{
    QByteArray bytes;
    for (int section = 0; section < 60; ++section) {
        bytes += "[s" + QByteArray::number(section) + "]\n";
        for (int key = 0; key < 200; ++key)
            bytes += "k" + QByteArray::number(key) + "=\xCE\xB1\n"; // "=α" in UTF-8
    }
    return bytes + "needle=\xCE\xB2\n";
}

TEST(FindRobustness, AFailedSearchShowsOutOfMemoryOnceAndTheViewerRunsOn)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer keeps the heap, so its allocations cannot be made to fail";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    write(dir.path() + "/many.ini", manyItems());
    ASSERT_EQ(Press(dir.path() + "/many.ini").boxText, "");
    openFind();

    Boxes boxes;
    for (const QString &text : { QString("needle"), QString::fromUtf16(u"=Β") }) {
        SCOPED_TRACE(text.toStdString());
        faults::allocationFailsOnThread = "iniview-find";
        faults::Arm();
        typeInFind(text);
        const bool settled = settle();
        faults::Disarm();
        EXPECT_TRUE(settled);
        EXPECT_TRUE(faults::allocationFailed);
    }
    // One box for each search that failed, on whichever threads it failed.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string> { "Out of memory.", "Out of memory." }));
    faults::allocationFailsOnThread = nullptr;

    typeInFind(QString::fromUtf16(u"=Β"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(current(), "needle=\xCE\xB2");
    EXPECT_EQ(note(), "1 из 1");
    EXPECT_EQ(boxes.Texts().size(), 2u);
}

TEST(FindRobustness, WithoutThreadsFindSearchesWhileIdleAndClosingEnds)
{
    if (const char *dir = std::getenv(childDir)) {
        ASSERT_EQ(Press(QFile::decodeName(dir) + "/many.ini").boxText, "");
        // No thread of the finder's can start: it is made with the field.
        faults::threadFailsFrom = 1;
        faults::Arm();
        openFind();
        faults::Disarm();
        Boxes boxes;
        typeInFind(QStringLiteral("needle"));
        ASSERT_TRUE(settle());
        EXPECT_EQ(current(), "needle=\xCE\xB2");
        EXPECT_EQ(note(), "1 из 1");
        typeInFind(QString::fromUtf16(u"=α"));
        ASSERT_TRUE(settle());
        EXPECT_EQ(current(), "k0=\xCE\xB1");
        EXPECT_EQ(note(),
            "1 из 12\xC2\xA0"
            "000, с начала"); // thousands apart, as Russian writes them
        EXPECT_TRUE(boxes.Texts().empty());
        return; // the program then closes the window, which must end it
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    write(dir.path() + "/many.ini", manyItems());
    const int status = RunSelf("FindRobustness.WithoutThreadsFindSearchesWhileIdleAndClosingEnds",
        { std::string(childDir) + "=" + QFile::encodeName(dir.path()).toStdString() }, false, 120);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

std::string statusField(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (QByteArray line; !(line = status.readLine()).isEmpty();) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().toStdString();
    }
    return {};
}

TEST(FindRobustness, FindAndTypeAheadOnALongLineStayWithinAnAddressSpaceLimit)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit "
                    "leaves";
#endif
    // A line of 32 MiB that is not UTF-8: decoded whole it would take 64 MiB, twice what the
    // limit leaves once the file is shown.
    constexpr rlim_t room = rlim_t(32) << 20;
    if (const char *dir = std::getenv(childDir)) {
        ASSERT_EQ(Press(QFile::decodeName(dir) + "/long.ini").boxText, "");
        press(&outline(), Qt::Key_Asterisk, Qt::NoModifier, "*");
        openFind();
        const rlim_t used = std::stoull(statusField("VmSize:")) << 10; // in kB
        const rlimit limit { used + room, used + room };
        ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
        Boxes boxes;

        typeInFind(QStringLiteral("z")); // looked for in the bytes
        ASSERT_TRUE(settle());
        EXPECT_EQ(note(), "Не найдено");
        typeInFind(QString::fromUtf16(u"ζωή")); // decoded a stretch at a time
        ASSERT_TRUE(settle());
        EXPECT_EQ(note(), "Не найдено");
        typeInFind(QStringLiteral("AFTER"));
        ASSERT_TRUE(settle());
        EXPECT_EQ(current(), "after=2");

        // Type-ahead reads only the start of each row.
        press(outline().FindField()->Line(), Qt::Key_Escape);
        press(&outline(), Qt::Key_Home);
        press(&outline(), Qt::Key_unknown, Qt::NoModifier, "k");
        EXPECT_EQ(current().substr(0, 3), "k=\xE0");
        QTest::qWait(50);
        EXPECT_TRUE(boxes.Texts().empty());
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray bytes = "[s]\nbefore=1\nk=";
    QByteArray line(32 << 20, '\0');
    for (qsizetype i = 0; i < line.size(); ++i)
        line[i] = char(0xE0 + i % 32);
    write(dir.path() + "/long.ini", bytes + line + "\nafter=2\n");
    line.clear();
    const int status = RunSelf(
        "FindRobustness.FindAndTypeAheadOnALongLineStayWithinAnAddressSpaceLimit",
        { std::string(childDir) + "=" + QFile::encodeName(dir.path()).toStdString() }, false, 120);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

} // namespace
