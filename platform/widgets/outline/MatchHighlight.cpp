/*
 * Locates the match by measuring the text before it in the painter's current font, so that font
 * must be the one the row was drawn with.
 */
#include "widgets/outline/MatchHighlight.h"

#include "text/TextMatcher.h"

#include <QFontMetricsF>
#include <QPainter>

namespace iniview {

void PaintMatchHighlight(QPainter &painter, const QRectF &start, int flags, const QString &text,
    const QString &match, const QColor &background, const QColor &ink)
{
    if (match.isEmpty())
        return;
    const qsizetype from = IndexIgnoringCase(text, match);
    if (from < 0)
        return;
    const QFontMetricsF metrics(painter.font());
    // For text "key=Value" and match "val", `from` is 4: the part starts after the advance of
    // "key=" and is as wide as the row's own "Val".
    const qreal left = start.left() + metrics.horizontalAdvance(text.left(from));
    const qreal width = metrics.horizontalAdvance(text.mid(from, match.size()));
    const QRectF part(left, start.top(), width, start.height());
    painter.save();
    painter.fillRect(part, background);
    // The whole text again, clipped to the part, so its characters keep their places.
    painter.setClipRect(part, Qt::IntersectClip);
    painter.setPen(ink);
    painter.drawText(start, flags, text);
    painter.restore();
}

} // namespace iniview
