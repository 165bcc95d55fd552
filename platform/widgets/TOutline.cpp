/*
 * Shows the visible items of an OutlineTree as rows of equal height and lets keys, mouse and typed
 * text move through them. Input ends in SetCurrentRow, which moves and scrolls, or in change,
 * which opens and closes items. The current position is kept as an item, not a row, because row
 * numbers shift when items open or close. Text widths are gathered in extent_, partly in idle
 * time, and set the horizontal range. Whatever alters rows, font or row height must bring extent_
 * up to date before the scroll bars.
 */
#include "TOutline.h"

#include "DisplayText.h"
#include "TApplication.h"
#include "TOutlineAccessible.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>

namespace {

// One line, "&" as itself, tabs not expanded (each drawn as a space), the rectangle's left
// edge is where the text begins.
constexpr int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;

// An idle slice of measuring widths ahead is this short, so input waits no longer.
constexpr std::chrono::milliseconds measuringSlice { 4 };

// The prefix typed for a search is forgotten after this long without typing.
constexpr qint64 typingPauseMs = 1000;

// Scroll bars take ints, so a larger count stops at INT_MAX instead of turning negative.
int clampToInt(std::uint64_t value)
{
    return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX));
}

// A small boxed plus or minus sign centred in `slot`, drawn with lines so that it stays sharp
// at any pixel density.
void drawSign(QPainter &painter, const QRect &slot, bool expanded, const QColor &color)
{
    const int cx = slot.left() + slot.width() / 2;
    const int cy = slot.top() + slot.height() / 2;
    // A 16-pixel slot gives half = 5: the box reaches 5 pixels to each side of the centre and the
    // strokes stop 2 pixels short of it. The minimum of 2 keeps a box visible in tiny rows.
    const int half = std::max(2, std::min(slot.width(), slot.height()) / 3);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Width 0 is a cosmetic pen: one device pixel wide under any scaling.
    painter.setPen(QPen(color, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cx - half, cy - half, 2 * half, 2 * half);
    painter.drawLine(cx - half + 2, cy, cx + half - 2, cy);
    if (!expanded)
        painter.drawLine(cx, cy - half + 2, cx, cy + half - 2);
    painter.restore();
}

} // namespace

TOutline::TOutline(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFocusPolicy(Qt::StrongFocus);
    // The control's own colour, not the parent's window colour.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The vertical bar counts rows, not pixels.
    verticalScrollBar()->setSingleStep(1);
    measuring_.setInterval(0); // runs whenever no other event waits
    connect(&measuring_, &QTimer::timeout, this, &TOutline::measureAhead);
    remeasure();
    // Assistive technology sees the rows as tree items.
    static const bool accessible = (QAccessible::installFactory(TOutlineAccessible::Factory), true);
    (void)accessible;
}

void TOutline::SetStyle(TOutlineType style)
{
    style_ = style;
    remeasure();
}

void TOutline::SetItemHeight(int height)
{
    // At least 1, because pageRows and rowAt divide by the row height.
    itemHeight_ = std::max(1, height);
    remeasure();
}

void TOutline::SetOutlineStyle(TOutlineStyle style)
{
    outlineStyle_ = style;
    // Row height and text positions do not depend on this style, so a repaint is enough and no
    // width is measured again.
    viewport()->update();
}

int TOutline::RowHeight() const
{
    return style_ == otOwnerDraw ? itemHeight_ : std::max(1, QFontMetrics(font()).height());
}

