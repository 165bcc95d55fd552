// The entry sequence: initialise the application, create the main window, run the loop.

#include "TApplication.h"
#include "TForm1.h"

int main(int argc, char **argv)
{
    return TApplication::Execute(argc, argv, [](TApplication &Application) {
        Application.Initialize();
        Application.CreateForm(Form1);
        Application.Run();
    });
}
