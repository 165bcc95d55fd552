#pragma once

#include "core/lines/TStringList.h"
#include "core/tree/OutlineTree.h"
#include "widgets/outline/OutlineExtent.h"
#include "widgets/outline/RowGeometry.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <exception>

class QPainter;

class QAction;
class QMenu;

namespace iniview {
class OutlineFindField;
class OutlineFinder;
} // namespace iniview

// The outline control: the items of an OutlineTree shown as rows of ItemHeight pixels, each
// item's text indented by the row height per level, with a plus or minus sign left of the
// text of an item that has children. Custom painted; only the rows on screen are decoded and
// drawn.
//
// The horizontal extent (the widest visible row) comes from OutlineExtent: per-character
// advances summed once per item and font, and a histogram of the visible rows' widths kept up
// to date with every row shown or hidden, so no operation measures the whole tree. The items'
// widths are measured ahead of need while the event loop is idle, a few milliseconds at a time,
// from the moment lines are assigned; until that has reached a row shown in a large batch
// (such as "*" on a big item right after assigning), the horizontal scroll bar's range leaves
// it out and settles a moment later.
//
// Keys: Up, Down, Page Up, Page Down, Home, End move the current row; Enter toggles, "+" and
// "-" expand and collapse, "*" expands all below the current item; Left goes to the parent,
// Right to the first child of an expanded item; typed letters go to the next row whose text
// starts with them (the typed prefix is forgotten after a second without typing). Tab is left
// to focus handling. Mouse: a press makes a row current (and toggles when on the sign), a
// double-click toggles, the wheel scrolls.
//
// Find: Ctrl+F opens a find field over the lower right corner. Typing there searches every
// item, collapsed ones too, from the current item on for the typed text as shown, ignoring
// case; Enter or F3 go to the next match, Shift+Enter or Shift+F3 to the previous one, both
// wrapping around; Escape closes the field. F3 and Shift+F3 on the control repeat the last
// search. A match becomes current, its ancestors expanded, and its matching part is marked
// while the field is open. Searches and the count of matches run on other threads, so input
// is never held up (OutlineFinder). Ctrl+C copies the current item's text as shown,
// Ctrl+Shift+C its path; Ctrl+"*" and Ctrl+"-" expand and collapse everything; a right click
// or the Menu key opens a menu of these.
class TOutline : public QAbstractScrollArea
{
    Q_OBJECT
    Q_PROPERTY(TOutlineType Style READ Style WRITE SetStyle)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(QString ItemSeparator READ ItemSeparator WRITE SetItemSeparator)
    Q_PROPERTY(TOutlineStyle OutlineStyle READ OutlineStyle WRITE SetOutlineStyle)

public:
    // otOwnerDraw: rows are ItemHeight high; otStandard: they follow the font.
    enum TOutlineType { otStandard, otOwnerDraw };
    Q_ENUM(TOutlineType)
    // The tree styles draw dotted tree lines besides the signs, osText draws no signs, the
    // rest draw signs only (there are no pictures).
    enum TOutlineStyle {
        osText,
        osPlusMinusText,
        osPictureText,
        osPlusMinusPictureText,
        osTreeText,
        osTreePictureText
    };
    Q_ENUM(TOutlineStyle)

    explicit TOutline(QWidget *parent = nullptr);

    TOutlineType Style() const { return style_; }
    void SetStyle(TOutlineType style);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);
    // Joins item texts into paths (ItemPath).
    QString ItemSeparator() const { return itemSeparator_; }
    void SetItemSeparator(const QString &separator) { itemSeparator_ = separator; }
    TOutlineStyle OutlineStyle() const { return outlineStyle_; }
    void SetOutlineStyle(TOutlineStyle style);

    // Removes every item; never fails.
    void Clear();
    // Removes every item, then places `lines` (OutlineTree::Assign). On EOutlineError the
    // items placed before stay shown and the failure goes on unchanged. Either way the first
    // row is current and at the top.
    void SetLines(const TStringList &lines);

    const iniview::OutlineTree &Tree() const { return tree_; }
    // The current row; 0 when the control is empty.
    std::size_t CurrentRow() const;
    // Makes `row` (clamped to the rows there are) current and scrolls it into view.
    void SetCurrentRow(std::size_t row);
    // The height of a row in pixels, also the indentation per level.
    int RowHeight() const;
    // The pixels scrolled off the left edge. The horizontal scroll bar counts pixels, or steps
    // of several pixels when the widest row is wider than an int can count.
    std::int64_t HorizontalOffset() const;
    // Where the rows lie in the viewport as scrolled now.
    iniview::RowGeometry Geometry() const;
    // Whether every item's width is measured, so the horizontal extent is final.
    bool ExtentSettled() const { return extent_.Settled(tree_); }

    // The texts as shown of `item` and its ancestors, from its top item down, joined by
    // ItemSeparator.
    QString ItemPath(iniview::OutlineTree::Item item) const;
    // Copy the current item's text as shown, or its path, to the clipboard; nothing when the
    // control is empty.
    void CopyCurrent();
    void CopyCurrentPath();
    // Expands every top item and all below it; collapses every top item.
    void ExpandAll();
    void CollapseAll();
    // Opens the find field with the last text searched, selected.
    void OpenFind();
    // Searches the last text again from the current item on, forward or backward.
    void FindAgain(bool forward);
    // The find field and the menu, or null until first opened.
    iniview::OutlineFindField *FindField() const { return find_; }
    QMenu *Menu() const { return menu_; }
    // Whether a search or a count of matches is still under way.
    bool Searching() const;

