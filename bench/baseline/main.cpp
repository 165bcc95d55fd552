// baseline-viewer FILE [--show] [--expand] [--keys] [--delete]
// The straightforward Qt way to show an INI file as a tree, as a yardstick for the viewer:
// QFile::readLine per line, QByteArray::trimmed, one QTreeWidgetItem per non-blank line, the
// file item on top, sections below it and every other line below the current section.
//
// Always loads and builds; --show shows the tree and waits for its first paint, --expand
// expands everything and waits for the repaint (implies --show), --keys then presses End, Home
// and Page Down, scrolls to the middle and collapses all, each up to its repaint (implies
// --expand), --delete deletes all items.
// Prints "name seconds" per step, then "peak_rss_kb N". QT_QPA_PLATFORM=offscreen is fine.

#include "PaintedTreeWidget.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringList>
#include <QTreeWidgetItem>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

double seconds(qint64 nanoseconds)
{
    return static_cast<double>(nanoseconds) / 1e9;
}

void report(const char *name, qint64 nanoseconds)
{
    std::printf("%s %.6f\n", name, seconds(nanoseconds));
    std::fflush(stdout);
}

bool build(QTreeWidget &tree, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    auto *fileItem = new QTreeWidgetItem(&tree, QStringList(QFileInfo(path).fileName()));
    QTreeWidgetItem *section = nullptr;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QStringList text(QString::fromLocal8Bit(line));
        if (line.startsWith('[') && line.endsWith(']'))
            section = new QTreeWidgetItem(fileItem, text);
        else
            new QTreeWidgetItem(section ? section : fileItem, text);
    }
    return true;
}

// Runs the event loop until the tree has painted more than `paints` times; false on timeout.
bool waitForPaint(PaintedTreeWidget &tree, int paints)
{
    QElapsedTimer waited;
    waited.start();
    while (tree.Paints() <= paints) {
        if (waited.elapsed() > 600'000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Reports the time of `action` up to the end of the repaint it causes.
bool timed(PaintedTreeWidget &tree, const QElapsedTimer &clock, const char *name,
    const std::function<void()> &action)
{
    const int paints = tree.Paints();
    const qint64 start = clock.nsecsElapsed();
    action();
    if (!waitForPaint(tree, paints))
        return false;
    report(name, tree.LastPaintEnd() - start);
    return true;
}

void key(QTreeWidget &tree, Qt::Key which)
{
    QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier);
    QApplication::sendEvent(&tree, &press);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString path;
    bool show = false, expand = false, keys = false, remove = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--show") == 0)
            show = true;
        else if (std::strcmp(argv[i], "--expand") == 0)
            show = expand = true;
        else if (std::strcmp(argv[i], "--keys") == 0)
            show = expand = keys = true;
        else if (std::strcmp(argv[i], "--delete") == 0)
            remove = true;
        else
            path = QString::fromLocal8Bit(argv[i]);
    }
    if (path.isEmpty()) {
        std::fputs("usage: baseline-viewer FILE [--show] [--expand] [--keys] [--delete]\n", stderr);
        return 2;
    }

    QElapsedTimer clock;
    clock.start();
    PaintedTreeWidget tree;
    tree.SetClock(&clock);
    tree.setHeaderHidden(true);
    tree.resize(696, 487);

    qint64 start = clock.nsecsElapsed();
    if (!build(tree, path)) {
        std::fprintf(stderr, "cannot open %s\n", argv[argc - 1]);
        return 1;
    }
    report("load_build", clock.nsecsElapsed() - start);

    if (show) {
        start = clock.nsecsElapsed();
        tree.show();
        if (!waitForPaint(tree, 0))
            return 1;
        report("first_paint", tree.LastPaintEnd() - start);
    }
    if (expand) {
        const int paints = tree.Paints();
        start = clock.nsecsElapsed();
        tree.expandAll();
        if (!waitForPaint(tree, paints))
            return 1;
        report("expand_all", tree.LastPaintEnd() - start);
    }
    if (keys) {
        tree.setFocus();
        tree.setCurrentItem(tree.topLevelItem(0));
        const bool done = timed(tree, clock, "end", [&tree] { key(tree, Qt::Key_End); })
            && timed(tree, clock, "home", [&tree] { key(tree, Qt::Key_Home); })
            && timed(tree, clock, "page_down", [&tree] { key(tree, Qt::Key_PageDown); })
            && timed(tree, clock, "scroll_middle",
                [&tree] {
                    QScrollBar *bar = tree.verticalScrollBar();
                    bar->setValue(bar->maximum() / 2);
                })
            && timed(tree, clock, "collapse_all", [&tree] { tree.collapseAll(); });
        if (!done)
            return 1;
    }
    if (remove) {
        start = clock.nsecsElapsed();
        tree.clear();
        report("delete", clock.nsecsElapsed() - start);
    }

    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_rss_kb %ld\n", usage.ru_maxrss);
    return 0;
}
