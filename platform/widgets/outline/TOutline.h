#pragma once

#include "core/lines/TStringList.h"
#include "core/tree/ExpansionState.h"
#include "core/tree/OutlineCursor.h"
#include "core/tree/OutlineTree.h"
#include "text/TypedPrefix.h"
#include "widgets/base/DeferredFailure.h"
#include "widgets/outline/Bindings.h"
#include "widgets/outline/OutlineExtent.h"
#include "widgets/outline/OutlineView.h"
#include "widgets/outline/RowGeometry.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

class QHelpEvent;

namespace iniview {
class OutlineCommands;
class OutlineFindField;
class OutlineFindSession;
class OutlineNotice;
} // namespace iniview

// The outline control: the items of an OutlineTree shown as rows of ItemHeight pixels, each
// item's text indented by the row height per level, with a plus or minus sign left of the
// text of an item that has children. Custom painted (RowPainter); only the rows on screen are
// decoded and drawn.
//
// The horizontal extent (the widest visible row) comes from OutlineExtent: per-character
// advances summed once per item and font, and a histogram of the visible rows' widths that
// follows the tree's rows shown and hidden itself, so no operation measures the whole tree.
// The items' widths are measured ahead of need while the event loop is idle, a few
// milliseconds at a time, from the moment lines are assigned; until that has reached a row
// shown in a large batch (such as "*" on a big item right after assigning), the horizontal
// scroll bar's range leaves it out and settles a moment later. What screen readers are told
// (OutlineAccessible) follows the tree the same way.
//
// The current item and what moves it are an OutlineCursor; the control paints, scrolls and
// turns input into commands. Every key, its command and its menu entry are rows of the binding
// table (Bindings): the key handler looks a key up there, the actions and the menu
// (OutlineCommands) are made from it, and every command runs through Run. A mouse press makes
// a row current (and toggles when on the sign), a double-click toggles, the wheel scrolls.
// Finding is an OutlineFindSession.
class TOutline : public QAbstractScrollArea, public iniview::OutlineView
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
    ~TOutline() override;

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

    // Which items are expanded and which is current, by their paths.
    iniview::ExpansionState Expansion() const;
    // Expands the items whose paths `state` holds and makes the one at its current path (or
    // its nearest ancestor there is) current, scrolled into view (ExpansionState::RestoreOnto).
    void SetExpansion(const iniview::ExpansionState &state);

    // Shows `text` in a notice over the upper right corner of the rows, until HideNotice.
    void ShowNotice(const QString &text);
    void HideNotice();
    // The notice shown, empty when none is.
    QString Notice() const;

    const iniview::OutlineTree &Tree() const override { return tree_; }
    iniview::OutlineTree::Item CurrentItem() const override { return cursor_.Current(); }
    // The current row; 0 when the control is empty.
    std::size_t CurrentRow() const override;
    // Makes `row` (clamped to the rows there are) current and scrolls it into view.
    void SetCurrentRow(std::size_t row);
    // The height of a row in pixels, also the indentation per level.
    int RowHeight() const;
    // The pixels scrolled off the left edge. The horizontal scroll bar counts pixels, or steps
    // of several pixels when the widest row is wider than an int can count.
    std::int64_t HorizontalOffset() const;
    // Where the rows lie in the viewport as scrolled now.
    iniview::RowGeometry Geometry() const override;
    // Makes `item` current, its collapsed ancestors expanded, its row scrolled into view.
    void GoTo(iniview::OutlineTree::Item item) override;
    void ShowPart(iniview::OutlineTree::Item item, std::size_t from, std::size_t to) override;
    void Toggle(iniview::OutlineTree::Item item) override;
    // Whether every item's width is measured, so the horizontal extent is final.
    bool ExtentSettled() const { return extent_.Settled(); }

    // Runs `command` of the outline's rows of the binding table, as its key or its menu entry
    // does. May raise (memory running out while rows are shown).
    void Run(iniview::Command command);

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
    iniview::OutlineFindField *FindField() const;
    QMenu *Menu() const;
    // Whether a search or a count of matches is still under way.
    bool Searching() const;

    QAbstractScrollArea &Area() override { return *this; }
    const QAbstractScrollArea &Area() const override { return *this; }
    QWidget *ShownFindField() const override;

protected:
    // The part of row `item`'s text that covers the `span` pixels from `from` pixels after
    // its start (OutlineExtent::Visible); `item` is a visible row. May raise.
    virtual iniview::OutlineExtent::Piece visibleText(
        iniview::OutlineTree::Item item, std::uint64_t from, std::uint64_t span);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Scrolls `row`, when the find field covers it, up to just above the field.
    void keepAboveField(std::size_t row);
    // Shows the text of the row under `event`, as shown, in a tip while the row is cut off at
    // the right (up to a bounded length); hides the tip over any other place.
    void showRowTip(const QHelpEvent &event);
    void handleKey(QKeyEvent *event);
    void handlePress(QMouseEvent *event);
    void handleDoubleClick(QMouseEvent *event);
    void change(iniview::OutlineTree::Item item, iniview::CursorChange how);
    // After the rows changed: the scroll bars, measuring ahead, a repaint.
    void rowsChanged();
    // After the cursor may have moved from `was`: clients are told, the current row is
    // scrolled into view and painted.
    void followCurrent(iniview::OutlineTree::Item was);
    // Paints the rows crossing `area`; may raise.
    void paintRows(const QRect &area);
    void remeasure();
    // One idle slice of measuring ahead.
    void measureAhead();
    void updateScrollBars();
    std::size_t pageRows() const;
    // Goes to the next row from the current one whose text starts with what was typed.
    void typeAhead(const QString &typed);
    bool drawsSigns() const { return outlineStyle_ != osText; }
    bool drawsTreeLines() const
    {
        return outlineStyle_ == osTreeText || outlineStyle_ == osTreePictureText;
    }

    // The tree first: the rest follow it, and go before it.
    iniview::OutlineTree tree_;
    iniview::OutlineCursor cursor_ { tree_ };
    iniview::OutlineExtent extent_ { tree_ };
    iniview::TypedPrefix typed_ { tree_ };
    std::unique_ptr<iniview::OutlineCommands> commands_;
    QTimer measuring_;
    bool paintFirst_ = false; // the next turn of measuring_ is passed over
    TOutlineType style_ = otStandard;
    int itemHeight_ = 13;
    QString itemSeparator_ = QStringLiteral("\\");
    TOutlineStyle outlineStyle_ = osTreePictureText;
    QElapsedTimer lastTyped_;
    iniview::OutlineFindSession *find_;
    iniview::OutlineNotice *notice_ = nullptr;
    // A failure of painting, shown once until the next Clear.
    iniview::DeferredFailure paintFailure_;
    int horizontalUnit_ = 1; // pixels per step of the horizontal scroll bar
};
