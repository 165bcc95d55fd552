#include "ui/TForm1.h"

#include "core/lines/TStringList.h"
#include "outline/LoadOutlineLines.h"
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

void TForm1::Button1Click(QObject *)
{
    if (OpenDialog1->Execute()) {
        Outline1->Clear();
        // Released on every path out of this block, failures included.
        const auto list = std::make_unique<TStringList>();
        // Load, the file name as line 0, BuildOutlineLines: the chosen name becomes bytes once.
        iniview::LoadOutlineLines(*list, iniview::NativePath(OpenDialog1->FileName()));
        Outline1->SetLines(*list);
    }
    Label1->SetCaption(iniview::DisplayPath(OpenDialog1->FileName()));
}
