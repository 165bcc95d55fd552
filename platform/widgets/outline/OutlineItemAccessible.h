#pragma once

#include "core/tree/OutlineTree.h"

#include <QAccessibleInterface>
#include <QPointer>

class QWidget;

namespace iniview {

class OutlineView;

// One item of an outline control as assistive technology sees it: a tree item named by its
// shown text, described by its level (OutlineTexts::ItemLevel), expandable with its expanded or
// collapsed state, selected (and focused while the control has the focus) when current. An item
// with children offers the toggle action, which expands or collapses it as Enter does on the
// current item. Valid while the item exists, visible or not: a reader may still ask about a row
// it was told of (the one that had the focus, say) after the row was collapsed away, and is then
// told of a hidden (invisible, off screen) item that offers no action. It reads the control
// afresh on every call and keeps no copy.
class OutlineItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // An item of `view`, whose widget is `control`.
    OutlineItemAccessible(QWidget *control, OutlineView *view, OutlineTree::Item item);

    // The visible row of the item, or OutlineTree::noRow.
    std::size_t Row() const;

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // The toggle action (QAccessibleActionInterface::toggleAction) while the item has children
    // and is visible, else none.
    QStringList actionNames() const override;
    // Toggles the item through OutlineView::Toggle, with a failure shown by the application
    // frame as any input's; an action not offered does nothing.
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    // In the viewer's language: what the toggle does now (expand or collapse), and in general.
    QString localizedActionName(const QString &name) const override;
    QString localizedActionDescription(const QString &name) const override;

private:
    // Whether `name` is an action the item offers now.
    bool offers(const QString &name) const;
    // The view, while its widget is there.
    OutlineView *view() const { return control_ ? view_ : nullptr; }

    QPointer<QWidget> control_;
    OutlineView *view_;
    OutlineTree::Item item_;
};

} // namespace iniview
