#include "Press.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Set in the child: the folder with the files; the address space limit is set before main.
constexpr const char *childDir = "INIVIEW_ROBUST_DIR";
constexpr rlim_t addressLimit = rlim_t(600) << 20;
constexpr off_t bigSize = off_t(400) * 1000 * 1000; // "k=v\n" lines
constexpr off_t sparseSize = off_t(4) << 30;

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
    if (const char *dir = std::getenv(childDir)) {
        ASSERT_TRUE(limited);
        const QString d = QFile::decodeName(dir);
        std::printf("before: %s\n", statusLine("VmSize").c_str());
        const Outcome big = Press(d + "/big.ini");
        EXPECT_TRUE(big.boxShown);
        EXPECT_EQ(big.boxText, "Out of memory.");
        EXPECT_EQ(big.items, Items {});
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
        for (int i = 0; i < (8 << 20) / 4; ++i)
            block += "k=v\n";
        for (off_t written = 0; written < bigSize; written += block.size())
            ASSERT_EQ(write(fd, block.constData(), size_t(block.size())), block.size());
        close(fd);
    }
    {
        const int fd = open((d + "/sparse.ini").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, sparseSize), 0);
        close(fd);
        QFile small(dir.path() + "/small.ini");
        ASSERT_TRUE(small.open(QIODevice::WriteOnly));
        small.write("[a]\nk=v\n");
    }
    const int status = RunSelf("MemoryLimit.OutOfMemoryIsShownAndTheWindowStaysUsable",
        { std::string(childDir) + "=" + d.toStdString() }, false, 240);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child under the address space limit failed, status " << status;
}

} // namespace
