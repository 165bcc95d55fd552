/*
 * Shows a tree of text lines as scrollable rows and turns keys, clicks and menu commands into
 * changes of the current item or of what is expanded. The tree reports row changes back through
 * the observer methods, which keep the measured widths in extent_ in step; the scroll bars are
 * then set from the row count and the widest row. Painting, hit tests and menu placement each take
 * a fresh RowGeometry from the scroll bars. Widths are refined in idle time by a timer, so the
 * horizontal range can still change after the rows appear. Scroll ranges have to be updated before
 * a scroll value is set, since Qt clamps the value to the range.
 */
#include "widgets/outline/TOutline.h"

#include "text/DisplayText.h"
#include "text/TextMatcher.h"
#include "widgets/base/Guard.h"
#include "widgets/outline/ClipboardText.h"
#include "widgets/outline/OutlineAccessible.h"
#include "widgets/outline/OutlineCommands.h"
#include "widgets/outline/OutlineFindField.h"
#include "widgets/outline/OutlineFindSession.h"
#include "widgets/outline/OutlineNotice.h"
#include "widgets/outline/OutlineTexts.h"
#include "widgets/outline/RowPainter.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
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
#include <vector>

using iniview::DisplayText;
using iniview::OutlineAccessible;
using iniview::OutlineCommands;
using iniview::OutlineExtent;
using iniview::OutlineFindField;
using iniview::OutlineFindSession;
using iniview::OutlineTexts;
using iniview::OutlineTree;
using iniview::RowGeometry;
using iniview::RowPainter;
using iniview::StartsWithIgnoringCase;

namespace {

// An idle slice of measuring widths ahead is this short, so input waits no longer.
constexpr std::chrono::milliseconds measuringSlice { 4 };

// Takes an unsigned value, so only the upper limit is checked; callers must settle subtractions
// that could go below zero first.
int clampToInt(std::uint64_t value)
{
    return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX));
}

} // namespace

// The find session and the commands are created before the body runs, because addCommands and
// remeasure, through updateScrollBars, already use them.
TOutline::TOutline(QWidget *parent)
    : QAbstractScrollArea(parent)
    , find_(new OutlineFindSession(*this, this))
    , commands_(new OutlineCommands(*this))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFocusPolicy(Qt::StrongFocus);
    // The control's own colour, not the parent's window colour.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    measuring_.setInterval(0); // runs whenever no other event waits
    connect(&measuring_, &QTimer::timeout, this, &TOutline::measureAhead);
    connect(find_, &OutlineFindSession::FieldShownChanged, this, &TOutline::updateScrollBars);
    tree_.AddObserver(this);
    addCommands();
    // Gives extent_ its font and row height, and the scroll bars their first ranges, before there
    // are rows.
    remeasure();
    // Assistive technology sees the rows as tree items.
    static const bool accessible = (QAccessible::installFactory(OutlineAccessible::Factory), true);
    (void)accessible;
}

void TOutline::addCommands()
{
    commands_->Add(OutlineTexts::Copy(), QKeySequence::keyBindings(QKeySequence::Copy), true,
        [this] { CopyCurrent(); });
    commands_->Add(OutlineTexts::CopyPath(), { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C) },
        true, [this] { CopyCurrentPath(); });
    commands_->AddSeparator();
    // Shift is part of "*" on many keyboards.
    commands_->Add(OutlineTexts::ExpandAll(),
        { QKeySequence(Qt::CTRL | Qt::Key_Asterisk),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Asterisk) },
        true, [this] { ExpandAll(); });
    commands_->Add(OutlineTexts::CollapseAll(), { QKeySequence(Qt::CTRL | Qt::Key_Minus) }, true,
        [this] { CollapseAll(); });
    commands_->AddSeparator();
    commands_->Add(OutlineTexts::Find(), QKeySequence::keyBindings(QKeySequence::Find), false,
        [this] { OpenFind(); });
    commands_->Add(QString(), QKeySequence::keyBindings(QKeySequence::FindNext), false,
        [this] { FindAgain(true); });
    commands_->Add(QString(), QKeySequence::keyBindings(QKeySequence::FindPrevious), false,
        [this] { FindAgain(false); });
    // Escape acts only while the find field is shown; otherwise the command does nothing.
    commands_->Add(QString(), { QKeySequence(Qt::Key_Escape) }, false, [this] {
        if (find_->Shown())
            find_->Close();
    });
    // The tree starts empty; TreeReset sets this again from the item count.
    commands_->SetHasItems(false);
}

