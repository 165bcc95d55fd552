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
#include <vector>

#include <sys/sysinfo.h>

namespace iniview {

namespace {

// The bytes a thread reads and splits at a time when several read: one huge page, so each
// stretch is a page of the text of its own, split while its bytes are in the cache of the CPU
// that read them, and few enough stretches that joining them costs nothing (measured against
// smaller and larger ones, see bench/README.md).
constexpr std::size_t partStretch = std::size_t(2) << 20;
// One thread reading in turn splits this many bytes at a time, for the same cache.
constexpr std::size_t turnStretch = std::size_t(256) << 10;
// Below this many bytes for each, a thread of its own costs more than it saves (measured, see
// bench/README.md).
constexpr std::size_t bytesPerThread = std::size_t(2) << 20;
// The first reservation when the whole text cannot be reserved at once; the buffer then grows.
constexpr std::size_t firstReserve = std::size_t(64) << 20;
// What FileHolds reads again at a time, into a buffer of each thread's own.
constexpr std::size_t compareStretch = std::size_t(256) << 10;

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

// Reads `want` bytes from `from` into their place in `text`, or what the file still holds.
std::size_t readStretch(const ReadOnlyFile &file, char *text, std::size_t from, std::size_t want)
{
    std::size_t got = 0;
    while (got < want) {
        const std::size_t more = file.ReadAt(text + from + got, from + got, want - got);
        if (more == 0)
            break;
        got += more;
    }
    return got;
}

// What ReadLines found: where the text ends (before Finish closes its last line), and how.
struct Outcome
{
    bool nul = false; // the text ended at a NUL
    bool ended = false; // at a NUL or where the file did, before `room` bytes
};

// One thread, stretch after stretch, each split straight into the table; the only way when the
// buffer must grow as it goes.
Outcome readInTurn(ReadOnlyFile &file, TextBuffer &text, LineSplitter &splitter, std::size_t room,
    std::size_t spare, std::size_t stretch)
{
    Outcome outcome;
    for (std::size_t from = 0; from < room; from += stretch) {
        const std::size_t want = std::min(stretch, room - from);
        if (from + want + spare > text.Capacity())
            text.Reserve(std::min(room, GrownCapacity(text.Capacity(), from + want, 0)) + spare);
        const std::size_t got = readStretch(file, text.Data(), from, want);
        const bool more = splitter.Split(text.Data(), from, from + got);
        outcome.nul = !more;
        outcome.ended = !more || got < want;
        if (outcome.ended)
            break;
    }
    return outcome;
}

// What the threads reading one file in parts share. Part i is the stretch
// [i * stretch, (i + 1) * stretch): each thread takes the next one, reads it into its place in
// the text and splits it into records of its own. No thread waits for another: whichever
// thread finishes a part joins, in file order, every finished part that the parts before it
// allow (its place in the table is then known, and the lines that run across its edges are
// completed), and then any thread copies a joined part's records into the table and frees
// them.
class Reading
{
public:
    Reading(ReadOnlyFile &file, TextBuffer &text, LineTable &lines, std::size_t room,
        std::size_t stretch)
        : file_(file)
        , text_(text)
        , lines_(lines)
        , splitter_(lines)
        , room_(room)
        , stretch_(stretch)
        , parts_(room / stretch + (room % stretch ? 1 : 0))
        , limit_(room)
    {
        lendRoom();
    }
    ~Reading() { FreeBlock(roomRecords_, roomBytes()); }
    Reading(const Reading &) = delete;
    Reading &operator=(const Reading &) = delete;

    // Runs on each thread until no part is left to read or a thread has failed.
    void Work() noexcept;
    // Copies what the threads left and closes the last line; returns where the text ends.
    // Raises what a thread raised.
    std::size_t Finish();
    const Outcome &Result() const { return outcome_; }

private:
    struct Part
    {
        StretchLines split;
        std::size_t got = 0;
        bool done = false; // read and split
        std::size_t at = 0; // where its records go, once joined
    };

    // Gives every part its room in one block, mapped once: a block per part would be mapped
    // and unmapped by the threads while they read, and each of those calls stops the page
    // faults of all of them for a moment. Without the block each part takes its own.
    void lendRoom() noexcept;
    std::size_t roomBytes() const { return parts_.size() * perPart_ * sizeof(LineRecord); }
    std::size_t want(std::size_t index) const
    {
        return std::min(stretch_, room_ - index * stretch_);
    }
    void readPart(std::size_t index);
    // With `joining_` held: joins the finished parts that may be, unless the table would have
    // to grow while others copy into it; then the rest waits for Finish.
    void join();
    bool joinOne(Part &part, std::size_t index, bool mayGrow);
    // Copies the records of joined parts into the table until none is left to take.
    void copyJoined();
    void fail() noexcept;

