#include "widgets/outline/RowPainter.h"

#include "widgets/outline/MatchHighlight.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace iniview {

namespace {

// One line, "&" as itself, tabs not expanded (each drawn as a space), the rectangle's left
// edge is where the text begins.
constexpr int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;

// Far off the edges, where a row of a very long text may start, coordinates are held here so
// that they fit the painter's ints; nothing is drawn there anyway.
int onCanvas(std::int64_t x)
{
    return static_cast<int>(std::clamp<std::int64_t>(x, -(1 << 24), 1 << 24));
}

// Lines one pixel wide at 96 pixels per inch, as wide as the pixel density makes a pixel (not
// one device pixel, as a cosmetic pen would be): at 200% the tree lines and the sign's box are
// two device pixels wide, as the text's strokes are.
QPen linePen(const QColor &color)
{
    return QPen(color, 1);
}

// A small boxed plus or minus sign centred in `slot`, drawn with lines so that it stays sharp
// at any pixel density.
void drawSign(QPainter &painter, const QRect &slot, bool expanded, const QColor &color)
{
    const int cx = slot.left() + slot.width() / 2;
    const int cy = slot.top() + slot.height() / 2;
    const int half = std::max(2, std::min(slot.width(), slot.height()) / 3);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(linePen(color));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cx - half, cy - half, 2 * half, 2 * half);
    painter.drawLine(cx - half + 2, cy, cx + half - 2, cy);
    if (!expanded)
        painter.drawLine(cx, cy - half + 2, cx, cy + half - 2);
    painter.restore();
}

} // namespace

RowPainter::RowPainter(
    QPainter &painter, const QWidget &control, const RowGeometry &rows, int width, bool treeLines)
    : painter_(painter)
    , colors_(control.palette())
    , group_(control.isEnabled() ? QPalette::Active : QPalette::Disabled)
    , rows_(rows)
    , width_(width)
    , treeLines_(treeLines)
{
    painter_.setFont(control.font());
}

void RowPainter::PaintBackground(const QRect &area)
{
    painter_.fillRect(area, colors_.color(group_, QPalette::Base));
}

void RowPainter::PaintLinesAndSign(const OutlineTree &tree, std::size_t row, OutlineTree::Item item)
{
    const int height = rows_.RowHeight();
    const int y = static_cast<int>(rows_.RowTop(row));
    const unsigned level = tree.Level(item);
    if (treeLines_) {
        // Lines through the sign column of each level that still has siblings to come.
        QPen dotted = linePen(colors_.color(group_, QPalette::Mid));
        dotted.setCapStyle(Qt::FlatCap); // square ends would join the dots
        dotted.setDashPattern({ 1, 1 });
        painter_.setPen(dotted);
        const int middle = onCanvas(rows_.SignMiddle(level));
        const int cy = y + (height - 1) / 2;
        if (item != 0)
            painter_.drawLine(middle, y, middle, cy);
        if (tree.NextSibling(item) != OutlineTree::none)
            painter_.drawLine(middle, cy, middle, y + height - 1);
        painter_.drawLine(middle, cy, onCanvas(rows_.TextLeft(level)) - 1, cy);
        unsigned upLevel = level;
        for (OutlineTree::Item up = tree.Parent(item); up != OutlineTree::none;
             up = tree.Parent(up)) {
            --upLevel;
            if (tree.NextSibling(up) != OutlineTree::none) {
                const int column = onCanvas(rows_.SignMiddle(upLevel));
                painter_.drawLine(column, y, column, y + height - 1);
            }
        }
    }
    if (rows_.HasSign(tree.HasChildren(item))) {
        const QRect slot(onCanvas(rows_.SignLeft(level)), y, height, height);
        painter_.fillRect(slot.adjusted(2, 2, -2, -2), colors_.color(group_, QPalette::Base));
        drawSign(painter_, slot, tree.Expanded(item), colors_.color(group_, QPalette::Text));
    }
}

void RowPainter::PaintText(const OutlineTree &tree, std::size_t row, OutlineTree::Item item,
    const OutlineExtent::Piece &piece, bool current, bool focused)
{
    const int height = rows_.RowHeight();
    const int y = static_cast<int>(rows_.RowTop(row));
    const std::int64_t x = rows_.TextLeft(tree.Level(item));
    QRect area;
    if (current && piece.width > 0) {
        // The text area, cut to what can be seen: the whole of it may be wider than any int.
        const std::int64_t right = x + std::int64_t(piece.width) + 2;
        const int left = static_cast<int>(std::max<std::int64_t>(x, -2));
        area = QRect(
            left, y, static_cast<int>(std::min<std::int64_t>(right, width_ + 2) - left), height);
        painter_.fillRect(area, colors_.color(group_, QPalette::Highlight));
        painter_.setPen(colors_.color(group_, QPalette::HighlightedText));
    } else {
        painter_.setPen(colors_.color(group_, QPalette::Text));
    }
    // Whatever the text holds, nothing of it reaches a neighbouring row.
    painter_.save();
    painter_.setClipRect(QRect(0, y, width_, height));
    painter_.drawText(
        QRectF(static_cast<double>(x) + piece.left, y, 0, height), textFlags, piece.text);
    painter_.restore();
    if (focused && !area.isNull()) {
        // Dotted, each dot inverting the pixel under it, so the text it crosses (an
        // underscore, a descender) still reads.
        painter_.save();
        QPen dotted(Qt::white, 0);
        dotted.setDashPattern({ 1, 1 });
        painter_.setPen(dotted);
        painter_.setBrush(Qt::NoBrush);
        painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter_.drawRect(area.adjusted(0, 0, -1, -1));
        painter_.restore();
    }
}

void RowPainter::PaintMatch(const OutlineTree &tree, std::size_t row, OutlineTree::Item item,
    const OutlineExtent::Piece &piece, const QString &needle, bool current)
{
    const int y = static_cast<int>(rows_.RowTop(row));
    const std::int64_t x = rows_.TextLeft(tree.Level(item));
    painter_.save();
    painter_.setClipRect(QRect(0, y, width_, rows_.RowHeight()));
    try {
        // Amber with black, as finding marks a match in most programs: it stands out from the
        // row's own highlight in light and dark palettes alike. The other matches in view
        // take it halfway to white, so the current one stays the one that stands out.
        PaintMatchHighlight(painter_,
            QRectF(static_cast<double>(x) + piece.left, y, 0, rows_.RowHeight()), textFlags,
            piece.text, needle, current ? QColor(255, 200, 0) : QColor(255, 228, 128),
            QColor(Qt::black));
    } catch (...) {
        painter_.restore();
        throw;
    }
    painter_.restore();
}

} // namespace iniview
