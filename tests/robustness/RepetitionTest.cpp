#include "Press.h"
#include "QtFailureTexts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <malloc.h>

namespace {

std::size_t openDescriptors()
{
    std::size_t count = 0;
    // The iterator's own descriptor is counted too, in both measurements alike, so the comparison
    // holds.
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Takes the second number of statm, the resident pages, at 4 KiB a page; gives 0 when it cannot be
// read.
long rssKiB()
{
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * 4;
}

TEST(Repetition, AThousandPressesLeaveNoDescriptorsOrMemoryBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    std::vector<QString> files;
    for (int size = 0; size < 8; ++size) {
        QFile file(d + QString("/f%1.ini").arg(size));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[s]\n");
        for (int line = 0; line < size * size * 10; ++line)
            file.write("key=value\n");
        files.push_back(file.fileName());
    }
    const QString missing = d + "/missing.ini";
    const QString spaced = d + "/  spaced.ini";
    QFile(spaced).open(QIODevice::WriteOnly);

    const auto press = [&](int i) {
        if (i % 10 == 3) {
            const Outcome got = Press(missing);
            EXPECT_EQ(got.boxText, CannotOpenFileBox(missing, "No such file or directory"));
        } else if (i % 10 == 7) {
            EXPECT_EQ(Press(spaced).boxText, fileLoadErrorBox);
        } else {
            const int size = i % 8;
            const Outcome got = Press(files[std::size_t(size)]);
            EXPECT_EQ(got.boxText, "");
            EXPECT_EQ(got.itemCount, std::size_t(2 + size * size * 10)) << i;
        }
    };
    // The first presses set up what the dialog and the box keep for the process's life.
    for (int i = 0; i < 20; ++i)
        press(i);
    EXPECT_EQ(Press(files[1]).itemCount, 12u);
    const std::size_t fdsBefore = openDescriptors();
    const std::size_t heapBefore = mallinfo2().uordblks;
    const long rssBefore = rssKiB();

    for (int i = 0; i < 1000 && !HasFailure(); ++i)
        press(i);

    EXPECT_EQ(Press(files[1]).itemCount, 12u);
    const std::size_t fdsAfter = openDescriptors();
    const std::size_t heapAfter = mallinfo2().uordblks;
    const long rssAfter = rssKiB();
    std::printf("descriptors %zu -> %zu, heap in use %zu -> %zu bytes, RSS %ld -> %ld KiB\n",
        fdsBefore, fdsAfter, heapBefore, heapAfter, rssBefore, rssAfter);
    EXPECT_EQ(fdsAfter, fdsBefore);
    EXPECT_LT(heapAfter, heapBefore + (std::size_t(2) << 20));
}

} // namespace
