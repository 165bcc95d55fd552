#include "widgets/outline/OutlineFindSession.h"
#include "widgets/outline/RowGeometry.h"

#include "OutlineWindow.h"
#include "QtPrinters.h"
#include "TestApplication.h"
#include "core/lines/TStringList.h"
#include "widgets/outline/OutlineFindField.h"
#include "widgets/outline/OutlineFindNote.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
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

TEST(OutlineFindSession, FindsEveryItemAsShownFromTheCurrentOne)
{
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        std::string current;
        // The match's number and the total, "1 из 2", with "с начала" added when the search
        // wrapped to the start and "с конца" when it wrapped to the end.
        std::string note;
        bool notFound;
    };
    // Two items of the sample contain "key" in either case: key=one and KEY=three. Typing adds to
    // the text already in the field and tries the current item first, so "k" and then "ey=" stays
    // on key=one, while Enter begins past the current item. From KEY=three another Enter wraps,
    // giving "1 из 2, с начала".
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
        // Each case gets its own window, so neither the last search nor the expanded items carry
        // over.
        Window w(sample);
        for (const Step &step : c.steps)
            run(w, step);
        // The current item is compared in the bytes it is stored in, so the Windows-1251 entry is
        // expected as such and not in UTF-8.
        EXPECT_EQ(w.current(), c.current);
        EXPECT_EQ(w.field().Note().toStdString(), c.note);
        EXPECT_EQ(w.field().NotFound(), c.notFound);
    }
}

TEST(OutlineFindSession, ExpandsTheAncestorsOfAMatchAndNothingElse)
{
    Window w(sample);
    run(w, openFind);
    run(w, typed("three"));
    const OutlineTree &tree = w.outline->Tree();
    Strings rows;
    // Walks the shown rows, not all items, so a collapsed section gives one entry and its keys
    // none.
    for (std::size_t row = 0; row < tree.RowCount(); ++row)
        rows.emplace_back(tree.Text(tree.ItemAtRow(row)));
    // Only [gamma] is opened, as it holds the match; [Alpha] and [Бета] appear without their
    // entries.
    EXPECT_EQ(rows,
        (Strings {
            "f.ini", "[Alpha]", "[\xD0\x91\xD0\xB5\xD1\x82\xD0\xB0]", "[gamma]", "KEY=three" }));
    // Counted in shown rows: the match is the fifth of them, although more items come before it in
    // the file.
    EXPECT_EQ(w.outline->CurrentRow(), 4u);
}

TEST(OutlineFindSession, OpensOverTheCornerWithTheLastTextSelectedAndClosesBackToTheControl)
{
    Window w(sample);
    // Kept to show at the end that the field lies over the control and takes no room from it.
    const QRect outlineGeometry = w.outline->geometry();
    run(w, openFind);
    OutlineFindField &field = w.field();
    EXPECT_TRUE(field.isVisible());
    // Asks the window for its focus widget, which does not depend on the window being active on
    // the desktop.
    EXPECT_EQ(w.window.focusWidget(), field.Line());
    EXPECT_EQ(field.parentWidget(), w.outline);
    // The viewport's geometry is relative to the outline, the field's parent, so the two
    // rectangles can be compared directly.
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
    // With the old text selected, the first letter typed replaces it.
    EXPECT_EQ(field.Line()->selectedText(), "name");
    EXPECT_EQ(w.outline->geometry(), outlineGeometry); // nothing of the form moved

    // The field takes no part in Tab's round, and with the field closed, typing on the
    // control still jumps to a visible row starting with the letter.
    run(w, escape);
    // Starts from f.ini, so that the jump to [Alpha] is a visible move.
    press(w.outline, Qt::Key_Home);
    press(w.outline, Qt::Key_unknown, Qt::NoModifier, "[");
    EXPECT_EQ(w.current(), "[Alpha]");
    press(w.outline, Qt::Key_Tab, Qt::NoModifier, "\t");
    // Focus has to leave the outline altogether, not slip into the hidden field that is its child.
    EXPECT_NE(w.window.focusWidget(), field.Line());
    EXPECT_NE(w.window.focusWidget(), w.outline);
}

