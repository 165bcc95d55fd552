#include "widgets/controls/TOpenDialog.h"

#include "ModalDriver.h"
#include "QtPrinters.h"
#include "TestApplication.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the dialog showed when it came up, and what the press left.
struct Shown
{
    QString title;
    QString folder;
    QString name;
    QString type;
    QStringList types; // what the type box offers
    bool sizable = false;
    QStringList listed; // the rows once the folder has been read
    bool accepted = false;
    QString fileName;
};

// Holds a write lease on a file in a child process, so that any open of the file, for reading
// too, is reported to the child, which then lets the open go on at once.
class LeaseHolder
{
public:
    explicit LeaseHolder(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        (void)!pipe(report_);
        child_ = fork();
        if (child_ == 0) {
            // Only calls that are safe between fork and exec in a threaded process.
            const int fd = open(name.constData(), O_RDONLY);
            const bool held = fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
            (void)!write(report_[1], held ? "y" : "n", 1);
            while (held && fcntl(fd, F_GETLEASE) == F_WRLCK)
                usleep(1000);
            (void)!write(report_[1], "o", 1);
            fcntl(fd, F_SETLEASE, F_UNLCK);
            for (;;)
                pause();
        }
        char answer = 0;
        (void)!read(report_[0], &answer, 1);
        held_ = answer == 'y';
        fcntl(report_[0], F_SETFL, O_NONBLOCK);
    }
    ~LeaseHolder()
    {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
        close(report_[0]);
        close(report_[1]);
    }
    bool Held() const { return held_; }
    // Whether the file has been opened since the lease was taken.
    bool Opened() const
    {
        char answer = 0;
        return read(report_[0], &answer, 1) == 1;
    }

private:
    pid_t child_;
    int report_[2];
    bool held_ = false;
};

// A window holding a TOpenDialog, as the form holds OpenDialog1, in a folder with two .ini
// files, a text file and a subfolder.
class TOpenDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
        for (const char *file : { "b.ini", "A.ini", "notes.txt", "sub/inner.ini" }) {
            const QString path = root_ + "/" + file;
            QDir(root_).mkpath(QFileInfo(path).path());
            QFile(path).open(QIODevice::WriteOnly);
        }
        window_ = std::make_unique<QWidget>();
        window_->resize(300, 200);
        component_ = new TOpenDialog(window_.get());
        component_->setProperty("Filter", "ini - files|*.ini");
        component_->setProperty("DefaultExt", "*.*");
    }

    QList<QFileDialog *> dialogs() const { return window_->findChildren<QFileDialog *>(); }

    void showWindow()
    {
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    // Executes the component and answers the dialog: Cancel when `typed` is empty, else the
    // name typed and Enter.
    Shown execute(const QString &typed)
    {
        Shown run;
        WhenModal<QFileDialog>([&run, typed](QFileDialog *dialog) {
            const QLineEdit *name = FileNameField(dialog);
            auto *view = dialog->findChild<QAbstractItemView *>("listView");
            // The folder is read on a thread of the dialog's and its entries come in batches; a
            // type set before the run is applied to the list at the loop's next turn. So the
            // list is taken once it holds only folders and files of the type selected.
            const auto rows = [view] { return view->model()->rowCount(view->rootIndex()); };
            const QStringList patterns = dialog->findChild<QFileSystemModel *>()->nameFilters();
            const auto ofTheType = [view, dialog, &patterns, &rows] {
                for (int row = 0; row < rows(); ++row) {
                    const QString entry
                        = view->model()->index(row, 0, view->rootIndex()).data().toString();
                    const bool folder = QFileInfo(dialog->directory().filePath(entry)).isDir();
                    if (!folder && !patterns.isEmpty() && !QDir::match(patterns, entry))
                        return false;
                }
                return rows() > 0;
            };
            (void)QTest::qWaitFor(ofTheType);
            for (int seen = -1; seen != rows();) {
                seen = rows();
                QTest::qWait(30);
            }
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                run.listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
            run.title = dialog->windowTitle();
            run.folder = dialog->directory().absolutePath();
            run.name = name->text();
            auto *types = dialog->findChild<QComboBox *>("fileTypeCombo");
            run.type = types->currentText();
            for (int i = 0; i < types->count(); ++i)
                run.types << types->itemText(i);
            run.sizable = dialog->isSizeGripEnabled();
            if (typed.isEmpty()) {
                dialog->reject();
                return;
            }
            TypeAndEnter(dialog, typed);
            if (dialog->isVisible())
                dialog->reject();
        });
        run.accepted = component_->Execute();
        run.fileName = component_->FileName();
        return run;
    }

    QTemporaryDir dir_;
    QString root_;
    std::unique_ptr<QWidget> window_;
    TOpenDialog *component_ = nullptr;
};

