#include "ModalDriver.h"
#include "QtFailureTexts.h"
#include "QtPrinters.h"
#include "TestApplication.h"
#include "core/failures/EOutOfMemory.h"
#include "core/failures/EResNotFound.h"
#include "widgets/base/FailureText.h"
#include "widgets/base/Guard.h"
#include "widgets/frame/TApplication.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

using namespace iniview;

namespace {

// A form class with no stored description.
class TForm2 : public TForm
{
    Q_OBJECT
};

// The defaults differ from what an error box must have, such as NoIcon against Critical and
// NonModal against ApplicationModal, so an unfilled record cannot pass for one.
struct Box
{
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    Qt::WindowModality modality = Qt::NonModal;
    bool shown = false;
};

// Answers the next message box with OK and says what it showed.
std::shared_ptr<Box> answerNextBox()
{
    // Shared between the caller and the callback, because the callback runs after this function
    // has returned.
    auto box = std::make_shared<Box>();
    WhenModal<QMessageBox>([box](QMessageBox *shown) {
        *box = { shown->windowTitle(), shown->text(), shown->icon(), shown->textFormat(),
            shown->windowModality(), true };
        // Comes after the copying, since the click closes the box.
        shown->button(QMessageBox::Ok)->click();
    });
    return box;
}

TEST(ApplicationFrame, TitleComesFromTheExecutableName)
{
    // The folders go first, then everything from the first dot of the name, and then all but the
    // first character become lower case: "/opt/IniView.exe" gives "IniView" and then "Iniview". A
    // name that starts with a dot leaves nothing, and the dot in the folder "a.b" does not count.
    const struct
    {
        const char *path;
        const char *title;
    } cases[] = {
        { "/usr/bin/iniview", "iniview" }, // the first character keeps its case
        { "/opt/IniView.exe", "Iniview" },
        { "INIVIEW.EXE", "Iniview" },
        { "/home/u/my.tool.exe", "my" },
        { "/a.b/.hidden", "" },
        { "/x/ÄBCD.bin", "Äbcd" },
        { "/x/ПРОСМОТР", "Просмотр" },
        { "", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(
            TApplication::TitleFromPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.title));
    }
    EXPECT_EQ(TestApplication().Title(), "frame_tests"); // this test program's own name
}

TEST(ApplicationFrame, DisplayAppendsAFullStopAfterCodesAboveIt)
{
    // The last byte is compared with the full stop, 0x2E. "!" is 0x21 and "-" is 0x2D, so both
    // stay as they are; "/" is 0x2F and "?" is 0x3F, so "why?" becomes "why?.". An empty message
    // has no last byte and stays empty.
    const struct
    {
        std::string message;
        std::string shown;
    } cases[] = {
        { "File load error", "File load error." }, { "Done.", "Done." }, { "Stop!", "Stop!" },
        { "(note)", "(note)" }, { "a,", "a," }, { "a-", "a-" }, { "why?", "why?." },
        { "key:", "key:." }, { "a/", "a/." }, { "9", "9." }, { "trailing ", "trailing " },
        { "line\n", "line\n" }, { "", "" },
        { "\xd0\xb0", "\xd0\xb0." }, // a byte above 0x7F counts as above the full stop
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(DisplayMessage(c.message), c.shown);
    }
}

TEST(ApplicationFrame, ExceptionDisplayShowsAPlainTextErrorBox)
{
    const auto box = answerNextBox();
    const QString path = "<b>x</b>.ini";
    Guard([&] { throw Exception(CannotOpenFileMessage(path.toStdString(), "Permission denied")); });
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(box->caption, "frame_tests");
    EXPECT_EQ(box->text, CannotOpenFileBox(path, "Permission denied"));
    EXPECT_EQ(box->icon, QMessageBox::Critical);
    EXPECT_EQ(box->format, Qt::PlainText);
    EXPECT_EQ(box->modality, Qt::ApplicationModal);
}

TEST(ApplicationFrame, EveryKindOfFailureIsShown)
{
    const struct
    {
        const char *name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*raise)();
        const char *text;
    } cases[] = {
        { "our failure", [] { throw EOutOfMemory(); }, "Out of memory." },
        { "memory exhausted", [] { throw std::bad_alloc(); }, "Out of memory." },
        { "another C++ failure", [] { throw std::runtime_error("vector too long"); },
            "vector too long." },
        { "an empty message", [] { throw Exception(""); }, "" },
        { "anything else", [] { throw 42; }, "Unknown failure." },
        { "an 8-bit message", [] { throw Exception("\xcf\xf3\xf2\xfc"); }, "Путь." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so the result of one cannot stand in for the next.
        const auto box = answerNextBox();
        Guard(c.raise);
        // Checked apart from the text: the empty message expects "", which is also what a box that
        // never appeared would leave.
        ASSERT_TRUE(box->shown);
        EXPECT_EQ(box->text, QString::fromUtf8(c.text));
    }
}

// A message with a path longer than any line: every line of the text shown fits in the box,
// which fits on the screen; the breaks fall after a "/" where the path has folders. The box's
// text stays exactly the message.
TEST(ApplicationFrame, LongPathsWrapInsideTheBox)
{
    const QString folders = "/tmp" + QString("/folderwithalongname").repeated(40) + "/x.ini";
    const QString name = "/tmp/" + QString(400, u'n') + ".ini";
    const struct
    {
        const char *name;
        QString path;
        bool breaksAfterSlashes;
    } cases[] = {
        { "a path of many folders", folders, true },
        { "one name wider than the box", name, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = CannotOpenFileBox(c.path, "No such file or directory");
        struct
        {
            bool shown = false;
            QString text;
            QString labelText;
            QStringList lines;
            int lineWidth = 0;
            int widest = 0;
            int height = 0;
            int needed = 0;
            bool onScreen = false;
        } seen;
        WhenModal<QMessageBox>([&](QMessageBox *box) {
            seen.shown = true;
            seen.text = box->text();
            for (QLabel *label : box->findChildren<QLabel *>()) {
                QString plain = label->text();
                plain.remove(QChar(0x200B));
                if (!label->isVisible() || plain != message)
                    continue;
                seen.labelText = plain;
                const QRect room = label->contentsRect();
                QTextLayout layout(label->text(), label->font());
                QTextOption option;
                option.setWrapMode(QTextOption::WordWrap);
                layout.setTextOption(option);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid();
                     line = layout.createLine()) {
                    line.setLineWidth(room.width());
                    seen.lines.append(label->text().mid(line.textStart(), line.textLength()));
                    seen.widest = std::max(seen.widest, int(std::ceil(line.naturalTextWidth())));
                }
                layout.endLayout();
                seen.lineWidth = room.width();
                seen.height = room.height();
                seen.needed = QFontMetrics(label->font())
                                  .boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                      Qt::TextWordWrap, label->text())
                                  .height();
            }
            seen.onScreen = box->screen()->availableGeometry().contains(box->frameGeometry());
            box->button(QMessageBox::Ok)->click();
        });
        TestApplication().ShowException(Exception(message.toStdString()));
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.text, message);
        ASSERT_EQ(seen.labelText, message) << "no label shows the message";
        EXPECT_GT(seen.lines.size(), 2);
        EXPECT_LE(seen.widest, seen.lineWidth);
        EXPECT_GE(seen.height, seen.needed);
        EXPECT_TRUE(seen.onScreen);
        if (c.breaksAfterSlashes) {
            for (qsizetype i = 0; i + 1 < seen.lines.size(); ++i) {
                QString line = seen.lines[i];
                line.remove(QChar(0x200B));
                SCOPED_TRACE(line.toStdString());
                EXPECT_TRUE(line.endsWith(u'/') || line.endsWith(u' '));
            }
        }
    }
}

