#pragma once

#include "core/tree/OutlineTree.h"
#include "widgets/base/DeferredFailure.h"

#include <QObject>
#include <QString>

#include <cstddef>

class QRect;

namespace iniview {

class OutlineFindField;
class OutlineFindNote;
class OutlineFinder;
class OutlineView;

// Finding in an outline control: its find field, the searches and counts on other threads
// (OutlineFinder), where the last search stands, and the text to mark in the current row.
// Typing in the field searches every item, collapsed ones too, from the current item on for
// the text as shown, ignoring case; Next and Previous go on from the current item, wrapping
// around. A match is made current through the view (OutlineView::GoTo). A search repeated
// with the field closed tells where it went in a note shown for a moment over the same corner
// (OutlineFindNote). The field and the finder are made on first use, so a viewer that never
// searches pays nothing for them.
class OutlineFindSession : public QObject
{
    Q_OBJECT

public:
    explicit OutlineFindSession(OutlineView &view, QObject *parent = nullptr);

    // Opens the field with the last text searched, selected, and gives it the focus.
    void Open();
    // Closes the field and gives the focus back to the control.
    void Close();
    // Searches the last text again from the current item on, forward or backward; opens the
    // field when nothing was searched yet.
    void FindAgain(bool forward);
    // Forgets where the search stood, because the items it searched are going: a search under
    // way is dropped and the note cleared. The last text searched stays.
    void Reset();
    // New items are in place: while the field is shown with a text, they are searched for it
    // from the current item on, once the events waiting now are handled (a reload puts its
    // current item back first).
    void Refresh();
    // Keeps the field and the brief note in the lower right corner of `area`, the control's
    // viewport.
    void PlaceIn(const QRect &area);

    bool Shown() const;
    // The field, or null until first opened.
    OutlineFindField *Field() const { return field_; }
    // The text to mark in the rows: the last one searched while the field is shown.
    QString Marked() const;
    // Whether a search or a count of matches is still under way.
    bool Searching() const;

signals:
    // The field was shown or hidden.
    void FieldShownChanged();

private:
    void make();
    void fitNotes();
    // Looks for `text` from the current item on; `inclusive`: the current item counts.
    void find(const QString &text, bool forward, bool inclusive);
    void found(OutlineTree::Item item);
    void showNote();
    void flash(const QString &note);

    OutlineView &view_;
    DeferredFailure failure_; // of the search or count under way, shown once
    OutlineFindField *field_ = nullptr;
    OutlineFindNote *brief_ = nullptr;
    bool briefly_ = false; // the last search was repeated with the field closed
    OutlineFinder *finder_ = nullptr;
    QString searched_; // the last text searched
    QString counted_; // the text whose matches are counted, empty when unknown
    std::size_t total_ = 0;
    OutlineTree::Item origin_ = OutlineTree::none; // where the last search set out
    bool forward_ = true;
    bool inclusive_ = true;
    int wrapped_ = 0; // 1 past the end to the start, -1 past the start to the end
    std::size_t notesFitFor_ = std::size_t(-1); // the item count the field's note has room for
};

} // namespace iniview
