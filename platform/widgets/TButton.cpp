/*
 * Rebuilds the whole font from the three stored settings on each setter call, and relays clicks as
 * OnClick inside TApplication::Guard.
 */
#include "TButton.h"

#include "ControlFont.h"
#include "TApplication.h"

TButton::TButton(QWidget *parent)
    : QPushButton(parent)
{
    // In a dialog, Qt makes push buttons auto-default unless told otherwise.
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this,
        [this] { TApplication::Guard([this] { emit OnClick(this); }); });
}

void TButton::SetFontName(const QString &name)
{
    fontName_ = name;
    applyFont();
}

void TButton::SetFontHeight(int pixels)
{
    fontHeight_ = pixels;
    applyFont();
}

void TButton::SetFontBold(bool bold)
{
    fontBold_ = bold;
    applyFont();
}

void TButton::applyFont()
{
    setFont(ControlFont(fontName_, fontHeight_, fontBold_));
}
