#pragma once

#include "core/tree/OutlineTree.h"

#include <QAccessibleWidget>

#include <unordered_map>

class TOutline;

namespace iniview {

// What assistive technology sees of a TOutline: a tree whose children are the visible rows,
// each a tree item (OutlineItemAccessible), and after them the find field while it is open. Item
// interfaces are made only when asked for and kept (one per item ever asked for) until the control
// goes, so the cost follows what a client reads, never the item count.
class OutlineAccessible : public QAccessibleWidget
{
public:
    explicit OutlineAccessible(TOutline *outline);
    ~OutlineAccessible() override;

    // The factory for QAccessible::installFactory: this interface for a TOutline, else none.
    static QAccessibleInterface *Factory(const QString &className, QObject *object);

    // Tell clients that `item` was expanded or collapsed, or became current. Cheap and
    // without effect while no client listens.
    static void NotifyToggled(TOutline *outline, OutlineTree::Item item);
    static void NotifyCurrent(TOutline *outline, OutlineTree::Item item);
    // Tell clients that every item is gone (the control was cleared or is being refilled): the
    // item interfaces made so far are deleted, so none goes on to describe a new item.
    static void NotifyReset(TOutline *outline);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // The interface of `item`, made on first use.
    QAccessibleInterface *Item(OutlineTree::Item item) const;

private:
    TOutline *outline() const;
    int rowCount() const;
    // The find field while it is shown, else null.
    QWidget *findField() const;
    static OutlineAccessible *of(TOutline *outline);

    mutable std::unordered_map<OutlineTree::Item, QAccessible::Id> items_;
};

} // namespace iniview
