#include "widgets/outline/TOutline.h"

#include "text/ShownPath.h"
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
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>
#include <utility>

using iniview::Command;
using iniview::CursorChange;
using iniview::OutlineAccessible;
using iniview::OutlineCommands;
using iniview::OutlineExtent;
using iniview::OutlineFindField;
using iniview::OutlineFindSession;
using iniview::OutlineTexts;
using iniview::OutlineTree;
using iniview::RowGeometry;
using iniview::RowPainter;

namespace {

// An idle slice of measuring widths ahead is this short, so input waits no longer.
constexpr std::chrono::milliseconds measuringSlice { 4 };
// While a search or a count is under way, measuring waits, looking again this often: the
// search is what the user waits for, and has every CPU.
constexpr int searchingWait = 1; // ms

// Takes an unsigned value, so only the upper limit is checked; callers must settle subtractions
// that could go below zero first.
int clampToInt(std::uint64_t value)
{
    return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX));
}

// Screen readers see an outline as a tree of items.
QAccessibleInterface *accessibleOf(const QString &, QObject *object)
{
    auto *outline = qobject_cast<TOutline *>(object);
    return outline ? new OutlineAccessible(outline, outline) : nullptr;
}

} // namespace

TOutline::TOutline(QWidget *parent)
    : QAbstractScrollArea(parent)
    , find_(new OutlineFindSession(*this, this))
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
    commands_ = std::make_unique<OutlineCommands>(*this, [this](Command command) { Run(command); });
    remeasure();
    static const bool accessible = (QAccessible::installFactory(accessibleOf), true);
    (void)accessible;
}

// Its commands go before the tree they follow, and before the control.
TOutline::~TOutline() = default;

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

void TOutline::Clear()
{
    find_->Reset();
    paintFailure_.Rearm();
    tree_.Clear();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    rowsChanged();
}

void TOutline::SetLines(const TStringList &lines)
{
    Clear();
    // The cursor is on the first row afresh, and the view at the top.
    try {
        tree_.Assign(lines);
    } catch (...) {
        rowsChanged(); // what was placed before the failing line stays shown
        throw;
    }
    rowsChanged();
    find_->Refresh(); // an open find field finds its text in the new items
}

iniview::ExpansionState TOutline::Expansion() const
{
    return iniview::ExpansionState::Of(tree_, cursor_.Current());
}

