// empty-window [--text | --controls]: the floor of a Qt Widgets program's start: a
// QApplication, one plain widget shown, and exit once it has painted for the first time. Timed
// as a whole process.
// --text: the window also shows one line of text, in the default font: the floor of a window
// that shows anything to read, since an empty one never loads a font.
// --controls: the window shows what the viewer's does when it starts, placed as the viewer
// places it: a push button, a label and a QTreeView. The yardstick for the viewer's start with
// one press.
// An unknown option ends it with the usage and status 2.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <cstdio>

namespace {

class FirstPaint : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        // Quit from the loop, after the paint has reached the backing store.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // Qt's own options are gone from the arguments by now.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (const QString &argument : arguments) {
        if (argument != QLatin1String("--controls") && argument != QLatin1String("--text")) {
            std::fputs("usage: empty-window [--text | --controls]\n", stderr);
            return 2;
        }
    }
    const bool controls = arguments.contains(QStringLiteral("--controls"));
    FirstPaint window;
    window.resize(696, 487);
    if (controls) {
        (new QPushButton(QStringLiteral("Выбрать ini-файл"), &window))->setGeometry(8, 8, 169, 25);
        auto *tree = new QTreeView(&window);
        tree->setGeometry(0, 40, 681, 385);
        tree->setHeaderHidden(true);
    }
    if (controls || arguments.contains(QStringLiteral("--text")))
        (new QLabel(QStringLiteral("Полный путь файла"), &window))->move(0, 432);
    window.show();
    return application.exec();
}
