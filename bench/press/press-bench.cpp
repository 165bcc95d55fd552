// press-bench [--runs N] FILE...
// press-bench --once FILE [--expand] [--reload]
// press-bench --dialog [--on-click]
// Times the viewer as a user meets it, on the real main window.
//
// With --runs (default 5), for each file and run: the whole press of the button (the dialog
// accepted with the file's path, then load, convert, assign) and the first paint after it;
// then on the outline, each followed by a repaint of the window: "*" on the file item at once,
// "-" on it (collapsing all), the wait until every width is measured ahead, "*" again, End,
// Home, Page Down, a scroll to the middle row and "-" again. After the runs of a file, with
// all expanded, a press of the first file given (which frees the old outline). Last, closing
// the window, up to the end of the outline's destruction. Prints one line per figure:
// "step file milliseconds".
//
// With --once: starts, presses once with FILE, exits after the first paint; for timing the
// whole process from outside. Prints where the time went, from the process's start:
// "start_up" (the window shown), "dialog_up" (the file dialog shown), "painted" (the first
// paint after the press). With --once FILE --expand it also presses "*" on the file item, for
// the peak memory of an outline expanded whole. With --reload it then presses F5 (reading the
// file again, keeping what is expanded) and prints "press_ms" (the press to its first paint)
// and "reload_ms" (F5 to the first paint after it) as well.
//
// With --dialog [--on-click]: starts, lets the event loop run for 200 ms as a user would
// before clicking, then clicks the button and cancels the dialog once it has painted. The file
// dialog is built ahead after the window's first paint, or with --on-click only by the click.
// Prints "first_paint" (the main window's first paint, from the process's start),
// "longest_block" and "blocks_over_5ms" (the event loop's stalls in those 200 ms) and
// "click_to_dialog" (from the click to the end of the dialog's first paint), in ms.
//
// An unknown option, or a FILE that is not a file, ends it with the usage and status 2.

#include "BenchDriver.h"
#include "ui/TForm1.h"
#include "widgets/controls/TOpenDialog.h"
#include "widgets/frame/TApplication.h"
#include "widgets/outline/TOutline.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace iniview;

namespace {

QElapsedTimer clock_;

double sinceMs(qint64 start)
{
    return static_cast<double>(clock_.nsecsElapsed() - start) / 1e6;
}

void report(const char *step, const QString &file, double ms)
{
    std::printf("%s %s %.3f\n", step, qPrintable(file), ms);
}

// Presses the button and accepts the dialog with `path`; returns the time from Enter in the
// dialog to the end of the press, and the first paint's time in `paint`. `up` is set to when
// the dialog was shown.
double press(const QString &path, double &paint, qint64 *up = nullptr)
{
    qint64 start = 0;
    WhenDialog([&start, path, up](QFileDialog *dialog) {
        if (up)
            *up = clock_.nsecsElapsed();
        QLineEdit *name = TypeIntoDialog(dialog, path);
        start = clock_.nsecsElapsed(); // from the user's Enter on
        SendKey(name, Qt::Key_Return);
    });
    ClickMiddle(Form1->Button1);
    const double pressed = sinceMs(start);
    const qint64 painting = clock_.nsecsElapsed();
    Form1->repaint(); // the first paint of the window with its new outline
    paint = sinceMs(painting);
    return pressed;
}

// The time of `action` followed by a repaint of the window.
double withRepaint(const std::function<void()> &action)
{
    const qint64 start = clock_.nsecsElapsed();
    action();
    Form1->repaint();
    return sinceMs(start);
}

void key(Qt::Key which)
{
    SendKey(Form1->Outline1, which);
}

void measure(const QString &path, const QString &name)
{
    double paint = 0;
    const double pressed = press(path, paint);
    report("press", name, pressed);
    report("first_paint", name, paint);
    report("press_paint", name, pressed + paint);
    TOutline &outline = *Form1->Outline1;
    outline.setFocus();

    report("expand_all_at_once", name, withRepaint([] { key(Qt::Key_Asterisk); }));
    report("collapse_all", name, withRepaint([] {
        key(Qt::Key_Home);
        key(Qt::Key_Minus);
    }));
    const qint64 waiting = clock_.nsecsElapsed();
    while (!outline.ExtentSettled())
        QCoreApplication::processEvents();
    report("measured_ahead", name, sinceMs(waiting));

    report("expand_all", name, withRepaint([] { key(Qt::Key_Asterisk); }));
    report("end", name, withRepaint([] { key(Qt::Key_End); }));
    report("home", name, withRepaint([] { key(Qt::Key_Home); }));
    report("page_down", name, withRepaint([] { key(Qt::Key_PageDown); }));
    report("scroll_middle", name, withRepaint([&outline] {
        QScrollBar *bar = outline.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
    }));
    report("collapse_all_expanded", name, withRepaint([] {
        key(Qt::Key_Home);
        key(Qt::Key_Minus);
    }));
}

int runs(QStringList arguments)
{
    int count = 5;
    if (arguments.size() >= 2 && arguments.first() == "--runs") {
        count = std::max(1, arguments.at(1).toInt());
        arguments = arguments.mid(2);
    }
    if (arguments.isEmpty())
        return 2;
    const QString small = QFileInfo(arguments.first()).absoluteFilePath();
    QString last;
    for (const QString &argument : arguments) {
        const QString path = QFileInfo(argument).absoluteFilePath();
        last = QFileInfo(path).fileName();
        for (int run = 0; run < count; ++run)
            measure(path, last);
        // Choosing another file frees the expanded outline of this one.
        double paint = 0;
        for (int run = 0; run < count; ++run) {
            (void)press(path, paint);
            Form1->Outline1->setFocus();
            key(Qt::Key_Asterisk);
            const double pressed = press(small, paint);
            report("press_small_after", last, pressed + paint);
        }
    }
    // Closing frees the outline of the last file, expanded.
    double paint = 0;
    (void)press(QFileInfo(arguments.last()).absoluteFilePath(), paint);
    Form1->Outline1->setFocus();
    key(Qt::Key_Asterisk);
    const qint64 closing = clock_.nsecsElapsed();
    QObject::connect(Form1->Outline1, &QObject::destroyed,
        [closing, last] { report("close", last, sinceMs(closing)); });
    Form1->close();
    return 0;
}

// Runs the event loop for `ms`, noting each stall of it longer than a tick: the longest in
// `longest`, the count of those over 5 ms in `over5`.
void runLoopFor(int ms, double &longest, int &over5)
{
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    qint64 last = clock_.nsecsElapsed();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double gap = sinceMs(last);
        longest = std::max(longest, gap);
        over5 += gap > 5 ? 1 : 0;
        last = clock_.nsecsElapsed();
    });
    tick.start(1);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The click on the button, up to the end of the dialog's first paint; the dialog is then
