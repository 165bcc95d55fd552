// The application frame where there is no application object to show a failure: before the
// program's TApplication is made and after it is gone. This program makes none of its own.

#include "ModalDriver.h"
#include "QtPrinters.h"
#include "core/failures/EResNotFound.h"
#include "widgets/base/Guard.h"
#include "widgets/frame/TApplication.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

using namespace iniview;

namespace {

// Each kind of failure, with the class and message it is shown as.
const struct
{
    const char *name;
    void (*raise)();
    const char *className;
    const char *message;
} failures[] = {
    { "our failure", [] { throw EResNotFound("Resource TForm2 not found"); }, "EResNotFound",
        "Resource TForm2 not found" },
    { "memory exhausted", [] { throw std::bad_alloc(); }, "EOutOfMemory", "Out of memory" },
    { "another C++ failure", [] { throw std::runtime_error("vector too long"); }, "Exception",
        "vector too long" },
    { "anything else", [] { throw 42; }, "Exception", "Unknown failure" },
};

// Whether `written` is the start-up failure text for a failure of `className` with `message`.
bool isFailureText(const std::string &written, const char *className, const char *message)
{
    return QRegularExpression(QStringLiteral("^Exception %1 in module frame_without_application_"
                                             "tests at [0-9A-F]{8}\\.\\r\\n%2\\.\\r\\n$")
                                  .arg(className, message))
        .match(QString::fromStdString(written))
        .hasMatch();
}

TEST(NoApplication, AFailureInAHandlerGoesToStandardError)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    for (const auto &c : failures) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        Guard(c.raise);
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(isFailureText(written, c.className, c.message)) << written;
    }
}

TEST(NoApplication, AFailureLeavingTheEntrySequenceShowsTheApplicationErrorBox)
{
    // The same mapping as in a handler; afterwards the application is gone again.
    for (const auto &c : failures) {
        SCOPED_TRACE(c.name);
        int argc = 1;
        char name[] = "frame_without_application_tests";
        char *argv[] = { name, nullptr };
        QString caption;
        QString shown;
        testing::internal::CaptureStderr();
        const int status = TApplication::Execute(argc, argv, [&](TApplication &) {
            WhenModal<QMessageBox>([&](QMessageBox *box) {
                caption = box->windowTitle();
                shown = box->text();
                box->button(QMessageBox::Ok)->click();
            });
            c.raise();
        });
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(caption, "Application Error");
        const std::string text = shown.toStdString();
        EXPECT_TRUE(isFailureText(text, c.className, c.message)) << text;
        // Qt's own complaints may follow it there.
        EXPECT_EQ(written.substr(0, text.size()), text);
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
    }
    testing::internal::CaptureStderr();
    Guard([] { throw Exception("After the end"); });
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(isFailureText(written, "Exception", "After the end")) << written;
}

} // namespace