TEST_F(TOpenDialogTest, OpensWhereItsSettingsSayWithTheirTypeAndTitle)
{
    const QString cwd = QDir::currentPath();
    const struct
    {
        const char *name;
        QString initialDir;
        QString fileName;
        QString folder;
        QString shownName;
    } cases[] = {
        { "an initial folder that exists", root_, "", root_, "" },
        { "one that does not: the current folder", "C:\\WinNt", "", cwd, "" },
        { "a file name in its folder", root_, root_ + "/sub/inner.ini", root_ + "/sub",
            "inner.ini" },
        { "a missing file in a folder that exists", "", root_ + "/gone.ini", root_, "gone.ini" },
        { "a file name whose folder is gone: the initial folder and the whole path", root_,
            root_ + "/nowhere/x.ini", root_, root_ + "/nowhere/x.ini" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        component_->setProperty("InitialDir", c.initialDir);
        component_->setProperty("FileName", c.fileName);
        const Shown run = execute("");
        EXPECT_EQ(run.title, "Open");
        EXPECT_EQ(run.folder, c.folder);
        EXPECT_EQ(run.name, c.shownName);
        EXPECT_EQ(run.type, "ini - files");
        EXPECT_TRUE(run.sizable);
        EXPECT_FALSE(run.accepted);
        EXPECT_EQ(run.fileName, c.fileName);
    }
}

TEST_F(TOpenDialogTest, ListsFoldersAndIniFilesOnly)
{
    component_->setProperty("InitialDir", root_);
    const Shown run = execute("");
    QStringList listed = run.listed;
    listed.sort();
    EXPECT_EQ(listed, QStringList({ "A.ini", "b.ini", "sub" }));
}

TEST_F(TOpenDialogTest, OffersEachTypeOfAFilterAndListsItsFiles)
{
    for (const char *file : { "x.a", "y.b", "z.c", "w.ab" })
        QFile(root_ + "/" + file).open(QIODevice::WriteOnly);
    component_->setProperty("Filter", "a|*.a|b|*.b;*.c");
    component_->setProperty("InitialDir", root_);
    const struct
    {
        int filterIndex;
        QString type;
        QStringList listed;
    } cases[] = {
        { 2, "b", { "sub", "y.b", "z.c" } }, { 1, "a", { "sub", "x.a" } },
        { 3, "b", { "sub", "y.b", "z.c" } }, // past the last type: the last
        { 0, "a", { "sub", "x.a" } }, // before the first: the first
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filterIndex);
        component_->setProperty("FilterIndex", c.filterIndex);
        const Shown run = execute("");
        EXPECT_EQ(run.types, QStringList({ "a", "b" }));
        EXPECT_EQ(run.type, c.type);
        QStringList listed = run.listed;
        listed.sort();
        EXPECT_EQ(listed, c.listed);
    }
}

