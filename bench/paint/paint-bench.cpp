// paint-bench [--runs N] [SIZE...]
// Times the outline's painting of a row whose text is SIZE bytes (default: 1 KiB, 64 MiB and
// 1 GiB of "key=value " repeated), in an outline of the main window's size with the row shown
// and current. For each size: the assignment of the lines with the measuring of every width
// (done once, while idle), the expansion that shows the row with its first paint, then the
// median of N repaints of the whole outline (default 101) unscrolled, scrolled
// to the middle of the line and scrolled to its end. Prints one line per figure:
// "step bytes milliseconds". An unknown option ends it with the usage and status 2.

#include "core/lines/TStringList.h"
#include "widgets/frame/TApplication.h"
#include "widgets/outline/TOutline.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace iniview;

namespace {

double medianMs(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char *step, std::size_t bytes, double ms)
{
    std::printf("%s %zu %.3f\n", step, bytes, ms);
    std::fflush(stdout);
}

void run(std::size_t bytes, int runs)
{
    TStringList lines;
    {
        const std::string period = "key=value ";
        std::string text = "f.ini\n\t[section]\n\t\t";
        text.reserve(text.size() + bytes + 32);
        while (text.size() + period.size() <= bytes + 19)
            text += period;
        text.resize(19 + bytes, 'x');
        text += "\n\t\tk=v\n";
        lines.SetText(text);
    }
    TOutline outline;
    outline.SetStyle(TOutline::otOwnerDraw);
    outline.SetItemHeight(13);
    outline.SetOutlineStyle(TOutline::osPlusMinusText);
    outline.resize(681, 385);
    outline.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    outline.SetLines(lines);
    while (!outline.ExtentSettled())
        QApplication::processEvents();
    report("assign_and_measure", bytes, double(clock.nsecsElapsed()) / 1e6);
    lines.Clear();

    clock.restart();
    QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
    QApplication::sendEvent(&outline, &star);
    outline.SetCurrentRow(2);
    outline.viewport()->repaint();
    report("expand_and_paint", bytes, double(clock.nsecsElapsed()) / 1e6);

    QScrollBar &bar = *outline.horizontalScrollBar();
    const struct
    {
        const char *step;
        int value;
    } places[] = {
        { "repaint_start", 0 },
        { "repaint_middle", bar.maximum() / 2 },
        { "repaint_end", bar.maximum() },
    };
    for (const auto &place : places) {
        bar.setValue(place.value);
        QApplication::processEvents();
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            clock.restart();
            outline.viewport()->repaint();
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        report(place.step, bytes, medianMs(times));
    }
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 101;
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        char *end = argv[i]; // past what was understood
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
            end = argv[i] + std::strlen(argv[i]);
        } else if (std::isdigit(static_cast<unsigned char>(argv[i][0]))) {
            sizes.push_back(std::strtoull(argv[i], &end, 10));
        }
        if (*end != 0) { // neither --runs N nor a whole number
            std::fputs("usage: paint-bench [--runs N] [SIZE...]\n", stderr);
            return 2;
        }
    }
    if (sizes.empty())
        sizes = { std::size_t(1) << 10, std::size_t(64) << 20, std::size_t(1) << 30 };
    return TApplication::Execute(argc, argv, [&](TApplication &) {
        for (const std::size_t bytes : sizes)
            run(bytes, runs);
    });
}
