#include "widgets/outline/OutlineNotice.h"

namespace iniview {

OutlineNotice::OutlineNotice(QWidget *parent)
    : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
    setContentsMargins(4, 2, 4, 2);
    hide();
}

void OutlineNotice::Show(const QString &text, const QRect &area)
{
    setText(text);
    PlaceIn(area);
    raise();
    show();
}

QString OutlineNotice::Text() const
{
    return isVisible() ? text() : QString();
}

void OutlineNotice::PlaceIn(const QRect &area)
{
    const QSize size = sizeHint().boundedTo(area.size());
    setGeometry(QRect(QPoint(area.right() - size.width() + 1, area.top()), size));
}

} // namespace iniview