TEST_F(TOpenDialogTest, ListsAndCompletesWithoutOpeningTheFilesItShows)
{
    // Files whose names say nothing of their type, as in /proc and /sys, where reading some
    // blocks for good. The dialog lists them, shows their details and completes their names,
    // each case in a folder it has not read before.
    const struct
    {
        const char *name;
        QString filter;
        QString typed; // after the folder, key by key into the name field
        QStringList listed; // with the type shown
    } cases[] = {
        { "listed in detail", "all|*", "",
            { "kmsg: File", "notes.txt: plain text document", "self: Folder", "status: File",
                "x.ini: ini File" } },
        { "listed and completed", "all|*", "/st",
            { "kmsg: File", "notes.txt: plain text document", "self: Folder", "status: File",
                "x.ini: ini File" } },
        { "hidden by the type and completed", "ini - files|*.ini", "/k",
            { "self: Folder", "x.ini: ini File" } },
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root_ + QString("/proc%1").arg(++run);
        QDir(root_).mkpath(folder + "/self");
        std::vector<std::unique_ptr<LeaseHolder>> leases;
        for (const char *file : { "/kmsg", "/status", "/notes.txt", "/x.ini" }) {
            QFile f(folder + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[s]\n");
            f.close();
            leases.push_back(std::make_unique<LeaseHolder>(f.fileName()));
            ASSERT_TRUE(leases.back()->Held());
        }
        component_->setProperty("Filter", c.filter);
        component_->setProperty("InitialDir", folder);
        QStringList listed;
        WhenModal<QFileDialog>([&c, &listed, &folder](QFileDialog *dialog) {
            dialog->setViewMode(QFileDialog::Detail);
            auto *view = dialog->findChild<QAbstractItemView *>("treeView");
            const auto rows = [view] { return view->model()->rowCount(view->rootIndex()); };
            // The folder's rows, not those of the drives shown before the view reaches it.
            const auto inFolder = [view, &folder] {
                return view->rootIndex().data(QFileSystemModel::FilePathRole).toString() == folder;
            };
            (void)QTest::qWaitFor([&rows, &inFolder] { return inFolder() && rows() > 0; });
            for (int seen = -1; seen != rows();) {
                seen = rows();
                QTest::qWait(30);
            }
            for (int row = 0; row < rows(); ++row) {
                const QModelIndex name = view->model()->index(row, 0, view->rootIndex());
                listed << name.data().toString() + ": " + name.siblingAtColumn(2).data().toString();
            }
            if (!c.typed.isEmpty()) {
                WaitForKeyboard(dialog);
                QTest::keyClicks(static_cast<QWidget *>(nullptr), folder + c.typed);
                QTest::qWait(100); // the completer's folder is read on a thread of the model's
            }
            dialog->reject();
        });
        EXPECT_FALSE(component_->Execute());
        listed.sort();
        EXPECT_EQ(listed, c.listed);
        for (const auto &lease : leases)
            EXPECT_FALSE(lease->Opened()) << "a file was opened to show it";
    }
}

TEST_F(TOpenDialogTest, TypedNamesAreAcceptedAsTyped)
{
    const struct
    {
        const char *name;
        QString defaultExt;
        QString typed;
        bool accepted;
        QString fileName;
    } cases[] = {
        { "a listed file", "*.*", "b.ini", true, root_ + "/b.ini" },
        { "a missing file", "*.*", "new.ini", true, root_ + "/new.ini" },
        { "a wildcard extension appends nothing", "*.*", "new", true, root_ + "/new" },
        { "a plain one is appended", "ini", "new", true, root_ + "/new.ini" },
        { "not to a name with an extension", "ini", "notes.txt", true, root_ + "/notes.txt" },
        { "a full path elsewhere", "*.*", root_ + "/sub/inner.ini", true,
            root_ + "/sub/inner.ini" },
        { "a folder is entered, not chosen", "*.*", "sub", false, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        component_->setProperty("InitialDir", root_);
        component_->setProperty("DefaultExt", c.defaultExt);
        component_->setProperty("FileName", "");
        const Shown run = execute(c.typed);
        EXPECT_EQ(run.accepted, c.accepted);
        EXPECT_EQ(run.fileName, c.fileName);
    }
}

TEST_F(TOpenDialogTest, TypingReplacesTheOfferedNameHoweverTheRunBeforeEnded)
{
    enum class Ended { Typed, Opened, Cancelled };
    // How the run before ends, by keys; then, at once or once the loop has settled, a full path
    // is typed over the name the next run offers. Until the window system has moved the focus
    // back, the hidden dialog's name field still counts as focused.
    const struct
    {
        const char *name;
        Ended ended;
        bool settle;
    } cases[] = {
        { "after a typed path, at once", Ended::Typed, false },
        { "after a typed path, settled", Ended::Typed, true },
        { "after the offered name was opened, at once", Ended::Opened, false },
        { "after the offered name was opened, settled", Ended::Opened, true },
        { "after a cancel, at once", Ended::Cancelled, false },
        { "after a cancel, settled", Ended::Cancelled, true },
    };
    const QString typed = root_ + "/typed.ini";
    showWindow();
    component_->setProperty("InitialDir", root_);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        component_->setProperty("FileName", root_ + "/b.ini");
        WhenModal<QFileDialog>([&c, this](QFileDialog *dialog) {
            if (c.ended == Ended::Typed) {
                TypeKeysAndEnter(dialog, root_ + "/sub/inner.ini");
            } else {
                WaitForKeyboard(dialog);
                QTest::keyClick(static_cast<QWidget *>(nullptr),
                    c.ended == Ended::Opened ? Qt::Key_Return : Qt::Key_Escape);
            }
        });
        component_->Execute();
        if (c.settle)
            QTest::qWait(50);
        QString offered;
        WhenModal<QFileDialog>([&offered, &typed](QFileDialog *dialog) {
            offered = FileNameField(dialog)->selectedText();
            TypeKeysAndEnter(dialog, typed);
            if (dialog->isVisible())
                dialog->reject();
        });
        EXPECT_TRUE(component_->Execute());
        EXPECT_EQ(offered, QString(c.ended == Ended::Typed ? "inner.ini" : "b.ini"));
        EXPECT_EQ(component_->FileName(), typed);
    }
}

TEST_F(TOpenDialogTest, NoListOfNamesComesUpUntilTyped)
{
    // A path is typed that completes to nothing, then the dialog shows another folder while the
    // name field keeps the keyboard, and a folder above that the completion has read changes on
    // disk, as a busy /tmp does. No list of names may come up for that over the dialog, and the
    // name typed next is the one taken.
    enum class Then { NextRun, Back };
    const struct
    {
        const char *name;
        Then then;
    } cases[] = {
        { "the run ends; the next one opens in another folder", Then::NextRun },
        { "the same run goes back to the folder shown before", Then::Back },
    };
    const QString above = QFileInfo(root_).absolutePath();
    const QString nothing = root_ + "/typed.ini"; // no name in the folder starts with "t"
    const QString chosen = root_ + "/chosen.ini";
    showWindow();
    component_->setProperty("InitialDir", root_);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool listUp = true;
        // Once the folder shown is listed: changes the folder above, waits until the dialog has
        // read it again, and notes whether a list came up; then types the name chosen over all
        // the field holds.
        const auto changeAboveAndChoose = [&](QFileDialog *dialog) {
            auto *view = dialog->findChild<QAbstractItemView *>("listView");
            (void)QTest::qWaitFor(
                [view] { return view->model()->rowCount(view->rootIndex()) > 0; });
            QSignalSpy read(
                dialog->findChild<QFileSystemModel *>(), &QFileSystemModel::directoryLoaded);
            QTemporaryFile change(above + "/iniview-change-XXXXXX");
            EXPECT_TRUE(change.open());
            // Qt may open a temporary file without a name in the folder (O_TMPFILE), which
            // changes nothing there; asking for its name links it in. Without this the test
            // passed only while something else changed the folder meanwhile.
            EXPECT_FALSE(change.fileName().isEmpty());
            EXPECT_TRUE(QTest::qWaitFor([&read, &above] {
                return std::any_of(read.begin(), read.end(),
                    [&above](const QList<QVariant> &args) { return args.at(0) == above; });
            }));
            listUp = QApplication::activePopupWidget() != nullptr;
            FileNameField(dialog)->selectAll();
            TypeKeysAndEnter(dialog, chosen);
            if (dialog->isVisible())
                dialog->reject();
        };
        // The dialog's tool buttons take no focus from the field when clicked.
        const auto click = [](QFileDialog *dialog, const char *button, const QString &folder) {
            QTest::mouseClick(dialog->findChild<QWidget *>(button), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor(
                [dialog, &folder] { return dialog->directory().absolutePath() == folder; }));
        };
        if (c.then == Then::NextRun) {
            component_->setProperty("FileName", "");
            WhenModal<QFileDialog>([&nothing](QFileDialog *dialog) {
                TypeKeysAndEnter(dialog, nothing);
                if (dialog->isVisible())
                    dialog->reject();
            });
            component_->Execute();
            EXPECT_EQ(component_->FileName(), nothing);
            component_->setProperty("FileName", root_ + "/sub/inner.ini");
            WhenModal<QFileDialog>(changeAboveAndChoose);
        } else {
            component_->setProperty("FileName", root_ + "/sub/inner.ini");
            WhenModal<QFileDialog>([&, this](QFileDialog *dialog) {
                WaitForKeyboard(dialog);
                click(dialog, "toParentButton", root_);
                TypeKeys(dialog, nothing);
                click(dialog, "backButton", root_ + "/sub");
                changeAboveAndChoose(dialog);
            });
        }
        component_->Execute();
        EXPECT_FALSE(listUp);
        EXPECT_EQ(component_->FileName(), chosen);
    }
}

