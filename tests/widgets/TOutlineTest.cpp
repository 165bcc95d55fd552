#include "widgets/outline/TOutline.h"

#include "OutlineTesting.h"
#include "QtPrinters.h"
#include "TestApplication.h"
#include "core/failures/EOutlineError.h"
#include "core/lines/TStringList.h"
#include "text/DisplayText.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace iniview;
using namespace iniview::testing;
using namespace iniview::testing::keys;

namespace {

TEST(TOutline, RunsInTheTestProgramsApplication)
{
    // test_support makes the application object before the first test: a widget application
    // on the headless platform, so these tests paint the same on any machine.
    TestApplication();
    // The cast tells a full widget application from a plain core or GUI one; widgets cannot be
    // created without the former.
    EXPECT_NE(qobject_cast<QApplication *>(QCoreApplication::instance()), nullptr);
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}

// The number of leading tabs is the depth: f.ini holds [a], [b] and [c], and g is a second top
// item. [c] and g have no children, which gives the tables a leaf on both levels. Fully expanded,
// the rows are numbered 0 (f.ini) to 7 (g).
const Strings sample = { "f.ini", "\t[a]", "\t\tk1", "\t\tk2", "\t[b]", "\t\tx", "\t[c]", "g" };

// What each key does is the cursor's (OutlineCursorTest); here, that each key of the binding
// table reaches its command, from the main keys and the keypad, Shift held or not.
TEST(TOutline, TurnsEachKeyIntoItsCommand)
{
    struct Case
    {
        const char *name;
        std::vector<Key> keys;
        Strings rows;
    };
    const Key shiftPlus { Qt::Key_Plus, "+", Qt::ShiftModifier };
    const Key shiftStar { Qt::Key_Asterisk, "*", Qt::ShiftModifier };
    const Key ctrlDown { Qt::Key_Down, {}, Qt::ControlModifier };
    const Case cases[] = {
        { "Enter toggles", { enter }, { "-f.ini*", "+[a]", "+[b]", "[c]", "g" } },
        { "keypad Enter toggles", { keypadEnter }, { "-f.ini*", "+[a]", "+[b]", "[c]", "g" } },
        { "+ expands", { plus }, { "-f.ini*", "+[a]", "+[b]", "[c]", "g" } },
        { "keypad +", { keypadPlus }, { "-f.ini*", "+[a]", "+[b]", "[c]", "g" } },
        { "+ with Shift", { shiftPlus }, { "-f.ini*", "+[a]", "+[b]", "[c]", "g" } },
        { "- collapses", { star, minus }, { "+f.ini*", "g" } },
        { "keypad -", { plus, keypadMinus }, { "+f.ini*", "g" } },
        { "* expands all below", { star },
            { "-f.ini*", "-[a]", "k1", "k2", "-[b]", "x", "[c]", "g" } },
        { "keypad * on a child", { plus, down, keypadStar },
            { "-f.ini", "-[a]*", "k1", "k2", "+[b]", "[c]", "g" } },
        { "* with Shift", { shiftStar },
            { "-f.ini*", "-[a]", "k1", "k2", "-[b]", "x", "[c]", "g" } },
        { "Down, Up", { plus, down, down, up }, { "-f.ini", "+[a]*", "+[b]", "[c]", "g" } },
        { "Ctrl+Down is not Down", { plus, ctrlDown }, { "-f.ini*", "+[a]", "+[b]", "[c]", "g" } },
        { "End, Home", { star, end, home },
            { "-f.ini*", "-[a]", "k1", "k2", "-[b]", "x", "[c]", "g" } },
        { "Page Down: a page of the 3 rows on screen", { star, pageDown },
            { "-f.ini", "-[a]", "k1", "k2*", "-[b]", "x", "[c]", "g" } },
        { "Page Up", { star, end, pageUp },
            { "-f.ini", "-[a]", "k1", "k2", "-[b]*", "x", "[c]", "g" } },
        { "Left, Right", { star, down, down, left, right },
            { "-f.ini", "-[a]", "k1*", "k2", "-[b]", "x", "[c]", "g" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto outline = outlineOf(sample, 3);
        for (const Key &key : c.keys)
            EXPECT_TRUE(press(*outline, key));
        EXPECT_EQ(rowsOf(*outline), c.rows);
    }
}

TEST(TOutline, KeepsTheCurrentRowScrolledIntoView)
{
    // With 8 rows and room for 3, the top row can be at most 8 - 3 = 5, which is where End must
    // leave the scroll bar.
    const auto outline = outlineOf(sample, 3);
    outline->show();
    press(*outline, star);
    press(*outline, end);
    EXPECT_EQ(outline->verticalScrollBar()->value(), 5); // rows 5 to 7 on screen
    // From row 7, three steps up reach 6, 5 and 4. Rows 6 and 5 are already on screen, so the view
    // stays put; row 4 lies just above it and moves the top from 5 to 4, no further.
    press(*outline, up);
    press(*outline, up);
    press(*outline, up);
    EXPECT_EQ(outline->verticalScrollBar()->value(), 4);
    press(*outline, home);
    EXPECT_EQ(outline->verticalScrollBar()->value(), 0);
}

TEST(TOutline, LeavesTabAndShiftTabToTheFocusChain)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Created without a parent: adding it to the window's layout makes the window its owner, so
    // the test must not delete it.
    auto *outline = new TOutline;
    auto *button = new QPushButton("b");
    layout->addWidget(outline);
    layout->addWidget(button);
    window.show();
    outline->SetLines(listOf(sample));
    outline->setFocus();
    // The window's own focus widget is asked instead of the application's, because it is known
    // even when the window is not the active one.
    ASSERT_EQ(window.focusWidget(), outline);
    EXPECT_EQ(outline->focusPolicy(), Qt::StrongFocus);

    press(*outline, Key { Qt::Key_Tab, "\t" });
    EXPECT_EQ(window.focusWidget(), button);
    outline->setFocus();
    // The focus chain is a ring of two widgets, so going backwards from the outline also arrives
    // at the button.
    press(*outline, Key { Qt::Key_Backtab, {}, Qt::ShiftModifier });
    EXPECT_EQ(window.focusWidget(), button);
    // Neither key may be taken as typed text or navigation: the rows are as they were after
    // filling.
    EXPECT_EQ(rowsOf(*outline), (Strings { "+f.ini*", "g" }));
}

TEST(TOutline, AnswersTheMouse)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto owned = outlineOf(sample);
    TOutline &outline = *owned;
    // The layout hands the outline to the window, so the unique_ptr has to let go first or it
    // would be deleted twice. The reference taken above stays valid as long as the window lives.
    layout->addWidget(owned.release());
    auto *button = new QPushButton("b");
    layout->addWidget(button);
    window.show();
    // The focus starts elsewhere, so that the check after the first click proves that the click
    // moved it.
    button->setFocus();

    // A press on a row makes it current and takes the focus.
    click(outline, textAt(1, 1));
    EXPECT_EQ(rowsOf(outline), (Strings { "+f.ini", "g*" }));
    EXPECT_EQ(window.focusWidget(), &outline);
    click(outline, { 250, 5 * rowHeight }); // below the last row: nothing
    EXPECT_EQ(rowsOf(outline), (Strings { "+f.ini", "g*" }));
    click(outline, { 250, 0 }); // right of the text is still the row
    EXPECT_EQ(rowsOf(outline), (Strings { "+f.ini*", "g" }));

    // A double-click on a row toggles it.
    doubleClick(outline, textAt(0, 1));
    EXPECT_EQ(rowsOf(outline), (Strings { "-f.ini*", "+[a]", "+[b]", "[c]", "g" }));
    // Screen rows count from 0 and levels from 1, so this is [a], the first child of f.ini.
    // Double-clicking it also moves the current row there.
    doubleClick(outline, textAt(1, 2));
    EXPECT_EQ(rowsOf(outline), (Strings { "-f.ini", "-[a]*", "k1", "k2", "+[b]", "[c]", "g" }));

    // A press on the sign toggles that item.
    click(outline, signAt(4, 2));
    // With [a] open, [b] has moved down to row 4. The press on its sign both expands it and makes
    // it current, taking the mark from [a].
    EXPECT_EQ(
        rowsOf(outline), (Strings { "-f.ini", "-[a]", "k1", "k2", "-[b]*", "x", "[c]", "g" }));
    click(outline, textAt(5, 3));
    EXPECT_EQ(
        rowsOf(outline), (Strings { "-f.ini", "-[a]", "k1", "k2", "-[b]", "x*", "[c]", "g" }));
    // Collapsing the item that holds the current row makes that item current.
    click(outline, signAt(0, 1));
    // The current row was x, two levels below f.ini. Once it is hidden, the current row moves up
    // to the item that was collapsed, not to the nearest parent [b].
    EXPECT_EQ(rowsOf(outline), (Strings { "+f.ini*", "g" }));
    // A press on the empty slot of an item without children only makes it current.
    click(outline, signAt(1, 1));
    EXPECT_EQ(rowsOf(outline), (Strings { "+f.ini", "g*" }));
}

TEST(TOutline, ScrollsWithTheWheel)
{
    const auto outline = outlineOf(sample, 3);
    outline->show();
    press(*outline, star);
    const QPointF at(20, 20);
    // An angle delta of -120 is one notch of an ordinary wheel turned towards the user, which
    // scrolls down. The event goes to the viewport, since a scroll area receives its wheel events
    // there.
    QWheelEvent wheel(at, outline->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(outline->viewport(), &wheel);
    // How many rows a notch scrolls is a setting of the application, so the test asks for some
    // movement and not for an exact value.
    EXPECT_GT(outline->verticalScrollBar()->value(), 0);
    // Wheel scrolling moves the view alone; the current row stays at 0 even if it leaves the
    // screen.
    EXPECT_EQ(outline->CurrentRow(), 0u);
}

TEST(TOutline, JumpsToTheRowThatStartsWithTheTypedText)
{
    // The rows mix encodings on purpose: row 3 is UTF-8, row 4 is Windows-1251, and row 6 starts
    // with a byte-order mark. That last literal is split because the "b" of "bom" would otherwise
    // be read as another digit of the hex escape.
    const auto outline
        = outlineOf({ "f.ini", "\tBanana", "\tberry", "\t\xD0\x90\xD1\x80\xD0\xB1\xD1\x83\xD0\xB7",
            "\t\xE0\xEF\xE5\xEB\xFC\xF1\xE8\xED", "\tbark",
            "\t\xEF\xBB\xBF"
            "bom" });
    press(*outline, plus);
    type(*outline, "b");
    EXPECT_EQ(outline->CurrentRow(), 1u); // Banana, case-insensitive
    type(*outline, "e");
    EXPECT_EQ(outline->CurrentRow(), 2u); // "be": berry
    type(*outline, "x");
    EXPECT_EQ(outline->CurrentRow(), 2u); // "bex": nothing, stays
    // The pause is long enough for the typed text to be forgotten. Without it the next letter
    // would extend "bex" to "bexb" and find nothing.
    QThread::msleep(1100);
    // The current row, berry, starts with "b" itself, yet a new text must move on from it: the
    // search starts at the row after the current one, passes the two Cyrillic rows and finds bark.
    type(*outline, "b");
    EXPECT_EQ(outline->CurrentRow(), 5u); // a new "b" after the pause: the next one, bark
    QThread::msleep(1100);
    type(*outline, "bo");
    EXPECT_EQ(outline->CurrentRow(), 6u); // the mark before "bom" is not shown
    QThread::msleep(1100);
    // The search also wraps here: the current row is 6, the last one, and the match is row 3.
    type(*outline, QString::fromUtf16(u"а")); // lowercase Cyrillic a
    EXPECT_EQ(outline->CurrentRow(), 3u); // "Арбуз" in UTF-8
    QThread::msleep(1100);
    type(*outline, QString::fromUtf16(u"АП"));
    EXPECT_EQ(outline->CurrentRow(), 4u); // "апельсин" in Windows-1251
    QThread::msleep(1100);
    type(*outline, "F");
    EXPECT_EQ(outline->CurrentRow(), 0u); // wraps around
}

TEST(TOutline, ShowsScrollBarsOnlyWhenNeeded)
{
    const std::string wide(80, 'W');
    const auto outline = outlineOf({ "f", "\t" + wide, "\tb", "\tc", "\td" }, 3);
    outline->show();
    // Scroll bars are shown and hidden as layout events are handled, so those events have to run
    // before visibility is read.
    QApplication::processEvents();
    EXPECT_FALSE(outline->verticalScrollBar()->isVisible());
    EXPECT_FALSE(outline->horizontalScrollBar()->isVisible());

    press(*outline, plus); // five rows in three, and the wide one
    QApplication::processEvents();
    EXPECT_TRUE(outline->verticalScrollBar()->isVisible());
    EXPECT_TRUE(outline->horizontalScrollBar()->isVisible());
    // The bar's maximum plus the viewport width is the farthest pixel that can be scrolled to. It
    // must cover the child's text, which starts two row heights in because its level is 2.
    EXPECT_GE(outline->horizontalScrollBar()->maximum() + outline->viewport()->width(),
        2 * rowHeight + inkWidthOf(QString::fromStdString(wide)));

    press(*outline, minus); // collapsing shrinks the extent again
    QApplication::processEvents();
    EXPECT_FALSE(outline->verticalScrollBar()->isVisible());
    EXPECT_FALSE(outline->horizontalScrollBar()->isVisible());
}

// The horizontal extent is Qt's own width of the text as it is shown, whatever its encoding
// (the test font has no kerning, so the widths of the characters add up).
TEST(TOutline, MeasuresTheWidthOfTheShownCharacters)
{
    // Repeats a piece of text, returning the same type it was given, so that one helper builds
    // both the raw bytes (std::string) and the expected characters (QString).
    const auto times = [](const auto &period, int count) {
        std::decay_t<decltype(period)> all;
        for (int i = 0; i < count; ++i)
            all += period;
        return all;
    };
    const std::string cyrillic
        = times(std::string("\xea\xeb\xfe\xf7=\xe7\xed\xe0\xf7\xe5\xed\xe8\xe5; "), 40);
    const QString shownCyrillic = times(QString::fromUtf8("ключ=значение; "), 40);
    // Each case pairs the bytes of a row with the characters it should appear as. The same three
    // mark bytes add no width before UTF-8 text but count as three characters before Windows-1251
    // text, because there they are ordinary letters and signs.
    const struct
    {
        const char *name;
        std::string bytes;
        QString shown;
    } cases[] = {
        { "UTF-8 Cyrillic", times(std::string("ключ=значение; "), 40), shownCyrillic },
        { "Windows-1251 Cyrillic", cyrillic, shownCyrillic },
        { "a byte-order mark before UTF-8 is not shown",
            "\xEF\xBB\xBF" + times(std::string("ключ=значение; "), 40), shownCyrillic },
        { "a byte-order mark before Windows-1251 is three characters of it",
            "\xEF\xBB\xBF" + cyrillic, QString::fromUtf8("п»ї") + shownCyrillic },
        { "UTF-8 beyond U+FFFF", times(std::string("k\U0001D11E=\U0001F600 "), 60),
            times(QString::fromUtf8("k\U0001D11E=\U0001F600 "), 60) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto outline = outlineOf({ "f", "\t" + c.bytes });
        press(*outline, plus);
        QApplication::processEvents();
        // The expected extent is the level 2 indent of two row heights plus Qt's advance width of
        // the shown text.
        const double shown = 2 * rowHeight + QFontMetricsF(testFont()).horizontalAdvance(c.shown);
        const QScrollBar &bar = *outline->horizontalScrollBar();
        // The two bounds together allow for rounding up to a whole pixel and no more: too small
        // would cut off the text, too large would leave empty space to scroll into.
        EXPECT_GE(bar.maximum() + outline->viewport()->width(), shown);
        EXPECT_LE(bar.maximum() + outline->viewport()->width(), shown + 1);
    }
}

TEST(TOutline, ExtentOfManyUnmeasuredRowsSettlesOnceMeasuredInIdleTime)
{
    // Far more rows than are measured on the spot, shown by "*" before the idle measuring has
    // reached them; the widest sits at the very end.
    TStringList lines;
    // The lines that follow go from no tab straight to two, skipping a level. The row count
    // checked below expects all of them to load, whereas three extra tabs raise an error in
    // KeepsWhatCameBeforeAFailingLine.
    lines.Add("f.ini");
    for (int key = 0; key < 20000; ++key)
        lines.Add("\t\tk" + std::to_string(key));
    const std::string wide(120, 'W');
    lines.Add("\t\t" + wide);
    const auto outline = outlineOf({}, 5);
    outline->SetLines(lines);
    press(*outline, star);
    EXPECT_EQ(outline->Tree().RowCount(), lines.Count());
    // Each turn gives the idle measuring a chance to run. The limit on turns makes an outline that
    // does not settle fail at the next assertion instead of hanging the test program.
    for (int turn = 0; turn < 10000 && !outline->ExtentSettled(); ++turn)
        QApplication::processEvents();
    ASSERT_TRUE(outline->ExtentSettled());
    // One more round lets the scroll bar take up the final extent.
    QApplication::processEvents();
    EXPECT_TRUE(outline->horizontalScrollBar()->isVisible());
    EXPECT_GE(outline->horizontalScrollBar()->maximum() + outline->viewport()->width(),
        2 * rowHeight + inkWidthOf(QString::fromStdString(wide)));

    press(*outline, minus); // and it shrinks back when they are hidden
    QApplication::processEvents();
    EXPECT_FALSE(outline->horizontalScrollBar()->isVisible());
}

TEST(TOutline, ScreenReadersNeverSeeAnOldItemAfterRefilling)
{
    const auto outline = outlineOf({ "old.ini", "\t[old]" });
    press(*outline, plus);
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(outline.get());
    ASSERT_TRUE(tree);
    // Visible rows are direct children of the tree's interface, whatever their level: f-level and
    // nested items both count here.
    ASSERT_EQ(tree->childCount(), 2);
    // The id is kept, not the interface pointer, because a pointer to a removed item could not be
    // used after the refill, while looking up a stale id simply yields null.
    const QAccessible::Id held = QAccessible::uniqueId(tree->child(1));
    EXPECT_EQ(tree->child(1)->text(QAccessible::Name), "[old]");

    outline->SetLines(listOf({ "new.ini", "\t[new]" }));
    EXPECT_EQ(QAccessible::accessibleInterface(held), nullptr); // gone, not describing [new]
    // The refilled outline is collapsed again, so [new] is not yet an accessible child.
    ASSERT_EQ(tree->childCount(), 1);
    EXPECT_EQ(tree->child(0)->text(QAccessible::Name), "new.ini");
}

TEST(TOutline, ScreenReadersFindEachRowWhereItIsPaintedAndClicked)
{
    const std::string wide(80, 'W');
    const auto outline
        = outlineOf({ "f", "\t[a]", "\t\tk1", "\t\tk2", "\t" + wide, "\t\tx", "\t[c]", "g" }, 3);
    press(*outline, star);
    for (int turn = 0; turn < 1000 && !outline->ExtentSettled(); ++turn)
        QApplication::processEvents();
    // Three rows exactly, under the horizontal scroll bar that the wide row brings.
    outline->resize(
        outline->width(), outline->height() + 3 * rowHeight - outline->viewport()->height());
    QApplication::processEvents();
    // The resize above adds just the height that the horizontal scroll bar took away. The
    // positions below need exactly three whole rows, so the test stops here if that did not work
    // out.
    ASSERT_EQ(outline->viewport()->height(), 3 * rowHeight);
    // Rows 2 to 4 on screen, moved 5 pixels left.
    outline->verticalScrollBar()->setValue(2);
    outline->horizontalScrollBar()->setValue(5);
    // For an extent this small, one step of the scroll bar is one pixel, so the 5 set above must
    // come back unchanged.
    ASSERT_EQ(outline->HorizontalOffset(), 5);
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(outline.get());
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->childCount(), 8);
    const QPoint origin = outline->viewport()->mapToGlobal(QPoint(0, 0));
    // The level of each row, counted from 1 for a top item; it determines how far the sign's slot
    // is indented.
    const int levels[] = { 1, 2, 3, 3, 2, 3, 2, 1 };
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        QAccessibleInterface *item = tree->child(row);
        ASSERT_TRUE(item);
        const bool shown = row >= 2 && row <= 4;
        // Rows scrolled out of view remain accessible children but must be reported as invisible.
        EXPECT_EQ(item->state().invisible, !shown);
        if (!shown)
            continue;
        // From the sign's slot to the right edge, at the row's height.
        const QPoint slot(rowHeight * (levels[row] - 1) - 5, (row - 2) * rowHeight);
        // For example, with a row height of 13, row 4 at level 2 has its slot at x = 13 * 1 - 5 =
        // 8 and y = 2 * 13 = 26. The rectangle is in screen coordinates, hence the origin.
        EXPECT_EQ(item->rect(),
            QRect(origin + slot, QSize(outline->viewport()->width() - slot.x(), rowHeight)));
        // textAt knows nothing of horizontal scrolling, so the 5 pixels are taken off by hand.
        const QPoint text = textAt(row - 2, levels[row]) - QPoint(5, 0);
        EXPECT_EQ(tree->childAt(origin.x() + text.x(), origin.y() + text.y()), item);
        // The same point serves the accessible lookup and a real click, so the two ways of finding
        // a row cannot drift apart unnoticed.
        click(*outline, text);
        EXPECT_EQ(outline->CurrentRow(), std::size_t(row));
    }
    // The first pixel line below the viewport. Row 5 would begin here if it were not cut off, so
    // nothing may be found.
    EXPECT_EQ(tree->childAt(origin.x() + 5, origin.y() + 3 * rowHeight), nullptr);
}

TEST(TOutline, ScrollsTheTextHorizontally)
{
    const auto outline = outlineOf({ "f", "\t" + std::string(80, 'W') }, 3);
    outline->show();
    press(*outline, plus);
    QApplication::processEvents();
    outline->horizontalScrollBar()->setValue(rowHeight);
    const QImage image = imageOf(*outline);
    // The sign of f moved off the left edge: f's text now starts at 0, the child's at 13.
    const std::vector<int> top = inkColumns(image, 0, 0, image.width());
    ASSERT_FALSE(top.empty());
    // Two pixels of slack allow for the blank space a glyph may have at its left side.
    EXPECT_LE(top.front(), 2);
    const std::vector<int> child = inkColumns(image, 1, 0, image.width());
    ASSERT_FALSE(child.empty());
    EXPECT_GE(child.front(), rowHeight);
    EXPECT_LE(child.front(), rowHeight + 2);
}

TEST(TOutline, KeepsWhatCameBeforeAFailingLine)
{
    const auto outline = outlineOf({ "old", "\tchild" });
    press(*outline, plus);
    try {
        // The third line is three tabs deeper than the one before it, which cannot be loaded. A
        // try block is used because the message is checked as well as the type.
        outline->SetLines(listOf({ "f", "\tx", "\t\t\t\ty", "\tz" }));
        ADD_FAILURE() << "no failure";
    } catch (const EOutlineError &failure) {
        EXPECT_EQ(failure.Message(), "File load error");
    }
    EXPECT_EQ(rowsOf(*outline), (Strings { "+f*" }));
    // f and x were added before the failure, while z after it was not read in, and nothing of the
    // old content remains. x is counted but hidden, as f is collapsed.
    EXPECT_EQ(outline->Tree().ItemCount(), 2u);
    const QImage image = imageOf(*outline);
    // Painting must still work after the failed load, with the current row highlighted.
    EXPECT_GT(countColour(image, 0, highlight), 0);

    // Two leading blanks fail on the very first line, so the outline ends up empty. A single blank
    // is accepted, as the next test shows.
    EXPECT_THROW(outline->SetLines(listOf({ "  f" })), EOutlineError);
    EXPECT_EQ(outline->Tree().ItemCount(), 0u);
    EXPECT_EQ(outline->CurrentRow(), 0u);
}

TEST(TOutline, ClearsAndTakesAFirstLineWithOneBlank)
{
    const auto outline = outlineOf({ " f.ini", "\tx" });
    EXPECT_EQ(rowsOf(*outline), (Strings { "+f.ini*" }));
    outline->Clear();
    EXPECT_TRUE(rowsOf(*outline).empty());
    // The current row is 0 for an empty outline too, so 0 alone does not mean that there is a row.
    EXPECT_EQ(outline->CurrentRow(), 0u);
    EXPECT_TRUE(press(*outline, down)); // keys on an empty control do nothing
    outline->SetLines(listOf({}));
    EXPECT_TRUE(rowsOf(*outline).empty());
    const QImage image = imageOf(*outline);
    // Every pixel of the first row's area has the background colour: no text and no highlight are
    // left behind.
    EXPECT_EQ(countColour(image, 0, base), image.width() * rowHeight);
}

TEST(TOutline, SetsItsPropertiesByName)
{
    TOutline outline;
    EXPECT_EQ(outline.OutlineStyle(), TOutline::osTreePictureText);
    EXPECT_EQ(outline.ItemSeparator(), "\\");
    // setProperty returns true only for a property the class declares and a value it can convert,
    // so each of these checks the declaration, and for enums also the value's name.
    EXPECT_TRUE(outline.setProperty("Style", "otOwnerDraw"));
    EXPECT_TRUE(outline.setProperty("ItemHeight", 17));
    EXPECT_TRUE(outline.setProperty("ItemSeparator", "/"));
    EXPECT_TRUE(outline.setProperty("OutlineStyle", "osPlusMinusText"));
    EXPECT_EQ(outline.Style(), TOutline::otOwnerDraw);
    EXPECT_EQ(outline.RowHeight(), 17);
    EXPECT_EQ(outline.ItemSeparator(), "/");
    EXPECT_EQ(outline.OutlineStyle(), TOutline::osPlusMinusText);
    // Each property set by name takes effect where it is used.
    outline.SetLines(listOf({ "f", "\tx" }));
    // Items are numbered from 0, so 1 is x, and its path joins the names from the top item down
    // with the separator set above.
    EXPECT_EQ(outline.ItemPath(1), "f/x");
    EXPECT_TRUE(outline.Geometry().HasSign(true));
    EXPECT_TRUE(outline.setProperty("OutlineStyle", "osText"));
    EXPECT_FALSE(outline.Geometry().HasSign(true));

    outline.SetStyle(TOutline::otStandard); // rows follow the font
    outline.setFont(testFont());
    // In this style the height of 17 set earlier no longer counts; the font's own height does.
    EXPECT_EQ(outline.RowHeight(), QFontMetrics(testFont()).height());
}

TEST(TOutline, ExpandsAHugeTreeInTimeProportionalToWhatItShows)
{
    // 2000 sections of one heading and 250 keys, plus the file line, make 2000 * 251 + 1 = 502001
    // lines, all of them rows once star is pressed.
    TStringList lines;
    lines.Add("f.ini");
    for (int section = 0; section < 2000; ++section) {
        lines.Add("\t[section " + std::to_string(section) + "]");
        for (int key = 0; key < 250; ++key)
            lines.Add("\t\tkey" + std::to_string(key) + "=value");
    }
    const auto outline = outlineOf({});
    outline->SetLines(lines);
    press(*outline, star);
    EXPECT_EQ(outline->Tree().RowCount(), lines.Count());
    press(*outline, end);
    EXPECT_EQ(outline->CurrentRow(), lines.Count() - 1);
    // End stops at the last key of the last section. Left goes to that section's heading and minus
    // hides its 250 keys, leaving 501751 rows.
    press(*outline, left);
    press(*outline, minus);
    EXPECT_EQ(outline->Tree().RowCount(), lines.Count() - 250);
    press(*outline, home);
    press(*outline, minus);
    EXPECT_EQ(outline->Tree().RowCount(), 1u);
}

// --- Huge lines and failures while painting. ---------------------------------------------

// Rows f, before, the text, after, with the file item current.
TEST(TOutline, ScrollsToTheEndOfALineWiderThanAScrollBarCounts)
{
    // 16 Mi letters of about 160 pixels: some 2.6 billion pixels, more than an int holds.
    const auto outline = outlineOf(aroundText(std::string(std::size_t(16) << 20, 'W')), 4);
    // The larger font widens the text but not the indent: the expected width still uses the
    // unchanged rowHeight.
    QFont large = testFont();
    large.setPixelSize(160);
    outline->setFont(large);
    press(*outline, plus);
    // Computed as double, since 16777216 letters of about 160 pixels exceed the int limit of
    // 2147483647.
    const double whole
        = 2 * rowHeight + QFontMetricsF(large).horizontalAdvance(u'W') * double(16 << 20);
    // Guards the premise of the test: with a narrower font the width would fit an int and the
    // checks below would prove nothing.
    ASSERT_GT(whole, double(INT_MAX));
    QScrollBar &bar = *outline->horizontalScrollBar();
    const int width = outline->viewport()->width();

    bar.setValue(bar.maximum());
    // The bar's value is an int and cannot count these pixels one by one, so the position is read
    // from HorizontalOffset. The slack of 4 pixels below covers the coarser steps.
    const double offset = double(outline->HorizontalOffset());
    EXPECT_GE(offset + width, whole); // the end can be reached
    EXPECT_LE(offset + width, whole + 4); // and it is at the right edge
    const QImage image = imageOf(*outline);
    // Row 2 is the huge text. Ink in the right half of the viewport shows that its last letters
    // really are painted there.
    EXPECT_FALSE(inkColumns(image, 2, width / 2, width).empty());

    bar.setValue(bar.maximum() / 2);
    // The scale has to be even over the whole range: half of the bar's range is half of the
    // scrollable width, not just right at the ends.
    EXPECT_NEAR(double(outline->HorizontalOffset()), (whole - width) / 2, 4);
}

// An outline whose rows of text "bad" cannot be prepared for painting while `failing`.
// Hovering a row cut off at the right shows its text as shown in a tip, up to a bounded
// length; a row that shows whole, and the empty space below the rows, show none.
TEST(TOutline, ARowCutOffAtTheRightShowsItsTextInATip)
{
    const std::string longValue(3000, 'v');
    const std::string cyrillic = "\xEF\xF3\xF2\xFC=" + std::string(60, '\xE0'); // Windows-1251
    const auto outline = outlineOf({ "f.ini", "\tshort=1", "\t\tlong=" + std::string(60, 'x'),
                                       "\t" + cyrillic, "\tvery=" + longValue },
        10, 200);
    press(*outline, star);
    const auto tip = [&outline](int row) {
        QToolTip::hideText(); // it goes a moment later
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        const QPoint at(100, row * rowHeight + 6);
        QHelpEvent event(QEvent::ToolTip, at, outline->viewport()->mapToGlobal(at));
        QApplication::sendEvent(outline->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const struct
    {
        const char *name;
        int row;
        QString text;
    } cases[] = {
        { "a row that shows whole", 1, "" },
        { "a row cut off at the right", 2, "long=" + QString(60, u'x') },
        { "its text as shown", 3, QString::fromUtf16(u"путь=") + QString(60, QChar(0x430)) },
        { "a very long text, up to its bound", 4,
            ("very=" + QString(3000, u'v')).left(1000) + QChar(0x2026) },
        { "below the rows", 8, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tip(c.row), c.text);
    }
    QToolTip::hideText();
}

} // namespace
