#pragma once

#include <QStyledItemDelegate>

// Paints a FolderModel row with a small folder or file picture drawn in place. The pictures
// are painted, not icons, so that no icon theme is loaded and no pixmap is cached per dialog.
class FolderEntryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
