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
#include <condition_variable>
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
// With two threads, the most the process may use on a machine of two CPUs, parts paid only from
// this many bytes on (measured on two CPUs of a machine busy with other work, see
// bench/README.md): below it the second thread mostly waits for a CPU, and one reads as soon.
constexpr std::size_t twoThreadsFrom = std::size_t(64) << 20;
// The first reservation when the whole text cannot be reserved at once; the buffer then grows.
constexpr std::size_t firstReserve = std::size_t(64) << 20;
// What FileHolds reads again at a time, into a buffer of each thread's own.
// How far ahead of the joins reading may run, in parts for each thread. Without a bound, a
// thread stopped for a few milliseconds on a busy machine left the others reading on: at 1 GiB
// on 15 CPUs, 50 to 150 MiB of records at once waited in their tables to be joined.
constexpr std::size_t aheadParts = 2;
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
// the text and splits it into records of its own. No thread takes turns with another:
// whichever thread finishes a part joins, in file order, every finished part that the parts
// before it allow (its place in the table is then known, and the lines that run across its
// edges are completed), and each thread copies the records of the parts it read into the
// table once they are joined; what is left when the threads are done is copied after them. A
// thread waits only when it would run too far ahead of the joins, behind a thread the system
// has stopped, so the records waiting to be joined stay bounded.
class Reading
{
public:
    Reading(ReadOnlyFile &file, TextBuffer &text, LineTable &lines, std::size_t room,
        std::size_t stretch, std::size_t threads)
        : file_(file)
        , text_(text)
        , lines_(lines)
        , splitter_(lines)
        , room_(room)
        , stretch_(stretch)
        , parts_(room / stretch + (room % stretch ? 1 : 0))
        , limit_(room)
        , ahead_(aheadParts * threads)
    {
        makeTables(threads);
    }

    // Runs on each thread until no part is left to read or a thread has failed.
    void Work() noexcept;
    // Joins and copies what the threads left and closes the last line; returns where the text
    // ends. Raises what a thread raised.
    std::size_t Finish();
    const Outcome &Result() const { return outcome_; }

private:
    // What one thread holds: the parts it read and has not copied yet, in order, and the
    // tables of records it splits into, each used again for a later part once its records are
    // copied, so that splitting touches memory already touched.
    struct Own
    {
        std::vector<std::size_t> parts;
        std::vector<LineTable> tables;
    };

    struct Part
    {
        StretchLines split;
        std::size_t got = 0;
        std::atomic<bool> done = false; // read and split
        std::size_t at = 0; // where its records go, once joined
        bool copied = false;
    };

    // Tables for the threads to start with, made before any thread reads: made while they
    // read, each would stop the page faults of all of them for a moment.
    void makeTables(std::size_t threads) noexcept;
    std::size_t want(std::size_t index) const
    {
        return std::min(stretch_, room_ - index * stretch_);
    }
    void readPart(std::size_t index, Own &own);
    // Holds a thread back from part `index` while it is too far ahead of the parts joined:
    // behind a thread the system has stopped for a while, the others would otherwise read on,
    // each part's records waiting in a table of their own. False when the part is past the
    // text's end and is not to be read.
    bool waitForJoins(std::size_t index, Own &own);
    // Wakes the threads held back, after a join, a stop or a failure.
    void progressed() noexcept;
    // Keeps a thread's tables, their pages given back, until every thread is done: a mapping
    // given back while others fault in fresh pages stops their faults. Where there is no room
    // to keep them, they go.
    void keep(Own &own) noexcept;
    // Joins the finished parts that may be, unless another thread is joining: that one looks
    // again once it is done, so no finished part is left behind.
    void joinFinished();
    // With `joining_` held: joins parts in order while they are finished, unless the table
    // would have to grow while others copy into it; the rest is then left to Finish.
    void join();
    bool joinOne(Part &part, std::size_t index, bool mayGrow);
    // Copies the records of the thread's own parts that are joined.
    void copyJoined(Own &own);
    void copy(Part &part);
    void fail() noexcept;

    ReadOnlyFile &file_;
    TextBuffer &text_;
    LineTable &lines_;
    LineSplitter splitter_;
    const std::size_t room_; // the most bytes the text may take
    const std::size_t stretch_;
    std::vector<Part> parts_;
    std::vector<LineTable> made_; // the tables made ahead, each taken once
    std::atomic<std::size_t> taken_ = 0;
    std::atomic<std::size_t> next_ = 0; // the next part to take
    std::atomic<std::size_t> limit_; // no part from here on is read: the text has ended
    const std::size_t ahead_; // how many parts reading may run ahead of the joins
    std::atomic<std::size_t> progress_ = 0; // changes with every join, stop and failure
    // Held while progress_ changes, so a thread held back sees every change. A condition, not
    // the atomic's own wait, which calls sched_yield a few times before it sleeps.
    std::mutex progressing_;
    std::condition_variable progressed_;
    std::mutex keeping_;
    std::vector<LineTable> kept_; // the tables the threads are done with
    std::mutex joining_; // held while parts are joined
    std::atomic<std::size_t> joined_ = 0; // the parts joined, in order
    std::atomic<bool> stopped_ = false; // no part is joined before Finish
    bool stalled_ = false; // the next join must grow the table
    Outcome outcome_;
    std::mutex failing_;
    std::exception_ptr failure_;
};

