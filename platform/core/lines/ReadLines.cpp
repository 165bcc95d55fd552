#include "core/lines/ReadLines.h"

#include "core/failures/EOutOfMemory.h"
#include "core/lines/LineSplitter.h"
#include "core/lines/LineTable.h"
#include "core/lines/MemoryBlock.h"
#include "core/lines/ReadOnlyFile.h"
#include "core/lines/TextBuffer.h"
#include "core/lines/UsableCpus.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include <sys/sysinfo.h>

namespace iniview {

namespace {

// Bytes read and split at a time: few enough that the split finds them still in the cache of
// the CPU that read them, with their records beside them. The thread stress test builds the
// core with tiny stretches (INIVIEW_TEST_STRETCH), so that small files are read in many.
#ifdef INIVIEW_TEST_STRETCH
constexpr std::size_t stretch = INIVIEW_TEST_STRETCH;
#else
constexpr std::size_t stretch = std::size_t(256) << 10;
#endif
// Below this many bytes for each, a thread of its own costs more than it saves (measured, see
// bench/README.md).
constexpr std::size_t bytesPerThread = std::size_t(2) << 20;
// The first reservation when the whole text cannot be reserved at once; the buffer then grows.
constexpr std::size_t firstReserve = std::size_t(64) << 20;

// The most bytes a text can take: no more than the machine's memory and swap, nor than a
// record can place.
std::size_t holdable()
{
    std::uint64_t bytes = LineRecord::maxOffset;
    struct sysinfo info
    { };
    if (::sysinfo(&info) == 0)
        bytes = std::min<std::uint64_t>(
            bytes, (std::uint64_t(info.totalram) + info.totalswap) * info.mem_unit);
    return static_cast<std::size_t>(bytes);
}

// Records for a text of `bytes`: lines of 16 bytes on average, which INI files seldom come
// below. Only the records written take memory.
std::size_t expectedLines(std::size_t bytes)
{
    return bytes / 16 + 16;
}

void lower(std::atomic<std::size_t> &value, std::size_t to)
{
    std::size_t now = value.load(std::memory_order_relaxed);
    while (to < now && !value.compare_exchange_weak(now, to, std::memory_order_relaxed)) { }
}

// What the threads reading one file share. Stretch i is [i * stretch, (i + 1) * stretch):
// each thread takes the next one, reads it into its place in the text, splits it apart (when
// several threads read), and then, in its turn, the stretches before it being joined, joins
// it to the lines.
class Reading
{
public:
    Reading(ReadOnlyFile &file, TextBuffer &text, LineTable &lines, std::size_t room,
        std::size_t spare, bool growable, bool apart)
        : file_(file)
        , text_(text)
        , lines_(lines)
        , splitter_(lines)
        , room_(room)
        , spare_(spare)
        , growable_(growable)
        , apart_(apart)
        , limit_(room)
    { }

    // Runs on each thread until the text is read or a thread has failed.
    void Work() noexcept;
    // Closes the last line and returns where the text ends; raises what a thread raised.
    std::size_t Finish();
    bool EndedAtNul() const { return nul_; }
    // Whether the text ended before `room` bytes: at a NUL or where the file did.
    bool Ended() const { return ended_; }

private:
    static constexpr std::size_t failedTurn = std::numeric_limits<std::size_t>::max();

    std::size_t read(std::size_t from);
    std::optional<std::size_t> join(std::size_t from, std::size_t got, const StretchLines &split);
    bool awaitTurn(std::size_t index);
    void passTurn(std::size_t index);
    void fail() noexcept;

