#include "widgets/outline/OutlineCommands.h"

#include "OutlineWindow.h"
#include "QtPrinters.h"
#include "TestApplication.h"
#include "core/lines/TStringList.h"
#include "widgets/outline/OutlineFindField.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace iniview;
using namespace iniview::testing;

namespace {

TEST(OutlineCommands, CopiesTheTextAndThePathAsShown)
{
    struct Case
    {
        const char *name;
        QString separator;
        // Keys pressed without modifiers before the copy, to reach the item. "*" expands the whole
        // tree and End goes to the last row, KEY=three; two steps up then pass [gamma] and stop on
        // the entry in Windows-1251.
        std::vector<Qt::Key> moves;
        Qt::KeyboardModifiers modifiers;
        QString copied;
    };
    const Case cases[] = {
        { "the file item", "\\", {}, Qt::ControlModifier, "f.ini" },
        { "an entry in Windows-1251", "\\",
            { Qt::Key_Asterisk, Qt::Key_End, Qt::Key_Up, Qt::Key_Up }, Qt::ControlModifier,
            QString::fromUtf16(u"путь=C:\\") },
        { "its path", "\\", { Qt::Key_Asterisk, Qt::Key_End, Qt::Key_Up, Qt::Key_Up },
            Qt::ControlModifier | Qt::ShiftModifier,
            QString::fromUtf16(u"f.ini\\[Бета]\\путь=C:\\") },
        { "a path by another separator", "/", { Qt::Key_Asterisk, Qt::Key_End },
            Qt::ControlModifier | Qt::ShiftModifier, "f.ini/[gamma]/KEY=three" },
        { "the path of the top item", "\\", {}, Qt::ControlModifier | Qt::ShiftModifier, "f.ini" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window w(sample);
        // The separator joins the levels of a copied path: with "/" the last entry gives
        // "f.ini/[gamma]/KEY=three".
        w.outline->SetItemSeparator(c.separator);
        for (const Qt::Key key : c.moves)
            press(w.outline, key, Qt::NoModifier, key == Qt::Key_Asterisk ? "*" : "");
        // Overwrites what the case before copied, so a copy that does nothing cannot pass on an
        // old text.
        QGuiApplication::clipboard()->setText("before");
        // "\x03" is the control character that Ctrl+C carries as its text.
        EXPECT_TRUE(press(w.outline, Qt::Key_C, c.modifiers, "\x03"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
    }

    // With no items there is nothing to copy, and both commands must leave the clipboard as it
    // was.
    Window empty({});
    QGuiApplication::clipboard()->setText("before");
    press(empty.outline, Qt::Key_C, Qt::ControlModifier);
    press(empty.outline, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

// Compares the whole text, so "Копировать" does not find "Копировать путь", which begins with the
// same word.
QAction *actionOf(QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    ADD_FAILURE() << "no action " << text.toStdString();
    return nullptr;
}

TEST(OutlineCommands, OffersItsMenuOnARightClickAndOnTheMenuKey)
{
    Window w(sample);
    press(w.outline, Qt::Key_Plus, Qt::NoModifier, "+");
    // A right press on the row of [Бета] makes it current, then the menu comes.
    const QPointF at(3 * rowHeight, 2 * rowHeight + 6);
    QMouseEvent right(QEvent::MouseButtonPress, at, w.outline->viewport()->mapToGlobal(at),
        Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w.outline->viewport(), &right);
    QContextMenuEvent menuEvent(
        QContextMenuEvent::Mouse, at.toPoint(), w.outline->viewport()->mapToGlobal(at.toPoint()));
    QApplication::sendEvent(w.outline->viewport(), &menuEvent);
    EXPECT_EQ(w.current(), "[\xD0\x91\xD0\xB5\xD1\x82\xD0\xB0]");
    QMenu *menu = w.outline->Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());

    Strings shown;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator()) {
            shown.push_back(
                (action->text() + " " + action->shortcut().toString(QKeySequence::NativeText))
                    .toStdString());
        }
    }
    EXPECT_EQ(shown,
        (Strings { "Развернуть +", "Свернуть -", "Копировать Ctrl+C",
            "Копировать путь Ctrl+Shift+C", "Развернуть всё Ctrl+*", "Свернуть всё Ctrl+-",
            "Найти… Ctrl+F", "Найти далее F3", "Найти ранее Shift+F3" }));

    actionOf(*menu, "Копировать путь")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf16(u"f.ini\\[Бета]"));
    actionOf(*menu, "Копировать")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf16(u"[Бета]"));
    menu->hide();

    // Expand all and Collapse all act as "*" and "-" on the file item, wherever the current
    // item is; the current item stays when it stays shown.
    actionOf(*menu, "Развернуть всё")->trigger();
    EXPECT_EQ(w.outline->Tree().RowCount(), sample.size());
    EXPECT_EQ(w.current(), "[\xD0\x91\xD0\xB5\xD1\x82\xD0\xB0]");
    actionOf(*menu, "Свернуть всё")->trigger();
    EXPECT_EQ(w.outline->Tree().RowCount(), 1u);
    EXPECT_EQ(w.current(), "f.ini");
    // Their keys do the same.
    press(w.outline, Qt::Key_Asterisk, Qt::ControlModifier | Qt::ShiftModifier, "*");
    EXPECT_EQ(w.outline->Tree().RowCount(), sample.size());
    press(w.outline, Qt::Key_Minus, Qt::ControlModifier, "-");
    EXPECT_EQ(w.outline->Tree().RowCount(), 1u);

    // Expand and collapse act on the current item, as "+" and "-" do; each is offered only
    // where it changes something.
    press(w.outline, Qt::Key_Menu);
    EXPECT_TRUE(actionOf(*menu, "Развернуть")->isEnabled());
    EXPECT_FALSE(actionOf(*menu, "Свернуть")->isEnabled());
    actionOf(*menu, "Развернуть")->trigger();
    EXPECT_EQ(w.outline->Tree().RowCount(), 4u);
    press(w.outline, Qt::Key_Menu);
    EXPECT_FALSE(actionOf(*menu, "Развернуть")->isEnabled());
    EXPECT_TRUE(actionOf(*menu, "Свернуть")->isEnabled());
    actionOf(*menu, "Свернуть")->trigger();
    EXPECT_EQ(w.outline->Tree().RowCount(), 1u);
    menu->hide();

    actionOf(*menu, "Найти…")->trigger();
    ASSERT_NE(w.outline->FindField(), nullptr);
    EXPECT_TRUE(w.field().isVisible());
    run(w, typed("key"));
    run(w, escape);
    ASSERT_EQ(w.current(), "key=one");
    actionOf(*menu, "Найти далее")->trigger();
    w.settle();
    EXPECT_EQ(w.current(), "KEY=three");
    actionOf(*menu, "Найти ранее")->trigger();
    w.settle();
    EXPECT_EQ(w.current(), "key=one");
    press(w.outline, Qt::Key_Home);
    press(w.outline, Qt::Key_Minus, Qt::NoModifier, "-");
    // What the steps above posted is handled before the next key, as it is before a user's.
    QApplication::processEvents();

    // The Menu key opens the same menu, once.
    EXPECT_TRUE(press(w.outline, Qt::Key_Menu));
    EXPECT_TRUE(menu->isVisible());
    // Below the start of the current row's text: f.ini, on the first row.
    EXPECT_EQ(menu->pos(), w.outline->viewport()->mapToGlobal(QPoint(rowHeight, rowHeight)));
    EXPECT_EQ(w.outline->findChildren<QMenu *>().size(), 1);
    menu->hide();
}

} // namespace

