/*
 * Draws a one-line caption and keeps the widget's size and accessible name in step with it.
 * Caption, auto-size and font changes all lead to adjust(), which measures with the same flags
 * that painting uses, so the text fits.
 */
#include "widgets/controls/TLabel.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>

namespace {

constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;

// What the label shows, for screen readers: single "&" removed, "&&" as "&".
QString shownText(const QString &caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skipping the first "&" and copying what follows covers both cases: "&File && Co" becomes
        // "File & Co". A lone "&" at the end is dropped.
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        else if (caption[i] == u'&')
            continue;
        shown += caption[i];
    }
    return shown;
}

// Screen readers announce the label as static text with its shown text as name.
QAccessibleInterface *labelAccessible(const QString &key, QObject *object)
{
    if (key == QLatin1String("TLabel") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::StaticText);
    // Null leaves the object to the other accessibility factories.
    return nullptr;
}

} // namespace

TLabel::TLabel(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // The static runs the installation once, with the first label, for all labels.
    static const bool accessible = (QAccessible::installFactory(labelAccessible), true);
    (void)accessible;
}

void TLabel::SetCaption(const QString &caption)
{
    caption_ = caption;
    setAccessibleName(shownText(caption));
    adjust();
    update();
}

void TLabel::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    adjust();
}

QSize TLabel::sizeHint() const
{
    return fontMetrics().size(textFlags, caption_);
}

void TLabel::adjust()
{
    if (autoSize_)
        resize(sizeHint());
}

void TLabel::changeEvent(QEvent *event)
{
    // ControlFont sets the font on the widget directly, so this event is where the label learns
    // that its text has a new size.
    if (event->type() == QEvent::FontChange)
        adjust();
    QWidget::changeEvent(event);
}

void TLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), textFlags, caption_);
}
