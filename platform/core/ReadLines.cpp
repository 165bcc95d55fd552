#include "ReadLines.h"

#include "LineSplitter.h"
#include "LineTable.h"
#include "ReadOnlyFile.h"
#include "TextBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <thread>

namespace {

// Bytes read at a time: small enough that the split finds them still in the cache.
constexpr std::size_t readChunk = std::size_t(256) << 10;
// From this size on a second thread reads: below it, starting one costs more than it saves.
constexpr std::size_t readAheadFrom = std::size_t(8) << 20;
// The first reservation when the whole size cannot be reserved at once; the block then
// grows as the bytes arrive, so a file that claims a huge size but ends early (a NUL, or
// it shrank) costs only what was read.
constexpr std::size_t firstReserve = std::size_t(64) << 20;

void readInTurn(ReadOnlyFile &file, TextBuffer &text, LineSplitter &splitter)
{
    const std::size_t size = file.Size();
    for (;;) {
        if (text.Capacity() - text.Size() < readChunk && text.Capacity() < size)
            text.Reserve(std::min(size, std::max(text.Capacity() * 2, text.Size() + readChunk)));
        const std::size_t got = file.Read(
            text.Data() + text.Size(), std::min(readChunk, text.Capacity() - text.Size()));
        if (got == 0)
            return;
        text.Resize(text.Size() + got);
        if (!splitter.Split(text.Data(), text.Size()))
            return;
    }
}

// `text` holds room for the whole file, so the bytes stay where they are while they arrive.
void readAhead(ReadOnlyFile &file, TextBuffer &text, LineSplitter &splitter)
{
    constexpr std::uint64_t finished = std::uint64_t(1) << 63;
    char *data = text.Data();
    const std::size_t size = file.Size();
    // The bytes that have arrived, with `finished` once the reader is done; released by the
    // reader after each read, so what it counts is there to see.
    std::atomic<std::uint64_t> arrived { 0 };
    std::atomic<bool> stop { false };
    std::exception_ptr failure;

    std::thread reader([&] {
        std::uint64_t at = 0;
        try {
            while (!stop.load(std::memory_order_relaxed)) {
                const std::size_t got = file.Read(data + at, std::min(readChunk, size - at));
                if (got == 0)
                    break;
                at += got;
                arrived.store(at, std::memory_order_release);
                arrived.notify_one();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        arrived.store(at | finished, std::memory_order_release);
        arrived.notify_one();
    });
    // Whatever happens here, the reader is stopped and waited for before the bytes go.
    struct Join
    {
        std::thread &reader;
        std::atomic<bool> &stop;
        ~Join()
        {
            stop.store(true, std::memory_order_relaxed);
            if (reader.joinable())
                reader.join();
        }
    } join { reader, stop };

    std::uint64_t seen = 0;
    for (;;) {
        arrived.wait(seen, std::memory_order_acquire);
        seen = arrived.load(std::memory_order_acquire);
        const std::size_t bytes = seen & ~finished;
        text.Resize(bytes);
        if (!splitter.Split(data, bytes) || (seen & finished))
            break;
    }
    stop.store(true, std::memory_order_relaxed);
    reader.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

void ReadLines(ReadOnlyFile &file, TextBuffer &text, LineTable &lines)
{
    LineSplitter splitter(lines);
    const std::size_t size = file.Size();
    if (size >= readAheadFrom && text.TryReserve(size))
        readAhead(file, text, splitter);
    else {
        text.Reserve(std::min(size, firstReserve));
        readInTurn(file, text, splitter);
    }
    text.Resize(splitter.Finish(text.Data(), text.Size()));
}
