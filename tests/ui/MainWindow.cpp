/*
 * The first call creates, shows and activates the form; later calls return that same form with
 * whatever state earlier tests left.
 */
#include "MainWindow.h"

#include "TestApplication.h"
#include "ui/TForm1.h"
#include "widgets/frame/TApplication.h"

#include <QApplication>
#include <QTest>

using namespace iniview;

TForm1 &MainWindow()
{
    if (!Form1) {
        TestApplication().CreateForm(Form1);
        Form1->show();
        QApplication::setActiveWindow(Form1);
        (void)QTest::qWaitForWindowExposed(Form1);
        QApplication::processEvents();
    }
    return *Form1;
}