void TOutline::Clear()
{
    tree_.Clear();
    // New contents may report a paint failure once more.
    paintFailureShown_ = false;
    TOutlineAccessible::NotifyReset(this);
    current_ = OutlineTree::none;
    typed_.clear();
    remeasure();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void TOutline::SetLines(const TStringList &lines)
{
    Clear();
    // Runs after success and after failure alike, so the current item, the extent and the scroll
    // bars match whatever the tree holds by then.
    auto show = [this] {
        current_ = tree_.RowCount() > 0 ? tree_.ItemAtRow(0) : OutlineTree::none;
        remeasure();
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    };
    try {
        tree_.Assign(lines);
    } catch (...) {
        show(); // what was placed before the failing line stays shown
        throw;
    }
    show();
}

// Gives 0 both for the first row and when there is no current item; code that goes on to use the
// item must test current_ itself, as handleKey does.
std::size_t TOutline::CurrentRow() const
{
    return current_ == OutlineTree::none ? 0 : tree_.RowOf(current_);
}

void TOutline::SetCurrentRow(std::size_t row)
{
    if (tree_.RowCount() == 0)
        return;
    // Rows past the end mean the last row, so callers may pass row + 1 or the row count unchecked.
    row = std::min(row, tree_.RowCount() - 1);
    const OutlineTree::Item was = current_;
    current_ = tree_.ItemAtRow(row);
    if (current_ != was)
        TOutlineAccessible::NotifyCurrent(this, current_);
    // Scrolls only as far as needed to bring the row into view. With 10 rows to a page and row 0
    // on top, going to row 12 puts row 3 on top and row 12 at the bottom.
    const std::size_t top = topRow();
    const std::size_t page = pageRows();
    if (row < top)
        verticalScrollBar()->setValue(clampToInt(row));
    else if (row >= top + page)
        verticalScrollBar()->setValue(clampToInt(row - page + 1));
    viewport()->update();
}

std::size_t TOutline::pageRows() const
{
    // Counts whole rows only: a viewport 105 pixels high with 20-pixel rows holds 5. It is at
    // least 1, so paging still moves in a very low viewport.
    return static_cast<std::size_t>(std::max(1, viewport()->height() / RowHeight()));
}

std::size_t TOutline::topRow() const
{
    return static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
}

std::size_t TOutline::rowAt(int y) const
{
    // Tested before the division, which would round a small negative y to 0 and hit the top row.
    if (y < 0)
        return OutlineTree::noRow;
    const std::size_t row = topRow() + static_cast<std::size_t>(y / RowHeight());
    return row < tree_.RowCount() ? row : OutlineTree::noRow;
}

std::int64_t TOutline::HorizontalOffset() const
{
    // Converts bar steps back to pixels; the product may exceed an int, hence the 64-bit
    // arithmetic.
    return std::int64_t(horizontalScrollBar()->value()) * horizontalUnit_;
}

std::int64_t TOutline::textLeft(OutlineTree::Item item) const
{
    // Each level indents by one row height. At level 2 with 16-pixel rows and 10 pixels scrolled
    // off, the text starts at 22.
    return std::int64_t(RowHeight()) * tree_.Level(item) - HorizontalOffset();
}

bool TOutline::onSign(OutlineTree::Item item, int x) const
{
    // The sign fills the square just left of the text, the same slot paintRows draws it in. With
    // text at 32 and 16-pixel rows, x from 16 to 31 hits it.
    const std::int64_t left = textLeft(item);
    return drawsSigns() && tree_.HasChildren(item) && x >= left - RowHeight() && x < left;
}

// Starts the measuring over; needed when the contents, the font or the row height change. The
// timer then runs only while widths are still unsettled, so a finished outline causes no idle
// work.
void TOutline::remeasure()
{
    extent_.Reset(font(), RowHeight());
    extent_.AddRows(tree_, 0, tree_.RowCount());
    updateScrollBars();
    viewport()->update();
    if (extent_.Settled(tree_))
        measuring_.stop();
    else
        measuring_.start();
}

void TOutline::measureAhead()
{
    const std::uint64_t was = extent_.Widest();
    if (extent_.MeasureAhead(tree_, measuringSlice))
        measuring_.stop();
    // The bars depend on the widest row alone, so slices that find nothing wider leave them as
    // they are.
    if (extent_.Widest() != was)
        updateScrollBars();
}

void TOutline::updateScrollBars()
{
    const std::size_t rows = tree_.RowCount();
    const std::size_t page = pageRows();
    verticalScrollBar()->setPageStep(clampToInt(page));
    // The highest value is the top row of the last full page: 100 rows with 10 to a page give 0 to
    // 90.
    verticalScrollBar()->setRange(0, clampToInt(rows > page ? rows - page : 0));

    const int width = viewport()->width();
    const std::uint64_t widest = extent_.Widest();
    const std::uint64_t hidden = widest > std::uint64_t(width) ? widest - width : 0;
    // The scroll bar counts in ints: past that range, each of its steps is several pixels.
    const std::int64_t offset = HorizontalOffset();
    // The pixel offset is read above, before horizontalUnit_ changes, because HorizontalOffset
    // multiplies by that unit.
    const int was = horizontalUnit_;
    // Rounded up, so that the range fits an int. 5,000,000,000 hidden pixels give a unit of 3 and
    // a range of 1,666,666,667 steps; up to INT_MAX hidden pixels the unit stays 1.
    horizontalUnit_
        = static_cast<int>(std::max<std::uint64_t>(1, (hidden + INT_MAX - 1) / INT_MAX));
    QScrollBar &bar = *horizontalScrollBar();
    bar.setPageStep(std::max(1, width / horizontalUnit_));
    bar.setSingleStep(std::max(1, RowHeight() / horizontalUnit_));
    bar.setRange(0, clampToInt((hidden + horizontalUnit_ - 1) / horizontalUnit_));
    // The same value would mean another place under the new unit, so the saved pixel offset is
    // converted to new steps.
    if (horizontalUnit_ != was)
        bar.setValue(clampToInt(std::uint64_t(offset) / horizontalUnit_));
}

void TOutline::change(OutlineTree::Item item, Change how)
{
    // An item inside a collapsed one has no row and is left alone.
    const std::size_t row = tree_.RowOf(item);
    if (row == OutlineTree::noRow)
        return;
    // Only the rows below `item` up to its end can appear or go.
    extent_.RemoveRows(tree_, row + 1, tree_.FirstRowFrom(tree_.End(item)));
    // The old rows leave the extent before the tree changes, since their range can no longer be
    // worked out afterwards. Both the success and the failure path below count the range in again.
    try {
        switch (how) {
        case Change::expand:
            tree_.Expand(item);
            break;
        case Change::collapse:
            tree_.Collapse(item);
            break;
        case Change::expandAll:
            tree_.ExpandAll(item);
            break;
        case Change::toggle:
            if (tree_.Expanded(item))
                tree_.Collapse(item);
            else
                tree_.Expand(item);
            break;
        }
    } catch (...) {
        // Count again what is shown, so the extent stays true to the rows left.
        extent_.AddRows(tree_, row + 1, tree_.FirstRowFrom(tree_.End(item)));
        throw;
    }
    // The end is looked up anew because the tree has changed. For an item at row 4 with three rows
    // below it, rows 5 to 7 were removed; after collapsing, the range from 5 to 5 is empty and
    // adds nothing.
    extent_.AddRows(tree_, row + 1, tree_.FirstRowFrom(tree_.End(item)));
    TOutlineAccessible::NotifyToggled(this, item);
    if (current_ != OutlineTree::none && tree_.RowOf(current_) == OutlineTree::noRow) {
        current_ = item; // the current row went into the collapsed item
        TOutlineAccessible::NotifyCurrent(this, current_);
    }
    updateScrollBars();
    viewport()->update();
}

void TOutline::paintEvent(QPaintEvent *event)
{
    // A failure must not leave the paint: shown from here, the box's own repaint of this
    // control would fail again, for ever.
    try {
        paintRows(event->rect());
    } catch (...) {
        reportPaintFailure(std::current_exception());
    }
}

void TOutline::paintRows(const QRect &area)
{
    QPainter painter(viewport());
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QPalette &colors = palette();
    painter.fillRect(area, colors.color(group, QPalette::Base));
    painter.setFont(font());

    const int height = RowHeight();
    const std::size_t top = topRow();
    // Only rows touching the area are painted. With 20-pixel rows, row 7 on top and an area from y
    // 50 to 89, first is 9 and last is 12, which is exclusive.
    const std::size_t first = top + static_cast<std::size_t>(std::max(0, area.top()) / height);
    const std::size_t last = std::min(
        tree_.RowCount(), top + static_cast<std::size_t>(std::max(0, area.bottom()) / height) + 1);
    const QColor textColor = colors.color(group, QPalette::Text);
    QPen treePen(colors.color(group, QPalette::Mid), 0);
    treePen.setDashPattern({ 1, 1 });
    const std::uint64_t widest = extent_.Widest();

    for (std::size_t row = first; row < last; ++row) {
        const OutlineTree::Item item = tree_.ItemAtRow(row);
        const int y = static_cast<int>(row - top) * height;
        const std::int64_t left = textLeft(item);
        // Far off the edges, where a row of a very long text may start, nothing is drawn.
        const int x = static_cast<int>(std::clamp<std::int64_t>(left, -(1 << 24), 1 << 24));
        const QRect slot(x - height, y, height, height);

        if (drawsTreeLines()) {
            // Lines through the sign column of each level that still has siblings to come.
            painter.setPen(treePen);
            const int cx = slot.center().x();
            const int cy = slot.center().y();
            // The very first item has nothing above it to be joined to.
            const bool firstOfAll = item == 0;
            if (!firstOfAll)
                painter.drawLine(cx, y, cx, cy);
            if (tree_.NextSibling(item) != OutlineTree::none)
                painter.drawLine(cx, cy, cx, y + height - 1);
            painter.drawLine(cx, cy, x - 1, cy);
            // Walks up the ancestors, one column further left for each. At level 2 with 16-pixel
            // rows and no scrolling, the item's own line is at x 23 and its parent's at 7.
            int column = cx - height;
            for (OutlineTree::Item up = tree_.Parent(item); up != OutlineTree::none;
                 up = tree_.Parent(up), column -= height) {
                if (tree_.NextSibling(up) != OutlineTree::none)
                    painter.drawLine(column, y, column, y + height - 1);
            }
        }
        if (drawsSigns() && tree_.HasChildren(item)) {
            // Wipes the tree lines behind the sign, so they do not run through the box.
            painter.fillRect(slot.adjusted(2, 2, -2, -2), colors.color(group, QPalette::Base));
            drawSign(painter, slot, tree_.Expanded(item), textColor);
        }
        // Passes the exact left edge, not the clamped x: the visible part of a long text is found
        // from the true offset.
        paintText(painter, item, left, y);
    }
    // A row measured just now may be the widest; the scroll bars follow after the paint.
    if (extent_.Widest() != widest)
        QTimer::singleShot(0, this, &TOutline::updateScrollBars);
}

// Fetches and draws only the part of the text in view, so the work does not need pixel positions
// that fit an int.
void TOutline::paintText(QPainter &painter, OutlineTree::Item item, std::int64_t x, int y)
{
    const int width = viewport()->width();
    const int height = RowHeight();
    if (x >= width)
        return;
    OutlineExtent::Piece piece;
    try {
        // The start is the number of pixels scrolled off to the left, and the span reaches two row
        // heights past the right edge. In a 200-pixel viewport with 16-pixel rows, x = -300 asks
        // for 232 pixels from 300, and x = 50 asks for 182 from 0.
        const std::uint64_t from = x < 0 ? std::uint64_t(-x) : 0;
        piece = visibleText(
            item, from, std::uint64_t(width - std::max<std::int64_t>(x, 0) + 2 * height));
    } catch (...) {
        // Caught for each row, so the remaining rows are still painted.
        reportPaintFailure(std::current_exception());
        return; // the row is drawn without its text
    }
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QPalette &colors = palette();
    if (item == current_ && piece.width > 0) {
        // The text area, cut to what can be seen: the whole of it may be wider than any int.
        const std::int64_t right = x + std::int64_t(piece.width) + 2;
        // With x = -500, a text 10,000 wide and a viewport of 200, the area runs from -2 to 202.
        // The focus frame's side edges then fall outside the view, which shows that the text goes
        // on.
        const int left = static_cast<int>(std::max<std::int64_t>(x, -2));
        const QRect area(
            left, y, static_cast<int>(std::min<std::int64_t>(right, width + 2) - left), height);
        painter.fillRect(area, colors.color(group, QPalette::Highlight));
        if (hasFocus()) {
            QPen dotted(colors.color(group, QPalette::HighlightedText), 0);
            dotted.setDashPattern({ 1, 1 });
            painter.setPen(dotted);
            painter.setBrush(Qt::NoBrush);
            // drawRect with a one-pixel pen covers one pixel more than the given width and height,
            // hence the smaller rectangle.
            painter.drawRect(area.adjusted(0, 0, -1, -1));
        }
        painter.setPen(colors.color(group, QPalette::HighlightedText));
    } else {
        painter.setPen(colors.color(group, QPalette::Text));
    }
    // Whatever the text holds, nothing of it reaches a neighbouring row.
    painter.save();
    painter.setClipRect(QRect(0, y, width, height));
    // piece.left is where the fetched piece begins within the whole text. The rectangle can have
    // no width because textFlags neither clip nor wrap.
    painter.drawText(
        QRectF(static_cast<double>(x) + piece.left, y, 0, height), textFlags, piece.text);
    painter.restore();
}

OutlineExtent::Piece TOutline::visibleText(
    OutlineTree::Item item, std::uint64_t from, std::uint64_t span)
{
    return extent_.Visible(tree_, item, from, span);
}

// Reports one failure until Clear resets the flag, however many rows or repaints fail. The queued
// call runs from the event loop once painting is over, and the captured pointer keeps the
// exception alive until Guard receives it.
void TOutline::reportPaintFailure(std::exception_ptr failure) noexcept
{
    if (paintFailureShown_)
        return;
    // Set before queuing, so a report that cannot be queued is not tried again at every repaint.
    paintFailureShown_ = true;
    try {
        QMetaObject::invokeMethod(
            this,
            [failure] { TApplication::Guard([&failure] { std::rethrow_exception(failure); }); },
            Qt::QueuedConnection);
    } catch (...) {
        // Not even the report fits in memory: the rows stay drawn without their texts.
    }
}

void TOutline::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Resizing changes the page size and the hidden width but no text width, so nothing is
    // measured again.
    updateScrollBars();
}

