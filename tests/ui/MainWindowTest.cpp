/*
 * Checks the main window against its description: place, texts, colours, accessible tree, tab
 * order, label sizing and scrolling. The tests share the one form that MainWindow() returns, so a
 * test that changes the caption, size or focus puts it back before it ends. Several checks read
 * the state as it is after creation, such as an empty outline, an empty file name and focus on the
 * outline. They hold as long as no earlier test in the same process has loaded a file or moved the
 * focus.
 */
#include "MainWindow.h"
#include "QtPrinters.h"
#include "ui/TForm1.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QColor skyBlue(166, 202, 240);

TEST(MainWindow, HasTheDesignedPlaceSizeAndCaption)
{
    TForm1 &form = MainWindow();
    EXPECT_EQ(form.windowTitle(), "Form1");
    EXPECT_EQ(form.frameGeometry(), QRect(192, 114, 696, 487)); // no frame on this platform
    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinMaxButtonsHint);
}

TEST(MainWindow, ScreenReadersHearAFrameCaptionedForm1HoldingTheControls)
{
    TForm1 &form = MainWindow();
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&form);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "Form1");
    // The casts give the braced list one element type, as the two members are pointers to
    // different classes.
    for (QWidget *control :
        { static_cast<QWidget *>(form.Outline1), static_cast<QWidget *>(form.Button1) }) {
        SCOPED_TRACE(control->objectName().toStdString());
        QAccessibleInterface *up = QAccessible::queryAccessibleInterface(control);
        // Climbs through whatever containers lie between the control and the window. A missing
        // link ends the climb with null, which fails the comparison below.
        while (up && up != window)
            up = up->parent();
        EXPECT_EQ(up, window);
    }
}

