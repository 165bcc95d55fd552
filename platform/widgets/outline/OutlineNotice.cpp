/*
 * Sizes a plain-text label to its hint, cut to the area it is given, and pins it to that area's
 * upper right corner; showing it again replaces the text.
 */
#include "widgets/outline/OutlineNotice.h"

#include <QHBoxLayout>
#include <QLabel>

namespace iniview {

OutlineNotice::OutlineNotice(QWidget *parent)
    : QFrame(parent)
    , text_(new QLabel(this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(text_);
    text_->setTextFormat(Qt::PlainText);
    hide();
}

void OutlineNotice::Show(const QString &text, const QRect &area)
{
    text_->setText(text);
    show();
    raise();
    PlaceIn(area);
}

QString OutlineNotice::Text() const
{
    return isVisible() ? text_->text() : QString();
}

void OutlineNotice::PlaceIn(const QRect &area)
{
    area_ = area;
    const QSize size = sizeHint().boundedTo(area.size());
    // QRect::right() is the last pixel inside, hence the + 1: in an area spanning 0 to 99, a
    // notice 30 wide starts at 70.
    setGeometry(QRect(QPoint(area.right() - size.width() + 1, area.top()), size));
}

} // namespace iniview
