#pragma once

#include "core/tree/ItemSearch.h"
#include "core/tree/OutlineTree.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <exception>
#include <memory>

class QSocketNotifier;

namespace iniview {

class SearchThreads;
class TextMatcher;

// Searches an outline's items for a text as shown (TextMatcher), away from the event loop: on
// threads of its own (SearchThreads), so a search through millions of items never holds up
// input. Where no thread can be started, it searches in the event loop's idle time instead,
// in slices of a few milliseconds. A new search, or Cancel(), drops the one before it; only
// the newest reports, on this object's thread.
class OutlineFinder : public QObject
{
    Q_OBJECT

public:
    explicit OutlineFinder(QObject *parent = nullptr);
    // Cancels what is under way and ends the threads, which stop within a stretch of items;
    // waits for none that never started.
    ~OutlineFinder() override;

    // Looks for the first item of `tree` whose text contains `text`, from `start` on (forward
    // or backward, wrapping around); reports with Found. Drops the search before.
    void Find(const OutlineTree &tree, const QString &text, OutlineTree::Item start, bool forward);
    // Counts the items of `tree` whose text contains `text`; reports with Counted. Drops the
    // count before.
    void Count(const OutlineTree &tree, const QString &text);
    // Drops both; nothing more is reported for them.
    void Cancel();
    bool Finding() const { return finding_ != nullptr; }
    bool Counting() const { return counting_ != nullptr; }

    // After Counted: the matching items before `item`, costing a stretch of items at most.
    std::size_t CountBefore(OutlineTree::Item item) const;

signals:
    // The first match, or OutlineTree::none when no item matches.
    void Found(OutlineTree::Item item);
    void Counted(std::size_t total);
    // A search or count failed (memory ran out, say) and is dropped; reported once for it.
    void Failed(std::exception_ptr failure);

private:
    std::shared_ptr<ItemSearch> start(const OutlineTree &tree, const QString &text,
        ItemSearch::Goal goal, OutlineTree::Item start, bool forward);
    // Reports each search under way that has completed.
    void reportCompleted();
    void report(const std::shared_ptr<ItemSearch> &search);
    // One slice of the searches under way, when there are no threads to do them.
    void workWhileIdle();

    std::unique_ptr<SearchThreads> threads_;
    // Written by a search thread when a search completes, read by the event loop.
    int completions_ = -1;
    QSocketNotifier *completed_ = nullptr;
    QTimer idle_;
    std::shared_ptr<ItemSearch> finding_;
    std::shared_ptr<ItemSearch> counting_;
    std::shared_ptr<ItemSearch> counted_;
};

} // namespace iniview
