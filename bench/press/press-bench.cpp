// press-bench [--runs N] FILE...
// Times the whole press of the viewer's button on each file, as a user meets it: the dialog
// accepted with the file's path, then load, convert, assign and the first paint of the window,
// on the real main window. Prints one markdown table row per file: the median and the range
// of N runs (default 5) in milliseconds.

#include "ModalDriver.h"
#include "TApplication.h"
#include "TForm1.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double pressMilliseconds(const QString &path)
{
    QElapsedTimer clock;
    WhenModal<QFileDialog>([&clock, path](QFileDialog *dialog) {
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        QApplication::setActiveWindow(dialog);
        name->setFocus();
        name->setText(path);
        emit name->textEdited(path);
        clock.start(); // from the user's Enter on
        QTest::keyClick(name, Qt::Key_Return);
    });
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    Form1->repaint(); // the first paint of the window with its new outline
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    return TApplication::Execute(argc, argv, [](TApplication &application) {
        QStringList arguments = QCoreApplication::arguments().mid(1);
        int runs = 5;
        if (arguments.size() >= 2 && arguments.first() == "--runs") {
            runs = std::max(1, arguments.at(1).toInt());
            arguments = arguments.mid(2);
        }
        application.CreateForm(Form1);
        Form1->show();
        (void)QTest::qWaitForWindowExposed(Form1);
        std::printf("| File | Press to first paint, median | min – max |\n|---|---:|---:|\n");
        for (const QString &argument : arguments) {
            const QString path = QFileInfo(argument).absoluteFilePath();
            std::vector<double> times;
            for (int run = 0; run < runs; ++run)
                times.push_back(pressMilliseconds(path));
            std::sort(times.begin(), times.end());
            std::printf("| %s | %.1f ms | %.1f – %.1f ms |\n",
                qPrintable(path.mid(path.lastIndexOf('/') + 1)), times[times.size() / 2],
                times.front(), times.back());
        }
        std::fflush(stdout);
    });
}
