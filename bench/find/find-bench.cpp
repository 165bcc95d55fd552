// find-bench [--runs N] FILE
// find-bench --memory [--expand] [--find] FILE
// Times find on the real main window (offscreen), with `wc -l` on the same file in the same
// run as the yardstick. Prints one line per figure: "step milliseconds".
//
// With --runs (default 5), after pressing the button with FILE: F3 from the first item to a
// match at the very end, up to the repaint, on a copy of FILE with one line of its own added
// at the end (FILE.find-end.ini, written when missing), collapsed and with all expanded; a
// search that finds nothing; the count of all matches of "=" from the keystroke on; "+" on the
// collapsed file item, which the first match below it needs; and the longest time the event
// loop went without turning (a timer of interval 0) while a few keys were typed at a user's
// pace (a key every 30 ms) and searched, from all collapsed and with all expanded, and with
// nothing to do. Times are medians over the runs, the longest stalls the worst of them.
//
// With --memory: presses the button with FILE (with --expand, then "*" on the file item; with
// --find, then searches the end's text and counts "=", and searches a Greek text, which is
// decoded), prints the process's peak resident memory and peak address space in KiB as
// "peak_rss N" and "peak_vm N".
//
// An unknown option, or a FILE that is not a file, ends it with the usage and status 2.

#include "BenchDriver.h"
#include "ui/TForm1.h"
#include "widgets/frame/TApplication.h"
#include "widgets/outline/OutlineFindField.h"
#include "widgets/outline/TOutline.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace iniview;

extern char **environ;

