#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QLineEdit;
class QWidget;

namespace iniview {

// Input for the benchmarks on the real main window, sent as the user's keyboard and mouse
// deliver it. Qt's test library would do the same, at the price of one more library to load
// at start-up, which the whole-process figures would count.

// The program's arguments after its name. The application hands Qt the program's name alone,
// so a benchmark reads its own arguments from main's.
QStringList ArgumentsOf(int argc, char **argv);

// A key pressed and let go on `target`. `text` is the character it types; left empty, it is
// the key's own for "*", "-", "+" and Return.
void SendKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    const QString &text = {});
// A click of the left button in the middle of `target`.
void ClickMiddle(QWidget *target);
// Runs `action` on the file dialog as soon as it is up, from inside its own loop; polled at
// every turn of the loop, so the harness adds no wait of its own to the figures.
void WhenDialog(const std::function<void(QFileDialog *)> &action);
// Types `path` into the file name field of `dialog` as a user would, and returns the field,
// for the Return that accepts it.
QLineEdit *TypeIntoDialog(QFileDialog *dialog, const QString &path);

} // namespace iniview
