/*
 * Draws each row in two steps: the base delegate paints it with room reserved for an icon, then a
 * vector picture is painted into that room. Both steps depend on initStyleOption, so the picture
 * lands where the style left space.
 */
#include "FolderEntryDelegate.h"

#include "FolderModel.h"

#include <QApplication>
#include <QPainter>

namespace {

// Drawn on a 16 by 16 grid, scaled to `place`.
void drawPicture(QPainter &painter, const QRect &place, bool folder)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving before scaling keeps the corner in the painter's own coordinates. In a place 32 wide
    // the scale is 2, so x = 1.5 lies 3 units from its left edge.
    painter.translate(place.topLeft());
    painter.scale(place.width() / 16.0, place.height() / 16.0);
    if (folder) {
        painter.setPen(QColor(0x9c, 0x7a, 0x1c));
        painter.setBrush(QColor(0xf2, 0xc8, 0x4b));
        painter.drawRoundedRect(QRectF(1.5, 2.5, 6, 3), 1, 1); // the tab
        painter.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1, 1);
    } else {
        painter.setPen(QColor(0x70, 0x70, 0x70));
        painter.setBrush(Qt::white);
        const QPointF page[]
            = { { 3.5, 1.5 }, { 9.5, 1.5 }, { 12.5, 4.5 }, { 12.5, 14.5 }, { 3.5, 14.5 } };
        painter.drawPolygon(page, 5);
        const QPointF fold[] = { { 9.5, 1.5 }, { 9.5, 4.5 }, { 12.5, 4.5 } };
        painter.drawPolyline(fold, 3);
    }
    painter.restore();
}

} // namespace

void FolderEntryDelegate::initStyleOption(
    QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Room for the picture, which the style then lays out like any icon.
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = QSize(16, 16);
}

void FolderEntryDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem laidOut(option);
    // The base paint prepares a copy of its own, so this one needs the same preparation before the
    // style can report the matching rectangle.
    initStyleOption(&laidOut, index);
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect place = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &laidOut, widget);
    drawPicture(*painter, place, index.data(FolderModel::FolderRole).toBool());
}
