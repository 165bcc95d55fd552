// A form with an outline, a button and a label, for a screen reader to look at. It prints
// "ready" once shown and runs until closed or killed.

#include "core/lines/TStringList.h"
#include "widgets/controls/TButton.h"
#include "widgets/controls/TLabel.h"
#include "widgets/frame/TForm.h"
#include "widgets/outline/TOutline.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

using namespace iniview;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TForm window;
    window.SetCaption(QStringLiteral("Outline window"));
    window.SetWidth(400);
    window.SetHeight(300);
    QWidget *client = window.ClientArea();

    auto *button = new TButton(client);
    button->setText(QStringLiteral("Выбрать ini-файл"));
    button->setGeometry(8, 8, 169, 25);
    auto *outline = new TOutline(client);
    outline->SetStyle(TOutline::otOwnerDraw);
    outline->SetOutlineStyle(TOutline::osPlusMinusText);
    outline->setGeometry(0, 40, 380, 200);
    auto *label = new TLabel(client);
    label->SetCaption(QStringLiteral("Полный &путь файла"));
    label->move(0, 250);

    TStringList lines;
    lines.Add("sample.ini");
    lines.Add("\t[\xD0\x9E\xD0\xB1\xD1\x89\xD0\xB8\xD0\xB5]"); // UTF-8
    lines.Add("\t\tname=value");
    lines.Add("\t\tkey=2");
    lines.Add("\t[\xCF\xF3\xF2\xFC]"); // Windows-1251
    lines.Add("\t\tpath=C:\\");
    outline->SetLines(lines);

    window.show();
    window.activateWindow();
    outline->setFocus();
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return application.exec();
}
