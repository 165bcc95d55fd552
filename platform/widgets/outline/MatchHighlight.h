#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace iniview {

// Marks the first part of a row's `text` that equals `match` ignoring case: `text` was drawn
// by `painter` with `flags` from the rectangle `start`; that part is filled with `background`
// and its characters drawn again over it in `ink`, at the very same places. Draws nothing
// when `match` is empty or not in `text`.
void PaintMatchHighlight(QPainter &painter, const QRectF &start, int flags, const QString &text,
    const QString &match, const QColor &background, const QColor &ink);

} // namespace iniview
