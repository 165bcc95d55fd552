// empty-window [--text]: the floor of a Qt Widgets program's start: a QApplication, one plain
// widget shown, and exit once it has painted for the first time. Timed as a whole process.
// With --text the window also shows one line of text, in the default font: the floor of a
// window that shows anything to read, since an empty one never loads a font.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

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
    FirstPaint window;
    window.resize(696, 487);
    if (QCoreApplication::arguments().contains(QStringLiteral("--text")))
        (new QLabel(QStringLiteral("Полный путь файла"), &window))->move(0, 432);
    window.show();
    return application.exec();
}