namespace {

TEST(OutlineCommands, EnablesWhatNeedsAnItemOnlyWhileThereIsOneAndTakesInTheWindowsCommands)
{
    Window w({});
    // A command of the window's, added to the control, is in its menu after the control's own.
    QAction reload("Обновить");
    reload.setShortcut(Qt::Key_F5);
    w.outline->addAction(&reload);
    int reloads = 0;
    QObject::connect(&reload, &QAction::triggered, [&reloads] { ++reloads; });

    auto enabled = [&w] {
        Strings states;
        press(w.outline, Qt::Key_Menu);
        for (const QAction *action : w.outline->Menu()->actions()) {
            if (!action->isSeparator())
                states.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " -"));
        }
        w.outline->Menu()->hide();
        return states;
    };
    EXPECT_EQ(enabled(),
        (Strings { "Развернуть -", "Свернуть -", "Копировать -", "Копировать путь -",
            "Развернуть всё -", "Свернуть всё -", "Найти… -", "Найти далее -", "Найти ранее -",
            "Обновить" }));
    w.outline->SetLines(listOf(sample));
    EXPECT_EQ(enabled(),
        (Strings { "Развернуть", "Свернуть -", "Копировать", "Копировать путь", "Развернуть всё",
            "Свернуть всё", "Найти…", "Найти далее", "Найти ранее", "Обновить" }));
    w.outline->Clear();
    EXPECT_EQ(enabled().front(), "Развернуть -");
    EXPECT_EQ(enabled()[2], "Копировать -");

    // The keys are the actions' own: a disabled command's keys do nothing.
    QGuiApplication::clipboard()->setText("before");
    press(w.outline, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    press(w.outline, Qt::Key_F5);
    EXPECT_EQ(reloads, 1);
}

TEST(OutlineCommands, AnswerTheDesktopsStandardKeysToo)
{
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *current; // after the key, from f.ini with "key" searched
    };
    // Searched once from f.ini: key=one; the next, KEY=three; the one before, key=one again.
    const Case cases[] = {
        { "Ctrl+G finds the next", Qt::Key_G, Qt::ControlModifier, "KEY=three" },
        { "F3 finds the next", Qt::Key_F3, Qt::NoModifier, "KEY=three" },
        { "Shift+F3 finds the one before", Qt::Key_F3, Qt::ShiftModifier, "KEY=three" },
        { "Ctrl+Shift+G finds the one before", Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier,
            "KEY=three" },
        { "Ctrl+Insert copies", Qt::Key_Insert, Qt::ControlModifier, "key=one" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window w(sample);
        run(w, openFind);
        run(w, typed("key"));
        // Closes the field but keeps its text as the last search, which the keys sent to the
        // control then repeat.
        run(w, escape);
        ASSERT_EQ(w.current(), "key=one");
        QGuiApplication::clipboard()->setText("before");
        press(w.outline, c.key, c.modifiers);
        // A search finishes as the event loop turns, so the current item is read only after that.
        w.settle();
        EXPECT_EQ(w.current(), c.current);
        if (c.key == Qt::Key_Insert) {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "key=one");
        }
    }
}

} // namespace