void Reading::makeTables(std::size_t threads) noexcept
{
    try {
        // As many as can wait to be joined, and one for each thread's part being read. Only
        // the records written take memory.
        const std::size_t count = std::min((aheadParts + 1) * threads, parts_.size());
        // No part takes more than one table.
        kept_.reserve(parts_.size());
        made_.reserve(count);
        while (made_.size() < count) {
            LineTable table;
            table.Reserve(expectedLines(stretch_));
            made_.push_back(std::move(table));
        }
    } catch (...) {
        // A part without a table made ahead makes its own.
    }
}

void Reading::readPart(std::size_t index, Own &own)
{
    LineTable table;
    if (!own.tables.empty()) {
        table = std::move(own.tables.back());
        own.tables.pop_back();
    } else if (const std::size_t at = taken_.fetch_add(1); at < made_.size()) {
        table = std::move(made_[at]);
    } else {
        // The thread's parts wait to be joined behind one that is late: a table for this one
        // too, made whole at once rather than grown a step at a time.
        table.Reserve(expectedLines(stretch_));
    }
    Part &part = parts_[index];
    part.split.UseTable(std::move(table));
    const std::size_t from = index * stretch_;
    // Faulted in here rather than inside the read, where each fault would wait for the mappings
    // the other threads and the one starting them make and give back meanwhile.
    TouchPages(text_.Data() + from, want(index));
    part.got = readStretch(file_, text_.Data(), from, want(index));
    part.split.Split(text_.Data(), from, from + part.got);
    // No thread reads past a NUL or the end of the file once it is seen.
    if (part.split.End() < from + want(index))
        lower(limit_, part.split.End());
    own.parts.push_back(index);
    part.done.store(true);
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
    std::size_t index = joined_.load();
    const std::size_t joinedBefore = index;
    while (!outcome_.ended && index < parts_.size() && parts_[index].done.load()) {
        if (!joinOne(parts_[index], index, false)) {
            stalled_ = true;
            break;
        }
        joined_.store(++index);
    }
    if (stalled_ || outcome_.ended)
        stopped_.store(true);
    if (index > joinedBefore || stopped_.load())
        progressed();
}

void Reading::joinFinished()
{
    for (;;) {
        if (!joining_.try_lock())
            return;
        join();
        joining_.unlock();
        // A part whose thread found the lock held while it was being let go.
        const std::size_t index = joined_.load();
        if (stopped_.load() || index >= parts_.size() || !parts_[index].done.load())
            return;
    }
}

void Reading::copy(Part &part)
{
    part.split.CopyTo(lines_, part.at);
    part.copied = true;
}

void Reading::copyJoined(Own &own)
{
    const std::size_t joined = joined_.load();
    std::size_t kept = 0;
    for (const std::size_t index : own.parts) {
        if (index < joined) {
            copy(parts_[index]);
            own.tables.push_back(parts_[index].split.TakeTable());
        } else {
            own.parts[kept++] = index;
        }
    }
    own.parts.resize(kept);
}

void Reading::fail() noexcept
{
    {
        const std::lock_guard lock(failing_);
        if (!failure_)
            failure_ = std::current_exception();
    }
    limit_.store(0, std::memory_order_relaxed);
    progressed();
}

bool Reading::waitForJoins(std::size_t index, Own &own)
{
    for (;;) {
        // Read before the state it guards, so a change after the look ends the wait.
        const std::size_t seen = progress_.load();
        if (index * stretch_ >= limit_.load())
            return false;
        if (index < joined_.load() + ahead_ || stopped_.load())
            return true;
        joinFinished();
        copyJoined(own);
        std::unique_lock lock(progressing_);
        progressed_.wait(lock, [&] { return progress_.load() != seen; });
    }
}

void Reading::progressed() noexcept
{
    {
        const std::lock_guard lock(progressing_);
        progress_.fetch_add(1);
    }
    progressed_.notify_all();
}

void Reading::keep(Own &own) noexcept
{
    const std::lock_guard lock(keeping_);
    try {
        for (LineTable &table : own.tables) {
            // Their pages go back now, as the records are copied: giving pages back stops no
            // one's faults, only giving back the mapping does.
            table.Truncate(0);
            kept_.push_back(std::move(table));
        }
    } catch (...) {
        // Reserved for every part ahead, so only where that failed.
    }
}

void Reading::Work() noexcept
{
    Own own;
    try {
        own.parts.reserve(parts_.size());
        own.tables.reserve(parts_.size());
        for (;;) {
            const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
            if (index >= parts_.size() || index * stretch_ >= limit_.load(std::memory_order_relaxed)
                || !waitForJoins(index, own))
                break;
            readPart(index, own);
            joinFinished();
            copyJoined(own);
        }
    } catch (...) {
        fail();
    }
    keep(own);
}

std::size_t Reading::Finish()
{
    if (failure_)
        std::rethrow_exception(failure_);
    // Every thread has returned: what is left is joined here, growing the table as it must.
    // A part after the end of the text was never read or is passed over.
    for (std::size_t index = joined_.load();
         !outcome_.ended && index < parts_.size() && parts_[index].done.load(); ++index) {
        joinOne(parts_[index], index, true);
        joined_.store(index + 1);
    }
    for (std::size_t index = 0; index < joined_.load(); ++index) {
        if (!parts_[index].copied)
            copy(parts_[index]);
    }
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
    if (threads == 0) {
        threads = ThreadsFor(room, bytesPerThread);
        if (threads == 2 && room < twoThreadsFrom)
            threads = 1;
    }
    const std::size_t part = stretch ? stretch : partStretch;
    threads = whole ? std::min(threads, room / part + (room % part ? 1 : 0)) : 1;

    Outcome outcome;
    std::size_t end = 0;
    if (threads > 1) {
        Reading reading(file, text, lines, room, part, threads);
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
