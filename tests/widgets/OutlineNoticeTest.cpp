#include "widgets/outline/OutlineNotice.h"

#include "TestApplication.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include <gtest/gtest.h>

using namespace iniview;

namespace {

TEST(OutlineNotice, ShowsItsTextInTheUpperRightCornerOfTheArea)
{
    TestApplication();
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    OutlineNotice notice(&parent);
    EXPECT_FALSE(notice.isVisible());
    EXPECT_EQ(notice.Text(), "");

    struct Case
    {
        const char *name;
        QRect area;
    };
    const Case cases[] = {
        { "an area at the parent's corner", QRect(0, 0, 400, 300) },
        { "an area inside a frame", QRect(1, 1, 380, 280) },
        { "a smaller area after a resize", QRect(1, 1, 200, 120) },
    };
    notice.Show(QStringLiteral("Файл изменён"), cases[0].area);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notice.PlaceIn(c.area);
        EXPECT_TRUE(notice.isVisible());
        EXPECT_EQ(notice.Text(), QStringLiteral("Файл изменён"));
        const QRect at = notice.geometry();
        EXPECT_EQ(at.topRight(), c.area.topRight());
        EXPECT_TRUE(c.area.contains(at)) << at.x() << "," << at.y();
        EXPECT_GT(at.width(), notice.fontMetrics().horizontalAdvance(notice.Text()));
    }
    notice.hide();
    EXPECT_EQ(notice.Text(), "");
}

TEST(OutlineNotice, ShowsItsTextAsItStandsAndNeverPastItsArea)
{
    TestApplication();
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    OutlineNotice notice(&parent);
    // Plain text: markup is shown as the characters it is made of.
    notice.Show(QStringLiteral("<b>F5</b>"), QRect(0, 0, 400, 300));
    EXPECT_EQ(notice.Text(), QStringLiteral("<b>F5</b>"));
    EXPECT_GT(notice.width(), notice.fontMetrics().horizontalAdvance(QStringLiteral("<b>F5</b>")));
    // A text wider than the area is cut to it rather than reaching past its left edge.
    const QRect narrow(10, 10, 60, 200);
    notice.Show(QString(200, QLatin1Char('W')), narrow);
    EXPECT_TRUE(narrow.contains(notice.geometry()));
    EXPECT_EQ(notice.geometry().topRight(), narrow.topRight());
}

} // namespace
