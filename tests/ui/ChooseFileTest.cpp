#include "MainWindow.h"
#include "Press.h"
#include "QtFailureTexts.h"
#include "QtPrinters.h"
#include "ui/TForm1.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Keeps a file open for writing in another process while it lives.
class Writer
{
public:
    // Waits for a byte that the child sends after its open(), so the open has taken place before
    // the constructor returns and the first press begins.
    explicit Writer(const QString &path)
    {
        int ready[2];
        (void)!pipe(ready);
        (void)!pipe(release_);
        child_ = fork();
        if (child_ == 0) {
            const int fd = open(QFile::encodeName(path).constData(), O_WRONLY);
            char byte = fd >= 0 ? 'y' : 'n';
            (void)!write(ready[1], &byte, 1);
            (void)!read(release_[0], &byte, 1);
            // Leaves without running the exit handlers and static destructors copied from the
            // parent, which belong to the test program.
            _exit(0);
        }
        char byte = 0;
        (void)!read(ready[0], &byte, 1);
        close(ready[0]);
        close(ready[1]);
    }
    // The child has its own copy of the pipe's write end, so closing the parent's end would not
    // wake it; the byte does. Waiting for the child then ensures that its hold on the file is
    // gone.
    ~Writer()
    {
        (void)!write(release_[1], "x", 1);
        waitpid(child_, nullptr, 0);
        close(release_[0]);
        close(release_[1]);
    }

private:
    pid_t child_;
    // The child reads from element 0; the destructor writes to element 1.
    int release_[2];
};

