/*
 * Drives a shown open-file dialog with simulated keys and mouse events and checks what it reports:
 * chosen file, result, visibility, folder and listed rows. The fixture fills a new temporary
 * folder for each test, open() builds a dialog, and the static helpers reach its child widgets by
 * object name. The dialog is shown without exec(), so a test goes on right after each key and can
 * read the dialog's state whether it stayed up or closed. Expected paths are built from the
 * fixture's root, since its location differs from run to run.
 */
#include "OpenFileDialog.h"

#include "ModalDriver.h"
#include "QtPrinters.h"
#include "TestApplication.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A folder with two .ini files, a text file and a subfolder holding one more .ini file.
class OpenFileDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before open() builds any widget, because Qt needs an application object first.
        TestApplication();
        // A fatal failure here ends SetUp(), and GoogleTest then skips the test body, so no test
        // runs against a folder that was not made.
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
        // "odd*.ini" has a real star in its name, so that typing it can be told apart from typing
        // a pattern.
        for (const char *file : { "b.ini", "A.ini", "notes.txt", "odd*.ini", "sub/inner.ini" }) {
            const QString path = root_ + "/" + file;
            // QFile does not create folders, so "sub" has to exist before "sub/inner.ini" is
            // opened. For the files directly in the root this does nothing, as mkpath() succeeds
            // on a folder that is already there.
            QDir(root_).mkpath(QFileInfo(path).path());
            // Opening for writing creates an empty file, and the temporary QFile closes it at the
            // end of the statement.
            QFile(path).open(QIODevice::WriteOnly);
        }
    }

    // A dialog opened in `folder` with the single type "ini - files (*.ini)", shown.
    std::unique_ptr<OpenFileDialog> open(
        const QString &folder, const QString &fileName = {}, bool mustExist = false)
    {
        OpenFileDialog::Settings settings;
        // The first type is the one in force at opening: lists show .ini files until a test moves
        // the combo box to index 1, the text type.
        settings.types
            = { { "ini - files (*.ini)", { "*.ini" } }, { "text (*.txt)", { "*.txt" } } };
        settings.folder = folder;
        settings.fileName = fileName;
        settings.defaultSuffix = "ini";
        settings.fileMustExist = mustExist;
        // With no parent widget the returned pointer is the sole owner, so the dialog is destroyed
        // when the test's variable goes out of scope.
        auto dialog = std::make_unique<OpenFileDialog>(nullptr, settings);
        dialog->show();
        // Qt gives keyboard focus to widgets of the active window, which the setFocus() calls in
        // the tests rely on.
        QApplication::setActiveWindow(dialog.get());
        return dialog;
    }

    // Collects the shown names in the model's order, so comparing the result checks filtering and
    // sorting together.
    static QStringList rows(OpenFileDialog &dialog)
    {
        QStringList names;
        QAbstractItemModel *model = list(dialog)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }
    // The object name ties the test to the dialog: if it changes there, findChild() gives null
    // here.
    static QListView *list(OpenFileDialog &dialog)
    {
        return dialog.findChild<QListView *>("entryList");
    }
    static QLineEdit *name(OpenFileDialog &dialog)
    {
        return dialog.findChild<QLineEdit *>("fileNameEdit");
    }
    // Replaces the name and presses Enter, as a user would. Clearing first matters when an earlier
    // name is still in the field, and the text goes in key by key, so the dialog sees real editing
    // and not a setText().
    static void type(OpenFileDialog &dialog, const QString &text)
    {
        QLineEdit *edit = name(dialog);
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Deletes the folder and its contents when the fixture is destroyed after each test.
    QTemporaryDir dir_;
    QString root_;
};

