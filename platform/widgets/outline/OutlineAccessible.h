#pragma once

#include "core/tree/OutlineTree.h"
#include "core/tree/OutlineTreeObserver.h"

#include <QAccessibleWidget>

#include <memory>
#include <unordered_map>

namespace iniview {

class OutlineView;

// What assistive technology sees of an outline control (an OutlineView): a tree, named by the
// control's accessible name or else OutlineTexts::OutlineName, whose children are the visible
// rows, each a tree item (OutlineItemAccessible), and after them the find field while it is open.
// Item interfaces are made only when asked for and kept (one per item ever asked for) until the
// control goes, so the cost follows what a client reads, never the item count.
//
// It follows the control's tree itself, as an observer, from the moment it is made: it tells
// clients that an item was expanded or collapsed (on the accessibility bus too, and only if a
// client has asked for the item) and that rows came or went, and when every item goes (the
// tree cleared or filled anew) it deletes the item interfaces made so far, so none goes on to
// describe a new item. Cheap and without effect while no client listens.
class OutlineAccessible : public QAccessibleWidget, OutlineTreeObserver
{
public:
    // The interface of `control`, which is `view`.
    OutlineAccessible(QWidget *control, OutlineView *view);
    ~OutlineAccessible() override;

    // Tell clients of `control` that `item` became current. Cheap and without effect while no
    // client listens.
    static void NotifyCurrent(QWidget *control, OutlineTree::Item item);

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // The interface of `item`, made on first use.
    QAccessibleInterface *Item(OutlineTree::Item item) const;

private:
    void TreeReset() override;
    void RowsHiding(std::size_t, std::size_t) override { rowsChanged(); }
    void RowsShown(std::size_t, std::size_t) override { rowsChanged(); }
    void ExpandedChanged(std::uint32_t item) override;
    void rowsChanged();
    int rowCount() const;
    // The find field while it is shown, else null.
    QWidget *findField() const;
    static OutlineAccessible *of(QWidget *control);

    OutlineView *view_;
    std::weak_ptr<const void> tree_; // the view's tree, while it lasts

    mutable std::unordered_map<OutlineTree::Item, QAccessible::Id> items_;
};

} // namespace iniview
