#include "MainWindow.h"

#include "TApplication.h"
#include "TForm1.h"
#include "TestApplication.h"

#include <QApplication>
#include <QTest>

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
