#include "widgets/outline/OutlineAccessible.h"

#include "widgets/outline/OutlineFindField.h"
#include "widgets/outline/OutlineItemAccessible.h"
#include "widgets/outline/TOutline.h"

#include <climits>

namespace iniview {

OutlineAccessible::OutlineAccessible(TOutline *outline)
    : QAccessibleWidget(outline, QAccessible::Tree)
{ }

OutlineAccessible::~OutlineAccessible()
{
    for (const auto &[item, id] : items_)
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface *OutlineAccessible::Factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TOutline") && object && object->isWidgetType())
        return new OutlineAccessible(static_cast<TOutline *>(object));
    return nullptr;
}

TOutline *OutlineAccessible::outline() const
{
    return static_cast<TOutline *>(widget());
}

OutlineAccessible *OutlineAccessible::of(TOutline *outline)
{
    // Asking creates the interface, so only while a client listens.
    if (!QAccessible::isActive())
        return nullptr;
    return dynamic_cast<OutlineAccessible *>(QAccessible::queryAccessibleInterface(outline));
}

void OutlineAccessible::NotifyReset(TOutline *outline)
{
    // Asked also while no client listens (one interface per control at most), as a client may
    // have held items before it stopped listening.
    auto *self = dynamic_cast<OutlineAccessible *>(QAccessible::queryAccessibleInterface(outline));
    if (!self)
        return;
    for (const auto &[item, id] : self->items_)
        QAccessible::deleteAccessibleInterface(id);
    self->items_.clear();
    QAccessibleEvent reorder(self, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

void OutlineAccessible::NotifyToggled(TOutline *outline, OutlineTree::Item item)
{
    OutlineAccessible *self = of(outline);
    if (!self || item >= outline->Tree().ItemCount())
        return;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent stateChange(self->Item(item), changed);
    QAccessible::updateAccessibility(&stateChange);
    // The rows below it came or went.
    QAccessibleEvent reorder(self, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

void OutlineAccessible::NotifyCurrent(TOutline *outline, OutlineTree::Item item)
{
    OutlineAccessible *self = of(outline);
    if (!self || item >= outline->Tree().ItemCount())
        return;
    QAccessibleInterface *current = self->Item(item);
    QAccessibleEvent selection(current, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
    if (outline->hasFocus()) {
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
    auto *iface = new OutlineItemAccessible(outline(), item);
    items_.emplace(item, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

int OutlineAccessible::rowCount() const
{
    return static_cast<int>(std::min<std::size_t>(outline()->Tree().RowCount(), INT_MAX - 1));
}

QWidget *OutlineAccessible::findField() const
{
    QWidget *field = outline()->FindField();
    return field && field->isVisible() ? field : nullptr;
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
    return Item(outline()->Tree().ItemAtRow(static_cast<std::size_t>(index)));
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
    const QWidget *view = outline()->viewport();
    const QPoint at = view->mapFromGlobal(QPoint(x, y));
    if (!view->rect().contains(at))
        return nullptr; // the frame or the scroll bars
    const std::size_t row = outline()->Geometry().RowAt(at.y(), outline()->Tree().RowCount());
    if (row == OutlineTree::noRow)
        return nullptr;
    return Item(outline()->Tree().ItemAtRow(row));
}

QAccessibleInterface *OutlineAccessible::focusChild() const
{
    if (!outline()->hasFocus() || outline()->Tree().RowCount() == 0)
        return nullptr;
    return Item(outline()->Tree().ItemAtRow(outline()->CurrentRow()));
}

} // namespace iniview