TEST_F(TOpenDialogTest, TheNameTypedWinsOverARowSelectedForAnEarlierText)
{
    // Qt's dialog selects the row a text names as it is typed, and lets go of it for the next
    // text only while the field has the keyboard; a selected row is accepted over the text. A
    // key that arrives while the field lacks the keyboard (a busy desktop moving it) must not
    // leave the folder typed on the way chosen over the file typed in the end.
    const struct
    {
        const char *name;
        QStringList texts; // set in turn while the field lacks the keyboard
        QString fileName;
    } cases[] = {
        { "a new file's path through a listed folder",
            { "sub", root_ + "/sub", root_ + "/sub/new.ini" }, root_ + "/sub/new.ini" },
        { "a listed file after a listed folder", { "sub", "b.ini" }, root_ + "/b.ini" },
        { "a listed file after another", { "A.ini", "b.ini" }, root_ + "/b.ini" },
    };
    showWindow();
    component_->setProperty("InitialDir", root_);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        component_->setProperty("FileName", "");
        WhenModal<QFileDialog>([&c](QFileDialog *dialog) {
            auto *view = dialog->findChild<QAbstractItemView *>("listView");
            (void)QTest::qWaitFor(
                [view] { return view->model()->rowCount(view->rootIndex()) > 0; });
            QLineEdit *name = FileNameField(dialog);
            view->setFocus();
            for (const QString &text : c.texts) {
                name->setText(text);
                emit name->textEdited(text);
            }
            name->setFocus();
            QTest::keyClick(name, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
        EXPECT_TRUE(component_->Execute());
        EXPECT_EQ(component_->FileName(), c.fileName);
    }
}

TEST_F(TOpenDialogTest, ACancelledNameIsNotShownNextTime)
{
    component_->setProperty("InitialDir", root_);
    WhenModal<QFileDialog>([](QFileDialog *dialog) {
        FileNameField(dialog)->setText("typed.ini");
        dialog->reject();
    });
    EXPECT_FALSE(component_->Execute());
    EXPECT_EQ(execute("").name, "");
}

TEST_F(TOpenDialogTest, BuiltOnceAfterTheFirstPaintAndReused)
{
    EXPECT_TRUE(dialogs().isEmpty());
    showWindow();
    EXPECT_TRUE(dialogs().isEmpty()) << "built before the window was painted";
    ASSERT_TRUE(QTest::qWaitFor([this] { return component_->Prepared(); }));
    const QList<QFileDialog *> built = dialogs();
    ASSERT_EQ(built.size(), 1);
    EXPECT_FALSE(built.first()->isVisible());

    component_->setProperty("InitialDir", root_);
    EXPECT_TRUE(execute("b.ini").accepted);
    EXPECT_FALSE(execute("").accepted);
    EXPECT_TRUE(execute("A.ini").accepted);
    EXPECT_EQ(dialogs(), built);
}

TEST_F(TOpenDialogTest, AClickBeforeTheBuildWaitsForItAndWorks)
{
    showWindow();
    // At once, before the loop has come to the build.
    ASSERT_FALSE(component_->Prepared());
    component_->setProperty("InitialDir", root_);
    EXPECT_TRUE(execute("b.ini").accepted);
    QTest::qWait(50); // the build that was due runs now, and finds the dialog made
    EXPECT_EQ(dialogs().size(), 1);
    EXPECT_TRUE(execute("A.ini").accepted);
    EXPECT_EQ(component_->FileName(), root_ + "/A.ini");
}

TEST_F(TOpenDialogTest, NotBuiltAheadWhenToldNot)
{
    TOpenDialog::SetBuildAhead(false);
    window_ = std::make_unique<QWidget>();
    component_ = new TOpenDialog(window_.get());
    TOpenDialog::SetBuildAhead(true);
    showWindow();
    QTest::qWait(50);
    EXPECT_FALSE(component_->Prepared());
    component_->setProperty("InitialDir", root_);
    EXPECT_TRUE(execute("b.ini").accepted);
    EXPECT_EQ(dialogs().size(), 1);
}

// At its first size the detail view shows every column whole: a size in MiB and a date with
// its time are not cut, and no column reaches past the view, whether the dialog was built
// ahead or by the click.
TEST_F(TOpenDialogTest, FirstSizeShowsEveryColumnWhole)
{
    const QString big = root_ + "/a rather long name of a big file.ini";
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(100'000'000)); // sparse: 95.37 MiB on no disk space
    ASSERT_TRUE(file.setFileTime(
        QDateTime(QDate(2026, 12, 31), QTime(23, 57, 53)), QFileDevice::FileModificationTime));
    file.close();
    component_->setProperty("InitialDir", root_);

    for (const bool ahead : { true, false }) {
        SCOPED_TRACE(ahead ? "built ahead" : "built by the click");
        window_ = std::make_unique<QWidget>();
        window_->resize(300, 200);
        TOpenDialog::SetBuildAhead(ahead);
        component_ = new TOpenDialog(window_.get());
        TOpenDialog::SetBuildAhead(true);
        component_->setProperty("Filter", "ini - files|*.ini");
        component_->setProperty("InitialDir", root_);
        showWindow();
        if (ahead) {
            ASSERT_TRUE(QTest::qWaitFor([this] { return component_->Prepared(); }));
        }

        QStringList cut;
        bool checked = false;
        WhenModal<QFileDialog>([&cut, &checked](QFileDialog *dialog) {
            auto *view = dialog->findChild<QTreeView *>("treeView");
            const auto rows = [view] { return view->model()->rowCount(view->rootIndex()); };
            // The big file and "sub", with their details read on the dialog's thread.
            (void)QTest::qWaitFor([&rows] { return rows() >= 2; });
            QTest::qWait(100);
            checked = view->isVisible();
            const QHeaderView &header = *view->header();
            for (int column = 0; column < 4; ++column) {
                const int needs = std::max(
                    static_cast<const QAbstractItemView *>(view)->sizeHintForColumn(column),
                    header.sectionSizeHint(column));
                if (needs > header.sectionSize(column))
                    cut << QStringLiteral("column %1 needs %2, has %3")
                               .arg(column)
                               .arg(needs)
                               .arg(header.sectionSize(column));
            }
            const int right = header.sectionViewportPosition(3) + header.sectionSize(3);
            if (right > view->viewport()->width() || view->horizontalScrollBar()->maximum() > 0)
                cut << QStringLiteral("the columns reach %1 in a view %2 wide")
                           .arg(right)
                           .arg(view->viewport()->width());
            dialog->reject();
        });
        EXPECT_FALSE(component_->Execute());
        EXPECT_TRUE(checked) << "the detail view was not shown";
        EXPECT_EQ(cut, QStringList());
    }
}

} // namespace
