#include "widgets/outline/RowPainter.h"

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
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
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

TEST(TOutline, PaintsItsBackgroundInBaseNotInTheWindowColour)
{
    QWidget window;
    QPalette sky = window.palette();
    sky.setColor(QPalette::Window, skyBlue);
    window.setPalette(sky);
    window.setAutoFillBackground(true);
    auto *outline = new TOutline(&window);
    outline->setGeometry(0, 0, 200, 100);
    window.resize(300, 200);
    window.show();
    const QColor expected = outline->palette().color(QPalette::Base);
    ASSERT_NE(expected, skyBlue);
    const QImage all = outline->grab().toImage();
    EXPECT_EQ(all.pixelColor(100, 50), expected);
    EXPECT_EQ(all.pixelColor(outline->frameWidth(), outline->frameWidth()), expected);
    EXPECT_EQ(outline->frameShape(), QFrame::Panel);
    EXPECT_EQ(outline->frameShadow(), QFrame::Sunken);

    outline->SetLines(listOf({ "f", "\tx" }));
    const QImage filled = outline->viewport()->grab().toImage();
    EXPECT_EQ(filled.pixelColor(150, 5 * rowHeight), expected);
}

TEST(TOutline, IndentsTextAndDrawsSignsOnlyForItemsWithChildren)
{
    const auto outline = outlineOf({ "f", "\tA1", "\t\tB", "\tL2", "\t\tC3", "\t\t\tD" });
    press(*outline, star);
    press(*outline, end); // current: the last row, D, level 4
    // Rows: f(1, children) A1(2, children) B(3) L2(2, children) C3(3, children) D(4)
    const int levels[] = { 1, 2, 3, 2, 3, 4 };
    const bool parents[] = { true, true, false, true, true, false };
    const QImage image = imageOf(*outline);
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        const int text = rowHeight * levels[row];
        const std::vector<int> columns = inkColumns(image, row, text, image.width());
        ASSERT_FALSE(columns.empty());
        EXPECT_LE(columns.front(), text + 2); // the text starts at 13 times its level
        const std::vector<int> sign = inkColumns(image, row, text - rowHeight, text);
        EXPECT_EQ(!sign.empty(), parents[row]);
        EXPECT_TRUE(inkColumns(image, row, 0, text - rowHeight).empty());
        EXPECT_EQ(countColour(image, row, highlight), 0);
    }
    // The current row's text area is highlighted and nothing else is.
    EXPECT_GT(countColour(image, 5, highlight), 0);
    EXPECT_GT(countColour(image, 5, highlightedText), 0);
    EXPECT_EQ(image.pixelColor(rowHeight * 4, 5 * rowHeight + 6), highlight);
    EXPECT_TRUE(inkColumns(image, 5, 0, rowHeight * 4).empty());
}

TEST(TOutline, DrawsPlusWhenCollapsedAndMinusWhenExpanded)
{
    const auto outline = outlineOf({ "f", "\tx" });
    const QImage collapsed = imageOf(*outline);
    press(*outline, plus);
    const QImage expanded = imageOf(*outline);
    // The sign's vertical stroke: its centre column above the middle of the row.
    const QPoint stroke(rowHeight / 2, rowHeight / 2 - 2);
    EXPECT_EQ(collapsed.pixelColor(stroke), ink);
    EXPECT_NE(expanded.pixelColor(stroke), ink);
    EXPECT_EQ(expanded.pixelColor(rowHeight / 2, rowHeight / 2), ink); // the bar of both
    EXPECT_EQ(collapsed.pixelColor(rowHeight / 2, rowHeight / 2), ink);
}

TEST(TOutline, MarksNoCurrentItemWithEmptyText)
{
    const auto outline = outlineOf({ " ", "\tx" }); // a top item with empty text
    ASSERT_EQ(outline->Tree().ItemCount(), 2u);
    outline->show();
    outline->setFocus();
    const QImage image = imageOf(*outline);
    EXPECT_EQ(countColour(image, 0, highlight), 0);
    EXPECT_EQ(countColour(image, 0, highlightedText), 0);
    EXPECT_FALSE(inkColumns(image, 0, 0, rowHeight).empty()); // its sign is there
    EXPECT_TRUE(inkColumns(image, 0, rowHeight, image.width()).empty());
}

