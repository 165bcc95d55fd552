#include "MainWindow.h"
#include "ModalDriver.h"
#include "Press.h"
#include "QtFailureTexts.h"
#include "QtPrinters.h"
#include "ui/TForm1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace iniview;

namespace {

using Strings = std::vector<std::string>;

const QString changed = QString::fromUtf8("Файл изменён на диске: F5 обновит");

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
        const auto item = tree.ItemAtRow(r);
        const char *mark = !tree.HasChildren(item) ? "" : tree.Expanded(item) ? "-" : "+";
        shown.push_back(
            mark + std::string(tree.Text(item)) + (r == outline.CurrentRow() ? "*" : ""));
    }
    return shown;
}

// Presses F5 on the window; the text of a box it brought up, answered with OK.
QString pressF5()
{
    QString box;
    const QPointer<QTimer> watch = WhenModal<QMessageBox>([&box](QMessageBox *shown) {
        box = shown->text();
        shown->button(QMessageBox::Ok)->click();
    });
    // As the window is again once the dialog of the press before has gone.
    QApplication::setActiveWindow(&MainWindow());
    QTest::keyClick(&MainWindow(), Qt::Key_F5);
    delete watch.data();
    return box;
}

TEST(Reload, F5ReadsTheFileAgainKeepingWhatWasOpenAndANoticeToldOfTheChange)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("r.ini");
    struct Case
    {
        const char *name;
        std::function<void()> change;
        Strings rows; // after F5
        QString box;
    };
    const Case cases[] = {
        { "rewritten in place", [&] { write(path, "[new]\nn=1\n[a]\nk1=1\n[b]\nx=1\ny=2\n"); },
            { "-r.ini", "+[new]", "+[a]", "-[b]", "x=1", "y=2*" }, "" },
        { "grown", [&] { write(path, "z=3\n", QIODevice::Append); },
            { "-r.ini", "+[a]", "-[b]", "x=1", "y=2*", "z=3" }, "" },
        { "replaced by a rename, its current item gone",
            [&] {
                write(path + ".new", "[a]\nk1=1\n[b]\nx=1\n");
                ASSERT_EQ(std::rename((path + ".new").toLocal8Bit(), path.toLocal8Bit()), 0);
            },
            { "-r.ini", "+[a]", "-[b]*", "x=1" }, "" },
        { "removed", [&] { QFile::remove(path); }, {},
            CannotOpenFileBox(path, "No such file or directory") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write(path, "[a]\nk1=1\nk2=2\n[b]\nx=1\ny=2\n");
        ASSERT_EQ(Press(path).label, path);
        TOutline &outline = *MainWindow().Outline1;
        outline.setFocus();
        QTest::keyClick(&outline, Qt::Key_Plus);
        QTest::keyClick(&outline, Qt::Key_End); // [b]
        QTest::keyClick(&outline, Qt::Key_Plus);
        QTest::keyClick(&outline, Qt::Key_End); // y=2
        const Strings before = rows();
        ASSERT_EQ(before, (Strings { "-r.ini", "+[a]", "-[b]", "x=1", "y=2*" }));
        EXPECT_EQ(outline.Notice(), "");

        c.change();
        // Told by the system: the notice comes, the outline stays as it was.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outline.Notice() == changed; }, 5000));
        EXPECT_EQ(rows(), before);

        EXPECT_EQ(pressF5(), c.box);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(outline.Notice(), "");
        EXPECT_EQ(MainWindow().Label1->Caption(), path); // also after a failure: kept
    }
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
