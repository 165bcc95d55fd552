#include "widgets/outline/OutlineItemAccessible.h"

#include "text/DisplayText.h"
#include "widgets/base/Guard.h"
#include "widgets/outline/OutlineTexts.h"
#include "widgets/outline/OutlineView.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace iniview {

OutlineItemAccessible::OutlineItemAccessible(
    QWidget *control, OutlineView *view, OutlineTree::Item item)
    : control_(control)
    , view_(view)
    , item_(item)
{ }

std::size_t OutlineItemAccessible::Row() const
{
    // The number is checked against the present count before RowOf, as this object may outlast the
    // items it was made for: item 7 in a tree of 7 items has no row.
    if (!view() || item_ >= view_->Tree().ItemCount())
        return OutlineTree::noRow;
    return view_->Tree().RowOf(item_);
}

bool OutlineItemAccessible::isValid() const
{
    return view() && item_ < view_->Tree().ItemCount();
}

QWindow *OutlineItemAccessible::window() const
{
    // The native handle belongs to the top-level widget and is null until that window has been
    // created.
    return control_ ? control_->window()->windowHandle() : nullptr;
}

QAccessibleInterface *OutlineItemAccessible::parent() const
{
    return control_ ? QAccessible::queryAccessibleInterface(control_.data()) : nullptr;
}

QString OutlineItemAccessible::text(QAccessible::Text t) const
{
    if (!isValid())
        return {};
    switch (t) {
    case QAccessible::Name:
        return DisplayText(view_->Tree().Text(item_));
    case QAccessible::Description:
        return OutlineTexts::ItemLevel(view_->Tree().Level(item_));
    default:
        return {};
    }
}

QRect OutlineItemAccessible::rect() const
{
    const std::size_t row = Row();
    if (row == OutlineTree::noRow)
        return {};
    // The whole row from the sign slot to the right edge, in screen coordinates.
    const QWidget *view = view_->Area().viewport();
    const RowGeometry rows = view_->Geometry();
    const int height = rows.RowHeight();
    const std::int64_t y = rows.RowTop(row);
    const std::int64_t x = rows.SignLeft(view_->Tree().Level(item_));
    // Compared in 64 bits, before y is narrowed to int. With rows 20 high, y = -20 still passes
    // and y = -21 gives an empty rectangle.
    if (y < -height || y > view->height())
        return {}; // far off screen; no need for coordinates that may not fit
    // A row of a very long text may start far left of the viewport; what shows is its right part.
    const int left = static_cast<int>(std::clamp<std::int64_t>(x, -(1 << 24), 1 << 24));
    const QPoint origin = view->mapToGlobal(QPoint(left, static_cast<int>(y)));
    // The width reaches to the viewport's right edge: in a viewport 300 wide, left = 40 gives 260
    // and left = -500 gives 800. A row starting beyond that edge keeps a width of 1, not a
    // negative one.
    return QRect(origin, QSize(std::max(1, view->width() - left), height));
}

QAccessible::State OutlineItemAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const std::size_t row = Row();
    if (row == OutlineTree::noRow) {
        state.invisible = true;
        state.offscreen = true;
        return state;
    }
    const OutlineTree &tree = view_->Tree();
    state.selectable = true;
    state.focusable = true;
    if (tree.HasChildren(item_)) {
        state.expandable = true;
        state.expanded = tree.Expanded(item_);
        state.collapsed = !tree.Expanded(item_);
    }
    if (row == view_->CurrentRow()) {
        state.selected = true;
        state.focused = control_->hasFocus();
    }
    // Shown: the rows painting would draw, each at least partly in the viewport.
    const RowGeometry rows = view_->Geometry();
    const int height = view_->Area().viewport()->height();
    if (row < rows.FirstRowFrom(0) || row >= rows.EndRowTo(height - 1, tree.RowCount())) {
        state.invisible = true;
        state.offscreen = true;
    }
    return state;
}

void *OutlineItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast must come before the conversion to void *: the action interface is a separate base,
    // whose address may differ from that of this object.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

QStringList OutlineItemAccessible::actionNames() const
{
    if (Row() == OutlineTree::noRow || !view_->Tree().HasChildren(item_))
        return {};
    return { toggleAction() };
}

bool OutlineItemAccessible::offers(const QString &name) const
{
    return name == toggleAction() && !actionNames().isEmpty();
}

void OutlineItemAccessible::doAction(const QString &name)
{
    // Checked again at the time of the call, because the item may have gone since the caller read
    // the action names.
    if (!offers(name))
        return;
    // Asked over the accessibility bus, inside the loop like any input, so guarded as input is.
    Guard([this] { view_->Toggle(item_); });
}

QString OutlineItemAccessible::localizedActionName(const QString &name) const
{
    if (!offers(name))
        return {};
    // The action's name stays the same, while the label says what it would do now: collapse an
    // expanded item, expand a collapsed one.
    return view_->Tree().Expanded(item_) ? OutlineTexts::CollapseItem()
                                         : OutlineTexts::ExpandItem();
}

QString OutlineItemAccessible::localizedActionDescription(const QString &name) const
{
    return offers(name) ? OutlineTexts::ToggleItem() : QString();
}

} // namespace iniview