TEST(MainWindow, PlacesItsControlsAsDesigned)
{
    TForm1 &form = MainWindow();
    // Must come before the table, which already dereferences Label1 for its size hint.
    ASSERT_TRUE(form.Label1 && form.Outline1 && form.Button1 && form.OpenDialog1);
    // Two controls have fixed rectangles, while the label has a fixed corner and takes its size
    // from its text and font.
    const struct
    {
        QWidget *control;
        QRect geometry;
    } cases[] = {
        { form.Outline1, QRect(0, 40, 681, 385) },
        { form.Button1, QRect(8, 8, 169, 25) },
        { form.Label1, QRect(QPoint(0, 432), form.Label1->sizeHint()) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        EXPECT_EQ(c.control->geometry(), c.geometry);
        EXPECT_EQ(c.control->parentWidget(), form.ClientArea());
    }
    // Creation order of the description: Label1, Outline1, Button1, OpenDialog1.
    const QObjectList children = form.ClientArea()->children();
    // QObject::children() keeps the order in which children were added unless a widget is raised
    // or lowered, so it can stand for the creation order.
    QStringList names;
    for (QObject *child : children)
        names << child->objectName();
    EXPECT_EQ(names, (QStringList { "Label1", "Outline1", "Button1", "OpenDialog1" }));
    EXPECT_FALSE(form.OpenDialog1->isVisible());
}

TEST(MainWindow, ControlsCarryTheirTextsFontsAndSettings)
{
    TForm1 &form = MainWindow();
    EXPECT_EQ(form.Button1->text(), "Выбрать ini-файл");
    EXPECT_EQ(form.Label1->Caption(), "Полный путь файла");
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_FALSE(form.font().bold());
    EXPECT_EQ(form.Outline1->font().pixelSize(), 11); // the window's font
    EXPECT_EQ(form.Label1->font().pixelSize(), 13);
    EXPECT_FALSE(form.Label1->font().bold());
    EXPECT_EQ(form.Button1->font().pixelSize(), 13);
    EXPECT_TRUE(form.Button1->font().bold());
    EXPECT_FALSE(form.Button1->isDefault());
    EXPECT_FALSE(form.Button1->autoDefault());

    EXPECT_EQ(form.Outline1->Style(), TOutline::otOwnerDraw);
    EXPECT_EQ(form.Outline1->ItemHeight(), 13);
    EXPECT_EQ(form.Outline1->ItemSeparator(), "\\");
    EXPECT_EQ(form.Outline1->OutlineStyle(), TOutline::osPlusMinusText); // set by FormCreate
    EXPECT_EQ(form.Outline1->Tree().ItemCount(), 0u);

    // property() looks names up at run time: a name that does not exist gives an invalid QVariant,
    // which reads as "" or 0 instead of failing to compile.
    const TOpenDialog &dialog = *form.OpenDialog1;
    EXPECT_EQ(dialog.property("Filter").toString(), "ini - files|*.ini");
    EXPECT_EQ(dialog.property("FilterIndex").toInt(), 1);
    EXPECT_EQ(dialog.property("DefaultExt").toString(), "*.*");
    EXPECT_EQ(dialog.property("InitialDir").toString(), "C:\\WinNt");
    EXPECT_EQ(dialog.property("Options").toString(), "ofHideReadOnly,ofEnableSizing");
    EXPECT_EQ(dialog.property("Title").toString(), "");
    EXPECT_EQ(dialog.FileName(), "");
}

TEST(MainWindow, ShowsSkyBlueAroundAWindowColouredOutline)
{
    TForm1 &form = MainWindow();
    // grab() renders the form with its children, so other windows on the screen do not matter. The
    // sample points are image pixels and equal form coordinates at a device pixel ratio of 1.
    const QImage shot = form.grab().toImage();
    const QColor window = form.Outline1->palette().color(QPalette::Base);
    // With a sky blue Base the samples inside and outside the outline could not be told apart.
    ASSERT_NE(window, skyBlue);
    // The points follow from the designed geometry: the outline covers x 0 to 680 and the window
    // ends at x 695, so x 690 falls in the strip between them. The button ends at x 176, well left
    // of 400.
    const struct
    {
        const char *where;
        QPoint at;
        QColor colour;
    } cases[] = {
        { "right of the button", { 400, 20 }, skyBlue },
        { "right of the label", { 600, 440 }, skyBlue },
        { "below the label", { 300, 470 }, skyBlue },
        { "right of the outline", { 690, 200 }, skyBlue },
        { "inside the outline", { 300, 200 }, window },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(shot.pixelColor(c.at), c.colour);
    }
}

TEST(MainWindow, TabMovesBetweenOutlineAndButtonOnly)
{
    TForm1 &form = MainWindow();
    EXPECT_EQ(QApplication::focusWidget(), form.Outline1); // first in the tab order
    EXPECT_EQ(form.Label1->focusPolicy(), Qt::NoFocus);
    // Each key goes to the widget that has the focus at that moment, so every step starts where
    // the one before it ended.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.Button1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.Outline1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), form.Button1);
    // Puts the focus back where the test found it, for later tests on the same form.
    form.Outline1->setFocus();
}

TEST(MainWindow, LabelHidesSingleAmpersandsAndSizesToItsText)
{
    TForm1 &form = MainWindow();
    TLabel &label = *form.Label1;
    const QString kept = label.Caption();
    const QFontMetrics metrics(label.font());
    // A doubled ampersand stands for one visible character, so "a&&b" has to measure as "a&b". The
    // row with tags must measure with its tags, which shows that the caption is not read as
    // markup.
    const struct
    {
        const char *caption;
        const char *shown;
    } cases[] = {
        { "/home/a&b.ini", "/home/ab.ini" },
        { "/home/a&&b.ini", "/home/a&b.ini" },
        { "<b>bold</b>.ini", "<b>bold</b>.ini" },
        { "", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        label.SetCaption(QString::fromUtf8(c.caption));
        EXPECT_EQ(
            label.width(), metrics.size(Qt::TextSingleLine, QString::fromUtf8(c.shown)).width());
        EXPECT_EQ(label.accessibleName(), QString::fromUtf8(c.shown));
        // Resizing to the text must leave the left edge and the top in place.
        EXPECT_EQ(label.pos(), QPoint(0, 432));
    }
    label.SetCaption(kept);
}

TEST(MainWindow, ScrollsWhenSmallerThanItsControls)
{
    TForm1 &form = MainWindow();
    auto *scroller = form.findChild<QScrollArea *>();
    ASSERT_TRUE(scroller);
    // Scroll bars appear and vanish through queued layout events, so these have to run before each
    // look at visibility.
    QApplication::processEvents();
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());

    // Smaller both ways than the outline, which reaches x 680 and y 424, so both bars are needed.
    form.resize(300, 200);
    QApplication::processEvents();
    EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
    EXPECT_EQ(form.Outline1->geometry(), QRect(0, 40, 681, 385)); // nothing moves or resizes
    form.resize(696, 487);
    QApplication::processEvents();
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());

    // A label wider than the window reaches past its edge and the window scrolls sideways.
    const QString kept = form.Label1->Caption();
    // The caption has 405 characters and passes x 696 once they average a little over 1.7 pixels
    // each.
    form.Label1->SetCaption("/" + QString(400, u'x') + ".ini");
    QApplication::processEvents();
    EXPECT_GT(form.Label1->geometry().right(), 696);
    EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible());
    form.Label1->SetCaption(kept);
    QApplication::processEvents();
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
}

} // namespace
