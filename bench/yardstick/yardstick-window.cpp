// yardstick-window: the start of a plain Qt Widgets program that shows what the viewer's window
// shows when it starts: a push button, a label and a QTreeView, placed as the viewer places
// them, in a window of the viewer's size; it exits once the window has painted for the first
// time. Timed as a whole process, it is the yardstick for the viewer's start with one press.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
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
    auto *button = new QPushButton(QStringLiteral("Выбрать ini-файл"), &window);
    button->setGeometry(8, 8, 169, 25);
    auto *tree = new QTreeView(&window);
    tree->setGeometry(0, 40, 681, 385);
    tree->setHeaderHidden(true);
    auto *label = new QLabel(QStringLiteral("Полный путь файла"), &window);
    label->move(0, 432);
    window.show();
    return application.exec();
}