TEST(TOutline, DrawsAmpersandsAndTabsAsTheyAre)
{
    const auto outline = outlineOf({ "f", "\ta&b", "\ta\tb", "\t&&x" });
    press(*outline, plus);
    press(*outline, down);
    press(*outline, down);
    press(*outline, down); // the last row is current, the others plain
    const QImage image = imageOf(*outline);
    auto widthOfRow = [&](int row) {
        const std::vector<int> columns = inkColumns(image, row, 2 * rowHeight, image.width());
        return columns.empty() ? 0 : columns.back() - columns.front() + 1;
    };
    EXPECT_EQ(widthOfRow(1), inkWidthOf("a&b"));
    EXPECT_NE(widthOfRow(1), inkWidthOf("ab"));
    EXPECT_EQ(widthOfRow(2), inkWidthOf("a b")); // a tab is not expanded
}

TEST(TOutline, DrawsTreeLinesInTheTreeStyle)
{
    const auto outline = outlineOf({ "f", "\tx", "\ty", "\t\tz" });
    outline->SetOutlineStyle(TOutline::osTreePictureText);
    press(*outline, star);
    const QImage image = imageOf(*outline);
    // x has no children but a sibling below: dotted lines in its slot.
    EXPECT_FALSE(inkColumns(image, 1, rowHeight, 2 * rowHeight).empty());
    outline->SetOutlineStyle(TOutline::osPlusMinusText);
    const QImage plain = imageOf(*outline);
    EXPECT_TRUE(inkColumns(plain, 1, rowHeight, 2 * rowHeight).empty());
}