TEST(ChooseFile, EachPressLeavesTheStateItsOutcomeCallsFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    const auto write = [&d](const QString &name, const QByteArray &bytes) {
        QFile file(d + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray sample
        = "; top\r\n[Window]\r\n  Width = 640\r\n\r\n[Colours]\r\nBack=Silver\r\n";
    const QString samplePath = write("sample.ini", sample);
    const QString lfPath = write("lf.ini", QByteArray(sample).replace("\r\n", "\n"));
    const QString crPath = write("cr.ini", QByteArray(sample).replace("\r\n", "\r"));
    const QString emptyPath = write("empty.ini", "");
    const QString blankPath = write("blank.ini", "  \n\t\n\n");
    const QString spacedPath = write("  spaced.ini", "[a]\n");
    const QString onePath = write(" one.ini", "[a]\nk=v\n");
    const QString busyPath = write("busy.ini", "[a]\n");
    const QString missingPath = d + "/missing.ini";
    // A path of 300 characters, past the 259 of a classic name buffer, in folders of at most
    // 100 characters each.
    QString deep = d;
    while (300 - deep.size() - 9 > 101)
        deep += "/" + QString(100, u'd');
    deep += "/" + QString(300 - deep.size() - 10, u'e');
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString longPath = write(deep.mid(d.size() + 1) + "/long.ini", "[a]\nk=v\n");
    ASSERT_EQ(longPath.size(), 300);
    ASSERT_TRUE(QDir(d).mkdir("folder"));
    const auto sampleItems = [](const std::string &name) {
        return Items { "1:" + name, "2:; top", "2:[Window]", "3:Width = 640", "2:[Colours]",
            "3:Back=Silver" };
    };
    const QString initialCaption = "Полный путь файла";
    ASSERT_EQ(MainWindow().Label1->Caption(), initialCaption);
    Writer writer(busyPath);

    const struct
    {
        const char *name;
        QString typed;
        Outcome expected;
    } cases[] = {
        { "cancel on the first press empties the label", "", { "", false, "", {}, "", "" } },
        { "a file is shown under its name", samplePath,
            { "", false, "", sampleItems("sample.ini"), samplePath, samplePath } },
        { "cancel after success changes nothing", "",
            { samplePath, false, "", sampleItems("sample.ini"), samplePath, samplePath } },
        { "a missing file is reported and empties the outline", missingPath,
            { samplePath, true, CannotOpenFileBox(missingPath, "No such file or directory"), {},
                samplePath, missingPath } },
        { "cancel then shows the missing file's path", "",
            { missingPath, false, "", {}, missingPath, missingPath } },
        { "a file held open for writing is refused", busyPath,
            { missingPath, true, CannotOpenFileBox(busyPath, "Resource temporarily unavailable"),
                {}, missingPath, busyPath } },
        { "a folder is entered, not chosen", d + "/folder",
            { busyPath, false, "", {}, busyPath, busyPath } },
        { "lone LF line ends", lfPath,
            { busyPath, false, "", sampleItems("lf.ini"), lfPath, lfPath } },
        { "lone CR line ends", crPath,
            { lfPath, false, "", sampleItems("cr.ini"), crPath, crPath } },
        { "two leading spaces in the name", spacedPath,
            { crPath, true, fileLoadErrorBox, {}, crPath, spacedPath } },
        { "an empty file shows its name alone", emptyPath,
            { spacedPath, false, "", { "1:empty.ini" }, emptyPath, emptyPath } },
        { "blank lines only", blankPath,
            { emptyPath, false, "", { "1:blank.ini" }, blankPath, blankPath } },
        { "one leading space is dropped", onePath,
            { blankPath, false, "", { "1:one.ini", "2:[a]", "3:k=v" }, onePath, onePath } },
        { "the same file again is rebuilt", samplePath,
            { onePath, false, "", sampleItems("sample.ini"), samplePath, samplePath } },
        { "and again", samplePath,
            { samplePath, false, "", sampleItems("sample.ini"), samplePath, samplePath } },
        { "a path longer than 259 characters loads", longPath,
            { samplePath, false, "", { "1:long.ini", "2:[a]", "3:k=v" }, longPath, longPath } },
        { "and the next press starts at it", "",
            { longPath, false, "", { "1:long.ini", "2:[a]", "3:k=v" }, longPath, longPath } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome got = Press(c.typed);
        EXPECT_EQ(got.initial, c.expected.initial);
        EXPECT_EQ(got.boxShown, c.expected.boxShown);
        EXPECT_EQ(got.boxText, c.expected.boxText);
        EXPECT_EQ(got.items, c.expected.items);
        EXPECT_EQ(got.itemCount, c.expected.items.size());
        EXPECT_EQ(got.label, c.expected.label);
        EXPECT_EQ(got.fileName, c.expected.fileName);
    }
}

TEST(ChooseFile, OpenOnTheOfferedNameGivesBackTheAcceptedPathWhateverItsFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    QFile file(d + "/sample.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[s]\nk=v\n");
    file.close();
    const QString sample = file.fileName();
    const Items sampleItems = { "1:sample.ini", "2:[s]", "3:k=v" };
    const QString noFolder = d + "/nodir/x.ini";
    const QString noFile = d + "/gone.ini";
    const auto cannotOpen
        = [](const QString &path) { return CannotOpenFileBox(path, "No such file or directory"); };
    // What the tests before left.
    const QString label = MainWindow().Label1->Caption();
    const QString before = MainWindow().OpenDialog1->FileName();

    enum class Answer { Type, Open, Cancel };
    const struct
    {
        const char *name;
        Answer answer;
        QString typed;
        QString initial;
        QString boxText;
        Items items;
        QString label;
    } steps[] = {
        { "a path whose folder is missing", Answer::Type, noFolder, before, cannotOpen(noFolder),
            {}, label },
        { "opened again as offered", Answer::Open, "", noFolder, cannotOpen(noFolder), {}, label },
        { "cancelled", Answer::Cancel, "", noFolder, "", {}, noFolder },
        { "and opened again", Answer::Open, "", noFolder, cannotOpen(noFolder), {}, noFolder },
        { "a file", Answer::Type, sample, noFolder, "", sampleItems, sample },
        { "opened again as offered", Answer::Open, "", sample, "", sampleItems, sample },
        { "a missing file in a folder that exists", Answer::Type, noFile, sample,
            cannotOpen(noFile), {}, sample },
        { "opened again as offered", Answer::Open, "", noFile, cannotOpen(noFile), {}, sample },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        const Outcome got = step.answer == Answer::Open ? PressOpen()
            : step.answer == Answer::Type               ? Press(step.typed)
                                                        : Press("");
        EXPECT_EQ(got.initial, step.initial);
        EXPECT_EQ(got.boxText, step.boxText);
        EXPECT_EQ(got.items, step.items);
        EXPECT_EQ(got.label, step.label);
        EXPECT_EQ(got.fileName, step.typed.isEmpty() ? step.initial : step.typed);
    }
}

TEST(ChooseFile, ANameThatIsNotUtf8OpensThatFileAndTwoQtCannotTellApartOpenNeither)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray d = QFile::encodeName(dir.path());
    for (const QByteArray &name :
        { QByteArray("caf\xE8.ini"), QByteArray("caf\xE9.ini"), QByteArray("\xFC.ini") }) {
        const int fd = ::open((d + "/" + name).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray text = "[" + name + "]\n";
        ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), text.size());
        close(fd);
    }
    // The path as Qt's text has it for either of the first two names, and for the third.
    const QString both = QFile::decodeName(d + "/caf\xE8.ini");
    ASSERT_EQ(both, QFile::decodeName(d + "/caf\xE9.ini"));
    const QString alone = QFile::decodeName(d + "/\xFC.ini");

    const Outcome opened = Press(alone);
    EXPECT_EQ(opened.boxText, "");
    EXPECT_EQ(opened.items, Items({ "1:\xFC.ini", "2:[\xFC.ini]" }));
    // The label reads the name's bytes as the outline does (Windows-1251), not with U+FFFD.
    const QString shown = QFile::decodeName(d) + QString::fromUtf8("/ь.ini");
    EXPECT_EQ(opened.label, shown);

    const Outcome refused = Press(both);
    EXPECT_EQ(refused.boxText,
        CannotOpenFileBox(both, "Invalid or incomplete multibyte or wide character"));
    EXPECT_EQ(refused.items, Items {});
    EXPECT_EQ(refused.label, shown);
    EXPECT_EQ(refused.fileName, both);
    for (const char *name : { "caf\xE8.ini", "caf\xE9.ini", "\xFC.ini" })
        unlink((d + "/" + name).constData()); // QTemporaryDir lists names through QString
}

TEST(ChooseFile, ShownOutlineStartsCollapsedOnTheFileItem)
{
    QTemporaryDir dir;
    QFile file(dir.path() + "/tree.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("; c\n[a]\nk=1\n");
    // Without this the text could still sit in the buffer when the viewer reads the file.
    file.close();
    Press(file.fileName());
    const TOutline &outline = *MainWindow().Outline1;
    // The tree holds four items, namely the file, the comment, the section and the key, but rows
    // count only what is unfolded, which is the file item alone.
    EXPECT_EQ(outline.Tree().RowCount(), 1u);
    EXPECT_EQ(outline.CurrentRow(), 0u);
    EXPECT_FALSE(outline.Tree().Expanded(0));
}

} // namespace
