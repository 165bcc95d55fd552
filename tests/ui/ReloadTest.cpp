#include "MainWindow.h"
#include "ModalDriver.h"
#include "Press.h"
#include "QtFailureTexts.h"
#include "QtPrinters.h"
#include "SystemCallFaults.h"
#include "ui/ShownFileCheck.h"
#include "ui/TForm1.h"
#include "ui/ViewerCommands.h"
#include "widgets/outline/OutlineNotice.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace iniview;

namespace {

using Strings = std::vector<std::string>;

const QString changed = QString::fromUtf8("Файл изменён на диске: F5 обновит");
const QString removed = QString::fromUtf8("Файл удалён с диска");

// WriteOnly empties an existing file, while Append keeps its text. The file is flushed and closed
// when `file` goes out of scope, so callers can rely on the text being there. A failed open ends
// this function, not the calling test, because ASSERT_TRUE just returns.
void write(const QString &path, const char *text, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    ASSERT_TRUE(file.open(mode));
    file.write(text);
}

// The rows: "+" before a collapsed and "-" before an expanded item with children, "*" after
// the current one.
Strings rows()
{
    const TOutline &outline = *MainWindow().Outline1;
    const OutlineTree &tree = outline.Tree();
    Strings shown;
    for (std::size_t r = 0; r < tree.RowCount(); ++r) {
        // Rows stand for the items in view: with [a] collapsed, k1=1 and k2=2 have no row and are
        // missing from the result.
        const auto item = tree.ItemAtRow(r);
        const char *mark = !tree.HasChildren(item) ? "" : tree.Expanded(item) ? "-" : "+";
        shown.push_back(
            mark + std::string(tree.Text(item)) + (r == outline.CurrentRow() ? "*" : ""));
    }
    return shown;
}

// Waits until an F5 press counts as one of its own, not as one that waited for the reload
// before.
void waitPastMerge()
{
    QTest::qWait(ViewerCommands::MergeMilliseconds + 50);
}

// Presses F5 on the window; the text of a box it brought up, answered with OK after
// `whileShown` has run.
QString pressF5(const std::function<void()> &whileShown = [] {})
{
    waitPastMerge();
    QString box;
    const QPointer<QTimer> watch = WhenModal<QMessageBox>([&box, whileShown](QMessageBox *shown) {
        box = shown->text();
        whileShown();
        shown->button(QMessageBox::Ok)->click();
    });
    // As the window is again once the dialog of the press before has gone.
    QApplication::setActiveWindow(&MainWindow());
    QTest::keyClick(&MainWindow(), Qt::Key_F5);
    delete watch.data();
    return box;
}

// The state every case starts from: the file loaded, [b] expanded and its last item current.
const Strings loaded = { "-r.ini", "+[a]", "-[b]", "x=1", "y=2*" };
const char *const original = "[a]\nk1=1\nk2=2\n[b]\nx=1\ny=2\n";

void openTheFile(const QString &path)
{
    write(path, original);
    ASSERT_EQ(Press(path).label, path);
    TOutline &outline = *MainWindow().Outline1;
    outline.setFocus();
    QTest::keyClick(&outline, Qt::Key_Plus);
    QTest::keyClick(&outline, Qt::Key_End); // [b]
    QTest::keyClick(&outline, Qt::Key_Plus);
    QTest::keyClick(&outline, Qt::Key_End); // y=2
    ASSERT_EQ(rows(), loaded);
    EXPECT_EQ(outline.Notice(), "");
}

ShownFileCheck &check()
{
    return *MainWindow().findChild<ShownFileCheck *>();
}

TEST(Reload, F5ReadsTheFileAgainKeepingWhatWasOpenAndANoticeToldOfTheChange)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("r.ini");
    struct Case
    {
        const char *name;
        std::function<void()> change;
        QString notice;
        Strings rows; // after F5
    };
    const Case cases[] = {
        { "rewritten in place", [&] { write(path, "[new]\nn=1\n[a]\nk1=1\n[b]\nx=1\ny=2\n"); },
            changed, { "-r.ini", "+[new]", "+[a]", "-[b]", "x=1", "y=2*" } },
        { "grown", [&] { write(path, "z=3\n", QIODevice::Append); }, changed,
            { "-r.ini", "+[a]", "-[b]", "x=1", "y=2*", "z=3" } },
        { "replaced by a rename, its current item gone",
            [&] {
                write(path + ".new", "[a]\nk1=1\n[b]\nx=1\n");
                ASSERT_EQ(std::rename((path + ".new").toLocal8Bit(), path.toLocal8Bit()), 0);
            },
            changed, { "-r.ini", "+[a]", "-[b]*", "x=1" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openTheFile(path);
        TOutline &outline = *MainWindow().Outline1;
        c.change();
        // Told by the system: the notice comes, the outline stays as it was.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outline.Notice() == c.notice; }, 5000))
            << outline.Notice().toStdString();
        EXPECT_EQ(rows(), loaded);

        EXPECT_EQ(pressF5(), "");
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(outline.Notice(), "");
        EXPECT_EQ(MainWindow().Label1->Caption(), path);
    }
}

TEST(Reload, AFailedF5KeepsWhatWasShownAndTheNextGoodOneRestoresItsExpansion)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("r.ini");
    std::unique_ptr<QFile> writer;
    struct Case
    {
        const char *name;
        std::function<void()> fault;
        const char *message;
        QString notice; // while the fault lasts, also after the failed F5
        std::function<void()> mend;
    };
    const Case cases[] = {
        { "held open for writing by another program",
            [&] {
                writer = std::make_unique<QFile>(path);
                ASSERT_TRUE(writer->open(QIODevice::WriteOnly | QIODevice::Append));
            },
            "Resource temporarily unavailable", "", [&] { writer.reset(); } },
        { "removed", [&] { ASSERT_TRUE(QFile::remove(path)); }, "No such file or directory",
            removed, [&] { write(path, original); } },
        { "turned into a folder",
            [&] {
                ASSERT_TRUE(QFile::remove(path));
                ASSERT_TRUE(QDir().mkdir(path));
            },
            "Is a directory", changed,
            [&] {
                ASSERT_TRUE(QDir().rmdir(path));
                write(path, original);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openTheFile(path);
        TOutline &outline = *MainWindow().Outline1;
        MainWindow().Label1->SetCaption("before");
        c.fault();
        if (!c.notice.isEmpty()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return outline.Notice() == c.notice; }, 5000));
        }

        QString noticeDuringBox = "not asked";
        EXPECT_EQ(pressF5([&] { noticeDuringBox = outline.Notice(); }),
            QString("Cannot open file \"%1\". %2.").arg(path, c.message));
        EXPECT_EQ(noticeDuringBox, ""); // gone as the command started
        EXPECT_EQ(rows(), loaded);
        EXPECT_EQ(MainWindow().Label1->Caption(), "before");
        if (!c.notice.isEmpty()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return outline.Notice() == c.notice; }, 5000));
        }

        c.mend();
        EXPECT_EQ(pressF5(), "");
        EXPECT_EQ(rows(), loaded);
        EXPECT_EQ(MainWindow().Label1->Caption(), path);
    }
}