// `text` drawn by Qt alone as the outline draws a row's text, at `x` in row `row` of an
// image `width` wide.
QImage plainRow(int width, int row, int x, const QString &text)
{
    QImage image(width, (row + 1) * rowHeight, QImage::Format_RGB32);
    image.fill(base);
    {
        QPainter painter(&image);
        painter.setFont(testFont());
        painter.setPen(ink);
        painter.drawText(QRectF(x, row * rowHeight, 0, rowHeight),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
    }
    return image;
}

bool sameRow(const QImage &one, const QImage &other, int row)
{
    return one.copy(0, row * rowHeight, one.width(), rowHeight)
        == other.copy(0, row * rowHeight, other.width(), rowHeight);
}

TEST(TOutline, DrawsAHugeLineOnItsOwnRowAtAnyScrollPosition)
{
    // Each text is a period repeated to 64 MiB; `shown` is the period as it is drawn, tabs and
    // line breaks as spaces. Sixty-four periods are a whole number of pixels wide, so a
    // reference row holding the text from such a point on must look exactly the same.
    const struct
    {
        const char *name;
        std::string period;
        QString shown;
    } cases[] = {
        { "ASCII", "key=value; the quick brown fox 0123456789 ",
            "key=value; the quick brown fox 0123456789 " },
        { "UTF-8", "ключ=значение, съешь ещё булок ",
            QString::fromUtf8("ключ=значение, съешь ещё булок ") },
        { "Windows-1251 with tabs and breaks",
            "\xea\xeb\xfe\xf7=\t\xe7\xed\xe0\xf7\x0b\xe5\x0c\xed\xe8\xe5 ",
            QString::fromUtf8("ключ= знач е ние ") },
        { "UTF-8 line and paragraph separators", "a\u2028b\u2029c\u0085d\ve\tf ", "a b c d e f " },
        { "UTF-8 beyond U+FFFF", "k\U0001D11E=\U0001F600 ",
            QString::fromUtf8("k\U0001D11E=\U0001F600 ") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t periods = (std::size_t(64) << 20) / c.period.size();
        std::string text;
        text.reserve(periods * c.period.size());
        for (std::size_t i = 0; i < periods; ++i)
            text += c.period;
        const auto outline = outlineOf(aroundText(text), 4);
        press(*outline, plus);
        std::string().swap(text);
        std::string periodsOfReference;
        for (int i = 0; i < 64; ++i)
            periodsOfReference += c.period;
        const auto reference = outlineOf(aroundText(periodsOfReference), 4);
        press(*reference, plus);

        // The extent covers the whole text.
        const double period = QFontMetricsF(testFont()).horizontalAdvance(c.shown);
        const double whole = 2 * rowHeight + period * double(periods);
        QScrollBar &bar = *outline->horizontalScrollBar();
        EXPECT_GE(bar.maximum() + outline->viewport()->width(), whole);
        EXPECT_LE(bar.maximum() + outline->viewport()->width(), whole + 1);

        // Unscrolled: the start of the text, on its row only.
        QImage image = imageOf(*outline);
        QImage expected = imageOf(*reference);
        EXPECT_FALSE(inkColumns(image, 2, 2 * rowHeight, image.width()).empty());
        for (int row = 0; row < 4; ++row)
            EXPECT_TRUE(sameRow(image, expected, row)) << "row " << row;
        EXPECT_TRUE(
            sameRow(image, plainRow(image.width(), 2, 2 * rowHeight, c.shown.repeated(64)), 2));

        // Scrolled near the end: the part of the text there, and nothing on the other rows.
        const std::size_t skipped = (periods - 64) / 64 * 64;
        const int into = 37;
        bar.setValue(2 * rowHeight + int(std::lround(period * double(skipped))) + into);
        reference->horizontalScrollBar()->setValue(2 * rowHeight + into);
        outline->SetCurrentRow(2);
        reference->SetCurrentRow(2);
        image = imageOf(*outline);
        expected = imageOf(*reference);
        EXPECT_TRUE(sameRow(image, expected, 2));
        EXPECT_GT(countColour(image, 2, highlight), 0);
        for (const int row : { 0, 1, 3 })
            EXPECT_TRUE(inkColumns(image, row, 0, image.width()).empty()) << "row " << row;
    }
}

class FailingOutline : public TOutline
{
public:
    bool failing = true;

protected:
    OutlineExtent::Piece visibleText(
        OutlineTree::Item item, std::uint64_t from, std::uint64_t span) override
    {
        if (failing && Tree().Text(item) == "bad")
            throw std::bad_alloc();
        return TOutline::visibleText(item, from, span);
    }
};

TEST(TOutline, ARowThatCannotBePaintedIsDrawnEmptyAndShownOnce)
{
    // Answers every message box, the outline to be painted again as the box's own painting does.
    // After ten boxes the rows heal, so a test of painting that shows box after box ends.
    QStringList boxes;
    std::unique_ptr<FailingOutline> outline;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes.push_back(box->text());
            outline->failing = boxes.size() < 10;
            outline->viewport()->update();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start(5);
    auto paintAWhile = [&] {
        for (int turn = 0; turn < 30; ++turn) {
            outline->viewport()->repaint();
            QApplication::processEvents();
            QThread::msleep(5);
        }
    };

    outline = outlineOf<FailingOutline>(listOf({ "f", "\tgood", "\tbad", "\tafter" }));
    press(*outline, plus);
    press(*outline, down);
    press(*outline, down); // the failing row is current
    paintAWhile();
    EXPECT_EQ(boxes, QStringList { "Out of memory." });
    const QImage image = imageOf(*outline);
    EXPECT_FALSE(inkColumns(image, 1, 2 * rowHeight, image.width()).empty());
    EXPECT_TRUE(inkColumns(image, 2, 0, image.width()).empty());
    EXPECT_FALSE(inkColumns(image, 3, 2 * rowHeight, image.width()).empty());

    // Filled again, the same failure is news once more.
    outline->SetLines(listOf({ "bad", "\tbad" }));
    paintAWhile();
    EXPECT_EQ(boxes, (QStringList { "Out of memory.", "Out of memory." }));
    EXPECT_TRUE(inkColumns(imageOf(*outline), 0, rowHeight, outline->viewport()->width()).empty());
}

} // namespace

namespace {

TEST(RowPainter, TheFocusRectangleLeavesTheTextUnderItLegible)
{
    // Two texts that differ only where an underscore runs along the row's last pixel lines.
    const auto outline = outlineOf({ "f", "\tmax_log_size", "\tmax log size" });
    QApplication::setActiveWindow(outline.get());
    outline->setFocus();
    ASSERT_TRUE(outline->hasFocus());
    press(*outline, plus);
    auto currentRow = [&](int row) {
        outline->SetCurrentRow(static_cast<std::size_t>(row));
        return imageOf(*outline).copy(0, row * rowHeight, outline->viewport()->width(), rowHeight);
    };
    const QImage underscores = currentRow(1);
    const QImage spaces = currentRow(2);
    EXPECT_NE(underscores, spaces);

    // The rectangle is there: its dots change every other pixel of the highlight's top edge.
    auto dotsOnTop = [](const QImage &row) {
        int dots = 0;
        for (int x = 2 * rowHeight; x < 2 * rowHeight + 20; ++x)
            dots += row.pixelColor(x, 0) != highlight;
        return dots;
    };
    EXPECT_EQ(dotsOnTop(spaces), 10);
    outline->clearFocus();
    EXPECT_EQ(dotsOnTop(currentRow(2)), 0);
}

} // namespace
