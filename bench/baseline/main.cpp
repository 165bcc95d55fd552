// baseline-viewer FILE [--model] [--show] [--expand] [--keys] [--delete]
// The straightforward Qt ways to show an INI file as a tree, as yardsticks for the viewer:
// QFile::readLine per line, QByteArray::trimmed, one item per non-blank line, the file item on
// top, sections below it and every other line below the current section. By default a
// QTreeWidget with one QTreeWidgetItem per line; with --model a QTreeView over a
// QStandardItemModel, filled the way Qt's documentation advises: each section's rows built
// apart and appended at once, the whole tree put into the model before the view is given it.
// Both set uniform row heights, as every Qt tree with rows of one height does.
//
// Always loads and builds; --show shows the tree and waits for its first paint, --expand
// expands everything and waits for the repaint (implies --show), --keys then presses End, Home
// and Page Down, scrolls to the middle and collapses all, each up to its repaint (implies
// --expand), --delete deletes all items.
// Prints "name seconds" per step, then "peak_rss_kb N". QT_QPA_PLATFORM=offscreen is fine.
// An unknown option ends it with the usage and status 2.

#include "PaintedView.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringList>
#include <QTreeView>
#include <QTreeWidget>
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

bool buildWidget(QTreeWidget &tree, const QString &path)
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

bool buildModel(QStandardItemModel &model, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    auto *fileItem = new QStandardItem(QFileInfo(path).fileName());
    QStandardItem *section = nullptr;
    QList<QStandardItem *> rows; // the entries of the current parent, appended at once
    auto flush = [&] {
        if (!rows.isEmpty())
            (section ? section : fileItem)->appendRows(rows);
        rows.clear();
    };
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        auto *item = new QStandardItem(QString::fromLocal8Bit(line));
        if (line.startsWith('[') && line.endsWith(']')) {
            flush();
            fileItem->appendRow(item);
            section = item;
        } else {
            rows.append(item);
        }
    }
    flush();
    model.appendRow(fileItem);
    return true;
}

struct Steps
{
    bool show = false;
    bool expand = false;
    bool keys = false;
    bool remove = false;
};

// Runs the event loop until the tree has painted more than `paints` times; false on timeout.
template<typename Tree> bool waitForPaint(Tree &tree, int paints)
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
template<typename Tree>
bool timed(
    Tree &tree, const QElapsedTimer &clock, const char *name, const std::function<void()> &action)
{
    const int paints = tree.Paints();
    const qint64 start = clock.nsecsElapsed();
    action();
    if (!waitForPaint(tree, paints))
        return false;
    report(name, tree.LastPaintEnd() - start);
    return true;
}

void key(QTreeView &tree, Qt::Key which)
{
    QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier);
    QApplication::sendEvent(&tree, &press);
}

// The steps after the build, the same for either view; `clear` deletes all items.
template<typename Tree>
int run(
    Tree &tree, const QElapsedTimer &clock, const Steps &steps, const std::function<void()> &clear)
{
    qint64 start = 0;
    if (steps.show) {
        start = clock.nsecsElapsed();
        tree.show();
        if (!waitForPaint(tree, 0))
            return 1;
        report("first_paint", tree.LastPaintEnd() - start);
    }
    if (steps.expand) {
        const int paints = tree.Paints();
        start = clock.nsecsElapsed();
        tree.expandAll();
        if (!waitForPaint(tree, paints))
            return 1;
        report("expand_all", tree.LastPaintEnd() - start);
    }
    if (steps.keys) {
        tree.setFocus();
        tree.setCurrentIndex(tree.model()->index(0, 0));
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
    if (steps.remove) {
        start = clock.nsecsElapsed();
        clear();
        report("delete", clock.nsecsElapsed() - start);
    }

    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_rss_kb %ld\n", usage.ru_maxrss);
    return 0;
}

template<typename Tree> void setUp(Tree &tree, const QElapsedTimer &clock)
{
    tree.SetClock(&clock);
    tree.setHeaderHidden(true);
    tree.setUniformRowHeights(true);
    tree.resize(696, 487);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString path;
    bool model = false;
    bool wrong = false;
    Steps steps;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--model") == 0)
            model = true;
        else if (std::strcmp(argv[i], "--show") == 0)
            steps.show = true;
        else if (std::strcmp(argv[i], "--expand") == 0)
            steps.show = steps.expand = true;
        else if (std::strcmp(argv[i], "--keys") == 0)
            steps.show = steps.expand = steps.keys = true;
        else if (std::strcmp(argv[i], "--delete") == 0)
            steps.remove = true;
        else if (argv[i][0] != '-' && path.isEmpty())
            path = QString::fromLocal8Bit(argv[i]);
        else
            wrong = true; // an unknown option or a second file
    }
    if (path.isEmpty() || wrong) {
        std::fputs(
            "usage: baseline-viewer FILE [--model] [--show] [--expand] [--keys] [--delete]\n",
            stderr);
        return 2;
    }

    QElapsedTimer clock;
    clock.start();
    if (model) {
        PaintedView<QTreeView> tree;
        setUp(tree, clock);
        QStandardItemModel items;
        const qint64 start = clock.nsecsElapsed();
        if (!buildModel(items, path)) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
            return 1;
        }
        tree.setModel(&items);
        report("load_build", clock.nsecsElapsed() - start);
        return run(tree, clock, steps, [&items] { items.clear(); });
    }
    PaintedView<QTreeWidget> tree;
    setUp(tree, clock);
    const qint64 start = clock.nsecsElapsed();
    if (!buildWidget(tree, path)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    report("load_build", clock.nsecsElapsed() - start);
    return run(tree, clock, steps, [&tree] { tree.clear(); });
}
