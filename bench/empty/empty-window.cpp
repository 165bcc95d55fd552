// empty-window: the floor of a Qt Widgets program's start: a QApplication, one plain widget
// shown, and exit once it has painted for the first time. Timed as a whole process.

#include <QApplication>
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
    window.show();
    return application.exec();
}
