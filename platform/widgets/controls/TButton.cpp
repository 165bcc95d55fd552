/*
 * A push button that forwards each click to OnClick inside Guard and never reacts to Enter as a
 * dialog's default.
 */
#include "widgets/controls/TButton.h"

#include "widgets/base/Guard.h"

TButton::TButton(QWidget *parent)
    : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this,
        [this] { iniview::Guard([this] { emit OnClick(this); }); });
}
