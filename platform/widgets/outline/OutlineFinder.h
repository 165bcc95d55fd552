#pragma once

#include "core/tree/ItemSearch.h"
#include "core/tree/OutlineTree.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <cstddef>
#include <memory>

namespace iniview {

// Searches an outline's items for a text as shown (TextMatcher), away from the event loop: on
// a pool of threads of its own, so a search through millions of items never holds up input.
// A new search, or Cancel(), drops the one before it; only the newest reports, on this
// object's thread.
class OutlineFinder : public QObject
{
    Q_OBJECT

public:
    explicit OutlineFinder(QObject *parent = nullptr);
    // Cancels and waits for the pool's threads, which stop within a stretch of items.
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

private:
    std::shared_ptr<ItemSearch> start(const OutlineTree &tree, const QString &text,
        ItemSearch::Goal goal, OutlineTree::Item start, bool forward);
    void finished(const std::shared_ptr<ItemSearch> &search);

    QThreadPool pool_;
    std::shared_ptr<ItemSearch> finding_;
    std::shared_ptr<ItemSearch> counting_;
    std::shared_ptr<ItemSearch> counted_;
};

} // namespace iniview
