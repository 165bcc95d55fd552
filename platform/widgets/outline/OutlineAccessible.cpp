#include "widgets/outline/OutlineAccessible.h"

#include "widgets/outline/AccessibilityBus.h"
#include "widgets/outline/OutlineItemAccessible.h"
#include "widgets/outline/OutlineTexts.h"
#include "widgets/outline/OutlineView.h"

#include <QAbstractScrollArea>

#include <climits>

namespace iniview {

OutlineAccessible::OutlineAccessible(QWidget *control, OutlineView *view)
    : QAccessibleWidget(control, QAccessible::Tree)
    , view_(view)
    , tree_(view->Tree().Lifetime())
{
    view_->Tree().AddObserver(this);
}

OutlineAccessible::~OutlineAccessible()
{
    // The control's tree goes before the control does, and Qt deletes this with the control.
    if (!tree_.expired())
        view_->Tree().RemoveObserver(this);
    for (const auto &[item, id] : items_)
        QAccessible::deleteAccessibleInterface(id);
}

OutlineAccessible *OutlineAccessible::of(QWidget *control)
{
    // Asking creates the interface, so only while a client listens.
    if (!QAccessible::isActive())
        return nullptr;
    return dynamic_cast<OutlineAccessible *>(QAccessible::queryAccessibleInterface(control));
}

void OutlineAccessible::TreeReset()
{
    // Also while no client listens, as a client may have held items before it stopped.
    for (const auto &[item, id] : items_)
        QAccessible::deleteAccessibleInterface(id);
    items_.clear();
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

void OutlineAccessible::ExpandedChanged(std::uint32_t item)
{
    // Only an item a client has asked for can be known to it; expanding all below an item
    // stays cheap however many it expands.
    if (!QAccessible::isActive() || items_.find(item) == items_.end())
        return;
    QAccessibleInterface *iface = Item(item);
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent stateChange(iface, changed);
    QAccessible::updateAccessibility(&stateChange);
    // Qt's bridge drops this change; screen readers follow "expanded" alone.
    AccessibilityBus::SendStateChanged(iface, QStringLiteral("expanded"), iface->state().expanded);
}

void OutlineAccessible::rowsChanged()
{
    // Told of a reorder, Qt's bus bridge announces every child anew, making an interface for
    // each: past some thousands of rows that would hold the viewer up for as long as the rows
    // take, so clients of a tree that large find its rows by asking, as they do on focus.
    constexpr int mostAnnounced = 10000;
    if (QAccessible::isActive() && rowCount() <= mostAnnounced) {
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}

void OutlineAccessible::NotifyCurrent(QWidget *control, OutlineTree::Item item)
{
    OutlineAccessible *self = of(control);
    if (!self || item >= self->view_->Tree().ItemCount())
        return;
    QAccessibleInterface *current = self->Item(item);
    QAccessibleEvent selection(current, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
    if (control->hasFocus()) {
        QAccessibleEvent focus(current, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

QAccessibleInterface *OutlineAccessible::Item(OutlineTree::Item item) const
{
    const auto known = items_.find(item);
    if (known != items_.end()) {
        if (QAccessibleInterface *iface = QAccessible::accessibleInterface(known->second))
            return iface;
        items_.erase(known);
    }
    auto *iface = new OutlineItemAccessible(widget(), view_, item);
    items_.emplace(item, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

int OutlineAccessible::rowCount() const
{
    return static_cast<int>(std::min<std::size_t>(view_->Tree().RowCount(), INT_MAX - 1));
}

QWidget *OutlineAccessible::findField() const
{
    return view_->ShownFindField();
}

QString OutlineAccessible::text(QAccessible::Text t) const
{
    const QString text = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && text.isEmpty())
        return OutlineTexts::OutlineName();
    return text;
}

int OutlineAccessible::childCount() const
{
    return rowCount() + (findField() ? 1 : 0);
}

QAccessibleInterface *OutlineAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    if (index == rowCount())
        return QAccessible::queryAccessibleInterface(findField());
    return Item(view_->Tree().ItemAtRow(static_cast<std::size_t>(index)));
}

int OutlineAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (child && child->object() && child->object() == findField())
        return rowCount();
    const auto *item = dynamic_cast<const OutlineItemAccessible *>(child);
    if (!item || item->parent() != this)
        return -1;
    const std::size_t row = item->Row();
    return row == OutlineTree::noRow || row > INT_MAX ? -1 : static_cast<int>(row);
}

QAccessibleInterface *OutlineAccessible::childAt(int x, int y) const
{
    if (QWidget *field = findField()) {
        if (field->rect().contains(field->mapFromGlobal(QPoint(x, y))))
            return QAccessible::queryAccessibleInterface(field);
    }
    const QWidget *viewport = view_->Area().viewport();
    const QPoint at = viewport->mapFromGlobal(QPoint(x, y));
    if (!viewport->rect().contains(at))
        return nullptr; // the frame or the scroll bars
    const std::size_t row = view_->Geometry().RowAt(at.y(), view_->Tree().RowCount());
    if (row == OutlineTree::noRow)
        return nullptr;
    return Item(view_->Tree().ItemAtRow(row));
}

QAccessibleInterface *OutlineAccessible::focusChild() const
{
    if (!widget()->hasFocus() || view_->Tree().RowCount() == 0)
        return nullptr;
    return Item(view_->Tree().ItemAtRow(view_->CurrentRow()));
}

} // namespace iniview
