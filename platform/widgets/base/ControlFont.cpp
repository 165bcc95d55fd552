/*
 * Keeps a control's font settings and rebuilds the whole font from them after each change, so the
 * order of the setters does not matter.
 */
#include "widgets/base/ControlFont.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <utility>

namespace iniview {

ControlFont::ControlFont(QWidget &control, QString name, int pixels)
    : control_(control)
    , name_(std::move(name))
    , height_(pixels)
{ }

void ControlFont::SetName(const QString &name)
{
    name_ = name;
    apply();
}

void ControlFont::SetHeight(int pixels)
{
    height_ = pixels;
    apply();
}

void ControlFont::SetBold(bool bold)
{
    bold_ = bold;
    apply();
}

void ControlFont::apply() const
{
    QFont font;
    font.setFamilies(QStringList { name_, QStringLiteral("Sans Serif") });
    font.setStyleHint(QFont::SansSerif);
    // Qt rejects pixel sizes of 0 or less, so the default size stays in force then.
    if (height_ > 0)
        font.setPixelSize(height_);
    font.setBold(bold_);
    control_.setFont(font);
}

} // namespace iniview