TEST(OutlineFindSession, FindsNothingInAnEmptyOutline)
{
    // Find is not offered on an empty outline; the field may still be open when the outline
    // is emptied under it.
    Window w({});
    run(w, openFind);
    EXPECT_EQ(w.outline->FindField(), nullptr);
    w.outline->SetLines(listOf({ "f.ini" }));
    run(w, openFind);
    w.outline->Clear();
    run(w, typed("a"));
    EXPECT_EQ(w.current(), "(empty)");
    EXPECT_TRUE(w.field().NotFound());
    EXPECT_EQ(w.field().Note(), "Не найдено");
    run(w, enter);
    EXPECT_TRUE(w.field().NotFound());
}

TEST(OutlineFindSession, CountsAndFindsAcrossManyStretchesOfItems)
{
    // More items than one stretch of a search, with the only "needle" at the very end.
    Strings lines { "f.ini" };
    // 100 sections of 200 keys make 20,000 items containing "=v". With the file item, the section
    // lines and the needle the outline has 20,102.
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
    // The needle, the last item, is still current and has no "=v" in it, so the new search runs
    // off the end and wraps to the very first key.
    w.field().Line()->clear();
    run(w, typed("=v"));
    // The thousands are set apart by a no-break space, U+00A0, which an ordinary space in the
    // expected text would not equal.
    EXPECT_EQ(w.field().Note(), "1 из 20\u00a0000, с начала");
    EXPECT_EQ(w.current(), "k0=v");
    // Going back from the first match wraps to the last, which is k199=v in the hundredth section.
    run(w, shiftEnter);
    EXPECT_EQ(w.field().Note(), "20\u00a0000 из 20\u00a0000, с конца");
    EXPECT_EQ(w.current(), "k199=v");
}

TEST(OutlineFindSession, MarksTheMatchingPartOfTheCurrentRowWhileTheFieldIsOpen)
{
    Window w(sample);
    QPalette palette = w.outline->palette();
    // Fixed colours, since the pixels are counted by exact equality and the desktop's own palette
    // could be anything.
    palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    palette.setColor(QPalette::Base, QColor(255, 255, 255));
    w.outline->setPalette(palette);
    // Counts the pixels of one colour in the current row, over its first 200 columns. The row is
    // looked up at each call, and the same area is used for each count, so the counts can be
    // compared.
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
    // Matches "=Tw" in the middle of name=Two, leaving highlighted text on both sides of it.
    run(w, typed("=tw"));
    ASSERT_EQ(w.current(), "name=Two");
    // Both counts have to be taken before Escape, which closes the field and ends the marking.
    const int marked = pixels(highlight);
    const int matched = pixels(match);
    run(w, escape);
    const int plain = pixels(highlight);
    EXPECT_GT(marked, 0);
    EXPECT_LT(marked, plain - 10); // the matching part is cut out of the highlight
    EXPECT_GT(matched, 10); // and shown in the match's own colour
    EXPECT_EQ(pixels(match), 0); // only while the field is open
}

TEST(OutlineFindSession, DropsASearchUnderWayWhenRefilled)
{
    Window w(sample);
    run(w, openFind);
    for (const QChar c : QString("key"))
        press(w.field().Line(), Qt::Key_unknown, Qt::NoModifier, QString(c));
    w.outline->SetLines(listOf({ "g.ini", "\tkey" }));
    EXPECT_FALSE(w.outline->Searching());
    // Nothing of the old search arrives; the open field's text is searched for in the new
    // items instead.
    EXPECT_TRUE(QTest::qWaitFor([&w] { return w.field().Note() == "1 из 1"; }));
    w.settle();
    EXPECT_EQ(w.current(), "key");
    run(w, enter);
    EXPECT_EQ(w.current(), "key");
    EXPECT_EQ(w.field().Note(), "1 из 1, с начала");
}