protected:
    // The part of row `item`'s text that covers the `span` pixels from `from` pixels after
    // its start (OutlineExtent::Visible); `item` is a visible row. May raise.
    virtual iniview::OutlineExtent::Piece visibleText(
        iniview::OutlineTree::Item item, std::uint64_t from, std::uint64_t span);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    enum class Change { expand, collapse, expandAll, toggle };

    void handleKey(QKeyEvent *event);
    // The keys of find, copy and the menu; whether `event` was one of them.
    bool commandKey(const QKeyEvent &event);
    void handlePress(QMouseEvent *event);
    void handleDoubleClick(QMouseEvent *event);
    void change(iniview::OutlineTree::Item item, Change how);
    // Paints the rows crossing `area`; may raise.
    void paintRows(const QRect &area);
    // Paints `item`'s text (and its highlight when current) at viewport `x`, `y`: only the
    // part that can be seen; nothing when it cannot be prepared.
    void paintText(QPainter &painter, iniview::OutlineTree::Item item, std::int64_t x, int y);
    // Shows `failure` after the paint, unless a failure of painting was shown since the last
    // Clear. Never raises.
    void reportPaintFailure(std::exception_ptr failure) noexcept;
    void remeasure();
    // One idle slice of measuring ahead.
    void measureAhead();
    void updateScrollBars();
    std::size_t pageRows() const;
    // Whether viewport x `x` is on the sign of `item`'s row.
    bool onSign(const iniview::RowGeometry &rows, iniview::OutlineTree::Item item, int x) const;
    void search(const QString &typed);
    // Looks for `text` from the current item on; `inclusive`: the current item counts.
    void find(const QString &text, bool forward, bool inclusive);
    void found(iniview::OutlineTree::Item item);
    void showFindNote();
    void closeFind();
    bool findShown() const;
    // Makes `item` current, its ancestors expanded.
    void goTo(iniview::OutlineTree::Item item);
    void openMenu(const QPoint &global);
    bool drawsSigns() const { return outlineStyle_ != osText; }
    bool drawsTreeLines() const
    {
        return outlineStyle_ == osTreeText || outlineStyle_ == osTreePictureText;
    }

    iniview::OutlineTree tree_;
    iniview::OutlineExtent extent_;
    QTimer measuring_;
    iniview::OutlineTree::Item current_ = iniview::OutlineTree::none;
    TOutlineType style_ = otStandard;
    int itemHeight_ = 13;
    QString itemSeparator_ = QStringLiteral("\\");
    TOutlineStyle outlineStyle_ = osTreePictureText;
    QString typed_;
    QElapsedTimer lastTyped_;

    iniview::OutlineFindField *find_ = nullptr;
    iniview::OutlineFinder *finder_ = nullptr;
    QMenu *menu_ = nullptr;
    QString searched_; // the last text searched
    QString counted_; // the text whose matches are counted, empty when unknown
    std::size_t total_ = 0;
    iniview::OutlineTree::Item origin_
        = iniview::OutlineTree::none; // where the last search set out
    bool forward_ = true;
    bool inclusive_ = true;
    int wrapped_ = 0; // 1 past the end to the start, -1 past the start to the end
    bool paintFailureShown_ = false;
    int horizontalUnit_ = 1; // pixels per step of the horizontal scroll bar
};