// How the notice is told what changed: what a read of the chosen path would find, whatever
// file or folder now stands at it, against what is shown.
TEST(Reload, TheNoticeFollowsThePathAndComesOnlyForOtherBytes)
{
    QTemporaryDir folder;
    const QString dir = folder.filePath("conf");
    const QString path = dir + "/r.ini";
    const QString link = folder.filePath("link.ini");
    const QString target = folder.filePath("a.ini");
    struct Case
    {
        const char *name;
        bool viaLink;
        std::function<void()> change;
        QString notice; // "" for none
    };
    const auto replaceLink = [&](const QString &to) {
        const QString aside = link + ".new";
        ASSERT_TRUE(QFile::link(to, aside));
        ASSERT_EQ(std::rename(aside.toLocal8Bit(), link.toLocal8Bit()), 0);
    };
    const auto renameAndRemake = [&](const char *text) {
        ASSERT_TRUE(QDir().rename(dir, dir + ".old"));
        ASSERT_TRUE(QDir().mkdir(dir));
        write(path + ".new", text);
        ASSERT_EQ(std::rename((path + ".new").toLocal8Bit(), path.toLocal8Bit()), 0);
    };
    const Case cases[] = {
        { "its folder renamed and made again with other bytes", false,
            [&] { renameAndRemake("[c]\n"); }, changed },
        { "its folder renamed and made again with the same bytes", false,
            [&] { renameAndRemake(original); }, "" },
        { "its folder renamed away", false, [&] { ASSERT_TRUE(QDir().rename(dir, dir + ".old")); },
            removed },
        { "the chosen link pointed at other bytes", true,
            [&] {
                write(folder.filePath("b.ini"), "[b]\n");
                replaceLink(folder.filePath("b.ini"));
            },
            changed },
        { "the chosen link pointed at the same bytes", true,
            [&] {
                write(folder.filePath("c.ini"), original);
                replaceLink(folder.filePath("c.ini"));
            },
            "" },
        { "its mode changed", false,
            [&] { ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)); },
            "" },
        { "touched", false,
            [&] {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                ASSERT_TRUE(file.setFileTime(
                    QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
            },
            "" },
        { "saved again with the same bytes", false,
            [&] {
                write(path + ".new", original);
                ASSERT_EQ(std::rename((path + ".new").toLocal8Bit(), path.toLocal8Bit()), 0);
            },
            "" },
        { "other bytes of the same size", false,
            [&] { write(path, "[a]\nk1=1\nk2=2\n[b]\nx=1\ny=3\n"); }, changed },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir + ".old").removeRecursively();
        QDir(dir).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(dir));
        write(path, original);
        write(target, original);
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(target, link));
        const QString chosen = c.viaLink ? link : path;
        ASSERT_EQ(Press(chosen).label, chosen);
        TOutline &outline = *MainWindow().Outline1;
        // A decision asked for now comes once what was read is known to the check.
        QSignalSpy decided(&check(), &ShownFileCheck::Decided);
        check().Recheck();
        ASSERT_TRUE(QTest::qWaitFor([&] { return decided.count() > 0; }, 5000));
        decided.clear();

        c.change();
        if (c.notice.isEmpty()) {
            // Decided, last, that the bytes are the same, and told nothing. (A step of the
            // change may be told on the way: a folder renamed away names nothing.)
            const auto same = [&] {
                return !decided.isEmpty()
                    && decided.last().at(0).value<ShownFileCheck::Verdict>()
                    == ShownFileCheck::Verdict::same;
            };
            EXPECT_TRUE(QTest::qWaitFor(same, 5000));
            EXPECT_EQ(outline.Notice(), "");
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return outline.Notice() == c.notice; }, 5000))
                << outline.Notice().toStdString();
        }
    }
}

