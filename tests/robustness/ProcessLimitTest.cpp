// The viewer where the system gives no more: no thread can be started, no memory is left for
// a paste. Each case runs in a child of its own (this program again, with a time limit), so a
// hang or a crash fails the case, not the run.

#include "ModalDriver.h"
#include "Press.h"
#include "widgets/outline/ClipboardText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace iniview;

namespace {

// Set in the child, which then runs the case itself.
constexpr const char *inChild = "INIVIEW_LIMIT_CHILD";

// Runs `test` in a child and expects it to end normally with 0 within half a minute.
void expectChildPasses(const char *test)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the limit "
                    "leaves; the build without it runs this test";
#endif
    const int status = RunSelf(test, { std::string(inChild) + "=1" }, false, 30);
    EXPECT_NE(status, -1) << "the child hung and was killed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

// The address space the process takes now, in bytes.
rlim_t addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line; !(line = status.readLine()).isEmpty();) {
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').first().toULongLong()) << 10;
    }
    return 0;
}

// Limits the address space to what is in use and `room` bytes more.
bool leaveRoom(rlim_t room)
{
    const rlim_t used = addressSpaceInUse();
    const rlimit limit { used + room, used + room };
    return used != 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}

bool threadCanStart()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 512u << 10);
    pthread_t thread;
    const int error = pthread_create(
        &thread, &attributes, [](void *) -> void * { return nullptr; }, nullptr);
    pthread_attr_destroy(&attributes);
    if (error == 0)
        pthread_join(thread, nullptr);
    return error == 0;
}

TEST(ProcessLimit, ALargeFillIsPaintedWhenNoThreadCanStart)
{
    if (!std::getenv(inChild))
        return expectChildPasses("ProcessLimit.ALargeFillIsPaintedWhenNoThreadCanStart");
    // A translucent fill this tall is split by Qt across its thread pool.
    QImage image(320, 640, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.fillRect(0, 0, 8, 8, Qt::red); // the paint engine's own memory, before the limit
    ASSERT_TRUE(leaveRoom(256u << 10));
    ASSERT_FALSE(threadCanStart()) << "the limit leaves room for a thread; the case shows nothing";

    painter.fillRect(image.rect(), QColor(0, 0, 255, 128));
    painter.end();
    for (const int y : { 0, image.height() - 1 }) {
        SCOPED_TRACE(y);
        const QColor shown = image.pixelColor(160, y);
        EXPECT_NEAR(shown.red(), 127, 1);
        EXPECT_NEAR(shown.blue(), 128, 1);
    }
}

TEST(ProcessLimit, APasteWithoutMemoryToDecodeIsShownOnceAndGivesNoText)
{
    if (!std::getenv(inChild))
        return expectChildPasses(
            "ProcessLimit.APasteWithoutMemoryToDecodeIsShownOnceAndGivesNoText");
    // Decoded, 64 MiB of text takes 128 MiB, which the limit does not leave.
    ClipboardText copied(QByteArray(64 << 20, 'v'));
    ASSERT_TRUE(leaveRoom(64u << 20));
    QStringList boxes;
    const auto answer = [&boxes](QMessageBox *box) {
        boxes.push_back(box->text());
        box->button(QMessageBox::Ok)->click();
    };
    WhenModal<QMessageBox>(answer);
    EXPECT_EQ(copied.text(), QString());
    EXPECT_EQ(copied.text(), QString());
    // The failure is shown from the event loop, not from inside the paste.
    EXPECT_EQ(boxes, QStringList());
    QTest::qWait(200);
    WhenModal<QMessageBox>(answer);
    QTest::qWait(200);
    EXPECT_EQ(boxes, QStringList { QStringLiteral("Out of memory.") });
    // The bytes themselves are served as they are, the memory limit notwithstanding.
    EXPECT_EQ(copied.data(QStringLiteral("text/plain")).size(), 64 << 20);
}

} // namespace
