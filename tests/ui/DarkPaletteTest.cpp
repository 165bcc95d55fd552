#include "MainWindow.h"
#include "ui/TForm1.h"
#include "widgets/base/LegibleText.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

const QColor skyBlue(166, 202, 240);

QPalette darkPalette(const QColor &windowText)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, windowText);
    dark.setColor(QPalette::Base, QColor(20, 20, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(200, 120, 0));
    dark.setColor(QPalette::HighlightedText, QColor(0, 0, 0));
    return dark;
}

// Under a dark desktop theme the outline takes the theme's colours, and the window keeps the
// sky blue of its description.
TEST(DarkPalette, OutlineFollowsTheThemeAndTheWindowStaysSkyBlue)
{
    QApplication::setPalette(darkPalette(QColor(230, 230, 230)));

    TForm1 &form = MainWindow();
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.pixelColor(600, 440), skyBlue);
    EXPECT_EQ(shot.pixelColor(690, 200), skyBlue);
    EXPECT_EQ(shot.pixelColor(300, 200), QColor(20, 20, 30));
    EXPECT_EQ(form.Outline1->palette().color(QPalette::Highlight), QColor(200, 120, 0));
}

// The label keeps the desktop's window-text colour where it is legible on sky blue (4.5:1),
// and is black where it is not, also when the desktop's scheme changes while the window is up.
TEST(DarkPalette, LabelTextIsLegibleOnSkyBlue)
{
    struct Case
    {
        const char *what;
        QColor windowText;
        QColor shown;
    };
    const Case cases[] = {
        { "a dark scheme's light grey", QColor(239, 240, 241), Qt::black },
        { "white", Qt::white, Qt::black },
        { "mid grey", QColor(128, 128, 128), Qt::black },
        { "a grey just too light", QColor(90, 90, 90), Qt::black },
        { "a grey just dark enough", QColor(80, 80, 80), QColor(80, 80, 80) },
        { "a light scheme's near black", QColor(35, 38, 39), QColor(35, 38, 39) },
        { "navy", QColor(0, 0, 128), QColor(0, 0, 128) },
        { "a dark scheme's light grey again", QColor(239, 240, 241), Qt::black },
    };
    TForm1 &form = MainWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::setPalette(darkPalette(c.windowText));
        QApplication::processEvents();
        EXPECT_EQ(form.Label1->palette().color(QPalette::WindowText), c.shown);
        EXPECT_EQ(form.Label1->palette().color(QPalette::Inactive, QPalette::WindowText), c.shown);
        const QImage shot = form.Label1->grab().toImage();
        bool shown = false;
        bool other = false;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                shown = shown || shot.pixelColor(x, y) == c.shown;
                other = other || (c.shown != c.windowText && shot.pixelColor(x, y) == c.windowText);
            }
        }
        EXPECT_TRUE(shown) << "no pixel of the label's text in its colour";
        EXPECT_FALSE(other) << "the illegible colour is drawn";
        EXPECT_EQ(shot.pixelColor(shot.width() - 1, 0), skyBlue);
    }
}

TEST(DarkPalette, ContrastRatioByLuminance)
{
    struct Case
    {
        QColor first;
        QColor second;
        double ratio;
    };
    const Case cases[] = {
        { Qt::black, Qt::white, 21.0 },
        { Qt::white, Qt::black, 21.0 },
        { skyBlue, skyBlue, 1.0 },
        { skyBlue, Qt::black, 12.33 },
        { skyBlue, QColor(239, 240, 241), 1.49 },
        { QColor(118, 118, 118), Qt::white, 4.54 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first.name().toStdString() + " " + c.second.name().toStdString());
        EXPECT_NEAR(iniview::ContrastRatio(c.first, c.second), c.ratio, 0.01);
    }
}

} // namespace
