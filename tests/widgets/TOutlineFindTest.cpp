/*
 * Drives a TOutline with synthetic events and checks its find field, its copying and its context
 * menu by the current item, the field's note, the painted pixels and the clipboard. A Window shows
 * an outline filled from a list of lines, and a Step describes a key press or typed text. run()
 * sends a Step to the outline or the field and then waits in settle(), since a search may still be
 * running when the key event returns. Steps in one Window build on each other: the field must be
 * open before a step goes to it, and a search starts from the item the last step left current.
 */
#include "widgets/outline/TOutline.h"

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

namespace {

using Strings = std::vector<std::string>;

// Height of an outline row in pixels, which turns row numbers into y coordinates: row 3 covers y
// 39 to 51. It also serves as the step sideways, as the text of f.ini is expected to start at x
// 13.
constexpr int rowHeight = 13;

// Hands the bytes on unconverted, so one list can mix UTF-8 and Windows-1251 lines. The leading
// tabs of a line give its level.
TStringList listOf(const Strings &lines)
{
    TStringList list;
    for (const std::string &line : lines)
        list.Add(line);
    return list;
}

// Items: 0 f.ini, 1 [Alpha], 2 key=one, 3 name=Two, 4 [Бета] (UTF-8), 5 путь=C:\ (Windows-1251),
// 6 [gamma], 7 KEY=three.
const Strings sample
    = { "f.ini", "\t[Alpha]", "\t\tkey=one", "\t\tname=Two", "\t[\xD0\x91\xD0\xB5\xD1\x82\xD0\xB0]",
          "\t\t\xEF\xF3\xF2\xFC=C:\\", "\t[gamma]", "\t\tKEY=three" };

// An outline in a window with a button after it, so focus has somewhere else to be.
struct Window
{
    // The layout gives the outline and the button to `window` as children, so they are destroyed
    // with it and `outline` needs no delete. Focus is set last, once the window is shown and
    // active.
    explicit Window(const Strings &lines)
    {
        auto *layout = new QVBoxLayout(&window);
        outline = new TOutline;
        outline->SetStyle(TOutline::otOwnerDraw);
        outline->SetOutlineStyle(TOutline::osPlusMinusText);
        layout->addWidget(outline);
        layout->addWidget(new QPushButton("b"));
        window.resize(400, 300);
        outline->SetLines(listOf(lines));
        window.show();
        QApplication::setActiveWindow(&window);
        outline->setFocus();
    }

    // Dereferences the pointer unchecked, so the field must have been opened before, by openFind
    // or by the menu.
    OutlineFindField &field() const { return *outline->FindField(); }
    // Until every search and count under way has reported.
    void settle() const
    {
        // A timeout of 20 seconds fails the test, but ASSERT_TRUE returns from this helper alone,
        // and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !outline->Searching(); }, 20000));
        QApplication::processEvents();
    }
    std::string current() const
    {
        const OutlineTree &tree = outline->Tree();
        // An outline without items has no row to ask for, so a fixed word stands in for its text.
        if (tree.RowCount() == 0)
            return "(empty)";
        return std::string(tree.Text(tree.ItemAtRow(outline->CurrentRow())));
    }