void TOutline::SetExpansion(const iniview::ExpansionState &state)
{
    const OutlineTree::Item current = state.RestoreOnto(tree_);
    rowsChanged();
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

std::size_t TOutline::CurrentRow() const
{
    return cursor_.Row();
}

void TOutline::SetCurrentRow(std::size_t row)
{
    const OutlineTree::Item was = cursor_.Current();
    cursor_.SetRow(row);
    followCurrent(was);
}

void TOutline::followCurrent(OutlineTree::Item was)
{
    const OutlineTree::Item current = cursor_.Current();
    if (current == OutlineTree::none)
        return;
    if (current != was)
        OutlineAccessible::NotifyCurrent(this, current);
    const std::size_t row = cursor_.Row();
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

void TOutline::remeasure()
{
    extent_.Reset(font(), RowHeight());
    rowsChanged();
}

void TOutline::rowsChanged()
{
    updateScrollBars();
    viewport()->update();
    if (extent_.Settled()) {
        measuring_.stop();
    } else {
        measuring_.start();
        paintFirst_ = true;
    }
}

void TOutline::measureAhead()
{
    // Rows just changed are painted first: the paint is waiting among the events, which the
    // turn after this one handles before the next slice.
    if (std::exchange(paintFirst_, false))
        return;
    if (find_->Searching()) {
        measuring_.start(searchingWait);
        return;
    }
    if (measuring_.interval() != 0)
        measuring_.start(0);
    iniview::Guard([this] {
        const std::uint64_t was = extent_.Widest();
        try {
            if (extent_.MeasureAhead(measuringSlice))
                measuring_.stop();
        } catch (...) {
            measuring_.stop(); // tried again by the next change of the rows
            throw;
        }
        if (extent_.Widest() != was)
            updateScrollBars();
    });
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

void TOutline::change(OutlineTree::Item item, CursorChange how)
{
    const OutlineTree::Item was = cursor_.Current();
    auto after = [&] {
        // Followed into a collapse, the current item is told to clients; nothing scrolls.
        if (cursor_.Current() != was)
            OutlineAccessible::NotifyCurrent(this, cursor_.Current());
        rowsChanged();
    };
    try {
        cursor_.Change(item, how);
    } catch (...) {
        after();
        throw;
    }
    after();
}

void TOutline::ShowPart(OutlineTree::Item item, std::size_t from, std::size_t to)
{
    GoTo(item);
    keepAboveField(tree_.RowOf(item));
    const int height = RowHeight();
    // In pixels of the whole row, from its left edge unscrolled; a row height of room on each
    // side shows the characters around the part.
    const OutlineExtent::Span span = extent_.Between(item, from, to);
    const std::uint64_t left = std::uint64_t(height) * tree_.Level(item) + span.left;
    const std::uint64_t right = left + span.width;
    const std::uint64_t width = std::uint64_t(std::max(1, viewport()->width()));
    const auto offset = static_cast<std::uint64_t>(HorizontalOffset());
    if (left >= offset && right <= offset + width)
        return;
    const std::uint64_t startShown = left > std::uint64_t(height) ? left - height : 0;
    const std::uint64_t endShown = right + height > width ? right + height - width : 0;
    const std::uint64_t wanted
        = endShown <= startShown ? std::clamp(offset, endShown, startShown) : startShown;
    updateScrollBars();
    horizontalScrollBar()->setValue(clampToInt(wanted / horizontalUnit_));
}

void TOutline::Toggle(OutlineTree::Item item)
{
    change(item, CursorChange::toggle);
}

void TOutline::GoTo(OutlineTree::Item item)
{
    const OutlineTree::Item was = cursor_.Current();
    try {
        cursor_.GoTo(item);
    } catch (...) {
        rowsChanged();
        throw;
    }
    rowsChanged();
    followCurrent(was);
}

void TOutline::paintEvent(QPaintEvent *event)
{
    // A failure must not leave the paint: shown from here, the box's own repaint of this
    // control would fail again, for ever.
    try {
        paintRows(event->rect());
    } catch (...) {
        paintFailure_.Show(std::current_exception());
    }
}

void TOutline::paintRows(const QRect &area)
{
    QPainter painter(viewport());
    const RowGeometry rows = Geometry();
    const int width = viewport()->width();
    RowPainter paint(painter, *this, rows, width, drawsTreeLines());
    paint.PaintBackground(area);
    const std::size_t first = rows.FirstRowFrom(area.top());
    const std::size_t last = rows.EndRowTo(area.bottom(), tree_.RowCount());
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
            const std::uint64_t from = x < 0 ? std::uint64_t(-x) : 0;
            piece = visibleText(
                item, from, std::uint64_t(width - std::max<std::int64_t>(x, 0) + 2 * height));
        } catch (...) {
            paintFailure_.Show(std::current_exception());
            continue; // the row is drawn without its text
        }
        const bool current = item == cursor_.Current();
        paint.PaintText(tree_, row, item, piece, current, current && hasFocus());
        if (!marked.isEmpty()) {
            try {
                paint.PaintMatch(tree_, row, item, piece, marked, current);
            } catch (...) {
                paintFailure_.Show(std::current_exception());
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
    return extent_.Visible(item, from, span);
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
    if (event->type() == QEvent::ToolTip) {
        iniview::Guard([this, event] { showRowTip(static_cast<QHelpEvent &>(*event)); });
        return true;
    }
    if (event->type() == QEvent::Resize) {
        find_->PlaceIn(viewport()->geometry());
        if (notice_)
            notice_->PlaceIn(viewport()->geometry());
        if (cursor_.Current() != OutlineTree::none)
            keepAboveField(CurrentRow());
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TOutline::showRowTip(const QHelpEvent &event)
{
    // The text of a tip stops here: enough to read a long value, and a tip the size of a
    // screen at most, whatever the row holds.
    constexpr qsizetype mostCharacters = 1000;
    const RowGeometry rows = Geometry();
    const std::size_t row = rows.RowAt(event.pos().y(), tree_.RowCount());
    if (row == OutlineTree::noRow) {
        QToolTip::hideText();
        return;
    }
    const OutlineTree::Item item = tree_.ItemAtRow(row);
    const std::int64_t left = rows.TextLeft(tree_.Level(item));
    const int width = viewport()->width();
    // Pixels for more characters than a tip keeps, a character being narrower than four rows.
    const std::uint64_t span = std::uint64_t(mostCharacters) * 4 * std::max(1, RowHeight());
    const OutlineExtent::Piece piece = visibleText(item, 0, span);
    // Only a row cut off at the right: the rest shows whole already.
    if (piece.text.isEmpty() || left + std::int64_t(piece.width) <= width) {
        QToolTip::hideText();
        return;
    }
    // A text wider than the span holds more than the piece does, and the piece more than the
    // tip takes.
    QString text = piece.text.left(mostCharacters);
    if (piece.text.size() > mostCharacters || piece.width > span)
        text += QChar(0x2026); // "…": there is more than the tip holds
    const QRect band(0, static_cast<int>(rows.RowTop(row)), width, rows.RowHeight());
    QToolTip::showText(event.globalPos(), text, viewport(), band);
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

void TOutline::handleKey(QKeyEvent *event)
{
    if (const auto command = iniview::CommandForKey(iniview::Scope::outline, *event)) {
        Run(*command);
        return;
    }
    const QString typed = event->text();
    const bool plain
        = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && !typed.isEmpty()
        && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); })) {
        typeAhead(typed);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TOutline::Run(Command command)
{
    const iniview::Binding &binding = iniview::BindingOf(command);
    if (binding.move) {
        const OutlineTree::Item was = cursor_.Current();
        cursor_.Move(*binding.move, pageRows());
        followCurrent(was);
        return;
    }
    if (binding.change) {
        change(cursor_.Current(), *binding.change);
        return;
    }
    switch (command) {
    case Command::copy:
        CopyCurrent();
        return;
    case Command::copyPath:
        CopyCurrentPath();
        return;
    case Command::expandAll:
        ExpandAll();
        return;
    case Command::collapseAll:
        CollapseAll();
        return;
    case Command::find:
        OpenFind();
        return;
    case Command::findNext:
        FindAgain(true);
        return;
    case Command::findPrevious:
        FindAgain(false);
        return;
    case Command::closeFind:
        if (find_->Shown())
            find_->Close();
        return;
    case Command::menu:
        commands_->OpenMenu(QPoint());
        return;
    default:
        return; // not the outline's, or Qt's own (the focus chain)
    }
}

void TOutline::typeAhead(const QString &typed)
{
    // What was typed before a pause as long as the desktop's double-click interval for keys is
    // forgotten, as in Qt's own item views.
    const bool pause
        = !lastTyped_.isValid() || lastTyped_.elapsed() > QApplication::keyboardInputInterval();
    lastTyped_.start();
    const bool fresh = typed_.Type(typed, pause);
    const OutlineTree::Item was = cursor_.Current();
    if (cursor_.TypeAhead(fresh, [this](OutlineTree::Item item) { return typed_.Starts(item); }))
        followCurrent(was);
}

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
        change(item, CursorChange::toggle);
}

void TOutline::handleDoubleClick(QMouseEvent *event)
{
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
    change(cursor_.Current(), CursorChange::toggle);
}

QString TOutline::ItemPath(OutlineTree::Item item) const
{
    return iniview::ShownPath(tree_, item, itemSeparator_);
}

void TOutline::CopyCurrent()
{
    if (cursor_.Current() != OutlineTree::none)
        iniview::ClipboardText::Put(iniview::ClipboardText::Utf8(tree_.Text(cursor_.Current())));
}

void TOutline::CopyCurrentPath()
{
    if (cursor_.Current() != OutlineTree::none)
        iniview::ClipboardText::Put(ItemPath(cursor_.Current()).toUtf8());
}

void TOutline::ExpandAll()
{
    const OutlineTree::Item was = cursor_.Current();
    try {
        cursor_.ExpandAll();
    } catch (...) {
        rowsChanged();
        throw;
    }
    rowsChanged();
    if (cursor_.Current() != was)
        OutlineAccessible::NotifyCurrent(this, cursor_.Current());
}

void TOutline::CollapseAll()
{
    const OutlineTree::Item was = cursor_.Current();
    cursor_.CollapseAll();
    rowsChanged();
    if (cursor_.Current() != was)
        OutlineAccessible::NotifyCurrent(this, cursor_.Current());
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
        commands_->OpenMenu(
            event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : QPoint());
    });
}