// cancelled.
double clickToDialog()
{
    qint64 clicked = 0;
    double painted = 0;
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &clicked, &painted] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // The exposure is handled, and so painted, before the loop comes back here.
        if (dialog && dialog->windowHandle() && dialog->windowHandle()->isExposed()) {
            painted = sinceMs(clicked);
            poll->deleteLater();
            dialog->reject();
        }
    });
    poll->start(0);
    clicked = clock_.nsecsElapsed();
    ClickMiddle(Form1->Button1);
    return painted;
}

// F5 on the window: the command it is the shortcut of, up to the end of the repaint.
double reload()
{
    for (QAction *action : Form1->findChildren<QAction *>()) {
        if (action->shortcuts().contains(QKeySequence(Qt::Key_F5)))
            return withRepaint([action] { action->trigger(); });
    }
    std::fputs("press-bench: the window has no F5 command\n", stderr);
    std::exit(1);
}

const char usage[] = "usage: press-bench [--runs N] FILE...\n"
                     "       press-bench --once FILE [--expand] [--reload]\n"
                     "       press-bench --dialog [--on-click]\n";

// Whether `arguments` are one of the forms of the usage, with files that are files: a name
// that is not there would leave the file dialog waiting for ever.
bool valid(QStringList arguments)
{
    QStringList options;
    int files = -1; // at least one
    const QString mode = arguments.value(0);
    if (mode == "--dialog") {
        options = { "--on-click" };
        files = 0;
    } else if (mode == "--once") {
        options = { "--expand", "--reload" };
        files = 1;
    } else if (mode == "--runs") {
        bool number = false;
        (void)arguments.value(1).toInt(&number);
        if (!number)
            return false;
        arguments.removeFirst();
    }
    if (mode.startsWith(QLatin1String("--")))
        arguments.removeFirst();
    int seen = 0;
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String("--"))) {
            if (!options.contains(argument))
                return false;
        } else if (!QFileInfo(argument).isFile()) {
            std::fprintf(stderr, "press-bench: %s is not a file\n", qPrintable(argument));
            return false;
        } else {
            ++seen;
        }
    }
    return files < 0 ? seen > 0 : seen == files;
}

} // namespace

int main(int argc, char **argv)
{
    clock_.start();
    const QStringList arguments = ArgumentsOf(argc, argv);
    if (!valid(arguments)) {
        std::fputs(usage, stderr);
        return 2;
    }
    return TApplication::Execute(argc, argv, [&arguments](TApplication &application) {
        const bool dialogOnly = arguments.contains("--dialog");
        if (dialogOnly && arguments.contains("--on-click"))
            TOpenDialog::SetBuildAhead(false);
        application.CreateForm(Form1);
        Form1->show();
        while (!Form1->windowHandle() || !Form1->windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (dialogOnly) {
            const double firstPaint = sinceMs(0);
            double longest = 0;
            int over5 = 0;
            runLoopFor(200, longest, over5);
            const bool ahead = Form1->OpenDialog1->Prepared();
            const double toDialog = clickToDialog();
            std::printf("first_paint %.3f\nlongest_block %.3f\nblocks_over_5ms %d\n"
                        "built_ahead %d\nclick_to_dialog %.3f\n",
                firstPaint, longest, over5, ahead ? 1 : 0, toDialog);
            Form1->close();
            return;
        }
        if (arguments.first() == "--once") {
            QString file;
            for (const QString &argument : arguments.mid(1)) {
                if (!argument.startsWith(QLatin1String("--")))
                    file = argument;
            }
            const double shown = sinceMs(0);
            double paint = 0;
            qint64 up = 0;
            const double pressed = press(QFileInfo(file).absoluteFilePath(), paint, &up);
            const double painted = sinceMs(0);
            if (arguments.contains("--expand")) {
                Form1->Outline1->setFocus();
                key(Qt::Key_Asterisk);
                Form1->repaint();
            }
            if (arguments.contains("--reload")) {
                const double reloaded = reload();
                std::printf("press_ms %.3f\nreload_ms %.3f\n", pressed + paint, reloaded);
            }
            std::printf("start_up %.3f\ndialog_up %.3f\npainted %.3f\n", shown,
                static_cast<double>(up) / 1e6, painted);
            Form1->close();
            return;
        }
        (void)runs(arguments);
        std::fflush(stdout);
    });
}
