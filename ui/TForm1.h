#pragma once

#include "widgets/controls/TButton.h"
#include "widgets/controls/TLabel.h"
#include "widgets/controls/TOpenDialog.h"
#include "widgets/frame/TForm.h"
#include "widgets/outline/TOutline.h"

namespace iniview {
class ViewerCommands;
} // namespace iniview

// The viewer's main window. Its controls and settings come from its stored description
// (TForm1.ui), its controls being of the classes of its components; each component below is
// bound to the control of the same name.
class TForm1 : public TForm
{
    Q_OBJECT
    Q_PROPERTY(TOutline *Outline1 MEMBER Outline1)
    Q_PROPERTY(TButton *Button1 MEMBER Button1)
    Q_PROPERTY(TOpenDialog *OpenDialog1 MEMBER OpenDialog1)
    Q_PROPERTY(TLabel *Label1 MEMBER Label1)

public:
    TForm1();

    TOutline *Outline1 = nullptr;
    TButton *Button1 = nullptr;
    TOpenDialog *OpenDialog1 = nullptr;
    TLabel *Label1 = nullptr;

public slots:
    // The choose-file command: asks for a file, shows it as an outline under its name and its
    // full path in Label1. Failures leave it as exceptions for the exception display.
    void Button1Click(QObject *Sender);
    // Sets Outline1's style to plus and minus signs with text.
    void FormCreate(QObject *Sender);

public:
    // Reads the file last accepted again, as the choose-file command reads it, keeping the
    // current item and the expanded items whose paths are still there. A read that fails
    // leaves the outline, its current item and Label1 as they were; the failure leaves it as
    // the command's do.
    void Reload();
    // Opens the file at `path` with the steps the choose-file command takes for an accepted
    // dialog: it becomes OpenDialog1's FileName, the next press's initial file, and is shown in
    // Outline1, its path in Label1. Failures leave it as the command's do.
    void OpenFile(const QString &path);

protected:
    // Adds the window's commands beyond its button (ViewerCommands).
    void Loaded() override;

private:
    // Clears Outline1 and shows in it the file OpenDialog1's FileName names.
    void showChosenFile();

    iniview::ViewerCommands *commands_ = nullptr;
};

// The main window, once created.
extern TForm1 *Form1;
