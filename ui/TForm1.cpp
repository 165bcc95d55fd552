#include "ui/TForm1.h"

#include "core/lines/TStringList.h"
#include "outline/LoadOutlineLines.h"
#include "ui/FileDrop.h"
#include "ui/ViewerCommands.h"
#include "widgets/base/Guard.h"
#include "widgets/controls/DisplayPath.h"
#include "widgets/controls/NativePath.h"
#include "widgets/controls/TLabel.h"
#include "widgets/controls/TOpenDialog.h"
#include "widgets/outline/TOutline.h"

#include <memory>

TForm1 *Form1 = nullptr;

TForm1::TForm1()
    : TForm(iniview::ControlClasses::Of<TOutline, TButton, TOpenDialog, TLabel>())
{ }

void TForm1::FormCreate(QObject *)
{
    Outline1->SetOutlineStyle(TOutline::osPlusMinusText);
}

void TForm1::Loaded()
{
    // Owned by the window, as its controls are.
    commands_ = new iniview::ViewerCommands(
        *this, *Button1, *OpenDialog1, *Outline1, [this] { Reload(); });
    new iniview::FileDrop(*this, [this](const QString &path) {
        commands_->CommandStarts();
        // Its failure box closed before what follows, as for the window's other commands.
        iniview::Guard([this, &path] { OpenFile(path); });
        commands_->Follow();
    });
}

void TForm1::Button1Click(QObject *)
{
    if (OpenDialog1->Execute()) {
        showChosenFile();
        if (commands_)
            commands_->Read(OpenDialog1->FileName());
    }
    Label1->SetCaption(iniview::DisplayPath(OpenDialog1->FileName()));
}

void TForm1::OpenFile(const QString &path)
{
    OpenDialog1->SetFileName(path);
    showChosenFile();
    if (commands_)
        commands_->Read(OpenDialog1->FileName());
    Label1->SetCaption(iniview::DisplayPath(OpenDialog1->FileName()));
}

void TForm1::Reload()
{
    if (OpenDialog1->FileName().isEmpty())
        return;
    // Read aside first, so a read that fails leaves what is shown as it was.
    const auto list = std::make_unique<TStringList>();
    iniview::LoadOutlineLines(*list, iniview::NativePath(OpenDialog1->FileName()));
    const iniview::ExpansionState state = Outline1->Expansion();
    Outline1->SetLines(*list);
    Outline1->SetExpansion(state);
    if (commands_)
        commands_->Read(OpenDialog1->FileName());
    Label1->SetCaption(iniview::DisplayPath(OpenDialog1->FileName()));
}

void TForm1::showChosenFile()
{
    Outline1->Clear();
    // Released on every path out of this block, failures included.
    const auto list = std::make_unique<TStringList>();
    // Load, the file name as line 0, BuildOutlineLines: the chosen name becomes bytes once.
    iniview::LoadOutlineLines(*list, iniview::NativePath(OpenDialog1->FileName()));
    Outline1->SetLines(*list);
}