namespace {

const QString endText = QStringLiteral("find_bench_needle_at_the_very_end");

QElapsedTimer clock_;

double msSince(qint64 start)
{
    return static_cast<double>(clock_.nsecsElapsed() - start) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char *step, double ms)
{
    std::printf("%s %.3f\n", step, ms);
    std::fflush(stdout);
}

double wcLines(const QString &path)
{
    const QByteArray file = path.toLocal8Bit();
    std::string wc = "wc", flag = "-l", name = file.toStdString();
    char *argv[] = { wc.data(), flag.data(), name.data(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const qint64 start = clock_.nsecsElapsed();
    pid_t child = 0;
    if (posix_spawnp(&child, "wc", &actions, nullptr, argv, environ) != 0)
        qFatal("cannot start wc");
    int status = 0;
    waitpid(child, &status, 0);
    const double ms = msSince(start);
    posix_spawn_file_actions_destroy(&actions);
    return ms;
}

void press(const QString &path)
{
    WhenDialog(
        [path](QFileDialog *dialog) { SendKey(TypeIntoDialog(dialog, path), Qt::Key_Return); });
    ClickMiddle(Form1->Button1);
    Form1->repaint();
    // The keys the outline's commands answer reach it only while it has the focus of the
    // active window.
    QApplication::setActiveWindow(Form1);
    Form1->Outline1->setFocus();
}

TOutline &outline()
{
    return *Form1->Outline1;
}

void settle()
{
    while (outline().Searching())
        QCoreApplication::processEvents();
}

// The field's text replaced by `text`, typed, and every search and count ended.
void typeIn(const QString &text)
{
    if (!outline().FindField() || !outline().FindField()->isVisible())
        SendKey(&outline(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit *line = outline().FindField()->Line();
    line->selectAll();
    SendKey(line, Qt::Key_Backspace); // as the user empties it, so the old search is dropped
    for (const QChar c : text)
        SendKey(line, Qt::Key_unknown, Qt::NoModifier, QString(c));
    settle();
}

void closeFind()
{
    SendKey(outline().FindField()->Line(), Qt::Key_Escape);
}

bool currentIsLast()
{
    const OutlineTree &tree = outline().Tree();
    return tree.ItemAtRow(outline().CurrentRow()) == tree.ItemCount() - 1;
}

// F3 from the first item until the last item is current, then the repaint.
double f3ToTheEnd()
{
    SendKey(&outline(), Qt::Key_Home);
    const qint64 start = clock_.nsecsElapsed();
    SendKey(&outline(), Qt::Key_F3);
    while (!currentIsLast())
        QCoreApplication::processEvents();
    Form1->repaint();
    const double ms = msSince(start);
    settle(); // the count that follows
    return ms;
}

// The longest stretch in ms the event loop went without turning while `work` ran and until
// every search and count ended.
double longestStall(const std::function<void()> &work)
{
    qint64 last = clock_.nsecsElapsed();
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock_.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    work();
    settle();
    QCoreApplication::processEvents();
    return static_cast<double>(longest) / 1e6;
}

// Waits `ms` with the event loop turning, as between a user's keys.
void pause(int ms)
{
    const qint64 until = clock_.nsecsElapsed() + qint64(ms) * 1000000;
    while (clock_.nsecsElapsed() < until)
        QCoreApplication::processEvents();
}

QString withEndLine(const QString &path)
{
    const QString copy = path + QStringLiteral(".find-end.ini");
    if (QFileInfo(copy).size() != QFileInfo(path).size() + 1 + endText.size() + 1) {
        QFile in(path), out(copy);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(copy));
        while (!in.atEnd())
            out.write(in.read(1 << 24));
        out.write("\n" + endText.toUtf8() + "\n");
    }
    return copy;
}

void runs(const QString &path, int count)
{
    const QString end = withEndLine(path);
    std::vector<double> wc, collapsed, expanded, nothing, counting, stall;
    for (int run = 0; run < count; ++run)
        wc.push_back(wcLines(path));
    report("wc_l", median(wc));

    press(end);
    typeIn(endText);
    closeFind();
    for (int run = 0; run < count; ++run) {
        SendKey(&outline(), Qt::Key_Home);
        SendKey(&outline(), Qt::Key_Minus, Qt::NoModifier, "-");
        collapsed.push_back(f3ToTheEnd());
    }
    SendKey(&outline(), Qt::Key_Home);
    SendKey(&outline(), Qt::Key_Asterisk, Qt::NoModifier, "*");
    for (int run = 0; run < count; ++run)
        expanded.push_back(f3ToTheEnd());
    report("f3_to_end_collapsed", median(collapsed));
    report("f3_to_end_expanded", median(expanded));

    press(path);
    for (int run = 0; run < count; ++run) {
        typeIn(QStringLiteral("find_bench_nowhere"));
        SendKey(outline().FindField()->Line(), Qt::Key_Backspace);
        const qint64 start = clock_.nsecsElapsed();
        SendKey(outline().FindField()->Line(), Qt::Key_unknown, Qt::NoModifier, "e");
        settle();
        Form1->repaint();
        nothing.push_back(msSince(start));
    }
    report("find_nothing", median(nothing));

    for (int run = 0; run < count; ++run) {
        typeIn(QString());
        SendKey(&outline(), Qt::Key_Home);
        const qint64 start = clock_.nsecsElapsed();
        SendKey(outline().FindField()->Line(), Qt::Key_unknown, Qt::NoModifier, "=");
        settle();
        Form1->repaint();
        counting.push_back(msSince(start));
    }
    report("count_equals", median(counting));

    // "+" on the collapsed file item, which the first match below it needs: the outline's own
    // part of a stall.
    std::vector<double> plus, stallExpanded;
    for (int run = 0; run < count; ++run) {
        SendKey(&outline(), Qt::Key_Home);
        SendKey(&outline(), Qt::Key_Minus, Qt::NoModifier, "-");
        const qint64 start = clock_.nsecsElapsed();
        SendKey(&outline(), Qt::Key_Plus, Qt::NoModifier, "+");
        plus.push_back(msSince(start));
    }
    report("plus_on_file_item", median(plus));

    auto typing = [] {
        QLineEdit *line = outline().FindField()->Line();
        for (const QChar c : QStringLiteral("=c:\\th")) {
            SendKey(line, Qt::Key_unknown, Qt::NoModifier, QString(c));
            pause(30);
        }
    };
    for (int run = 0; run < count; ++run) {
        typeIn(QString());
        SendKey(&outline(), Qt::Key_Home);
        SendKey(&outline(), Qt::Key_Minus, Qt::NoModifier, "-");
        stall.push_back(longestStall(typing));
    }
    report("longest_stall_typing_collapsed", *std::max_element(stall.begin(), stall.end()));
    SendKey(&outline(), Qt::Key_Home);
    SendKey(&outline(), Qt::Key_Asterisk, Qt::NoModifier, "*");
    for (int run = 0; run < count; ++run) {
        typeIn(QString());
        stallExpanded.push_back(longestStall(typing));
    }
    report("longest_stall_typing_expanded",
        *std::max_element(stallExpanded.begin(), stallExpanded.end()));
    std::vector<double> idle;
    for (int run = 0; run < count; ++run)
        idle.push_back(longestStall([] { pause(200); }));
    report("longest_stall_idle", *std::max_element(idle.begin(), idle.end()));
}

// Whether `arguments` are one of the forms of the usage, with a FILE that is a file: a name
// that is not there would leave the file dialog waiting for ever.
bool valid(QStringList arguments)
{
    QStringList options;
    if (arguments.value(0) == "--memory") {
        options = { "--expand", "--find" };
        arguments.removeFirst();
    } else if (arguments.value(0) == "--runs") {
        bool number = false;
        (void)arguments.value(1).toInt(&number);
        if (!number)
            return false;
        arguments = arguments.mid(2);
    }
    int files = 0;
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String("--"))) {
            if (!options.contains(argument))
                return false;
        } else if (!QFileInfo(argument).isFile()) {
            std::fprintf(stderr, "find-bench: %s is not a file\n", qPrintable(argument));
            return false;
        } else {
            ++files;
        }
    }
    return files == 1;
}

} // namespace

