#include "widgets/outline/OutlineFindSession.h"

#include "widgets/base/Guard.h"
#include "widgets/outline/OutlineFindField.h"
#include "widgets/outline/OutlineFindNote.h"
#include "widgets/outline/OutlineFinder.h"
#include "widgets/outline/OutlineTexts.h"
#include "widgets/outline/OutlineView.h"

#include "text/DisplayChars.h"
#include "text/DisplayText.h"
#include "text/TextMatcher.h"

#include <QAbstractScrollArea>
#include <QApplication>

#include <exception>
#include <utility>

namespace iniview {

namespace {

// Texts up to this long are searched for where the match lies, to bring it into view; a longer
// one is shown from its start.
constexpr std::size_t placedMatchBytes = std::size_t(1) << 20;

// The bytes of `bytes` whose shown characters are the first match of `text`, ignoring case;
// {0, 0} when there is none.
std::pair<std::size_t, std::size_t> matchBytes(std::string_view bytes, const QString &text)
{
    if (bytes.size() > placedMatchBytes)
        return { 0, 0 };
    const qsizetype at = IndexIgnoringCase(DisplayText(bytes), text);
    if (at < 0)
        return { 0, 0 };
    // From characters of the shown text (UTF-16 units) back to bytes.
    const bool utf8 = IsUtf8(bytes);
    DisplayChars chars(bytes, utf8);
    qsizetype units = 0;
    auto skip = [&](qsizetype until) {
        while (units < until && !chars.AtEnd())
            units += chars.Next() < 0x10000 ? 1 : 2;
        return chars.Offset();
    };
    const std::size_t from = skip(at);
    return { from, skip(at + text.size()) };
}

} // namespace

OutlineFindSession::OutlineFindSession(OutlineView &view, QObject *parent)
    : QObject(parent)
    , view_(view)
{ }

bool OutlineFindSession::Shown() const
{
    return field_ && field_->isVisible();
}

QString OutlineFindSession::Marked() const
{
    return Shown() ? searched_ : QString();
}

bool OutlineFindSession::Searching() const
{
    return finder_ && (finder_->Finding() || finder_->Counting());
}

void OutlineFindSession::make()
{
    QAbstractScrollArea &area = view_.Area();
    field_ = new OutlineFindField(&area);
    finder_ = new OutlineFinder(this);
    connect(field_, &OutlineFindField::Edited, this,
        [this](const QString &text) { iniview::Guard([this, text] { find(text, true, true); }); });
    connect(field_, &OutlineFindField::Next, this,
        [this] { iniview::Guard([this] { find(field_->Text(), true, false); }); });
    connect(field_, &OutlineFindField::Previous, this,
        [this] { iniview::Guard([this] { find(field_->Text(), false, false); }); });
    connect(field_, &OutlineFindField::Closed, this, [this] { Close(); });
    connect(finder_, &OutlineFinder::Found, this,
        [this](OutlineTree::Item item) { iniview::Guard([this, item] { found(item); }); });
    connect(finder_, &OutlineFinder::Failed, this,
        [this](std::exception_ptr failure) { failure_.Show(failure); });
    connect(finder_, &OutlineFinder::Counted, this, [this](std::size_t total) {
        total_ = total;
        showNote();
    });
}

void OutlineFindSession::Open()
{
    if (!field_)
        make();
    briefly_ = false;
    if (brief_)
        brief_->hide();
    QAbstractScrollArea &area = view_.Area();
    fitNotes();
    field_->PlaceIn(area.viewport()->geometry());
    field_->Open(searched_);
    area.viewport()->update();
    emit FieldShownChanged();
}

void OutlineFindSession::Close()
{
    if (!field_)
        return;
    field_->hide();
    QAbstractScrollArea &area = view_.Area();
    area.setFocus(Qt::OtherFocusReason);
    area.viewport()->update();
    emit FieldShownChanged();
}

void OutlineFindSession::fitNotes()
{
    // Room for the widest note the items can give, so the field keeps its place and width
    // while its note changes.
    const std::size_t items = view_.Tree().ItemCount();
    if (items == notesFitFor_)
        return;
    notesFitFor_ = items;
    field_->SetNoteRoom({ OutlineTexts::BothNotes(
                              OutlineTexts::MatchOf(items, items), OutlineTexts::FromTheStart()),
        OutlineTexts::BothNotes(OutlineTexts::MatchCount(items), OutlineTexts::FromTheStart()),
        OutlineTexts::BothNotes(OutlineTexts::MatchCount(items), OutlineTexts::FromTheEnd()),
        OutlineTexts::NotFound() });
}

void OutlineFindSession::PlaceIn(const QRect &area)
{
    if (field_)
        field_->PlaceIn(area);
    if (brief_)
        brief_->PlaceIn(area);
}

void OutlineFindSession::Reset()
{
    // A search under way shares the old text: drop it, so the text goes with the items.
    if (finder_)
        finder_->Cancel();
    counted_.clear();
    wrapped_ = 0;
    briefly_ = false;
    if (brief_)
        brief_->hide();
    if (field_) {
        field_->SetNote(QString());
        field_->SetNotFound(false);
    }
}

void OutlineFindSession::Refresh()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            iniview::Guard([this] {
                if (Shown() && !field_->Text().isEmpty())
                    find(field_->Text(), true, true);
            });
        },
        Qt::QueuedConnection);
}

