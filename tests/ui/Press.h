#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

// "level:text" for each outline item in document order, the text byte for byte.
using Items = std::vector<std::string>;

// What one press of the button left, as the user sees it.
struct Outcome
{
    QString initial; // the file the dialog started at, "" when it started at none
    bool boxShown = false;
    QString boxText;
    Items items; // left empty for more than 100 items
    QString label;
    QString fileName;
    std::size_t itemCount = 0;
};

// Presses the button on the main window and answers the dialog as a user would: Cancel when
// `typed` is empty, else types it into the file name field and presses Enter (and Cancel if the
// dialog is still up then). Any message box is answered with OK.
Outcome Press(const QString &typed);

// Presses the button and opens the name the dialog offers with Return, as a user would.
Outcome PressOpen();

// Runs this test program again for the one test `test` with `env` added to its environment,
// as the user nobody when `asUser`; returns its wait status, -1 if it ran over `seconds`.
int RunSelf(const char *test, const std::vector<std::string> &env, bool asUser, int seconds);

// Ends in `seconds` or when `pid` exits, whichever is first; a child still running then is
// killed. Returns the wait status, or -1 after a kill.
int WaitBounded(int pid, int seconds);