// The style decides where the row height comes from, so the widths and scroll ranges are worked
// out again.
void TOutline::SetStyle(TOutlineType style)
{
    style_ = style;
    remeasure();
}

void TOutline::SetItemHeight(int height)
{
    itemHeight_ = std::max(1, height);
    remeasure();
}

// Neither the row height nor the text widths depend on this style, so a repaint is enough.
void TOutline::SetOutlineStyle(TOutlineStyle style)
{
    outlineStyle_ = style;
    viewport()->update();
}

// At least 1 in both cases, because the scroll and placement arithmetic divides by it.
int TOutline::RowHeight() const
{
    return style_ == otOwnerDraw ? itemHeight_ : std::max(1, QFontMetrics(font()).height());
}

// The search, the current item and the typed letters are dropped before the tree is emptied, so
// that nothing called meanwhile looks up an item that is gone. Resetting paintFailureShown_ lets
// the next contents report a paint failure of their own.
void TOutline::Clear()
{
    find_->Reset();
    paintFailureShown_ = false;
    current_ = OutlineTree::none;
    typed_.clear();
    tree_.Clear();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void TOutline::SetLines(const TStringList &lines)
{
    Clear();
    // Used after success and after failure alike: the first row becomes current if there is one,
    // and the view returns to its upper left corner.
    auto show = [this] {
        current_ = tree_.RowCount() > 0 ? tree_.ItemAtRow(0) : OutlineTree::none;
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

iniview::ExpansionState TOutline::Expansion() const
{
    return iniview::ExpansionState::Of(tree_, current_);
}

// Restoring may yield no current item; the present one then stays, and no scrolling is asked for.
void TOutline::SetExpansion(const iniview::ExpansionState &state)
{
    const OutlineTree::Item current = state.RestoreOnto(tree_);
    if (current != OutlineTree::none)
        GoTo(current);
}

// The notice is made on first use and reused afterwards. It is a child of the control, not of the
// viewport, so it is placed by the viewport's geometry within the control.
void TOutline::ShowNotice(const QString &text)
{
    if (!notice_)
        notice_ = new iniview::OutlineNotice(this);
    notice_->Show(text, viewport()->geometry());
}

void TOutline::HideNotice()
{
    if (notice_)
        notice_->hide();
}

QString TOutline::Notice() const
{
    return notice_ ? notice_->Text() : QString();
}

// Row numbers from before a reset mean nothing now, so widths are counted from scratch instead of
// being adjusted.
void TOutline::TreeReset()
{
    OutlineAccessible::NotifyReset(this);
    commands_->SetHasItems(tree_.ItemCount() > 0);
    remeasure();
}

// Takes the rows' widths out of extent_, the counterpart of AddRows in RowsShown; the scroll bars
// are left to the caller that changed the tree, such as change() or GoTo().
void TOutline::RowsHiding(std::size_t first, std::size_t last)
{
    extent_.RemoveRows(tree_, first, last);
    OutlineAccessible::NotifyRowsChanged(this);
}

// A failure is passed on to whoever expanded the item, after a recount has been queued. That
// recount starts from the event loop with no caller to catch for it, so it has its own Guard.
void TOutline::RowsShown(std::size_t first, std::size_t last)
{
    try {
        extent_.AddRows(tree_, first, last);
    } catch (...) {
        // Counted in part: counted again from scratch once the failure has been shown.
        QTimer::singleShot(0, this, [this] { iniview::Guard([this] { remeasure(); }); });
        throw;
    }
    OutlineAccessible::NotifyRowsChanged(this);
}

void TOutline::ExpandedChanged(std::uint32_t item)
{
    OutlineAccessible::NotifyToggled(this, item);
}

// Expects the current item to be visible; change() and GoTo() keep it so. An empty control gives
// 0, which callers must not take for an existing row.
std::size_t TOutline::CurrentRow() const
{
    return current_ == OutlineTree::none ? 0 : tree_.RowOf(current_);
}

// A row past the end means the last row, so Down, Page Down and End can pass an unchecked number.
// An empty tree is left alone. The vertical range must already fit the rows, or the scroll below
// would be cut short.
void TOutline::SetCurrentRow(std::size_t row)
{
    if (tree_.RowCount() == 0)
        return;
    row = std::min(row, tree_.RowCount() - 1);
    const OutlineTree::Item was = current_;
    current_ = tree_.ItemAtRow(row);
    if (current_ != was)
        OutlineAccessible::NotifyCurrent(this, current_);
    // Scrolls no further than needed. With 10 full rows and top row 0, going to row 12 sets the
    // top to 12 - 10 + 1 = 3, so rows 3 to 12 show; a row above the top becomes the top itself.
    const std::size_t top = Geometry().TopRow();
    const std::size_t page = pageRows();
    if (row < top)
        verticalScrollBar()->setValue(clampToInt(row));
    else if (row >= top + page)
        verticalScrollBar()->setValue(clampToInt(row - page + 1));
    viewport()->update();
}

std::size_t TOutline::pageRows() const
{
    return Geometry().FullRows(viewport()->height());
}

// Turns bar steps into pixels. The result is 64-bit because a very long text can be wider than an
// int holds.
std::int64_t TOutline::HorizontalOffset() const
{
    return std::int64_t(horizontalScrollBar()->value()) * horizontalUnit_;
}

// A snapshot: one taken before scrolling, or before a change of row height, no longer matches the
// viewport afterwards.
RowGeometry TOutline::Geometry() const
{
    const auto top = static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
    return RowGeometry(RowHeight(), top, HorizontalOffset(), drawsSigns());
}

// Starts the widths over for the current font and row height. If some are not final yet, the
// zero-interval timer goes on with them in measureAhead.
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

// Runs one short slice per timeout. The scroll bars are touched only when the widest row has
// changed, which spares a layout update after each slice.
void TOutline::measureAhead()
{
    const std::uint64_t was = extent_.Widest();
    if (extent_.MeasureAhead(tree_, measuringSlice))
        measuring_.stop();
    if (extent_.Widest() != was)
        updateScrollBars();
}

// Must run after a change of row count, widths, row height, viewport size or the find field, and
// before a scroll value is set that relies on the new range.
void TOutline::updateScrollBars()
{
    const std::size_t page = pageRows();
    // While the find field is open, the last rows can scroll up above it.
    const QWidget *field = ShownFindField();
    // The field's height is rounded up to whole rows: 30 pixels over rows of 16 adds (30 + 15) /
    // 16 = 2 rows to the range.
    const int height = RowHeight();
    const std::size_t rows = tree_.RowCount()
        + (field ? static_cast<std::size_t>((field->height() + height - 1) / height) : 0);
    verticalScrollBar()->setPageStep(clampToInt(page));
    verticalScrollBar()->setRange(0, clampToInt(rows > page ? rows - page : 0));

    const int width = viewport()->width();
    const std::uint64_t widest = extent_.Widest();
    const std::uint64_t hidden = widest > std::uint64_t(width) ? widest - width : 0;
    // The scroll bar counts in ints: past that range, each of its steps is several pixels.
    const std::int64_t offset = HorizontalOffset();
    // The pixel offset above has to be read before horizontalUnit_ changes, because
    // HorizontalOffset multiplies by it.
    const int was = horizontalUnit_;
    // The hidden width divided by INT_MAX, rounded up, and at least 1. For 5,000,000,000 hidden
    // pixels the unit is 3, and the range below ends at 1,666,666,667 steps.
    horizontalUnit_
        = static_cast<int>(std::max<std::uint64_t>(1, (hidden + INT_MAX - 1) / INT_MAX));
    QScrollBar &bar = *horizontalScrollBar();
    bar.setPageStep(std::max(1, width / horizontalUnit_));
    bar.setSingleStep(std::max(1, RowHeight() / horizontalUnit_));
    bar.setRange(0, clampToInt((hidden + horizontalUnit_ - 1) / horizontalUnit_));
    // Keeps the view at the same pixels under the new unit: offset 600 becomes value 200 when the
    // unit goes from 1 to 3. It comes after setRange, so that the old range does not clamp the
    // value.
    if (horizontalUnit_ != was)
        bar.setValue(clampToInt(std::uint64_t(offset) / horizontalUnit_));
}

// The shared path for expanding and collapsing from keys, clicks, commands and Toggle. An item
// without a visible row is ignored. Afterwards the current item is visible again and the scroll
// bars fit the new rows.
void TOutline::change(OutlineTree::Item item, Change how)
{
    if (tree_.RowOf(item) == OutlineTree::noRow)
        return;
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
    // The current item has lost its row, so it lay below the item just collapsed; that item still
    // has a row and takes its place.
    if (current_ != OutlineTree::none && tree_.RowOf(current_) == OutlineTree::noRow) {
        current_ = item; // the current row went into the collapsed item
        OutlineAccessible::NotifyCurrent(this, current_);
    }
    updateScrollBars();
    viewport()->update();
}

// Works in two steps: GoTo and keepAboveField settle the vertical position, then the horizontal
// offset moves only if the part is not wholly in view.
void TOutline::ShowPart(OutlineTree::Item item, std::size_t from, std::size_t to)
{
    GoTo(item);
    keepAboveField(tree_.RowOf(item));
    const int height = RowHeight();
    // In pixels of the whole row, from its left edge unscrolled; a row height of room on each
    // side shows the characters around the part.
    const OutlineExtent::Span span = extent_.Between(tree_, item, from, to);
    // Text starts one row height per level from the left edge, as in RowGeometry::TextLeft but
    // without the scroll offset.
    const std::uint64_t left = std::uint64_t(height) * tree_.Level(item) + span.left;
    const std::uint64_t right = left + span.width;
    const std::uint64_t width = std::uint64_t(std::max(1, viewport()->width()));
    const auto offset = static_cast<std::uint64_t>(HorizontalOffset());
    if (left >= offset && right <= offset + width)
        return;
    // startShown is the largest offset that shows the start with its margin, endShown the smallest
    // that shows the end with its margin. If endShown is not the larger, the part fits and the
    // clamp moves the view as little as possible; otherwise the start wins. With height 16, width
    // 300 and a part from 500 to 560, they are 484 and 276, so offset 0 moves to 276.
    const std::uint64_t startShown = left > std::uint64_t(height) ? left - height : 0;
    const std::uint64_t endShown = right + height > width ? right + height - width : 0;
    const std::uint64_t wanted
        = endShown <= startShown ? std::clamp(offset, endShown, startShown) : startShown;
    // Brings the range and horizontalUnit_ up to date first, because the next line divides by the
    // unit and setValue clamps to the range.
    updateScrollBars();
    horizontalScrollBar()->setValue(clampToInt(wanted / horizontalUnit_));
}

void TOutline::Toggle(OutlineTree::Item item)
{
    change(item, Change::toggle);
}

// The order matters: Reveal gives the item a row, the scroll range then grows to cover the new
// rows, and only after that can SetCurrentRow scroll to it.
void TOutline::GoTo(OutlineTree::Item item)
{
    tree_.Reveal(item);
    updateScrollBars();
    SetCurrentRow(tree_.RowOf(item));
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

// Draws just the rows crossing the given area, all from one RowGeometry. A failure in one row's
// text or match is reported and the loop goes on, so the other rows still appear.
void TOutline::paintRows(const QRect &area)
{
    QPainter painter(viewport());
    const RowGeometry rows = Geometry();
    const int width = viewport()->width();
    RowPainter paint(painter, *this, rows, width, drawsTreeLines());
    paint.PaintBackground(area);
    const std::size_t first = rows.FirstRowFrom(area.top());
    const std::size_t last = rows.EndRowTo(area.bottom(), tree_.RowCount());
    // Remembered to notice, after the loop, whether fetching the texts found a wider row.
    const std::uint64_t widest = extent_.Widest();
    const QString marked = find_->Marked();
    const int height = rows.RowHeight();

    for (std::size_t row = first; row < last; ++row) {
        const OutlineTree::Item item = tree_.ItemAtRow(row);
        paint.PaintLinesAndSign(tree_, row, item);
        const std::int64_t x = rows.TextLeft(tree_.Level(item));
        if (!paint.TextShows(x))
            continue;
        OutlineExtent::Piece piece;
        try {
            // Asks for only the stretch of text in view, plus two row heights of spare. With x at
            // -500, width 300 and height 16 it starts 500 pixels into the text and spans 332.
            const std::uint64_t from = x < 0 ? std::uint64_t(-x) : 0;
            piece = visibleText(
                item, from, std::uint64_t(width - std::max<std::int64_t>(x, 0) + 2 * height));
        } catch (...) {
            reportPaintFailure(std::current_exception());
            continue; // the row is drawn without its text
        }
        const bool current = item == current_;
        paint.PaintText(tree_, row, item, piece, current, current && hasFocus());
        // The find match is marked in the current row alone, over the text already painted there.
        if (current && !marked.isEmpty()) {
            try {
                paint.PaintMatch(tree_, row, item, piece, marked);
            } catch (...) {
                reportPaintFailure(std::current_exception());
            }
        }
    }
    // A row measured just now may be the widest; the scroll bars follow after the paint.
    if (extent_.Widest() != widest)
        QTimer::singleShot(0, this, &TOutline::updateScrollBars);
}

OutlineExtent::Piece TOutline::visibleText(
    OutlineTree::Item item, std::uint64_t from, std::uint64_t span)
{
    return extent_.Visible(tree_, item, from, span);
}

// Reports the first failure only, until Clear() resets the flag, since each repaint could fail
// again. The call is queued so that the message appears after the paint has ended, and the
// captured exception_ptr keeps the exception alive until then.
void TOutline::reportPaintFailure(std::exception_ptr failure) noexcept
{
    if (paintFailureShown_)
        return;
    // Set before queuing, so that a failure to queue is not tried again at the next paint.
    paintFailureShown_ = true;
    try {
        QMetaObject::invokeMethod(
            this, [failure] { iniview::Guard([&failure] { std::rethrow_exception(failure); }); },
            Qt::QueuedConnection);
    } catch (...) {
        // Not even the report fits in memory: the rows stay drawn without their texts.
    }
}

// The page steps and both ranges depend on the viewport's size.
void TOutline::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

bool TOutline::viewportEvent(QEvent *event)
{
    // The viewport also changes size as a scroll bar comes or goes (which Qt does a moment
    // after the range changes): the field stays in its corner, and the current row stays clear
    // of it.
    if (event->type() == QEvent::Resize) {
        find_->PlaceIn(viewport()->geometry());
        if (notice_)
            notice_->PlaceIn(viewport()->geometry());
        if (current_ != OutlineTree::none)
            keepAboveField(CurrentRow());
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Does nothing when the field is hidden, when the row ends above the field, or when it starts
// below the viewport.
void TOutline::keepAboveField(std::size_t row)
{
    const QWidget *field = ShownFindField();
    if (!field)
        return;
    const int height = RowHeight();
    // The field's geometry is in the control's coordinates; taking off the viewport's position
    // makes it comparable with RowTop.
    const int top = field->geometry().translated(-viewport()->pos()).top();
    const std::int64_t rowTop = Geometry().RowTop(row);
    if (rowTop + height <= top || rowTop >= viewport()->height())
        return;
    // The row becomes the last of those that fit above the field.
    const std::size_t above = static_cast<std::size_t>(std::max(1, top / height));
    // With the field's top at 100 and rows of 16, 6 rows fit above it; row 20 then needs top row
    // 15 and ends at pixel 96. The extra rows that updateScrollBars adds make this reachable for
    // the last rows too.
    verticalScrollBar()->setValue(clampToInt(row + 1 > above ? row + 1 - above : 0));
}

// A new font changes the text widths and, outside otOwnerDraw, the row height.
void TOutline::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        remeasure();
}

// The scroll values count rows and horizontal units, not pixels, so the distances passed here
// cannot be used to shift the picture; the whole viewport is repainted.
void TOutline::scrollContentsBy(int, int)
{
    viewport()->update();
}

// The focus rectangle of the current row depends on hasFocus(), so gaining or losing the focus
// needs a repaint.
void TOutline::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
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
    iniview::Guard([this, event] { handleKey(event); });
}

void TOutline::mousePressEvent(QMouseEvent *event)
{
    iniview::Guard([this, event] { handlePress(event); });
}

void TOutline::mouseDoubleClickEvent(QMouseEvent *event)
{
    iniview::Guard([this, event] { handleDoubleClick(event); });
}

// Keys are sorted in stages: the menu key, combinations left to the base class, movement that
// works without a current item, keys that act on the current item, and finally letters for
// typeAhead. Shift is not among the modifiers turned away, so capitals and shifted signs still
// arrive.
void TOutline::handleKey(QKeyEvent *event)
{
    const std::size_t rows = tree_.RowCount();
    const std::size_t row = CurrentRow();
    const std::size_t page = pageRows();
    if (event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier) {
        openMenu(QPoint());
        return;
    }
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
        // Goes to the parent without collapsing anything; a top-level item has none, and the key
        // does nothing.
        if (tree_.Parent(current_) != OutlineTree::none)
            SetCurrentRow(tree_.RowOf(tree_.Parent(current_)));
        return;
    case Qt::Key_Right:
        // An expanded item's first child is on the row right after it.
        if (tree_.Expanded(current_))
            SetCurrentRow(row + 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        change(current_, Change::toggle);
        return;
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
    // The empty check is needed because all_of is true for an empty string, which keys without
    // text produce.
    if (!typed.isEmpty()
        && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); })) {
        typeAhead(typed);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// Adds the letters to those typed shortly before and goes to the next row starting with the
// result, wrapping past the end. Without a match the current row stays, and the letters are kept
// until the pause runs out.
void TOutline::typeAhead(const QString &typed)
{
    // What was typed before a pause as long as the desktop's double-click interval for keys is
    // forgotten, as in Qt's own item views.
    if (!lastTyped_.isValid() || lastTyped_.elapsed() > QApplication::keyboardInputInterval())
        typed_.clear();
    lastTyped_.start();
    const bool fresh = typed_.isEmpty();
    typed_ += typed;

    // Only the row's start is read; whether it is UTF-8 is known for every measured row.
    auto matches = [&](OutlineTree::Item item) {
        return StartsWithIgnoringCase(tree_.Text(item), typed_, extent_.KnownUtf8(item));
    };

    const std::size_t rows = tree_.RowCount();
    // A first letter starts at the row after the current one, so typing it again after a pause
    // moves on. Further letters start at the current row, which stays if it still matches.
    const std::size_t start = CurrentRow() + (fresh ? 1 : 0);
    for (std::size_t step = 0; step < rows; ++step) {
        // With 5 rows and start 4 the order is 4, 0, 1, 2, 3. The loop does not run for zero rows,
        // so the remainder is never taken by 0.
        const std::size_t row = (start + step) % rows;
        if (matches(tree_.ItemAtRow(row))) {
            SetCurrentRow(row);
            return;
        }
    }
}

// Any button makes the row under it current, so a context menu acts on the row that was clicked;
// only the left button toggles, and only on the sign.
void TOutline::handlePress(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    const RowGeometry rows = Geometry();
    const std::size_t row = rows.RowAt(at.y(), tree_.RowCount());
    if (row == OutlineTree::noRow)
        return;
    SetCurrentRow(row);
    const OutlineTree::Item item = tree_.ItemAtRow(row);
    if (event->button() == Qt::LeftButton
        && rows.OnSign(tree_.Level(item), tree_.HasChildren(item), at.x()))
        change(item, Change::toggle);
}

void TOutline::handleDoubleClick(QMouseEvent *event)
{
    // Qt sends the second press of a double click here instead of to mousePressEvent. On the text
    // the first press only made the row current, so the item is toggled once.
    const QPoint at = event->position().toPoint();
    const RowGeometry rows = Geometry();
    const std::size_t row = rows.RowAt(at.y(), tree_.RowCount());
    if (row == OutlineTree::noRow || event->button() != Qt::LeftButton)
        return;
    const OutlineTree::Item item = tree_.ItemAtRow(row);
    if (rows.OnSign(tree_.Level(item), tree_.HasChildren(item), at.x())) {
        handlePress(event); // a second click on the sign toggles again
        return;
    }
    SetCurrentRow(row);
    change(current_, Change::toggle);
}

// Collects the items from the given one up to its top-level ancestor, then joins their display
// texts in reverse, so the path reads from the top down.
QString TOutline::ItemPath(OutlineTree::Item item) const
{
    std::vector<OutlineTree::Item> path;
    for (OutlineTree::Item up = item; up != OutlineTree::none; up = tree_.Parent(up))
        path.push_back(up);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(path.size()));
    for (auto down = path.rbegin(); down != path.rend(); ++down)
        texts.append(DisplayText(tree_.Text(*down)));
    return texts.join(itemSeparator_);
}

void TOutline::CopyCurrent()
{
    if (current_ != OutlineTree::none)
        iniview::ClipboardText::Put(iniview::ClipboardText::Utf8(tree_.Text(current_)));
}

void TOutline::CopyCurrentPath()
{
    if (current_ != OutlineTree::none)
        iniview::ClipboardText::Put(ItemPath(current_).toUtf8());
}

// End gives the item after a whole subtree, so the loop steps from one top-level item to the next:
// if item 0 and its descendants are 0 to 4, the next is 5.
void TOutline::ExpandAll()
{
    const auto count = static_cast<OutlineTree::Item>(tree_.ItemCount());
    for (OutlineTree::Item top = 0; top < count; top = tree_.End(top))
        change(top, Change::expandAll);
}

// Collapses the top-level items only, which is enough to hide everything below them; if the
// current item was below one, change() makes that top-level item current.
void TOutline::CollapseAll()
{
    const auto count = static_cast<OutlineTree::Item>(tree_.ItemCount());
    for (OutlineTree::Item top = 0; top < count; top = tree_.End(top))
        change(top, Change::collapse);
}

bool TOutline::Searching() const
{
    return find_->Searching();
}

OutlineFindField *TOutline::FindField() const
{
    return find_->Field();
}

QWidget *TOutline::ShownFindField() const
{
    return find_->Shown() ? find_->Field() : nullptr;
}

QMenu *TOutline::Menu() const
{
    return commands_->Menu();
}

void TOutline::OpenFind()
{
    find_->Open();
}

void TOutline::FindAgain(bool forward)
{
    find_->FindAgain(forward);
}

void TOutline::contextMenuEvent(QContextMenuEvent *event)
{
    // A right press has already made the row under it current.
    iniview::Guard([this, event] {
        // A null point tells openMenu that no mouse position is to be used.
        openMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : QPoint());
    });
}

void TOutline::openMenu(const QPoint &global)
{
    QPoint at = global;
    if (at.isNull()) {
        // From the keyboard: at the current row's text.
        const RowGeometry rows = Geometry();
        const std::int64_t bottom = rows.RowTop(CurrentRow()) + rows.RowHeight();
        // The current row may be scrolled out of view, so the menu is held near the rows: with
        // height 16 and 10 full rows, y stays between 16 and 176.
        const int y = static_cast<int>(std::clamp<std::int64_t>(
            bottom, rows.RowHeight(), std::int64_t(pageRows() + 1) * rows.RowHeight()));
        // The text may start off either side when scrolled or deeply nested, so x is held within
        // the viewport's width.
        const int x = current_ == OutlineTree::none
            ? 0
            : static_cast<int>(std::clamp<std::int64_t>(
                rows.TextLeft(tree_.Level(current_)), 0, viewport()->width()));
        at = viewport()->mapToGlobal(QPoint(x, y));
    }
    commands_->OpenMenu(at);
}
