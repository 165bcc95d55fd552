// The entry sequence: initialise the application, create the main window, run the loop.

#include "ui/TForm1.h"
#include "widgets/frame/TApplication.h"

int main(int argc, char **argv)
{
    return TApplication::Execute(argc, argv, [](TApplication &Application) {
        Application.Initialize();
        Application.CreateForm(Form1);
        Application.Run();
    });
}