    QWidget window;
    TOutline *outline;
};

// Delivers the key straight to the widget and before returning, whatever has the focus. The result
// tells whether the event was accepted, which tests use to see that a key was taken.
bool press(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    const QString &text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// A step of a find case: keys to the control or to the find field, or text typed in the field.
struct Step
{
    // Decides which of the other members count: `key` and `modifiers` for control and field,
    // `text` for typed.
    enum { control, field, typed } to;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text = {};
};

// The same key can go to two places: f3 is pressed in the open field, f3OnControl on the outline
// itself, which is how a search is repeated after Escape has closed the field.
const Step openFind { Step::control, Qt::Key_F, Qt::ControlModifier },
    enter { Step::field, Qt::Key_Return },
    shiftEnter { Step::field, Qt::Key_Return, Qt::ShiftModifier }, f3 { Step::field, Qt::Key_F3 },
    shiftF3 { Step::field, Qt::Key_F3, Qt::ShiftModifier }, escape { Step::field, Qt::Key_Escape },
    f3OnControl { Step::control, Qt::Key_F3 },
    shiftF3OnControl { Step::control, Qt::Key_F3, Qt::ShiftModifier };

Step typed(const QString &text)
{
    return { Step::typed, Qt::Key_unknown, Qt::NoModifier, text };
}

// Settles after the whole step, not after each letter, so the letters of a typed text arrive while
// the search for the shorter text may still be under way.
void run(Window &w, const Step &step)
{
    if (step.to == Step::control) {
        press(w.outline, step.key, step.modifiers);
    } else if (step.to == Step::field) {
        press(w.field().Line(), step.key, step.modifiers);
    } else {
        // A line edit inserts the text of a key event, not its key code, so Key_unknown is enough.
        // An empty text sends nothing and the step just settles.
        for (const QChar c : step.text)
            press(w.field().Line(), Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
    w.settle();
}

// "key" matches items 2 and 7. From f.ini the search stops at item 2, "1 из 2"; Enter goes to item
// 7, "2 из 2"; another Enter wraps, "1 из 2, с начала". Typing looks at the current item too, so
// "F.I" finds f.ini without a wrap, while Enter starts past it, so the only match of "name" is
// found again with one.
TEST(TOutlineFind, FindsEveryItemAsShownFromTheCurrentOne)
{
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        std::string current;
        std::string note;
        bool notFound;
    };
    const Case cases[] = {
        { "typing finds the first match below, collapsed", { openFind, typed("key") }, "key=one",
            "1 из 2", false },
        { "a longer text stays on a current item that still matches",
            { openFind, typed("k"), typed("ey=") }, "key=one", "1 из 2", false },
        { "Enter goes on, ignoring case", { openFind, typed("key"), enter }, "KEY=three", "2 из 2",
            false },
        { "F3 in the field goes on", { openFind, typed("key"), f3 }, "KEY=three", "2 из 2", false },
        { "past the end wraps to the start", { openFind, typed("key"), enter, enter }, "key=one",
            "1 из 2, с начала", false },
        { "Shift+Enter goes back, wrapping to the end", { openFind, typed("key"), shiftEnter },
            "KEY=three", "2 из 2, с конца", false },
        { "Shift+F3 goes back", { openFind, typed("key"), enter, shiftF3 }, "key=one", "1 из 2",
            false },
        { "the only match, found again, wraps onto itself", { openFind, typed("name"), enter },
            "name=Two", "1 из 1, с начала", false },
        { "Cyrillic in UTF-8, other case", { openFind, typed(QString::fromUtf16(u"бЕТА")) },
            "[\xD0\x91\xD0\xB5\xD1\x82\xD0\xB0]", "1 из 1", false },
        { "Cyrillic in Windows-1251, other case",
            { openFind, typed(QString::fromUtf16(u"ПУТЬ=c:\\")) }, "\xEF\xF3\xF2\xFC=C:\\",
            "1 из 1", false },
        { "no match: the current item stays", { openFind, typed("zzz") }, "f.ini", "Не найдено",
            true },
        { "a longer text without match stays on the last match",
            { openFind, typed("key"), typed("x") }, "key=one", "Не найдено", true },
        { "Escape leaves the match current", { openFind, typed("three"), escape }, "KEY=three",
            "1 из 1", false },
        { "F3 on the control repeats the last search",
            { openFind, typed("key"), escape, f3OnControl }, "KEY=three", "2 из 2", false },
        { "Shift+F3 on the control goes back", { openFind, typed("key"), escape, shiftF3OnControl },
            "KEY=three", "2 из 2, с конца", false },
        { "a text found on the top item", { openFind, typed("F.I") }, "f.ini", "1 из 1", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that neither the current item nor the last searched text
        // carries over from the case before.
        Window w(sample);
        for (const Step &step : c.steps)
            run(w, step);
        EXPECT_EQ(w.current(), c.current);
        EXPECT_EQ(w.field().Note().toStdString(), c.note);
        EXPECT_EQ(w.field().NotFound(), c.notFound);
    }
}

TEST(TOutlineFind, ExpandsTheAncestorsOfAMatchAndNothingElse)
{
    Window w(sample);
    run(w, openFind);
    run(w, typed("three"));
    const OutlineTree &tree = w.outline->Tree();
    Strings rows;
    for (std::size_t row = 0; row < tree.RowCount(); ++row)
        rows.emplace_back(tree.Text(tree.ItemAtRow(row)));
    EXPECT_EQ(rows,
        (Strings {
            "f.ini", "[Alpha]", "[\xD0\x91\xD0\xB5\xD1\x82\xD0\xB0]", "[gamma]", "KEY=three" }));
    // Rows count shown items alone: KEY=three is item 7, but items 2, 3 and 5 stay hidden under
    // their collapsed sections, which leaves row 4.
    EXPECT_EQ(w.outline->CurrentRow(), 4u);
}

TEST(TOutlineFind, OpensOverTheCornerWithTheLastTextSelectedAndClosesBackToTheControl)
{
    Window w(sample);
    const QRect outlineGeometry = w.outline->geometry();
    run(w, openFind);
    // This reference is used after the field has closed and opened again, so the outline has to
    // hide the field and keep it, not delete it.
    OutlineFindField &field = w.field();
    EXPECT_TRUE(field.isVisible());
    // Asked of the window and not of the application, so the answer does not depend on the window
    // system having made the window active.
    EXPECT_EQ(w.window.focusWidget(), field.Line());
    EXPECT_EQ(field.parentWidget(), w.outline);
    // The viewport and the field are both children of the outline, so their geometries share one
    // coordinate system and can be compared directly.
    const QRect view = w.outline->viewport()->geometry();
    EXPECT_EQ(field.geometry().bottomRight(), view.bottomRight());
    EXPECT_TRUE(view.contains(field.geometry()));
    EXPECT_EQ(field.Line()->accessibleName(), "Найти");

    run(w, typed("name"));
    run(w, escape);
    EXPECT_FALSE(field.isVisible());
    EXPECT_EQ(w.window.focusWidget(), w.outline);
    EXPECT_EQ(w.current(), "name=Two");

    run(w, openFind);
    EXPECT_EQ(field.Line()->text(), "name");
    EXPECT_EQ(field.Line()->selectedText(), "name");
    EXPECT_EQ(w.outline->geometry(), outlineGeometry); // nothing of the form moved

    // The field takes no part in Tab's round, and with the field closed, typing on the
    // control still jumps to a visible row starting with the letter.
    run(w, escape);
    // Starts from the top, where the next row beginning with "[" is [Alpha]. Below name=Two,
    // current until here, it would be [Бета].
    press(w.outline, Qt::Key_Home);
    press(w.outline, Qt::Key_unknown, Qt::NoModifier, "[");
    EXPECT_EQ(w.current(), "[Alpha]");
    press(w.outline, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_NE(w.window.focusWidget(), field.Line());
    EXPECT_NE(w.window.focusWidget(), w.outline);
}

TEST(TOutlineFind, FindsNothingInAnEmptyOutline)
{
    Window w({});
    run(w, openFind);
    run(w, typed("a"));
    EXPECT_EQ(w.current(), "(empty)");
    EXPECT_TRUE(w.field().NotFound());
    EXPECT_EQ(w.field().Note(), "Не найдено");
    // Enter repeats the search with no item to start from, and must again end as not found.
    run(w, enter);
    EXPECT_TRUE(w.field().NotFound());
}

TEST(TOutlineFind, CountsAndFindsAcrossManyStretchesOfItems)
{
    // More items than one stretch of a search, with the only "needle" at the very end.
    Strings lines { "f.ini" };
    // Makes 100 sections of 200 keys. With the first and last lines that is 1 + 100 * 201 + 1 =
    // 20102 items, of which 20000 contain "=v".
    for (int section = 0; section < 100; ++section) {
        lines.push_back("\t[s" + std::to_string(section) + "]");
        for (int key = 0; key < 200; ++key)
            lines.push_back("\t\tk" + std::to_string(key) + "=v");
    }
    lines.push_back("\t\tneedle=1");
    Window w(lines);
    run(w, openFind);
    run(w, typed("needle"));
    EXPECT_EQ(w.current(), "needle=1");
    EXPECT_EQ(w.field().Note(), "1 из 1");
    run(w, typed("")); // nothing more typed: same text
    EXPECT_EQ(w.current(), "needle=1");
    EXPECT_EQ(w.field().Note(), "1 из 1");
    // Clearing the text leaves needle=1, the last item, current. The search for "=v" therefore
    // starts at the end and wraps to the first key; Shift+Enter from there wraps back to the last
    // one, number 20000.
    w.field().Line()->clear();
    run(w, typed("=v"));
    EXPECT_EQ(w.field().Note(), "1 из 20\u00a0000, с начала");
    EXPECT_EQ(w.current(), "k0=v");
    run(w, shiftEnter);
    EXPECT_EQ(w.field().Note(), "20\u00a0000 из 20\u00a0000, с конца");
    EXPECT_EQ(w.current(), "k199=v");
}

TEST(TOutlineFind, MarksTheMatchingPartOfTheCurrentRowWhileTheFieldIsOpen)
{
    Window w(sample);
    // Fixed colours make the pixel counts below independent of the desktop's theme.
    QPalette palette = w.outline->palette();
    palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    palette.setColor(QPalette::Base, QColor(255, 255, 255));
    w.outline->setPalette(palette);
    // Counts the pixels of exactly this colour in the first 200 columns of the current row.
    // name=Two is on row 3 once [Alpha] is expanded, so y runs from 39 to 51. The find field is a
    // child of the outline, not of the viewport, so the grab does not include it.
    auto pixels = [&](const QColor &colour) {
        const QImage image = w.outline->viewport()->grab().toImage();
        const int row = static_cast<int>(w.outline->CurrentRow());
        int count = 0;
        for (int y = row * rowHeight; y < (row + 1) * rowHeight; ++y) {
            for (int x = 0; x < 200; ++x)
                count += image.pixelColor(x, y) == colour;
        }
        return count;
    };
    const QColor highlight(0, 0, 128), match(255, 200, 0);
    run(w, openFind);
    run(w, typed("=tw"));
    ASSERT_EQ(w.current(), "name=Two");
    // Both counts must be taken before Escape. The same row stays current afterwards, so `plain`
    // measures the same strip without the match's mark.
    const int marked = pixels(highlight);
    const int matched = pixels(match);
    run(w, escape);
    const int plain = pixels(highlight);
    EXPECT_GT(marked, 0);
    EXPECT_LT(marked, plain - 10); // the matching part is cut out of the highlight
    EXPECT_GT(matched, 10); // and shown in the match's own colour
    EXPECT_EQ(pixels(match), 0); // only while the field is open
}

TEST(TOutlineFind, CopiesTheTextAndThePathAsShown)
{
    struct Case
    {
        const char *name;
        QString separator;
        // Keys pressed before the copy. Asterisk expands all eight items, End goes to KEY=three on
        // row 7, and two Ups reach the Windows-1251 entry on row 5.
        std::vector<Qt::Key> moves;
        Qt::KeyboardModifiers modifiers;
        // Expected as Unicode, whatever the bytes of the item. The path of the Windows-1251 entry
        // runs through a UTF-8 section, so each part has to be decoded by itself before they are
        // joined.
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
        w.outline->SetItemSeparator(c.separator);
        for (const Qt::Key key : c.moves)
            press(w.outline, key, Qt::NoModifier, key == Qt::Key_Asterisk ? "*" : "");
        // A known text first, so that a copy that does nothing cannot pass on what an earlier case
        // left in the clipboard.
        QGuiApplication::clipboard()->setText("before");
        // "\x03" is the control character that Ctrl+C carries as its text. The key must also be
        // reported as accepted.
        EXPECT_TRUE(press(w.outline, Qt::Key_C, c.modifiers, "\x03"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
    }

    // With no current item there is nothing to copy, and the clipboard must keep what it held.
    Window empty({});
    QGuiApplication::clipboard()->setText("before");
    press(empty.outline, Qt::Key_C, Qt::ControlModifier);
    press(empty.outline, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

// Finds an action by its exact text, without the shortcut. Callers use the result at once, so the
// text must match the menu's to the letter.
QAction *actionOf(QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    // FAIL() cannot be used here, as it returns without a value; ADD_FAILURE() records the failure
    // and lets the function return its pointer.
    ADD_FAILURE() << "no action " << text.toStdString();
    return nullptr;
}

TEST(TOutlineFind, OffersItsMenuOnARightClickAndOnTheMenuKey)
{
    Window w(sample);
    press(w.outline, Qt::Key_Plus, Qt::NoModifier, "+");
    // A right press on the row of [Бета] makes it current, then the menu comes.
    const QPointF at(3 * rowHeight, 2 * rowHeight + 6);
    // The point has y = 2 * 13 + 6 = 32, inside row 2, which is [Бета] once "+" has expanded
    // f.ini.
    QMouseEvent right(QEvent::MouseButtonPress, at, w.outline->viewport()->mapToGlobal(at),
        Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w.outline->viewport(), &right);
    // A mouse press sent by hand does not make Qt create the context menu event that a real click
    // brings, so it is sent separately.
    QContextMenuEvent menuEvent(
        QContextMenuEvent::Mouse, at.toPoint(), w.outline->viewport()->mapToGlobal(at.toPoint()));
    QApplication::sendEvent(w.outline->viewport(), &menuEvent);
    EXPECT_EQ(w.current(), "[\xD0\x91\xD0\xB5\xD1\x82\xD0\xB0]");
    QMenu *menu = w.outline->Menu();
    ASSERT_NE(menu, nullptr);
    // The event has already returned with the menu still open, so the menu must be shown without a
    // loop of its own; the rest of the test relies on that.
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
        (Strings { "Копировать Ctrl+C", "Копировать путь Ctrl+Shift+C", "Развернуть всё Ctrl+*",
            "Свернуть всё Ctrl+-", "Найти… Ctrl+F" }));

    actionOf(*menu, "Копировать путь")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf16(u"f.ini\\[Бета]"));
    actionOf(*menu, "Копировать")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf16(u"[Бета]"));
    // Triggering an action from code does not close the menu, so it is hidden by hand.
    menu->hide();

    // Expand all and Collapse all act as "*" and "-" on the file item, wherever the current
    // item is; the current item stays when it stays shown.
    actionOf(*menu, "Развернуть всё")->trigger();
    // All eight items have a row now. Collapsing leaves f.ini alone, and as [Бета] is no longer
    // shown, the current item moves up to it.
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

    actionOf(*menu, "Найти…")->trigger();
    ASSERT_NE(w.outline->FindField(), nullptr);
    EXPECT_TRUE(w.field().isVisible());
    run(w, escape);

    // The Menu key opens the same menu, once.
    EXPECT_TRUE(press(w.outline, Qt::Key_Menu));
    EXPECT_TRUE(menu->isVisible());
    // Below the start of the current row's text: f.ini, on the first row.
    EXPECT_EQ(menu->pos(), w.outline->viewport()->mapToGlobal(QPoint(rowHeight, rowHeight)));
    // A second menu built for the key, instead of the one from the right click, would be counted
    // here.
    EXPECT_EQ(w.outline->findChildren<QMenu *>().size(), 1);
    menu->hide();
}

// Calls press() directly because run() would settle after the typing, and the list has to be
// replaced before the search is waited for.
TEST(TOutlineFind, DropsASearchUnderWayWhenRefilled)
{
    Window w(sample);
    run(w, openFind);
    for (const QChar c : QString("key"))
        press(w.field().Line(), Qt::Key_unknown, Qt::NoModifier, QString(c));
    w.outline->SetLines(listOf({ "g.ini", "\tkey" }));
    EXPECT_FALSE(w.outline->Searching());
    // Runs the event loop, so that a late result of the dropped search would have its chance to
    // arrive before the check.
    w.settle();
    EXPECT_EQ(w.current(), "g.ini"); // nothing of the old search arrived
    // The field keeps its text over the refill, so Enter searches the new list for "key" and finds
    // it below g.ini without a wrap.
    run(w, enter);
    EXPECT_EQ(w.current(), "key");
    EXPECT_EQ(w.field().Note(), "1 из 1");
}

} // namespace