void TOutline::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // The font decides both the text widths and, outside otOwnerDraw, the row height.
    if (event->type() == QEvent::FontChange)
        remeasure();
}

void TOutline::scrollContentsBy(int, int)
{
    // Painting takes its positions from the scroll bars, so a repaint is enough. The deltas go
    // unused: they count rows and horizontal units, not pixels.
    viewport()->update();
}

void TOutline::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The focus frame around the current text comes or goes with the focus.
    viewport()->update();
}

void TOutline::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Input handlers run guarded: a failure (memory running out while rows are shown) is shown by
// the exception display here and never unwinds through Qt's own frames.
void TOutline::keyPressEvent(QKeyEvent *event)
{
    TApplication::Guard([this, event] { handleKey(event); });
}

void TOutline::mousePressEvent(QMouseEvent *event)
{
    TApplication::Guard([this, event] { handlePress(event); });
}

void TOutline::mouseDoubleClickEvent(QMouseEvent *event)
{
    TApplication::Guard([this, event] { handleDoubleClick(event); });
}

// Works in stages: modified keys go to the base class, movement keys need only a row, the next
// group needs a current item, and printable text is left for the search.
void TOutline::handleKey(QKeyEvent *event)
{
    const std::size_t rows = tree_.RowCount();
    const std::size_t row = CurrentRow();
    const std::size_t page = pageRows();
    // Shift is not in this set, since many keyboards need it to type "*" or "+".
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        SetCurrentRow(row > 0 ? row - 1 : 0);
        return;
    case Qt::Key_Down:
        SetCurrentRow(row + 1);
        return;
    case Qt::Key_PageUp:
        SetCurrentRow(row > page ? row - page : 0);
        return;
    case Qt::Key_PageDown:
        SetCurrentRow(row + page);
        return;
    case Qt::Key_Home:
        SetCurrentRow(0);
        return;
    case Qt::Key_End:
        // One past the last row; SetCurrentRow brings it back to the last.
        SetCurrentRow(rows);
        return;
    default:
        break;
    }
    if (current_ == OutlineTree::none) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        // Left moves to the parent without collapsing anything; on a top-level item it does
        // nothing.
        if (tree_.Parent(current_) != OutlineTree::none)
            SetCurrentRow(tree_.RowOf(tree_.Parent(current_)));
        return;
    case Qt::Key_Right:
        // The first child of an expanded item stands on the next row. Right does not open a
        // collapsed item.
        if (tree_.Expanded(current_))
            SetCurrentRow(row + 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        change(current_, Change::toggle);
        return;
    // Plus, minus and asterisk are used up here and so cannot be part of a typed search.
    case Qt::Key_Plus:
        change(current_, Change::expand);
        return;
    case Qt::Key_Minus:
        change(current_, Change::collapse);
        return;
    case Qt::Key_Asterisk:
        change(current_, Change::expandAll);
        return;
    default:
        break;
    }
    const QString typed = event->text();
    // Control characters such as Escape or Backspace also arrive as text; they are not printable
    // and go to the base class.
    if (!typed.isEmpty()
        && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); })) {
        search(typed);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// Finds the next row whose text starts with the letters typed so far, ignoring case. Without a
// match the current row stays, but the typed letters are kept and the next one extends them.
void TOutline::search(const QString &typed)
{
    if (!lastTyped_.isValid() || lastTyped_.elapsed() > typingPauseMs)
        typed_.clear();
    lastTyped_.start();
    const bool fresh = typed_.isEmpty();
    typed_ += typed;

    // Decoding is skipped for rows whose first byte already tells they cannot match.
    const char16_t lead = typed_[0].toCaseFolded().unicode();
    auto matches = [&](std::string_view bytes) {
        // A UTF-8 byte order mark hides the first letter, so the quick test on the first byte does
        // not apply to such a row.
        const bool marked = bytes.substr(0, 3) == "\xEF\xBB\xBF";
        if (!marked) {
            if (bytes.empty())
                return false;
            const auto byte = static_cast<unsigned char>(bytes[0]);
            // For a typed "B", a row starting with "b" goes on to the full comparison and one
            // starting with "c" is skipped. For a typed "é", rows starting with an ASCII byte are
            // skipped.
            if (lead < 0x80 ? byte >= 0x80 || QChar(byte).toCaseFolded().unicode() != lead
                            : byte < 0x80)
                return false;
        }
        return DisplayText(bytes).startsWith(typed_, Qt::CaseInsensitive);
    };

    const std::size_t rows = tree_.RowCount();
    // A fresh search begins below the current row, so the same letter typed again after a pause
    // finds the next match. A continued one begins at the current row, which may still match the
    // longer prefix.
    const std::size_t start = CurrentRow() + (fresh ? 1 : 0);
    for (std::size_t step = 0; step < rows; ++step) {
        // Wraps round and tries each row once. With 5 rows, a fresh search from row 4 tries 0, 1,
        // 2, 3 and finally 4 itself.
        const std::size_t row = (start + step) % rows;
        if (matches(tree_.Text(tree_.ItemAtRow(row)))) {
            SetCurrentRow(row);
            return;
        }
    }
}

void TOutline::handlePress(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    const std::size_t row = rowAt(at.y());
    if (row == OutlineTree::noRow)
        return;
    // Any button selects the row, but only the left one works the sign. Selecting may scroll
    // vertically; the row number was taken before that, so the item is still the one pressed.
    SetCurrentRow(row);
    const OutlineTree::Item item = tree_.ItemAtRow(row);
    if (event->button() == Qt::LeftButton && onSign(item, at.x()))
        change(item, Change::toggle);
}

void TOutline::handleDoubleClick(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const std::size_t row = rowAt(at.y());
    if (row == OutlineTree::noRow || event->button() != Qt::LeftButton)
        return;
    const OutlineTree::Item item = tree_.ItemAtRow(row);
    if (onSign(item, at.x())) {
        handlePress(event); // a second click on the sign toggles again
        return;
    }
    // Qt sends an ordinary press before the double click, which outside the sign has only selected
    // the row, so the item is toggled once here. Selecting again makes it current_ for the call
    // below.
    SetCurrentRow(row);
    change(current_, Change::toggle);
}
