// The outline at the pixel density the test runs at (QT_SCALE_FACTOR, 1 when unset) and
// under a dark palette, read back from what it paints.

#include "TestApplication.h"
#include "core/lines/TStringList.h"
#include "widgets/outline/TOutline.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace iniview;

namespace {

int scale()
{
    const QString factor = qEnvironmentVariable("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1 : factor.toInt();
}

// A top item with a child (current, collapsed) and a top item without children.
std::unique_ptr<TOutline> makeOutline(QWidget *parent)
{
    TestApplication();
    auto outline = std::make_unique<TOutline>(parent);
    outline->SetStyle(TOutline::otOwnerDraw);
    outline->SetOutlineStyle(TOutline::osPlusMinusText);
    outline->setGeometry(10, 10, 200, 100);
    TStringList lines;
    lines.Add("Top");
    lines.Add("\tchild");
    lines.Add("Hello");
    outline->SetLines(lines);
    return outline;
}

// The box of pixels in `area` that differ from `background`; empty when there are none.
QRect inkBox(const QImage &image, const QRect &area, QRgb background)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(DisplayScale, RowsSignsAndGlyphsFollowThePixelDensity)
{
    const int s = scale();
    const auto outline = makeOutline(nullptr);
    const QPixmap shot = outline->viewport()->grab();
    ASSERT_EQ(s, shot.devicePixelRatio());
    const QImage image = shot.toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb base = outline->palette().color(QPalette::Base).rgb();
    const QRgb text = outline->palette().color(QPalette::Text).rgb();
    const QRgb highlight = outline->palette().color(QPalette::Highlight).rgb();

    // The current row's highlight: from its top to its bottom, 13 pixels at 96 per inch.
    int highlighted = 0;
    for (int y = 0; y < image.height(); ++y) {
        bool marked = false;
        for (int x = 13 * s; x < 60 * s; ++x)
            marked = marked || image.pixel(x, y) == highlight;
        highlighted += marked ? 1 : 0;
    }
    EXPECT_EQ(13 * s, highlighted);
    EXPECT_EQ(highlight, image.pixel(13 * s, 1 * s));
    EXPECT_EQ(base, image.pixel(14 * s, 13 * s));

    // The plus sign is drawn with lines at the density, not scaled from a bitmap: only the
    // background and the text colour, no blended greys, and its box spans 8 pixels per unit.
    const QRect slot(0, 0, 13 * s, 13 * s);
    for (int y = slot.top(); y <= slot.bottom(); ++y)
        for (int x = slot.left(); x <= slot.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            ASSERT_TRUE(pixel == base || pixel == text)
                << "blended pixel " << std::hex << pixel << " at " << std::dec << x << "," << y;
        }
    // Its box spans 8 pixels per unit and its strokes are one pixel per unit wide: the edges,
    // and the bars of the plus through the middle.
    const QRect sign = inkBox(image, slot, base);
    EXPECT_EQ(9 * s, sign.width());
    EXPECT_EQ(9 * s, sign.height());
    const int middle = sign.top() + sign.height() / 2;
    const auto run = [&image, text](QPoint from, QPoint step) {
        int length = 0;
        for (QPoint at = from; image.valid(at) && image.pixel(at) == text; at += step)
            ++length;
        return length;
    };
    EXPECT_EQ(s, run(QPoint(sign.left(), middle - 2 * s), QPoint(1, 0))) << "left edge";
    EXPECT_EQ(s, run(QPoint(sign.right(), middle - 2 * s), QPoint(-1, 0))) << "right edge";
    EXPECT_EQ(s, run(QPoint(sign.left() + 2 * s, sign.top()), QPoint(0, 1))) << "top edge";
    EXPECT_EQ(s, run(QPoint(sign.left() + 2 * s, sign.bottom()), QPoint(0, -1))) << "bottom edge";
    // Inside the box, a column left of the middle crosses the bar across, and a row above
    // the middle the bar down.
    const auto inside = [&image, text, &sign, s](QPoint from, QPoint step) {
        int count = 0;
        for (QPoint at = from; sign.adjusted(s, s, -s, -s).contains(at); at += step)
            count += image.pixel(at) == text ? 1 : 0;
        return count;
    };
    EXPECT_EQ(s, inside(QPoint(sign.left() + 3 * s, sign.top() + s), QPoint(0, 1)))
        << "the plus's bar across";
    EXPECT_EQ(s, inside(QPoint(sign.left() + s, sign.top() + 3 * s), QPoint(1, 0)))
        << "the plus's bar down";

    // The glyphs of the second row are as tall as the font's at the density.
    const QRect ink = inkBox(image, QRect(13 * s, 13 * s, 100 * s, 13 * s), base);
    const int expected = QFontMetrics(outline->font()).tightBoundingRect("Hello").height() * s;
    EXPECT_NEAR(expected, ink.height(), s) << "ink " << ink.height();
}

// The tree lines are dotted, one pixel per unit wide as the signs' strokes are.
TEST(DisplayScale, TreeLinesFollowThePixelDensity)
{
    const int s = scale();
    const auto outline = makeOutline(nullptr);
    outline->SetOutlineStyle(TOutline::osTreeText);
    const QImage image
        = outline->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb mid = outline->palette().color(QPalette::Mid).rgb();
    const auto dots = [&image, mid](const QRect &area) {
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixel(x, y) == mid)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // The second row, a last top item without children: a line down from its top to its
    // middle, and one across from there to its text.
    const QRect down = dots(QRect(0, 13 * s, 13 * s, 5 * s));
    EXPECT_EQ(s, down.width()) << "the line down";
    EXPECT_GE(down.height(), 3 * s);
    const QRect across = dots(QRect(8 * s, 13 * s, 5 * s, 13 * s));
    EXPECT_EQ(s, across.height()) << "the line across";
    EXPECT_GE(across.width(), 2 * s);
}

TEST(DisplayScale, DarkPaletteColoursTheOutlineButNotItsParent)
{
    TestApplication();
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(0, 90, 160));
    dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    QApplication::setPalette(dark);

    QWidget parent;
    parent.resize(220, 120);
    QPalette sky = parent.palette();
    sky.setColor(QPalette::Window, QColor(166, 202, 240));
    parent.setPalette(sky);
    parent.setAutoFillBackground(true);
    const auto outline = makeOutline(&parent);
    const QImage image = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QApplication::setPalette(before);

    const int s = scale();
    const QPoint view = outline->viewport()->mapTo(&parent, QPoint(0, 0)) * s;
    struct Case
    {
        const char *what;
        QPoint at;
        QColor colour;
    };
    const Case cases[] = {
        { "parent", QPoint(2, 2) * s, QColor(166, 202, 240) },
        { "empty rows", view + QPoint(150, 60) * s, QColor(30, 30, 30) },
        { "current row", view + QPoint(14, 1) * s, QColor(0, 90, 160) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.colour.rgb(), image.pixel(c.at)) << c.what;

    // The second row's text: pixels between Base and Text only, the strongest near Text
    // (thin strokes at 96 per inch are blended by antialiasing).
    const QRect row(view + QPoint(13, 13) * s, QSize(100, 13) * s);
    int brightest = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) {
            const QColor pixel = QColor::fromRgb(image.pixel(x, y));
            ASSERT_TRUE(pixel.red() >= 30 && pixel.red() <= 230 && pixel.red() == pixel.green()
                && pixel.green() == pixel.blue())
                << "pixel " << qPrintable(pixel.name()) << " at " << x << "," << y;
            brightest = std::max(brightest, pixel.red());
        }
    EXPECT_GE(brightest, 200);
}

} // namespace
