#include "widgets/outline/TOutline.h"

#include "text/DisplayText.h"
#include "widgets/frame/TApplication.h"
#include "widgets/outline/ClipboardText.h"
#include "widgets/outline/MatchHighlight.h"
#include "widgets/outline/OutlineAccessible.h"
#include "widgets/outline/OutlineFindField.h"
#include "widgets/outline/OutlineFinder.h"
#include "widgets/outline/TextMatcher.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <exception>
#include <vector>

using iniview::DisplayText;
using iniview::OutlineAccessible;
using iniview::OutlineExtent;
using iniview::OutlineFinder;
using iniview::OutlineFindField;
using iniview::OutlineTree;
using iniview::PaintMatchHighlight;
using iniview::RowGeometry;
using iniview::ShownLeadByte;
using iniview::TextMatcher;

namespace {

// One line, "&" as itself, tabs not expanded (each drawn as a space), the rectangle's left
// edge is where the text begins.
constexpr int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;

// An idle slice of measuring widths ahead is this short, so input waits no longer.
constexpr std::chrono::milliseconds measuringSlice { 4 };

// The prefix typed for a search is forgotten after this long without typing.
constexpr qint64 typingPauseMs = 1000;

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
    const int half = std::max(2, std::min(slot.width(), slot.height()) / 3);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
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
    verticalScrollBar()->setSingleStep(1);
    measuring_.setInterval(0); // runs whenever no other event waits
    connect(&measuring_, &QTimer::timeout, this, &TOutline::measureAhead);
    remeasure();
    // Assistive technology sees the rows as tree items.
    static const bool accessible = (QAccessible::installFactory(OutlineAccessible::Factory), true);
    (void)accessible;
}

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

void TOutline::SetOutlineStyle(TOutlineStyle style)
{
    outlineStyle_ = style;
    viewport()->update();
}

int TOutline::RowHeight() const
{
    return style_ == otOwnerDraw ? itemHeight_ : std::max(1, QFontMetrics(font()).height());
}

