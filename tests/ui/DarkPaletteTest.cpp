#include "MainWindow.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

// Under a dark desktop theme the outline takes the theme's colours, and the window keeps the
// sky blue of its description.
TEST(DarkPalette, OutlineFollowsTheThemeAndTheWindowStaysSkyBlue)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(20, 20, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(200, 120, 0));
    dark.setColor(QPalette::HighlightedText, QColor(0, 0, 0));
    QApplication::setPalette(dark);

    TForm1 &form = MainWindow();
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.pixelColor(600, 440), QColor(166, 202, 240));
    EXPECT_EQ(shot.pixelColor(690, 200), QColor(166, 202, 240));
    EXPECT_EQ(shot.pixelColor(300, 200), QColor(20, 20, 30));
    EXPECT_EQ(form.Outline1->palette().color(QPalette::Highlight), QColor(200, 120, 0));
}

} // namespace
