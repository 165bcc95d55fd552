#include "widgets/controls/TButton.h"

#include "widgets/frame/TApplication.h"

TButton::TButton(QWidget *parent)
    : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this,
        [this] { TApplication::Guard([this] { emit OnClick(this); }); });
}
