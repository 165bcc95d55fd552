#pragma once

// What the outline control's tests share: a control set up as the viewer's form sets it up,
// in a fixed font and palette, its rows as text, keys and clicks, and its pixels.

#include "LineLists.h"
#include "core/lines/TStringList.h"
#include "widgets/outline/TOutline.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace iniview::testing {

using Strings = std::vector<std::string>;

inline constexpr int rowHeight = 13;
inline const QColor base(255, 255, 255);
inline const QColor ink(0, 0, 0);
inline const QColor highlight(0, 0, 128);
inline const QColor highlightedText(255, 255, 0);
inline const QColor skyBlue(166, 202, 240);

inline QFont testFont()
{
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    font.setKerning(false);
    font.setStyleStrategy(QFont::NoAntialias); // whole pixels in the palette's colours
    return font;
}

// An outline as the viewer's form sets it up, in a fixed font and palette, `rows` rows high.
template<class Outline = TOutline>
std::unique_ptr<Outline> outlineOf(const TStringList &lines, int rows = 10, int width = 300)
{
    auto outline = std::make_unique<Outline>();
    outline->SetStyle(TOutline::otOwnerDraw);
    outline->SetItemHeight(rowHeight);
    outline->SetOutlineStyle(TOutline::osPlusMinusText);
    outline->setFont(testFont());
    QPalette palette = outline->palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, highlightedText);
    outline->setPalette(palette);
    const int frame = 2 * outline->frameWidth();
    outline->resize(width + frame, rows * rowHeight + frame);
    outline->SetLines(lines);
    outline->show();
    return outline;
}

inline std::unique_ptr<TOutline> outlineOf(const Strings &lines, int rows = 10, int width = 300)
{
    return outlineOf(listOf(lines), rows, width);
}

// The rows: "+" before a collapsed and "-" before an expanded item with children, "*" after
// the current row.
inline Strings rowsOf(const TOutline &outline)
{
    const OutlineTree &tree = outline.Tree();
    Strings rows;
    for (std::size_t r = 0; r < tree.RowCount(); ++r) {
        const auto item = tree.ItemAtRow(r);
        const char *mark = !tree.HasChildren(item) ? "" : tree.Expanded(item) ? "-" : "+";
        rows.push_back(
            mark + std::string(tree.Text(item)) + (r == outline.CurrentRow() ? "*" : ""));
    }
    return rows;
}

struct Key
{
    Qt::Key key;
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// The keys, apart, as the find steps use some of the same names.
namespace keys {
inline const Key up { Qt::Key_Up, {} }, down { Qt::Key_Down, {} }, left { Qt::Key_Left, {} },
    right { Qt::Key_Right, {} }, pageUp { Qt::Key_PageUp, {} }, pageDown { Qt::Key_PageDown, {} },
    home { Qt::Key_Home, {} }, end { Qt::Key_End, {} }, enter { Qt::Key_Return, "\r" },
    keypadEnter { Qt::Key_Enter, "\r", Qt::KeypadModifier }, plus { Qt::Key_Plus, "+" },
    minus { Qt::Key_Minus, "-" }, star { Qt::Key_Asterisk, "*" },
    keypadPlus { Qt::Key_Plus, "+", Qt::KeypadModifier },
    keypadMinus { Qt::Key_Minus, "-", Qt::KeypadModifier },
    keypadStar { Qt::Key_Asterisk, "*", Qt::KeypadModifier };
} // namespace keys

inline bool press(QWidget &widget, const Key &key)
{
    QKeyEvent event(QEvent::KeyPress, key.key, key.modifiers, key.text);
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

inline void type(QWidget &widget, const QString &text)
{
    for (const QChar c : text)
        press(widget, Key { Qt::Key_unknown, QString(c) });
}

inline void mouse(TOutline &outline, QEvent::Type type, QPoint at)
{
    const QPointF local(at);
    QMouseEvent event(type, local, outline.viewport()->mapToGlobal(local), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(outline.viewport(), &event);
}

inline void click(TOutline &outline, QPoint at)
{
    mouse(outline, QEvent::MouseButtonPress, at);
    mouse(outline, QEvent::MouseButtonRelease, at);
}

inline void doubleClick(TOutline &outline, QPoint at)
{
    click(outline, at);
    mouse(outline, QEvent::MouseButtonDblClick, at);
    mouse(outline, QEvent::MouseButtonRelease, at);
}

// The middle of `row`'s text, and of its sign, for an item at `level`.
inline QPoint textAt(int row, int level)
{
    return { rowHeight * level + 3, row * rowHeight + 6 };
}
inline QPoint signAt(int row, int level)
{
    return { rowHeight * level - 7, row * rowHeight + 6 };
}

inline QImage imageOf(TOutline &outline)
{
    return outline.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The columns [from, to) of row `row` that hold a pixel other than `background`.
inline std::vector<int> inkColumns(
    const QImage &image, int row, int from, int to, QColor background = base)
{
    std::vector<int> columns;
    for (int x = std::max(0, from); x < std::min(to, image.width()); ++x) {
        for (int y = row * rowHeight; y < std::min((row + 1) * rowHeight, image.height()); ++y) {
            if (image.pixelColor(x, y) != background) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

inline int countColour(const QImage &image, int row, QColor colour)
{
    int count = 0;
    for (int y = row * rowHeight; y < std::min((row + 1) * rowHeight, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    }
    return count;
}

// The width in pixels of the ink of `text` drawn plainly in the test font.
inline int inkWidthOf(const QString &text)
{
    QImage image(400, rowHeight, QImage::Format_RGB32);
    image.fill(base);
    {
        QPainter painter(&image);
        painter.setFont(testFont());
        painter.setPen(ink);
        painter.drawText(QPointF(10, 10), text);
    }
    const std::vector<int> columns = inkColumns(image, 0, 0, image.width());
    return columns.empty() ? 0 : columns.back() - columns.front() + 1;
}

inline TStringList aroundText(std::string_view text)
{
    TStringList lines = listOf({ "f", "\tbefore" });
    lines.Add("\t" + std::string(text));
    lines.Add("\tafter");
    return lines;
}

} // namespace iniview::testing
