// The icon built into the executable: MAINICON at 32x32 in 16 colours, its larger renderings of
// the same design, and the application's window icon made of them all.

#include "TestApplication.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

namespace {

struct IconImage
{
    const char *resource;
    int size;
};

const IconImage iconImages[] = {
    { ":/icons/MAINICON.png", 32 },
    { ":/icons/MAINICON-48.png", 48 },
    { ":/icons/MAINICON-64.png", 64 },
    { ":/icons/MAINICON-128.png", 128 },
    { ":/icons/MAINICON-256.png", 256 },
};

TEST(AppIcon, MainIconIs32By32With16Colours)
{
    const QImage image(QStringLiteral(":/icons/MAINICON.png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_EQ(image.colorCount(), 16);
}

TEST(AppIcon, EachSizeIsSquareOfItsSize)
{
    for (const IconImage &expected : iconImages) {
        SCOPED_TRACE(expected.resource);
        const QImage image(QString::fromLatin1(expected.resource));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(expected.size, expected.size));
        EXPECT_TRUE(image.hasAlphaChannel()); // the corners outside the page are transparent
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
}

// Smallest first: the window's icon property lists them in this order, MAINICON at its head.
TEST(AppIcon, WindowIconHoldsEverySizeSmallestFirst)
{
    TestApplication();
    QList<QSize> expected;
    for (const IconImage &image : iconImages)
        expected.append(QSize(image.size, image.size));
    EXPECT_EQ(QGuiApplication::windowIcon().availableSizes(), expected);
}

TEST(AppIcon, WindowIconAt32IsMainIcon)
{
    TestApplication();
    const QImage mainIcon
        = QImage(QStringLiteral(":/icons/MAINICON.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage shown = QGuiApplication::windowIcon()
                             .pixmap(QSize(32, 32))
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shown, mainIcon);
}

} // namespace