int main(int argc, char **argv)
{
    clock_.start();
    QStringList arguments = ArgumentsOf(argc, argv);
    if (!valid(arguments)) {
        std::fputs("usage: find-bench [--runs N] FILE\n"
                   "       find-bench --memory [--expand] [--find] FILE\n",
            stderr);
        return 2;
    }
    return TApplication::Execute(argc, argv, [&arguments](TApplication &application) {
        application.CreateForm(Form1);
        Form1->show();
        while (!Form1->windowHandle() || !Form1->windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (arguments.value(0) == "--memory") {
            const bool find = arguments.contains("--find");
            QString path;
            for (const QString &argument : arguments) {
                if (!argument.startsWith(QLatin1String("--")))
                    path = QFileInfo(argument).absoluteFilePath();
            }
            press(path);
            if (arguments.contains("--expand"))
                SendKey(&outline(), Qt::Key_Asterisk, Qt::NoModifier, "*");
            if (find) {
                typeIn(endText);
                typeIn(QStringLiteral("="));
                typeIn(QString::fromUtf16(u"ζωή"));
            }
            rusage usage {};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("peak_rss %ld\n", usage.ru_maxrss);
            // The address space taken at the most, which a limit on it (RLIMIT_AS) counts.
            QFile status(QStringLiteral("/proc/self/status"));
            if (status.open(QIODevice::ReadOnly)) {
                for (QByteArray line; !(line = status.readLine()).isEmpty();) {
                    if (line.startsWith("VmPeak:"))
                        std::printf(
                            "peak_vm %s\n", line.mid(7).trimmed().split(' ')[0].constData());
                }
            }
        } else {
            int count = 5;
            if (arguments.value(0) == "--runs") {
                count = std::max(1, arguments.value(1).toInt());
                arguments = arguments.mid(2);
            }
            if (!arguments.isEmpty())
                runs(QFileInfo(arguments.first()).absoluteFilePath(), count);
        }
        Form1->close();
    });
}