void TOutline::Clear()
{
    // A search under way shares the old text: drop it, so the text goes with the items.
    if (finder_)
        finder_->Cancel();
    counted_.clear();
    wrapped_ = 0;
    if (find_) {
        find_->SetNote(QString());
        find_->SetNotFound(false);
    }
    tree_.Clear();
    paintFailureShown_ = false;
    OutlineAccessible::NotifyReset(this);
    current_ = OutlineTree::none;
    typed_.clear();
    remeasure();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void TOutline::SetLines(const TStringList &lines)
{
    Clear();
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

std::size_t TOutline::CurrentRow() const
{
    return current_ == OutlineTree::none ? 0 : tree_.RowOf(current_);
}

void TOutline::SetCurrentRow(std::size_t row)
{
    if (tree_.RowCount() == 0)
        return;
    row = std::min(row, tree_.RowCount() - 1);
    const OutlineTree::Item was = current_;
    current_ = tree_.ItemAtRow(row);
    if (current_ != was)
        OutlineAccessible::NotifyCurrent(this, current_);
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

std::int64_t TOutline::HorizontalOffset() const
{
    return std::int64_t(horizontalScrollBar()->value()) * horizontalUnit_;
}

RowGeometry TOutline::Geometry() const
{
    const auto top = static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
    return RowGeometry(RowHeight(), top, HorizontalOffset(), drawsSigns());
}

bool TOutline::onSign(const RowGeometry &rows, OutlineTree::Item item, int x) const
{
    return rows.OnSign(tree_.Level(item), tree_.HasChildren(item), x);
}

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
    if (extent_.Widest() != was)
        updateScrollBars();
}

void TOutline::updateScrollBars()
{
    const std::size_t rows = tree_.RowCount();
    const std::size_t page = pageRows();
    verticalScrollBar()->setPageStep(clampToInt(page));
    verticalScrollBar()->setRange(0, clampToInt(rows > page ? rows - page : 0));

    const int width = viewport()->width();
    const std::uint64_t widest = extent_.Widest();
    const std::uint64_t hidden = widest > std::uint64_t(width) ? widest - width : 0;
    // The scroll bar counts in ints: past that range, each of its steps is several pixels.
    const std::int64_t offset = HorizontalOffset();
    const int was = horizontalUnit_;
    horizontalUnit_
        = static_cast<int>(std::max<std::uint64_t>(1, (hidden + INT_MAX - 1) / INT_MAX));
    QScrollBar &bar = *horizontalScrollBar();
    bar.setPageStep(std::max(1, width / horizontalUnit_));
    bar.setSingleStep(std::max(1, RowHeight() / horizontalUnit_));
    bar.setRange(0, clampToInt((hidden + horizontalUnit_ - 1) / horizontalUnit_));
    if (horizontalUnit_ != was)
        bar.setValue(clampToInt(std::uint64_t(offset) / horizontalUnit_));
}

void TOutline::change(OutlineTree::Item item, Change how)
{
    const std::size_t row = tree_.RowOf(item);
    if (row == OutlineTree::noRow)
        return;
    // Only the rows below `item` up to its end can appear or go.
    extent_.RemoveRows(tree_, row + 1, tree_.FirstRowFrom(tree_.End(item)));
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
    extent_.AddRows(tree_, row + 1, tree_.FirstRowFrom(tree_.End(item)));
    OutlineAccessible::NotifyToggled(this, item);
    if (current_ != OutlineTree::none && tree_.RowOf(current_) == OutlineTree::noRow) {
        current_ = item; // the current row went into the collapsed item
        OutlineAccessible::NotifyCurrent(this, current_);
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

    const RowGeometry rows = Geometry();
    const int height = rows.RowHeight();
    const std::size_t first = rows.FirstRowFrom(area.top());
    const std::size_t last = rows.EndRowTo(area.bottom(), tree_.RowCount());
    const QColor textColor = colors.color(group, QPalette::Text);
    QPen treePen(colors.color(group, QPalette::Mid), 0);
    treePen.setDashPattern({ 1, 1 });
    const std::uint64_t widest = extent_.Widest();

    for (std::size_t row = first; row < last; ++row) {
        const OutlineTree::Item item = tree_.ItemAtRow(row);
        const int y = static_cast<int>(rows.RowTop(row));
        const std::int64_t left = rows.TextLeft(tree_.Level(item));
        // Far off the edges, where a row of a very long text may start, nothing is drawn.
        const int x = static_cast<int>(std::clamp<std::int64_t>(left, -(1 << 24), 1 << 24));
        const QRect slot(x - height, y, height, height);

        if (drawsTreeLines()) {
            // Lines through the sign column of each level that still has siblings to come.
            painter.setPen(treePen);
            const int cx = slot.center().x();
            const int cy = slot.center().y();
            const bool firstOfAll = item == 0;
            if (!firstOfAll)
                painter.drawLine(cx, y, cx, cy);
            if (tree_.NextSibling(item) != OutlineTree::none)
                painter.drawLine(cx, cy, cx, y + height - 1);
            painter.drawLine(cx, cy, x - 1, cy);
            int column = cx - height;
            for (OutlineTree::Item up = tree_.Parent(item); up != OutlineTree::none;
                 up = tree_.Parent(up), column -= height) {
                if (tree_.NextSibling(up) != OutlineTree::none)
                    painter.drawLine(column, y, column, y + height - 1);
            }
        }
        if (rows.HasSign(tree_.HasChildren(item))) {
            painter.fillRect(slot.adjusted(2, 2, -2, -2), colors.color(group, QPalette::Base));
            drawSign(painter, slot, tree_.Expanded(item), textColor);
        }
        paintText(painter, item, left, y);
    }
    // A row measured just now may be the widest; the scroll bars follow after the paint.
    if (extent_.Widest() != widest)
        QTimer::singleShot(0, this, &TOutline::updateScrollBars);
}

void TOutline::paintText(QPainter &painter, OutlineTree::Item item, std::int64_t x, int y)
{
    const int width = viewport()->width();
    const int height = RowHeight();
    if (x >= width)
        return;
    OutlineExtent::Piece piece;
    try {
        const std::uint64_t from = x < 0 ? std::uint64_t(-x) : 0;
        piece = visibleText(
            item, from, std::uint64_t(width - std::max<std::int64_t>(x, 0) + 2 * height));
    } catch (...) {
        reportPaintFailure(std::current_exception());
        return; // the row is drawn without its text
    }
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QPalette &colors = palette();
    if (item == current_ && piece.width > 0) {
        // The text area, cut to what can be seen: the whole of it may be wider than any int.
        const std::int64_t right = x + std::int64_t(piece.width) + 2;
        const int left = static_cast<int>(std::max<std::int64_t>(x, -2));
        const QRect area(
            left, y, static_cast<int>(std::min<std::int64_t>(right, width + 2) - left), height);
        painter.fillRect(area, colors.color(group, QPalette::Highlight));
        if (hasFocus()) {
            QPen dotted(colors.color(group, QPalette::HighlightedText), 0);
            dotted.setDashPattern({ 1, 1 });
            painter.setPen(dotted);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(area.adjusted(0, 0, -1, -1));
        }
        painter.setPen(colors.color(group, QPalette::HighlightedText));
    } else {
        painter.setPen(colors.color(group, QPalette::Text));
    }
    // Whatever the text holds, nothing of it reaches a neighbouring row.
    painter.save();
    painter.setClipRect(QRect(0, y, width, height));
    const QRectF start(static_cast<double>(x) + piece.left, y, 0, height);
    painter.drawText(start, textFlags, piece.text);
    if (item == current_ && findShown()) {
        try {
            // Amber with black, as finding marks a match in most programs: it stands out from
            // the row's own highlight in light and dark palettes alike.
            PaintMatchHighlight(painter, start, textFlags, piece.text, searched_,
                QColor(255, 200, 0), QColor(Qt::black));
        } catch (...) {
            reportPaintFailure(std::current_exception());
        }
    }
    painter.restore();
}

OutlineExtent::Piece TOutline::visibleText(
    OutlineTree::Item item, std::uint64_t from, std::uint64_t span)
{
    return extent_.Visible(tree_, item, from, span);
}

void TOutline::reportPaintFailure(std::exception_ptr failure) noexcept
{
    if (paintFailureShown_)
        return;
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
    updateScrollBars();
    if (find_)
        find_->PlaceIn(viewport()->geometry());
}

void TOutline::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        remeasure();
}

void TOutline::scrollContentsBy(int, int)
{
    viewport()->update();
}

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

void TOutline::handleKey(QKeyEvent *event)
{
    const std::size_t rows = tree_.RowCount();
    const std::size_t row = CurrentRow();
    const std::size_t page = pageRows();
    if (commandKey(*event))
        return;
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
        if (tree_.Parent(current_) != OutlineTree::none)
            SetCurrentRow(tree_.RowOf(tree_.Parent(current_)));
        return;
    case Qt::Key_Right:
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
    if (!typed.isEmpty()
        && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); })) {
        search(typed);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool TOutline::commandKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool onlyShift = (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier;
    const bool controlShift = (modifiers & ~Qt::ShiftModifier) == Qt::ControlModifier;
    switch (event.key()) {
    case Qt::Key_F:
        if (modifiers == Qt::ControlModifier) {
            OpenFind();
            return true;
        }
        break;
    case Qt::Key_C:
        if (controlShift) {
            if (shift)
                CopyCurrentPath();
            else
                CopyCurrent();
            return true;
        }
        break;
    case Qt::Key_F3:
        if (onlyShift) {
            FindAgain(!shift);
            return true;
        }
        break;
    case Qt::Key_Asterisk: // Shift is part of "*" on many keyboards
        if (controlShift) {
            ExpandAll();
            return true;
        }
        break;
    case Qt::Key_Minus:
        if (modifiers == Qt::ControlModifier) {
            CollapseAll();
            return true;
        }
        break;
    case Qt::Key_Menu:
        if (modifiers == Qt::NoModifier) {
            openMenu(QPoint());
            return true;
        }
        break;
    case Qt::Key_Escape:
        if (findShown()) {
            closeFind();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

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
        const int byte = ShownLeadByte(bytes);
        if (byte >= 0
            && (lead < 0x80 ? byte >= 0x80 || QChar(byte).toCaseFolded().unicode() != lead
                            : byte < 0x80))
            return false;
        return DisplayText(bytes).startsWith(typed_, Qt::CaseInsensitive);
    };

    const std::size_t rows = tree_.RowCount();
    const std::size_t start = CurrentRow() + (fresh ? 1 : 0);
    for (std::size_t step = 0; step < rows; ++step) {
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
    const RowGeometry rows = Geometry();
    const std::size_t row = rows.RowAt(at.y(), tree_.RowCount());
    if (row == OutlineTree::noRow)
        return;
    SetCurrentRow(row);
    const OutlineTree::Item item = tree_.ItemAtRow(row);
    if (event->button() == Qt::LeftButton && onSign(rows, item, at.x()))
        change(item, Change::toggle);
}

void TOutline::handleDoubleClick(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const RowGeometry rows = Geometry();
    const std::size_t row = rows.RowAt(at.y(), tree_.RowCount());
    if (row == OutlineTree::noRow || event->button() != Qt::LeftButton)
        return;
    const OutlineTree::Item item = tree_.ItemAtRow(row);
    if (onSign(rows, item, at.x())) {
        handlePress(event); // a second click on the sign toggles again
        return;
    }
    SetCurrentRow(row);
    change(current_, Change::toggle);
}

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

void TOutline::ExpandAll()
{
    const auto count = static_cast<OutlineTree::Item>(tree_.ItemCount());
    for (OutlineTree::Item top = 0; top < count; top = tree_.End(top))
        change(top, Change::expandAll);
}

void TOutline::CollapseAll()
{
    const auto count = static_cast<OutlineTree::Item>(tree_.ItemCount());
    for (OutlineTree::Item top = 0; top < count; top = tree_.End(top))
        change(top, Change::collapse);
}

bool TOutline::Searching() const
{
    return finder_ && (finder_->Finding() || finder_->Counting());
}

bool TOutline::findShown() const
{
    return find_ && find_->isVisible();
}

void TOutline::OpenFind()
{
    if (!find_) {
        // Made on first use, so a viewer that never searches pays nothing for it.
        find_ = new OutlineFindField(this);
        finder_ = new OutlineFinder(this);
        connect(find_, &OutlineFindField::Edited, this, [this](const QString &text) {
            TApplication::Guard([this, text] { find(text, true, true); });
        });
        connect(find_, &OutlineFindField::Next, this,
            [this] { TApplication::Guard([this] { find(find_->Text(), true, false); }); });
        connect(find_, &OutlineFindField::Previous, this,
            [this] { TApplication::Guard([this] { find(find_->Text(), false, false); }); });
        connect(find_, &OutlineFindField::Closed, this, [this] { closeFind(); });
        connect(finder_, &OutlineFinder::Found, this,
            [this](OutlineTree::Item item) { TApplication::Guard([this, item] { found(item); }); });
        connect(finder_, &OutlineFinder::Counted, this, [this](std::size_t total) {
            total_ = total;
            showFindNote();
        });
    }
    find_->PlaceIn(viewport()->geometry());
    find_->Open(searched_);
    viewport()->update();
}

void TOutline::closeFind()
{
    if (!find_)
        return;
    find_->hide();
    setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void TOutline::FindAgain(bool forward)
{
    // Nothing searched yet: the field, to search something.
    if (searched_.isEmpty()) {
        OpenFind();
        return;
    }
    find(searched_, forward, false);
}

void TOutline::find(const QString &text, bool forward, bool inclusive)
{
    searched_ = text;
    find_->SetNotFound(false);
    viewport()->update();
    if (text != counted_ || text.isEmpty()) {
        finder_->Cancel(); // a count of another text is of no use
        counted_.clear();
    }
    if (text.isEmpty()) {
        wrapped_ = 0;
        find_->SetNote(QString());
        return;
    }
    const std::size_t count = tree_.ItemCount();
    if (count == 0) {
        found(OutlineTree::none);
        return;
    }
    origin_ = current_ == OutlineTree::none ? 0 : current_;
    forward_ = forward;
    inclusive_ = inclusive;
    std::size_t start = origin_;
    if (!inclusive)
        start = forward ? (start + 1) % count : (start + count - 1) % count;
    finder_->Find(tree_, text, static_cast<OutlineTree::Item>(start), forward);
}

void TOutline::found(OutlineTree::Item item)
{
    if (item == OutlineTree::none) {
        wrapped_ = 0;
        find_->SetNotFound(true);
        find_->SetNote(QStringLiteral("Не найдено"));
        if (!findShown())
            QApplication::beep();
        return;
    }
    const bool wrapped = inclusive_ ? (forward_ ? item < origin_ : item > origin_)
                                    : (forward_ ? item <= origin_ : item >= origin_);
    wrapped_ = !wrapped ? 0 : forward_ ? 1 : -1;
    goTo(item);
    if (counted_.isEmpty()) {
        // Counted only now, so the search itself had every thread.
        counted_ = searched_;
        finder_->Count(tree_, searched_);
    }
    showFindNote();
}

void TOutline::showFindNote()
{
    QString note;
    if (!finder_->Counting() && !counted_.isEmpty() && current_ != OutlineTree::none) {
        // Counted: how many there are, and which of them the current item is.
        const std::size_t before = finder_->CountBefore(current_);
        const bool matches = TextMatcher(counted_).Matches(tree_.Text(current_));
        note = matches ? QStringLiteral("%1 из %2").arg(before + 1).arg(total_)
                       : QStringLiteral("всего %1").arg(total_);
    }
    if (wrapped_ != 0) {
        const QString wrap = wrapped_ > 0 ? QStringLiteral("с начала") : QStringLiteral("с конца");
        note = note.isEmpty() ? wrap : note + QStringLiteral(", ") + wrap;
    }
    find_->SetNote(note);
}

void TOutline::goTo(OutlineTree::Item item)
{
    std::vector<OutlineTree::Item> closed;
    for (OutlineTree::Item up = tree_.Parent(item); up != OutlineTree::none;
         up = tree_.Parent(up)) {
        if (!tree_.Expanded(up))
            closed.push_back(up);
    }
    // From the top down, so that each is shown by the time it is expanded.
    for (auto up = closed.rbegin(); up != closed.rend(); ++up)
        change(*up, Change::expand);
    SetCurrentRow(tree_.RowOf(item));
}

void TOutline::contextMenuEvent(QContextMenuEvent *event)
{
    // A right press has already made the row under it current.
    TApplication::Guard([this, event] {
        openMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : QPoint());
    });
}

void TOutline::openMenu(const QPoint &global)
{
    if (!menu_) {
        menu_ = new QMenu(this);
        auto add = [this](const QString &text, const QKeySequence &keys, auto act) {
            QAction *action = menu_->addAction(text);
            action->setShortcut(keys);
            // Shown only: the keys themselves are the control's, and must not compete with
            // those of the find field.
            action->setShortcutContext(Qt::WidgetShortcut);
            connect(action, &QAction::triggered, this,
                [this, act] { TApplication::Guard([this, act] { (this->*act)(); }); });
            return action;
        };
        add(QStringLiteral("Копировать"), QKeySequence(Qt::CTRL | Qt::Key_C),
            &TOutline::CopyCurrent);
        add(QStringLiteral("Копировать путь"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
            &TOutline::CopyCurrentPath);
        menu_->addSeparator();
        add(QStringLiteral("Развернуть всё"), QKeySequence(Qt::CTRL | Qt::Key_Asterisk),
            &TOutline::ExpandAll);
        add(QStringLiteral("Свернуть всё"), QKeySequence(Qt::CTRL | Qt::Key_Minus),
            &TOutline::CollapseAll);
        menu_->addSeparator();
        add(QStringLiteral("Найти…"), QKeySequence(Qt::CTRL | Qt::Key_F), &TOutline::OpenFind);
    }
    // Every action but the last, Find…, needs an item to act on.
    const bool empty = tree_.ItemCount() == 0;
    const QList<QAction *> actions = menu_->actions();
    for (QAction *action : actions) {
        if (!action->isSeparator() && action != actions.constLast())
            action->setEnabled(!empty);
    }
    QPoint at = global;
    if (at.isNull()) {
        // From the keyboard: at the current row's text.
        const RowGeometry rows = Geometry();
        const std::int64_t bottom = rows.RowTop(CurrentRow()) + rows.RowHeight();
        const int y = static_cast<int>(std::clamp<std::int64_t>(
            bottom, rows.RowHeight(), std::int64_t(pageRows() + 1) * rows.RowHeight()));
        const int x = current_ == OutlineTree::none
            ? 0
            : static_cast<int>(std::clamp<std::int64_t>(
                rows.TextLeft(tree_.Level(current_)), 0, viewport()->width()));
        at = viewport()->mapToGlobal(QPoint(x, y));
    }
    menu_->popup(at);
}
