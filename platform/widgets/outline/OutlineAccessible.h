#pragma once

#include "core/tree/OutlineTree.h"

#include <QAccessibleWidget>

#include <unordered_map>

namespace iniview {

class OutlineView;

// What assistive technology sees of an outline control (an OutlineView): a tree, named by the
// control's accessible name or else OutlineTexts::OutlineName, whose children are the visible
// rows, each a tree item (OutlineItemAccessible), and after them the find field while it is open.
// Item interfaces are made only when asked for and kept (one per item ever asked for) until the
// control goes, so the cost follows what a client reads, never the item count.
class OutlineAccessible : public QAccessibleWidget
{
public:
    // The interface of `control`, which is `view`.
    OutlineAccessible(QWidget *control, OutlineView *view);
    ~OutlineAccessible() override;

    // The factory for QAccessible::installFactory: this interface for a TOutline, else none.
    static QAccessibleInterface *Factory(const QString &className, QObject *object);

    // Tell clients of `control` that `item` was expanded or collapsed (on the accessibility bus
    // too, and only if a client has asked for the item), that rows came or went, or that `item`
    // became current. Cheap and without effect while no client listens.
    static void NotifyToggled(QWidget *control, OutlineTree::Item item);
    static void NotifyRowsChanged(QWidget *control);
    static void NotifyCurrent(QWidget *control, OutlineTree::Item item);
    // Tell clients that every item is gone (the control was cleared or is being refilled): the
    // item interfaces made so far are deleted, so none goes on to describe a new item.
    static void NotifyReset(QWidget *control);

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // The interface of `item`, made on first use.
    QAccessibleInterface *Item(OutlineTree::Item item) const;

private:
    int rowCount() const;
    // The find field while it is shown, else null.
    QWidget *findField() const;
    static OutlineAccessible *of(QWidget *control);

    OutlineView *view_;

    mutable std::unordered_map<OutlineTree::Item, QAccessible::Id> items_;
};

} // namespace iniview
