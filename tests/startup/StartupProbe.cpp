// A program whose entry sequence fails while building its main window, as the viewer's would
// without a stored description. A timer reports the modal box that the failure brings up and
// closes it, so a test can read the box from outside.
//
// Report: the box's caption, icon and buttons on one line each, then its text as it stands.
// Written to the file named by the first argument, or to standard output.

#include "widgets/frame/TApplication.h"
#include "widgets/frame/TForm.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace iniview;

namespace {

// A form class with no stored description.
class TForm2 : public TForm
{
    Q_OBJECT
};

TForm2 *Form2 = nullptr;

void report(const QString &path, const QMessageBox &box)
{
    const QByteArray text = QStringLiteral("%1\n%2\n%3\n%4")
                                .arg(box.windowTitle())
                                .arg(int(box.icon()))
                                .arg(int(box.standardButtons()))
                                .arg(box.text())
                                .toUtf8();
    if (path.isEmpty()) {
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fflush(stdout);
        return;
    }
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(text);
}

// Polls for the box from inside its own loop; gives up after ten seconds so that a box that
// never comes cannot hang the test.
void watchForBox(const QString &path)
{
    auto *poll = new QTimer(qApp);
    auto polls = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, polls, path] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            poll->stop();
            report(path, *box);
            box->done(QMessageBox::Ok);
        } else if (++*polls > 1000) {
            std::fputs("startup_probe: no modal box\n", stderr);
            _exit(3);
        }
    });
    poll->start(10);
}

} // namespace

int main(int argc, char **argv)
{
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    return TApplication::Execute(argc, argv, [&path](TApplication &Application) {
        Application.Initialize();
        watchForBox(path);
        Application.CreateForm(Form2);
        Application.Run();
    });
}

#include "StartupProbe.moc"
