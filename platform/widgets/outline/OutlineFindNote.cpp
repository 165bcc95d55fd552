#include "widgets/outline/OutlineFindNote.h"

#include <QHBoxLayout>
#include <QLabel>

namespace iniview {

namespace {

// Long enough to be read at a glance, short enough to be gone before the next look.
constexpr int shownMilliseconds = 2000;

} // namespace

OutlineFindNote::OutlineFindNote(QWidget *parent)
    : QFrame(parent)
    , text_(new QLabel(this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(text_);
    text_->setTextFormat(Qt::PlainText);
    shown_.setSingleShot(true);
    shown_.setInterval(shownMilliseconds);
    connect(&shown_, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void OutlineFindNote::Flash(const QString &note, const QRect &area)
{
    text_->setText(note);
    show();
    raise();
    PlaceIn(area);
    shown_.start();
}

QString OutlineFindNote::Note() const
{
    return isVisible() ? text_->text() : QString();
}

void OutlineFindNote::PlaceIn(const QRect &area)
{
    const QSize size = sizeHint().boundedTo(area.size());
    setGeometry(QRect(area.bottomRight() - QPoint(size.width() - 1, size.height() - 1), size));
}

} // namespace iniview