TEST(ApplicationFrame, FailureInAnEventHandlerIsShownAndTheLoopGoesOn)
{
    // Throws for the posted User event alone and passes other events to QObject.
    struct Thrower : QObject
    {
        bool event(QEvent *event) override
        {
            if (event->type() == QEvent::User)
                throw Exception("Handler failed");
            return QObject::event(event);
        }
    } thrower;
    const auto box = answerNextBox();
    // Posted rather than sent, so the failure arises inside event processing. The queue takes
    // ownership of the event.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(box->text, "Handler failed.");
    // A second event loop pass must still deliver a timer, which shows that the failure did not
    // stop the loop.
    bool later = false;
    QTimer::singleShot(0, [&later] { later = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(later);
}

TEST(ApplicationFrame, FormWithoutDescriptionFailsConstruction)
{
    // A marker that is never dereferenced. Because it is not null, the check at the end proves
    // that a failed CreateForm() resets the variable.
    TForm2 *form = reinterpret_cast<TForm2 *>(0x1);
    try {
        TestApplication().CreateForm(form);
        ADD_FAILURE() << "no failure";
    } catch (const EResNotFound &failure) {
        EXPECT_EQ(failure.Message(), "Resource TForm2 not found");
        EXPECT_STREQ(failure.ClassName(), "EResNotFound");
    }
    EXPECT_EQ(form, nullptr);
}

TEST(ApplicationFrame, StartupFailureTextNamesClassModuleAndMessage)
{
    const std::string text = StartupFailureText(EResNotFound("Resource TForm2 not found"));
    const std::string head = "Exception EResNotFound in module ";
    // rfind() from position 0 can match only at the start, which makes this a test for the prefix.
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    const std::string tail = ".\r\nResource TForm2 not found.\r\n";
    // Keeps the unsigned subtraction for `middle` from wrapping round, and makes sure something
    // stands between head and tail.
    ASSERT_GT(text.size(), head.size() + tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // What remains is the module name and an address of eight upper-case hexadecimal digits.
    const std::string middle = text.substr(head.size(), text.size() - head.size() - tail.size());
    EXPECT_TRUE(QRegularExpression("^frame_tests at [0-9A-F]{8}$")
                    .match(QString::fromStdString(middle))
                    .hasMatch())
        << middle;
    // Only a final full stop suppresses the one added here.
    const std::string done = StartupFailureText(Exception("Done."));
    // Seven characters: the five of "Done." and the line end, so a second full stop would show up
    // here.
    EXPECT_EQ(done.substr(done.size() - 7), "Done.\r\n");
    const std::string asked = StartupFailureText(Exception("why?"));
    // "why?" gains a full stop, which again makes five characters before the line end.
    EXPECT_EQ(asked.substr(asked.size() - 7), "why?.\r\n");
}

} // namespace

#include "ApplicationFrameTest.moc"