    ReadOnlyFile &file_;
    TextBuffer &text_;
    LineTable &lines_;
    LineSplitter splitter_;
    const std::size_t room_; // the most bytes the text may take
    const std::size_t stretch_;
    std::vector<Part> parts_;
    LineRecord *roomRecords_ = nullptr; // each part's room for its records, or null
    std::size_t perPart_ = 0; // records in a part's room
    std::atomic<std::size_t> next_ = 0; // the next part to take
    std::atomic<std::size_t> limit_; // no part from here on is read: the text has ended
    // Held while a part is marked done and joined, and while a joined part is taken to copy.
    std::mutex joining_;
    std::size_t joined_ = 0; // the parts joined, in order
    std::size_t copied_ = 0; // the joined parts taken to copy
    bool stalled_ = false; // the next join must grow the table: left to Finish
    Outcome outcome_;
    std::mutex failing_;
    std::exception_ptr failure_;
};

void Reading::lendRoom() noexcept
{
    // Whole pages of records, so a large part's room is given back whole once it is copied.
    perPart_ = expectedLines(stretch_);
    if (perPart_ >= 1024)
        perPart_ = (perPart_ + 1023) / 1024 * 1024;
    try {
        roomRecords_ = static_cast<LineRecord *>(ResizeBlock(nullptr, 0, roomBytes(), 0));
        KeepSmallPages(roomRecords_, roomBytes());
    } catch (const EOutOfMemory &) {
        return;
    }
    for (std::size_t index = 0; index < parts_.size(); ++index)
        parts_[index].split.Borrow(roomRecords_ + index * perPart_, perPart_);
}

void Reading::readPart(std::size_t index)
{
    Part &part = parts_[index];
    const std::size_t from = index * stretch_;
    part.got = readStretch(file_, text_.Data(), from, want(index));
    part.split.Split(text_.Data(), from, from + part.got);
    // No thread reads past a NUL or the end of the file once it is seen.
    if (part.split.End() < from + want(index))
        lower(limit_, part.split.End());
}

bool Reading::joinOne(Part &part, std::size_t index, bool mayGrow)
{
    const std::size_t from = index * stretch_;
    if (lines_.Size() + part.split.Count() > lines_.Capacity()) {
        if (!mayGrow)
            return false;
        // Room for the rest of the text at the density of lines so far.
        const double perByte = double(lines_.Size() + part.split.Count()) / double(from + part.got);
        const auto rest = static_cast<std::size_t>(perByte * double(room_) * 1.1);
        lines_.Reserve(GrownCapacity(lines_.Capacity(), lines_.Size() + part.split.Count(), rest));
    }
    part.at = *splitter_.Join(text_.Data(), part.split);
    const bool more = part.split.End() == from + part.got;
    outcome_.nul = !more;
    // A part that came short is where the file ended.
    outcome_.ended = !more || part.got < want(index);
    if (outcome_.ended)
        lower(limit_, from + part.got);
    return true;
}

void Reading::join()
{
    while (!stalled_ && !outcome_.ended && joined_ < parts_.size() && parts_[joined_].done) {
        if (!joinOne(parts_[joined_], joined_, false)) {
            stalled_ = true;
            return;
        }
        ++joined_;
    }
}

void Reading::copyJoined()
{
    for (;;) {
        std::size_t index = 0;
        {
            const std::lock_guard lock(joining_);
            if (copied_ == joined_)
                return;
            index = copied_++;
        }
        Part &part = parts_[index];
        part.split.CopyTo(lines_, part.at);
        // Its memory goes back at once.
        part.split = StretchLines();
        ReleasePages(roomRecords_, roomBytes(), index * perPart_ * sizeof(LineRecord),
            (index + 1) * perPart_ * sizeof(LineRecord));
    }
}

void Reading::fail() noexcept
{
    {
        const std::lock_guard lock(failing_);
        if (!failure_)
            failure_ = std::current_exception();
    }
    limit_.store(0, std::memory_order_relaxed);
}

void Reading::Work() noexcept
{
    try {
        for (;;) {
            const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
            if (index >= parts_.size()
                || index * stretch_ >= limit_.load(std::memory_order_relaxed))
                return;
            readPart(index);
            {
                const std::lock_guard lock(joining_);
                parts_[index].done = true;
                join();
            }
            copyJoined();
        }
    } catch (...) {
        fail();
    }
}

std::size_t Reading::Finish()
{
    if (failure_)
        std::rethrow_exception(failure_);
    // Every thread has returned: what is left is joined here, growing the table as it must.
    // A part after the end of the text was never read or is passed over.
    for (; !outcome_.ended && joined_ < parts_.size() && parts_[joined_].done; ++joined_)
        joinOne(parts_[joined_], joined_, true);
    copyJoined();
    return splitter_.Finish(text_.Data());
}

} // namespace

bool ReadLines(ReadOnlyFile &file, TextBuffer &text, LineTable &lines, std::size_t threads,
    std::size_t spare, std::size_t stretch)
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
    const std::size_t part = stretch ? stretch : partStretch;
    threads = whole ? std::min(threads, room / part + (room % part ? 1 : 0)) : 1;

    Outcome outcome;
    std::size_t end = 0;
    if (threads > 1) {
        Reading reading(file, text, lines, room, part);
        RunOnThreads(threads, [&reading] { reading.Work(); });
        end = reading.Finish();
        outcome = reading.Result();
    } else {
        LineSplitter splitter(lines);
        outcome = readInTurn(file, text, splitter, room, spare, stretch ? stretch : turnStretch);
        end = splitter.Finish(text.Data());
    }
    if (!outcome.ended && room < size)
        throw EOutOfMemory(); // the text goes on past what memory can hold
    text.Resize(end);
    return outcome.nul;
}

bool FileHolds(const ReadOnlyFile &file, std::string_view bytes, std::size_t threads)
{
    if (threads == 0)
        threads = ThreadsFor(bytes.size(), bytesPerThread);
    threads = std::min(threads, bytes.size() / compareStretch + 1);
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> differs = false;
    std::mutex failing;
    std::exception_ptr failure;
    auto compare = [&]() noexcept {
        try {
            const std::unique_ptr<char[]> again(new char[compareStretch]);
            for (;;) {
                const std::size_t from
                    = next.fetch_add(1, std::memory_order_relaxed) * compareStretch;
                if (from >= bytes.size() || differs.load(std::memory_order_relaxed))
                    return;
                const std::size_t want = std::min(compareStretch, bytes.size() - from);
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
