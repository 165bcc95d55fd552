// What screen readers are given of the outline control: the tree's name, each item's role, states
// and action, and what the action does to the control.

#include "widgets/outline/OutlineAccessible.h"

#include "OutlineTesting.h"
#include "QtPrinters.h"
#include "widgets/outline/TOutline.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include <string>

using namespace iniview;
using namespace iniview::testing;
using namespace iniview::testing::keys;

namespace {

// Items: f, [a] with k1 and k2, [b] with x, [c] without children.
const Strings lines = { "f", "\t[a]", "\t\tk1", "\t\tk2", "\t[b]", "\t\tx", "\t[c]" };

// Qt keeps the interface in its own cache and owns it, so callers must not delete it.
QAccessibleInterface *treeOf(TOutline &outline)
{
    return QAccessible::queryAccessibleInterface(&outline);
}

// The visible item named `text`.
QAccessibleInterface *itemOf(TOutline &outline, const QString &text)
{
    // The tree's children are the shown rows in one flat list whatever their level: "k1" is a
    // child of the tree and not of "[a]".
    QAccessibleInterface *tree = treeOf(outline);
    for (int i = 0; i < tree->childCount(); ++i) {
        if (tree->child(i)->text(QAccessible::Name) == text)
            return tree->child(i);
    }
    // The failure is recorded here and null returned, so callers assert on the result before using
    // it.
    ADD_FAILURE() << "no row " << text.toStdString();
    return nullptr;
}

TEST(OutlineAccessible, TheTreeIsNamedInRussianUnlessTheControlIsNamed)
{
    const auto outline = outlineOf(lines);
    QAccessibleInterface *tree = treeOf(*outline);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    EXPECT_EQ(tree->text(QAccessible::Name), "Структура файла");
    outline->setAccessibleName("Sections");
    // Read through the same interface as before, so the name is looked up at each call and not
    // fixed when the interface is made.
    EXPECT_EQ(tree->text(QAccessible::Name), "Sections");
}

TEST(OutlineAccessible, ItemsWithChildrenOfferAToggleNamedForWhatItDoesNow)
{
    const auto outline = outlineOf(lines);
    press(*outline, plus);
    press(*outline, down);
    press(*outline, plus); // f and [a] expanded, [a] current
    // `name` is what a toggle would do now: "Свернуть" (collapse) on an expanded item,
    // "Развернуть" (expand) on a collapsed one. `level` counts from 1, one more than the tabs
    // before the item in `lines`, so "\t\tk1" is at level 3.
    const struct
    {
        const char *item;
        QStringList actions;
        const char *name;
        unsigned level;
        bool expandable, expanded;
    } cases[] = {
        { "f", { "Toggle" }, "Свернуть", 1, true, true },
        { "[a]", { "Toggle" }, "Свернуть", 2, true, true },
        { "k1", {}, "", 3, false, false },
        { "[b]", { "Toggle" }, "Развернуть", 2, true, false },
        { "[c]", {}, "", 2, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        QAccessibleInterface *item = itemOf(*outline, c.item);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->role(), QAccessible::TreeItem);
        EXPECT_EQ(item->text(QAccessible::Description), QString("уровень %1").arg(c.level));
        EXPECT_EQ(item->state().expandable, c.expandable);
        EXPECT_EQ(item->state().expanded, c.expanded);
        // Collapsed is not simply the opposite of expanded: an item without children, such as
        // "[c]", has neither state.
        EXPECT_EQ(item->state().collapsed, c.expandable && !c.expanded);
        // Items without children have an action interface as well; it just lists no actions and
        // gives empty names.
        QAccessibleActionInterface *action = item->actionInterface();
        ASSERT_TRUE(action);
        EXPECT_EQ(action->actionNames(), c.actions);
        // The action's key stays "Toggle" in any language, and the localized calls turn it into
        // the text a user hears.
        const QString toggle = QAccessibleActionInterface::toggleAction();
        EXPECT_EQ(action->localizedActionName(toggle), c.name);
        EXPECT_EQ(action->localizedActionDescription(toggle),
            c.actions.isEmpty() ? "" : "Развернуть или свернуть элемент");
    }
}

TEST(OutlineAccessible, TheToggleExpandsAndCollapsesAsTheControlDoes)
{
    const auto outline = outlineOf(lines);
    press(*outline, plus);
    press(*outline, down);
    press(*outline, plus);
    press(*outline, down); // k1 current
    // In these rows "-" marks an expanded item, "+" a collapsed one, no sign one without children,
    // and a trailing "*" the current row.
    ASSERT_EQ(rowsOf(*outline), (Strings { "-f", "-[a]", "k1*", "k2", "+[b]", "[c]" }));
    // The steps run on one outline, each starting from the rows the step before it left, so their
    // order matters.
    const struct
    {
        const char *item;
        Strings rows;
    } steps[] = {
        { "[b]", { "-f", "-[a]", "k1*", "k2", "-[b]", "x", "[c]" } },
        { "x", { "-f", "-[a]", "k1*", "k2", "-[b]", "x", "[c]" } }, // no children: no change
        { "[b]", { "-f", "-[a]", "k1*", "k2", "+[b]", "[c]" } },
        // The current row goes into the item collapsed over it.
        { "[a]", { "-f", "+[a]*", "+[b]", "[c]" } },
        { "f", { "+f*" } },
        { "f", { "-f*", "+[a]", "+[b]", "[c]" } },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.item);
        // Looked up again for each step, because the toggles change which rows exist and where
        // they are.
        QAccessibleInterface *item = itemOf(*outline, step.item);
        ASSERT_TRUE(item);
        item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(rowsOf(*outline), step.rows);
    }
}

TEST(OutlineAccessible, AnItemHiddenSinceAClientAskedForItOffersAndDoesNothing)
{
    const auto outline = outlineOf(lines);
    press(*outline, plus);
    QAccessibleInterface *section = itemOf(*outline, "[a]");
    ASSERT_TRUE(section);
    press(*outline, minus); // [a] goes from view
    // Still there for a reader told of it before: a hidden item, not a path the bridge rejects.
    EXPECT_TRUE(section->isValid());
    EXPECT_EQ(section->text(QAccessible::Name), "[a]");
    EXPECT_TRUE(section->state().invisible);
    EXPECT_TRUE(section->state().offscreen);
    EXPECT_FALSE(section->state().selected);
    EXPECT_FALSE(section->state().invalid);
    EXPECT_EQ(section->rect(), QRect());
    QAccessibleActionInterface *action = section->actionInterface();
    ASSERT_TRUE(action);
    EXPECT_EQ(action->actionNames(), QStringList());
    action->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(rowsOf(*outline), (Strings { "+f*" }));
    press(*outline, plus);
    EXPECT_EQ(rowsOf(*outline), (Strings { "-f*", "+[a]", "+[b]", "[c]" })); // [a] not expanded
}

} // namespace
