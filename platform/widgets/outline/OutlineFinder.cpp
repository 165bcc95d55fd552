#include "widgets/outline/OutlineFinder.h"

#include "core/tree/SearchThreads.h"
#include "text/TextMatcher.h"

#include <QSocketNotifier>

#include <chrono>
#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace iniview {

namespace {

// The longest the event loop is kept by one slice of a search when there are no threads.
constexpr std::chrono::milliseconds idleSlice(4);

} // namespace

OutlineFinder::OutlineFinder(QObject *parent)
    : QObject(parent)
{
    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, &OutlineFinder::workWhileIdle);
    // Threads tell of a completed search through a counter the event loop watches: writing
    // it needs no memory, so a thread never fails to tell.
    completions_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (completions_ < 0)
        return; // the searches are worked on while idle
    try {
        completed_ = new QSocketNotifier(completions_, QSocketNotifier::Read, this);
        connect(completed_, &QSocketNotifier::activated, this, [this] {
            // Reading sets the counter back to zero, which quiets the notifier. It comes before
            // the check for completed searches, so a completion arriving in between raises the
            // counter again and is not lost. Several completions may share one wake-up, so both
            // searches are looked at.
            std::uint64_t count = 0;
            (void)!read(completions_, &count, sizeof count);
            reportCompleted();
        });
        // The callback runs on search threads, so it takes a copy of the descriptor and never
        // touches this object.
        const int completions = completions_;
        threads_ = std::make_unique<SearchThreads>([completions] {
            const std::uint64_t one = 1;
            (void)!write(completions, &one, sizeof one);
        });
        // A null threads_ is what sends start() to the idle timer.
        if (threads_->Running() == 0)
            threads_.reset();
    } catch (...) {
        // The destructor does not run when a constructor throws.
        close(completions_);
        throw;
    }
}

OutlineFinder::~OutlineFinder()
{
    Cancel();
    // The threads write to the descriptor, so they end before it is closed; a late write could
    // otherwise reach whatever reused its number.
    threads_.reset();
    if (completions_ >= 0)
        close(completions_);
}

void OutlineFinder::Find(
    const OutlineTree &tree, const QString &text, OutlineTree::Item start, bool forward)
{
    if (finding_)
        finding_->Cancel();
    // Cleared first because start() allocates and may throw; Finding() would otherwise go on
    // answering true for a cancelled search.
    finding_.reset();
    finding_ = this->start(tree, text, ItemSearch::Goal::first, start, forward);
}

void OutlineFinder::Count(const OutlineTree &tree, const QString &text)
{
    if (counting_)
        counting_->Cancel();
    counting_.reset();
    counted_.reset();
    counting_ = start(tree, text, ItemSearch::Goal::count, 0, true);
}

void OutlineFinder::Cancel()
{
    for (auto *search : { &finding_, &counting_ }) {
        if (*search)
            (*search)->Cancel();
        search->reset();
    }
    counted_.reset();
    if (threads_)
        threads_->DropExhausted();
}

std::shared_ptr<ItemSearch> OutlineFinder::start(const OutlineTree &tree, const QString &text,
    ItemSearch::Goal goal, OutlineTree::Item start, bool forward)
{
    auto matcher = std::make_shared<const TextMatcher>(text);
    // Each thread's test decodes into scratch space of its own.
    auto makeTest = [matcher] {
        return ItemSearch::Test([matcher, scratch = TextMatcher::Scratch()](
                                    std::string_view bytes, const std::atomic<bool> &stop) mutable {
            return matcher->Matches(bytes, scratch, &stop);
        });
    };
    // Where the matcher can pass over bytes unread, it screens whole runs of lines at once.
    ItemSearch::Screen screen;
    if (matcher->Screens()) {
        screen = [matcher](std::string_view bytes, std::size_t from) {
            return matcher->NextCandidate(bytes, from);
        };
    }
    auto search = std::make_shared<ItemSearch>(tree.Texts(), tree.ItemCount(), std::move(makeTest),
        goal, start, forward, std::move(screen));
    if (threads_) {
        threads_->DropExhausted();
        threads_->Add(search);
    } else {
        idle_.start();
    }
    return search;
}

void OutlineFinder::reportCompleted()
{
    // Reporting one may start another (a count after a find), which is not complete yet.
    for (auto *search : { &finding_, &counting_ }) {
        // Passed as a copy: report() resets the very member this loop points to, and still needs
        // the search afterwards.
        if (*search && (*search)->Complete())
            report(std::shared_ptr<ItemSearch>(*search));
    }
}

void OutlineFinder::report(const std::shared_ptr<ItemSearch> &search)
{
    // The member is cleared before any signal, so a slot sees Finding() or Counting() already
    // false and may start a new search at once.
    const bool finding = search == finding_;
    if (finding)
        finding_.reset();
    else if (search == counting_)
        counting_.reset();
    else
        return; // dropped meanwhile
    if (threads_)
        threads_->DropExhausted();
    if (const std::exception_ptr failure = search->Failure()) {
        emit Failed(failure);
    } else if (finding) {
        const std::size_t found = search->Found();
        emit Found(
            found == ItemSearch::none ? OutlineTree::none : static_cast<OutlineTree::Item>(found));
    } else {
        // Set before the signal, since a slot may call CountBefore straight away.
        counted_ = search;
        emit Counted(search->Count());
    }
}

void OutlineFinder::workWhileIdle()
{
    // The list holds copies, which keep a search alive while it is reported. The find goes first,
    // and one slice is done per timeout so that input gets its turn.
    for (const auto &search : { finding_, counting_ }) {
        if (search && !search->Exhausted()) {
            if (search->Work(ItemSearch::Clock::now() + idleSlice))
                report(search);
            return;
        }
    }
    idle_.stop();
}

std::size_t OutlineFinder::CountBefore(OutlineTree::Item item) const
{
    return counted_ ? counted_->CountBefore(item) : 0;
}

} // namespace iniview