void OutlineFindSession::FindAgain(bool forward)
{
    // Nothing searched yet: the field, to search something.
    if (searched_.isEmpty()) {
        Open();
        return;
    }
    if (!field_)
        make();
    briefly_ = !Shown();
    find(searched_, forward, false);
}

void OutlineFindSession::find(const QString &text, bool forward, bool inclusive)
{
    failure_.Rearm(); // a new search may fail of its own
    searched_ = text;
    fitNotes();
    field_->SetNotFound(false);
    view_.Area().viewport()->update();
    if (text != counted_ || text.isEmpty()) {
        finder_->Cancel(); // a count of another text is of no use
        counted_.clear();
    }
    if (text.isEmpty()) {
        wrapped_ = 0;
        field_->SetNote(QString());
        return;
    }
    const OutlineTree &tree = view_.Tree();
    const std::size_t count = tree.ItemCount();
    if (count == 0) {
        found(OutlineTree::none);
        return;
    }
    const OutlineTree::Item current = view_.CurrentItem();
    origin_ = current == OutlineTree::none ? 0 : current;
    forward_ = forward;
    inclusive_ = inclusive;
    std::size_t start = origin_;
    if (!inclusive)
        start = forward ? (start + 1) % count : (start + count - 1) % count;
    finder_->Find(tree, text, static_cast<OutlineTree::Item>(start), forward);
}

void OutlineFindSession::found(OutlineTree::Item item)
{
    if (item == OutlineTree::none) {
        wrapped_ = 0;
        field_->SetNotFound(true);
        field_->SetNote(OutlineTexts::NotFound());
        if (!Shown())
            QApplication::beep();
        flash(OutlineTexts::NotFound());
        return;
    }
    const bool wrapped = inclusive_ ? (forward_ ? item < origin_ : item > origin_)
                                    : (forward_ ? item <= origin_ : item >= origin_);
    wrapped_ = !wrapped ? 0 : forward_ ? 1 : -1;
    const auto [from, to] = matchBytes(view_.Tree().Text(item), searched_);
    view_.ShowPart(item, from, to);
    if (counted_.isEmpty()) {
        // Counted only now, so the search itself had every thread.
        counted_ = searched_;
        finder_->Count(view_.Tree(), searched_);
    }
    showNote();
}

void OutlineFindSession::showNote()
{
    QString note;
    const OutlineTree::Item current = view_.CurrentItem();
    if (!finder_->Counting() && !counted_.isEmpty() && current != OutlineTree::none) {
        // Counted: how many there are, and which of them the current item is.
        const std::size_t before = finder_->CountBefore(current);
        const bool matches = TextMatcher(counted_).Matches(view_.Tree().Text(current));
        note = matches ? OutlineTexts::MatchOf(before + 1, total_)
                       : OutlineTexts::MatchCount(total_);
    }
    if (wrapped_ != 0) {
        note = OutlineTexts::BothNotes(
            note, wrapped_ > 0 ? OutlineTexts::FromTheStart() : OutlineTexts::FromTheEnd());
    }
    field_->SetNote(note);
    flash(note);
}

void OutlineFindSession::flash(const QString &note)
{
    // Until the matches are counted there is nothing to tell; the count brings the note.
    if (!briefly_ || Shown() || note.isEmpty())
        return;
    if (!brief_)
        brief_ = new OutlineFindNote(&view_.Area());
    brief_->Flash(note, view_.Area().viewport()->geometry());
}

} // namespace iniview