// The check's bound: a file of up to ShownFileCheck::ReadLimit bytes is compared by its bytes,
// a larger one by what stat tells, reading nothing.
TEST(Reload, TheCheckReadsNoFileLargerThanItsBound)
{
    QTemporaryDir folder;
    struct Case
    {
        const char *name;
        std::size_t size;
        std::function<void(const QString &)> change;
        ShownFileCheck::Verdict verdict;
        bool read; // whether the decision read the file's bytes
    };
    const auto touch = [](const QString &path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.setFileTime(
            QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    };
    const auto chmod = [](const QString &path) {
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    };
    const std::size_t large = ShownFileCheck::ReadLimit + 1;
    const Case cases[] = {
        { "touched, within the bound", 4096, touch, ShownFileCheck::Verdict::same, true },
        { "touched, past the bound", large, touch, ShownFileCheck::Verdict::changed, false },
        { "its mode changed, past the bound", large, chmod, ShownFileCheck::Verdict::same, false },
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::number(++number) + ".ini");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(qint64(c.size))); // sparse: costs no room
        }
        ShownFileCheck check;
        QSignalSpy decided(&check, &ShownFileCheck::Decided);
        check.Shown(path);
        check.Recheck();
        ASSERT_TRUE(QTest::qWaitFor([&] { return decided.count() == 1; }, 10000));
        c.change(path);
        faults::Arm();
        check.Recheck();
        EXPECT_TRUE(QTest::qWaitFor([&] { return decided.count() == 2; }, 10000));
        faults::Disarm();
        ASSERT_EQ(decided.count(), 2);
        EXPECT_EQ(decided.last().at(0).value<ShownFileCheck::Verdict>(), c.verdict);
        EXPECT_EQ(faults::bytesAsked > 0, c.read) << faults::bytesAsked;
    }
}

TEST(Reload, TheNoticeIsALabelScreenReadersRead)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("r.ini");
    openTheFile(path);
    TOutline &outline = *MainWindow().Outline1;
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outline.Notice() == removed; }, 5000));
    auto *notice = outline.findChild<OutlineNotice *>();
    ASSERT_NE(notice, nullptr);
    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(notice);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->role(), QAccessible::StaticText);
    EXPECT_EQ(told->text(QAccessible::Name), removed);
    EXPECT_FALSE(told->state().invisible);
    write(path, original);
}

// A held F5 on a file that takes long to read: the presses that reach the window while a read
// runs, or straight after it as the ones that waited for it do, make one more read, not one
// each.
TEST(Reload, F5PressesThatWaitedForAReloadCountAsOne)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("r.ini");
    openTheFile(path);
    waitPastMerge();
    QApplication::setActiveWindow(&MainWindow());
    faults::Arm();
    for (int press = 0; press < 20; ++press)
        QTest::keyClick(&MainWindow(), Qt::Key_F5);
    EXPECT_TRUE(QTest::qWaitFor([] { return faults::leasesAsked >= 2; }, 5000));
    waitPastMerge();
    faults::Disarm();
    EXPECT_EQ(faults::leasesAsked, 2);
    EXPECT_EQ(rows(), loaded);
}

TEST(Reload, CtrlOOpensTheDialogAndBothCommandsAreInTheOutlinesMenu)
{
    TForm1 &form = MainWindow();
    bool opened = false;
    const QPointer<QTimer> watch = WhenModal<QFileDialog>([&opened](QFileDialog *dialog) {
        opened = true;
        dialog->reject();
    });
    QApplication::setActiveWindow(&form);
    form.Button1->setFocus();
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    delete watch.data();
    EXPECT_TRUE(opened);

    form.Outline1->setFocus();
    QTest::keyClick(form.Outline1, Qt::Key_Menu);
    Strings texts;
    for (const QAction *action : form.Outline1->Menu()->actions()) {
        if (!action->isSeparator())
            texts.push_back(action->text().toStdString() + " "
                + action->shortcut().toString(QKeySequence::NativeText).toStdString());
    }
    form.Outline1->Menu()->hide();
    EXPECT_EQ(texts,
        (Strings { "Развернуть +", "Свернуть -", "Копировать Ctrl+C",
            "Копировать путь Ctrl+Shift+C", "Развернуть всё Ctrl+*", "Свернуть всё Ctrl+-",
            "Найти… Ctrl+F", "Найти далее F3", "Найти ранее Shift+F3", "Открыть… Ctrl+O",
            "Обновить F5" }));
}

} // namespace
