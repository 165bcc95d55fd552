#include "widgets/outline/OutlineFinder.h"

#include "widgets/outline/TextMatcher.h"

#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

namespace iniview {

namespace {

// The pool's threads run at a lower priority than the event loop's (Linux keeps a nice value
// per thread), so a search on every core never keeps the next keystroke waiting.
void yieldToInput()
{
    static thread_local const bool lowered
        = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5) == 0;
    (void)lowered;
}

} // namespace

OutlineFinder::OutlineFinder(QObject *parent)
    : QObject(parent)
{
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    // Matching needs little stack; a small one leaves address space to a file under a limit.
    pool_.setStackSize(1u << 20);
}

OutlineFinder::~OutlineFinder()
{
    Cancel();
    pool_.waitForDone();
}

void OutlineFinder::Find(
    const OutlineTree &tree, const QString &text, OutlineTree::Item start, bool forward)
{
    if (finding_)
        finding_->Cancel();
    finding_ = this->start(tree, text, ItemSearch::Goal::first, start, forward);
}

void OutlineFinder::Count(const OutlineTree &tree, const QString &text)
{
    if (counting_)
        counting_->Cancel();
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
}

std::shared_ptr<ItemSearch> OutlineFinder::start(const OutlineTree &tree, const QString &text,
    ItemSearch::Goal goal, OutlineTree::Item start, bool forward)
{
    const unsigned workers = static_cast<unsigned>(pool_.maxThreadCount());
    const TextMatcher matcher(text);
    auto search = std::make_shared<ItemSearch>(
        tree.Texts(), tree.ItemCount(),
        [matcher](std::string_view bytes) { return matcher.Matches(bytes); }, goal, start, forward,
        workers);
    for (unsigned worker = 0; worker < workers; ++worker) {
        pool_.start([this, search] {
            yieldToInput();
            if (!search->Work())
                return;
            // Only a weak hold: a dropped search must not keep the text it shares alive
            // while the event loop is busy with something else, such as loading a new file.
            QMetaObject::invokeMethod(
                this,
                [this, weak = std::weak_ptr<ItemSearch>(search)] {
                    if (const auto alive = weak.lock())
                        finished(alive);
                },
                Qt::QueuedConnection);
        });
    }
    return search;
}

void OutlineFinder::finished(const std::shared_ptr<ItemSearch> &search)
{
    if (search->Cancelled())
        return;
    if (search == finding_) {
        finding_.reset();
        const std::size_t found = search->Found();
        emit Found(
            found == ItemSearch::none ? OutlineTree::none : static_cast<OutlineTree::Item>(found));
    } else if (search == counting_) {
        counting_.reset();
        counted_ = search;
        emit Counted(search->Count());
    }
}

std::size_t OutlineFinder::CountBefore(OutlineTree::Item item) const
{
    return counted_ ? counted_->CountBefore(item) : 0;
}

} // namespace iniview