TEST_F(OpenFileDialogTest, TypedNamesAreChosenOrLeadSomewhere)
{
    const QString home = QDir::homePath();
    const struct
    {
        const char *name;
        QString typed;
        QString chosen; // "" when the dialog stays up
        QString folder; // where it is then
        QStringList listed;
    } cases[] = {
        { "a listed file", "b.ini", root_ + "/b.ini", root_, {} },
        { "a missing file is accepted", "new.ini", root_ + "/new.ini", root_, {} },
        { "no extension takes the default one", "new", root_ + "/new.ini", root_, {} },
        { "a name with a dot keeps it", "notes.txt", root_ + "/notes.txt", root_, {} },
        { "a path elsewhere", root_ + "/sub/inner.ini", root_ + "/sub/inner.ini", root_, {} },
        { "a path through dots is made plain", "sub/../A.ini", root_ + "/A.ini", root_, {} },
        { "a file under home", "~/x.ini", home + "/x.ini", root_, {} },
        { "spaces are part of the name", "  spaced.ini", root_ + "/  spaced.ini", root_, {} },
        { "a folder is entered", "sub", "", root_ + "/sub", { "inner.ini" } },
        { "a folder by its path", root_ + "/sub/", "", root_ + "/sub", { "inner.ini" } },
        { "a pattern lists what matches it", "*.txt", "", root_, { "sub", "notes.txt" } },
        { "several patterns", "*.txt b*", "", root_, { "sub", "b.ini", "notes.txt" } },
        { "a file named like a pattern", "odd*.ini", root_ + "/odd*.ini", root_, {} },
        { "brackets are part of a name", "a[1].ini", root_ + "/a[1].ini", root_, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto dialog = open(root_);
        type(*dialog, c.typed);
        EXPECT_EQ(dialog->ChosenFile(), c.chosen);
        // result() reads Rejected for a dialog that is still up too, so visibility is checked
        // separately to tell "not finished" from "cancelled".
        EXPECT_EQ(dialog->result(), c.chosen.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
        EXPECT_EQ(dialog->isVisible(), c.chosen.isEmpty());
        // Choosing a file elsewhere does not move the dialog: for root_ + "/sub/inner.ini" the
        // folder is still root_.
        EXPECT_EQ(dialog->Folder(), c.folder);
        // An empty list means that the rows are not compared, not that none are expected.
        if (!c.listed.isEmpty()) {
            EXPECT_EQ(rows(*dialog), c.listed);
        }
    }
}

TEST_F(OpenFileDialogTest, OpensWhereItIsToldOrInTheCurrentFolder)
{
    const struct
    {
        const char *name;
        QString folder;
        QString fileName;
        QString shown;
        QString typedPath;
        QString currentRow;
    } cases[] = {
        { "a folder that exists", root_, "", root_, "", "sub" },
        { "with a listed file named", root_, "b.ini", root_, root_ + "/b.ini", "b.ini" },
        { "with an unlisted name", root_, "gone.ini", root_, root_ + "/gone.ini", "sub" },
        { "a folder with a trailing separator", root_ + "/sub/", "", root_ + "/sub", "",
            "inner.ini" },
        { "a folder that does not exist", "C:\\WinNt", "", QDir::currentPath(), "", "" },
        { "no folder", "", "", QDir::currentPath(), "", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto dialog = open(c.folder, c.fileName);
        EXPECT_EQ(dialog->Folder(), c.shown);
        EXPECT_EQ(dialog->windowTitle(), "Open");
        EXPECT_EQ(name(*dialog)->text(), c.fileName);
        // Without a name the typed path is empty. With one it is the folder joined to the name,
        // whether or not such a file exists.
        EXPECT_EQ(dialog->TypedPath(), c.typedPath);
        // The fallback cases land in the working folder, whose contents the test cannot know, so
        // they give no row to check. An unlisted name such as "gone.ini" leaves the first row,
        // "sub", current.
        if (!c.currentRow.isEmpty()) {
            EXPECT_EQ(list(*dialog)->currentIndex().data().toString(), c.currentRow);
        }
    }
}

TEST_F(OpenFileDialogTest, TheListIsWalkedWithMouseAndKeys)
{
    const auto dialog = open(root_);
    QListView *view = list(*dialog);
    EXPECT_EQ(rows(*dialog), QStringList({ "sub", "A.ini", "b.ini", "odd*.ini" }));

    // Moving down names the file under the cursor; folders leave the name alone.
    view->setFocus();
    // The first row, "sub", is current at opening, so one step down lands on A.ini.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(name(*dialog)->text(), "A.ini");
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(name(*dialog)->text(), "A.ini");

    // Enter on a folder goes in and leaves the dialog up.
    QTest::keyClick(view, Qt::Key_Return);
    // The name field still holds "A.ini" at this point, so Enter in the list acts on the current
    // row and not on the typed name.
    EXPECT_EQ(dialog->Folder(), root_ + "/sub");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(rows(*dialog), QStringList({ "inner.ini" }));

    // Backspace goes back up and lands on the folder it left.
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(dialog->Folder(), root_);
    EXPECT_EQ(view->currentIndex().data().toString(), "sub");

    // The other file type lists other files.
    auto *types = dialog->findChild<QComboBox *>("fileTypeCombo");
    types->setCurrentIndex(1);
    EXPECT_EQ(rows(*dialog), QStringList({ "sub", "notes.txt" }));
    // Back to the .ini type, which the row numbers used for the double-click below depend on.
    types->setCurrentIndex(0);

    // The parent button climbs, and stops at the root.
    auto *up = dialog->findChild<QToolButton *>("upButton");
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(dialog->Folder(), QFileInfo(root_).path());
    ASSERT_TRUE(dialog->EnterFolder("/"));
    EXPECT_FALSE(up->isEnabled());

    // Double-click on a file chooses it.
    ASSERT_TRUE(dialog->EnterFolder(root_));
    view->doItemsLayout(); // the rows are placed on the next turn of the loop otherwise
    // Row 2 is b.ini, after "sub" and "A.ini".
    const QRect b = view->visualRect(view->model()->index(2, 0));
    // A double-click reaches a widget as press, release, double-click, release. The events go to
    // the viewport because that is where an item view receives the mouse.
    for (const QEvent::Type step : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
             QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease }) {
        // On a release the button is named as the cause but is no longer among those held down,
        // hence NoButton in the second place.
        QMouseEvent event(step, b.center(), view->viewport()->mapToGlobal(b.center()),
            Qt::LeftButton, step == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
            Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }
    EXPECT_EQ(dialog->ChosenFile(), root_ + "/b.ini");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(OpenFileDialogTest, OpenWithNoNameActsOnlyOnAPickedFolder)
{
    const auto dialog = open(root_);
    QTest::keyClick(name(*dialog), Qt::Key_Return); // nothing picked yet
    EXPECT_EQ(dialog->Folder(), root_);
    EXPECT_TRUE(dialog->isVisible());

    // "sub" was already the current row at opening, yet the first Enter did nothing.
    // setCurrentIndex() also selects the row, and that makes it a picked folder.
    list(*dialog)->setCurrentIndex(list(*dialog)->model()->index(0, 0)); // "sub"
    QTest::keyClick(name(*dialog), Qt::Key_Return);
    EXPECT_EQ(dialog->Folder(), root_ + "/sub");
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(OpenFileDialogTest, EnterInTheListChoosesAFileOnce)
{
    const auto dialog = open(root_, "b.ini");
    QListView *view = list(*dialog);
    view->setFocus();
    // The dialog opens with b.ini current because it was named, so one step up is A.ini, which
    // then replaces b.ini as the choice.
    QTest::keyClick(view, Qt::Key_Up); // A.ini
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(dialog->ChosenFile(), root_ + "/A.ini");
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(OpenFileDialogTest, TheFolderFieldGoesWhereItIsTold)
{
    const auto dialog = open(root_);
    auto *folder = dialog->findChild<QLineEdit *>("folderEdit");
    EXPECT_EQ(folder->text(), root_);
    folder->setFocus();
    folder->setText(root_ + "/sub");
    QTest::keyClick(folder, Qt::Key_Return);
    EXPECT_EQ(dialog->Folder(), root_ + "/sub");
    EXPECT_TRUE(dialog->isVisible()); // Enter there opens no file

    // A folder that does not exist is refused: the dialog stays where it was and the field goes
    // back to showing that folder.
    folder->setText(root_ + "/nowhere");
    QTest::keyClick(folder, Qt::Key_Return);
    EXPECT_EQ(dialog->Folder(), root_ + "/sub");
    EXPECT_EQ(folder->text(), root_ + "/sub");
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(OpenFileDialogTest, AFileThatMustExistIsAskedForAgain)
{
    const auto dialog = open(root_, {}, true);
    QString warned;
    // Set up before typing, since the warning appears while type() is still running. The handler
    // keeps the text and closes the box, so `warned` is filled by the time type() returns.
    WhenModal<QMessageBox>([&warned](QMessageBox *box) {
        warned = box->text();
        box->accept();
    });
    type(*dialog, "missing.ini");
    EXPECT_EQ(
        warned, "missing.ini\nFile not found.\nPlease verify the correct file name was given.");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->ChosenFile(), "");

    // The same dialog goes on working after the warning, and type() clears the refused name first.
    type(*dialog, "A.ini");
    EXPECT_EQ(dialog->ChosenFile(), root_ + "/A.ini");
}

TEST_F(OpenFileDialogTest, CancelChoosesNothing)
{
    // Opened with a name already in the field, so an empty ChosenFile() afterwards shows that
    // Escape discards it.
    const auto dialog = open(root_, "b.ini");
    QTest::keyClick(name(*dialog), Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(dialog->ChosenFile(), "");
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