    ReadOnlyFile &file_;
    TextBuffer &text_;
    LineTable &lines_;
    LineSplitter splitter_;
    const std::size_t room_; // the most bytes the text may take
    const std::size_t spare_;
    const bool growable_; // the buffer holds less than `room_`: one thread, which grows it
    const bool apart_; // stretches are split apart, then joined
    std::atomic<std::size_t> next_ = 0; // the next stretch to take
    std::atomic<std::size_t> limit_; // no stretch from here on is read: the text has ended
    std::atomic<std::size_t> turn_ = 0; // the stretch to be joined next, or failedTurn
    // In turn only:
    bool ended_ = false;
    bool nul_ = false;
    std::mutex failing_;
    std::exception_ptr failure_;
    // Held shared while a thread copies a stretch's records into the table, and alone while
    // the table grows (which may move it).
    std::shared_mutex growing_;
};

std::size_t Reading::read(std::size_t from)
{
    const std::size_t want = std::min(stretch, room_ - from);
    if (growable_ && from + want + spare_ > text_.Capacity())
        text_.Reserve(std::min(room_, GrownCapacity(text_.Capacity(), from + want, 0)) + spare_);
    char *into = text_.Data() + from;
    std::size_t got = 0;
    while (got < want) {
        const std::size_t more = file_.ReadAt(into + got, from + got, want - got);
        if (more == 0)
            break;
        got += more;
    }
    return got;
}

std::optional<std::size_t> Reading::join(
    std::size_t from, std::size_t got, const StretchLines &split)
{
    if (ended_)
        return std::nullopt;
    std::optional<std::size_t> at;
    bool more = true;
    if (apart_) {
        if (lines_.Size() + split.Count() > lines_.Capacity()) {
            // Room for the rest of the text at the density of lines so far.
            const double perByte = double(lines_.Size() + split.Count()) / double(from + got);
            const auto rest = static_cast<std::size_t>(perByte * double(room_) * 1.1);
            const std::unique_lock lock(growing_);
            lines_.Reserve(GrownCapacity(lines_.Capacity(), lines_.Size() + split.Count(), rest));
        }
        at = splitter_.Join(text_.Data(), split);
        more = split.End() == from + got;
    } else {
        more = splitter_.Split(text_.Data(), from, from + got);
    }
    nul_ = !more;
    // A stretch that came short is where the file ended.
    ended_ = !more || got < std::min(stretch, room_ - from);
    if (ended_)
        lower(limit_, from + got);
    return at;
}

bool Reading::awaitTurn(std::size_t index)
{
    for (std::size_t now = turn_.load(std::memory_order_acquire); now != index;
         now = turn_.load(std::memory_order_acquire)) {
        if (now == failedTurn)
            return false;
        turn_.wait(now, std::memory_order_acquire);
    }
    return true;
}

void Reading::passTurn(std::size_t index)
{
    std::size_t expected = index; // unless a thread has failed meanwhile
    turn_.compare_exchange_strong(expected, index + 1, std::memory_order_acq_rel);
    turn_.notify_all();
}

void Reading::fail() noexcept
{
    {
        const std::lock_guard lock(failing_);
        if (!failure_)
            failure_ = std::current_exception();
    }
    limit_.store(0, std::memory_order_relaxed);
    turn_.store(failedTurn, std::memory_order_release);
    turn_.notify_all();
}

void Reading::Work() noexcept
{
    StretchLines split;
    for (;;) {
        const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
        const std::size_t from = index * stretch;
        // Every stretch taken goes through its turn, even one not read, so that the turns of
        // those after it come.
        const bool take = from < limit_.load(std::memory_order_relaxed);
        std::size_t got = 0;
        if (take) {
            try {
                got = read(from);
                if (apart_) {
                    split.Split(text_.Data(), from, from + got);
                    // No thread reads past a NUL or the end of the file once it is seen.
                    if (split.End() < from + std::min(stretch, room_ - from))
                        lower(limit_, split.End());
                }
            } catch (...) {
                fail();
                return;
            }
        }
        if (!awaitTurn(index))
            return;
        std::optional<std::size_t> at;
        if (take) {
            try {
                at = join(from, got, split);
            } catch (...) {
                fail();
                return;
            }
        }
        passTurn(index);
        if (!take)
            return;
        // The bulk of the records is copied outside the turn, by each thread for its own.
        if (at) {
            try {
                const std::shared_lock lock(growing_);
                split.CopyTo(lines_, *at);
            } catch (...) {
                fail();
                return;
            }
        }
    }
}

std::size_t Reading::Finish()
{
    if (failure_)
        std::rethrow_exception(failure_);
    return splitter_.Finish(text_.Data());
}

} // namespace

bool ReadLines(
    ReadOnlyFile &file, TextBuffer &text, LineTable &lines, std::size_t threads, std::size_t spare)
{
    const std::size_t size = file.Size();
    const std::size_t room = std::min(size, holdable());
    const bool whole = text.TryReserve(room + spare);
    if (!whole)
        text.Reserve(std::min(room, firstReserve) + spare);
    try {
        lines.Reserve(expectedLines(whole ? room : std::min(room, firstReserve)));
    } catch (const EOutOfMemory &) {
        // Grown as the lines come.
    }
    if (threads == 0)
        threads = ThreadsFor(room, bytesPerThread);
    threads = whole ? std::min(threads, room / stretch + 1) : 1;

    Reading reading(file, text, lines, room, spare, !whole, threads > 1);
    RunOnThreads(threads, [&reading] { reading.Work(); });
    const std::size_t end = reading.Finish();
    if (!reading.Ended() && room < size)
        throw EOutOfMemory(); // the text goes on past what memory can hold
    text.Resize(end);
    return reading.EndedAtNul();
}

bool FileHolds(const ReadOnlyFile &file, std::string_view bytes, std::size_t threads)
{
    if (threads == 0)
        threads = ThreadsFor(bytes.size(), bytesPerThread);
    threads = std::min(threads, bytes.size() / stretch + 1);
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> differs = false;
    std::mutex failing;
    std::exception_ptr failure;
    auto compare = [&]() noexcept {
        try {
            const std::unique_ptr<char[]> again(new char[stretch]);
            for (;;) {
                const std::size_t from = next.fetch_add(1, std::memory_order_relaxed) * stretch;
                if (from >= bytes.size() || differs.load(std::memory_order_relaxed))
                    return;
                const std::size_t want = std::min(stretch, bytes.size() - from);
                for (std::size_t done = 0; done < want;) {
                    const std::size_t got = file.ReadAt(again.get(), from + done, want - done);
                    if (got == 0
                        || std::memcmp(again.get(), bytes.data() + from + done, got) != 0) {
                        differs = true;
                        return;
                    }
                    done += got;
                }
            }
        } catch (...) {
            const std::lock_guard lock(failing);
            if (!failure)
                failure = std::current_exception();
            differs = true;
        }
    };
    RunOnThreads(threads, compare);
    if (failure)
        std::rethrow_exception(failure);
    return !differs;
}

} // namespace iniview
