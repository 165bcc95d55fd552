/*
 * Checks that starting the window, pressing its button and closing it write nothing into a fresh
 * home. The first test makes empty home and config folders, runs this program again with the
 * environment pointing there, and lists what they hold once the child has ended. The variable
 * named by `childRun` picks the role: the first test skips when it is set, and Child skips when it
 * is not.
 */
#include "MainWindow.h"
#include "Press.h"
#include "QtPrinters.h"
#include "ui/TForm1.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

namespace {

// Set in the child run that starts, presses and closes under the fresh home.
constexpr const char *childRun = "INIVIEW_WRITES_NOTHING_CHILD";

TEST(WritesNothing, StartThreePressesAndCloseLeaveAFreshHomeEmpty)
{
    if (std::getenv(childRun))
        GTEST_SKIP() << "the child run";
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const std::string home = (base.path() + "/home").toStdString();
    const std::string config = (base.path() + "/config").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(config)));

    // RunSelf() puts these entries ahead of the inherited ones, so they take precedence over the
    // real home and its folders.
    const int status = RunSelf("WritesNothing.Child",
        { std::string(childRun) + "=1", "HOME=" + home, "XDG_CONFIG_HOME=" + config,
            "XDG_DATA_HOME=" + home + "/.local/share", "XDG_STATE_HOME=" + home + "/.local/state",
            "XDG_CACHE_HOME=" + home + "/.cache" },
        false, 120);
    // A run over 120 seconds gives -1, for which WIFEXITED is false, so a timeout fails here too.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed, " << status;

    QStringList written;
    // Hidden entries have to be listed, because names such as .local and .cache start with a dot.
    QDirIterator entries(base.path(),
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        // Cuts the base path and its slash, which leaves names like "home/.cache".
        const QString path = entries.next().mid(base.path().size() + 1);
        // The font library keeps its own cache here; anything else below .cache still counts as
        // written.
        if (path != "home/.cache" && !path.startsWith("home/.cache/fontconfig"))
            written << path;
    }
    // The iterator promises no order, and the comparison needs one.
    written.sort();
    EXPECT_EQ(written, QStringList({ "config", "home" }));
}

TEST(WritesNothing, Child)
{
    if (!std::getenv(childRun))
        GTEST_SKIP() << "run by StartThreePressesAndCloseLeaveAFreshHomeEmpty";
    // Where Qt's own settings and the desktop's recent files would go.
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
        qEnvironmentVariable("XDG_CONFIG_HOME"));
    QTemporaryDir files; // outside the fresh home
    ASSERT_TRUE(files.isValid());
    QStringList paths;
    for (const char *name : { "a.ini", "b.ini" }) {
        QFile file(files.path() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[s]\nk=v\n");
        paths << file.fileName();
    }
    // Three items: the file, the section [s] and the line k=v.
    EXPECT_EQ(Press(paths[0]).itemCount, 3u);
    // An empty name cancels the dialog, so the label still shows the first file.
    EXPECT_EQ(Press("").label, paths[0]);
    EXPECT_EQ(Press(paths[1]).itemCount, 3u);
    MainWindow().close();
    QCoreApplication::processEvents();
    // The window and its dialog are destroyed with the application, after the last test.
}

} // namespace