// A new file is searched again for the open field's text, from its first row; with the field
// closed it is left alone.
TEST(OutlineFindSession, ANewFileIsSearchedAgainForTheOpenFieldsText)
{
    const struct
    {
        const char *name;
        bool open;
        std::string current;
        std::string note;
    } cases[] = {
        { "the field open", true, "b=key", "1 из 2" },
        { "the field closed", false, "g.ini", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Window w(sample);
        run(w, openFind);
        run(w, typed("key"));
        ASSERT_EQ(w.field().Note(), "1 из 2");
        if (!c.open)
            run(w, escape);
        w.outline->SetLines(listOf({ "g.ini", "\t[s]", "\t\ta=1", "\t\tb=key", "\t\tKEY=c" }));
        QTest::qWait(20); // the search again, if any, starts once the events now waiting are in
        w.settle();
        EXPECT_EQ(w.current(), c.current);
        EXPECT_EQ(w.field().Note().toStdString(), c.note);
    }
}

// While the field is open every match in view is marked: the current one in the match colour,
// the others in a lighter form of it; rows without a match get no mark.
TEST(OutlineFindSession, MarksEveryMatchInViewTheCurrentOneStrongest)
{
    Window w({ "f.ini", "\t[s]", "\t\tkey=1", "\t\tother", "\t\tmy key", "\t[t]" });
    QPalette palette = w.outline->palette();
    palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    palette.setColor(QPalette::Base, QColor(255, 255, 255));
    w.outline->setPalette(palette);
    const QColor match(255, 200, 0), other(255, 228, 128);
    run(w, openFind);
    run(w, typed("KEY"));
    ASSERT_EQ(w.current(), "key=1");
    const QImage image = w.outline->viewport()->grab().toImage();
    const struct
    {
        const char *row;
        int number;
        bool strong;
        bool light;
    } rows[] = {
        { "f.ini", 0, false, false },
        { "[s]", 1, false, false },
        { "key=1, current", 2, true, false },
        { "other", 3, false, false },
        { "my key", 4, false, true },
        { "[t]", 5, false, false },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(countColour(image, r.number, match) > 10, r.strong);
        EXPECT_EQ(countColour(image, r.number, other) > 10, r.light);
    }
    run(w, escape);
    const QImage closed = w.outline->viewport()->grab().toImage();
    EXPECT_EQ(countColour(closed, 4, other), 0); // only while the field is open
    EXPECT_EQ(countColour(closed, 2, match), 0);
}

// F3 with the field closed tells where it went in a note over the corner for a moment: which
// match of how many, or that nothing was found. Opening the field puts it away.
TEST(OutlineFindSession, RepeatingWithTheFieldClosedShowsTheNoteBriefly)
{
    const struct
    {
        const char *name;
        std::vector<Step> steps;
        std::string current;
        std::string note;
    } cases[] = {
        { "F3 goes on", { openFind, typed("key"), escape, f3OnControl }, "KEY=three", "2 из 2" },
        { "Shift+F3 wraps back", { openFind, typed("key"), escape, shiftF3OnControl }, "KEY=three",
            "2 из 2, с конца" },
        { "nothing found", { openFind, typed("zzz"), escape, f3OnControl }, "f.ini", "Не найдено" },
        { "the field opened again", { openFind, typed("key"), escape, f3OnControl, openFind },
            "KEY=three", "" },
        { "typing in the field shows none", { openFind, typed("key") }, "key=one", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Window w(sample);
        for (const Step &step : c.steps)
            run(w, step);
        EXPECT_EQ(w.current(), c.current);
        const auto *note = w.outline->findChild<OutlineFindNote *>();
        const bool shown = note && note->isVisible();
        EXPECT_EQ(shown ? note->Note().toStdString() : std::string(), c.note);
        if (!shown)
            continue;
        const QRect view = w.outline->viewport()->geometry();
        EXPECT_EQ(note->geometry().bottomRight(), view.bottomRight());
        // It goes by itself a moment later.
        EXPECT_TRUE(QTest::qWaitFor([note] { return !note->isVisible(); }, 10000));
    }
}

} // namespace

namespace {

// Where the current row and the current match lie, as the find field leaves them.
struct InView
{
    bool rowClearOfField;
    bool matchStartShown;
};

// Works out from the geometry whether the current row ends above the field and whether the first
// character of `match` falls inside the viewport. `match` must be given in the letter case of the
// item, since it is looked up exactly, unlike in the search itself.
InView inView(const Window &w, const std::string &match)
{
    TOutline &outline = *w.outline;
    const std::size_t row = outline.CurrentRow();
    const RowGeometry rows = outline.Geometry();
    // The field is placed in the outline's coordinates; taking off the viewport's position brings
    // it into those of the rows.
    const QRect field = w.field().geometry().translated(-outline.viewport()->pos());
    const std::int64_t bottom = rows.RowTop(row) + rows.RowHeight();
    // A closed field covers nothing, so any row counts as clear. An open one needs the row's
    // bottom edge at or above the field's top.
    const bool clear = !w.field().isVisible() || bottom <= field.top();
    // The match's first character: the text's width up to it, in the outline's font.
    const std::string text = w.current();
    const QString before = QString::fromStdString(text.substr(0, text.find(match)));
    const std::int64_t x = rows.TextLeft(outline.Tree().Level(outline.Tree().ItemAtRow(row)))
        + QFontMetrics(outline.font()).horizontalAdvance(before);
    // A negative x means the match is scrolled off to the left, and one at or past the width that
    // it is off to the right.
    const bool shown = x >= 0 && x < outline.viewport()->width();
    return { clear, shown };
}

TEST(OutlineFindSession, BringsTheMatchIntoViewAboveTheFieldAndAcrossLongRows)
{
    // Pushes the needle far along the row: it begins after 406 characters in long1, after 806 in
    // long2 and after only 6 in short, so stepping through them has to scroll right, further right
    // and back.
    const std::string longPad(400, 'x');
    Strings lines = { "f.ini", "\t[s]" };
    // Sixty keys, to have rows both in the middle of a long list and at its end.
    for (int i = 0; i < 60; ++i)
        lines.push_back("\t\tkey" + std::to_string(i) + "=" + std::to_string(i));
    lines.push_back("\t\tlong1=" + longPad + "needle");
    lines.push_back("\t\tlong2=" + longPad + longPad + "needle");
    lines.push_back("\t\tshort=needle");
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        std::string current;
        std::string match;
    };
    const Case cases[] = {
        { "a row that would sit under the field", { openFind, typed("key17=") }, "key17=17",
            "key17=" },
        { "the last rows", { openFind, typed("key59") }, "key59=59", "key59" },
        { "far right on a long row", { openFind, typed("needle") }, "long1=" + longPad + "needle",
            "needle" },
        { "further right on the next", { openFind, typed("needle"), enter },
            "long2=" + longPad + longPad + "needle", "needle" },
        { "back at the left on a short row", { openFind, typed("needle"), enter, enter },
            "short=needle", "needle" },
        { "F3 on the control, the field closed", { openFind, typed("needle"), escape, f3OnControl },
            "long2=" + longPad + longPad + "needle", "needle" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window w(lines);
        for (const Step &step : c.steps)
            run(w, step);
        // Stops the case if the wrong item is current, as the position of another row would say
        // nothing.
        ASSERT_EQ(w.current(), c.current);
        const InView where = inView(w, c.match);
        EXPECT_TRUE(where.rowClearOfField);
        EXPECT_TRUE(where.matchStartShown);
    }
}

TEST(OutlineFindSession, KeepsTheFieldInPlaceWhateverItsNoteSays)
{
    Window w({ "f.ini", "\t[a]", "\t\tkey=1", "\t[b]", "\t\tkey=2" });
    run(w, openFind);
    run(w, typed("key"));
    ASSERT_EQ(w.field().Note(), "1 из 2");
    // Taken while the note is short. The later notes, with the wrap remark or "Не найдено", differ
    // in length, and the field must neither grow nor move for them.
    const QRect first = w.field().geometry();
    run(w, enter);
    EXPECT_EQ(w.field().Note(), "2 из 2");
    EXPECT_EQ(w.field().geometry(), first);
    run(w, enter);
    EXPECT_EQ(w.field().Note(), "1 из 2, с начала");
    EXPECT_EQ(w.field().geometry(), first);
    // Added to the text already there, so the search is for "keyzz", which no item contains.
    run(w, typed("zz"));
    EXPECT_EQ(w.field().Note(), "Не найдено");
    EXPECT_EQ(w.field().geometry(), first);
}

} // namespace
