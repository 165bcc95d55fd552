#include "core/lines/ReadLines.h"

#include "core/lines/LineSplitter.h"
#include "core/lines/LineTable.h"
#include "core/lines/ReadOnlyFile.h"
#include "core/lines/TextBuffer.h"
#include "core/lines/UsableCpus.h"

#include <algorithm>
#include <barrier>
#include <cstdint>
#include <exception>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

namespace iniview {

namespace {

// Bytes read at a time: small enough that the split finds them still in the cache.
constexpr std::size_t readChunk = std::size_t(256) << 10;
// Reading in parts makes loading a file 1.3 times as quick or more only from about this size
// on and with this many CPUs; below, one thread is about as quick (measured, see
// bench/README.md).
constexpr std::size_t partsFrom = std::size_t(256) << 20;
constexpr std::size_t partsCpus = 4;
constexpr std::size_t maxParts = 8;
// The first reservation when the whole size cannot be reserved at once; the block then
// grows as the bytes arrive. Either way a file that claims a huge size but ends early (a NUL,
// or it shrank) costs only what was read: untouched pages cost address space only.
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

// One stretch of the file: its bytes are read and its lines split by a thread of its own.
struct Part
{
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t read = 0;
    LineTable lines;
    bool nul = false;
    std::size_t end = 0; // where a NUL ended the text
    std::exception_ptr failure;
};

// `text` holds room for the whole file, so every part reads straight into its place. All
// parts are read before any is split: a line may run on into the parts after its own.
// Returns false, with `text` and `lines` untouched, when the threads cannot all be started.
bool readInParts(ReadOnlyFile &file, TextBuffer &text, LineTable &lines, std::size_t count)
{
    const std::size_t size = file.Size();
    char *data = text.Data();
    std::vector<Part> parts(count);
    for (std::size_t i = 0; i < count; ++i) {
        parts[i].from = size / count * i;
        parts[i].to = i + 1 == count ? size : size / count * (i + 1);
    }
    // The text that was there to read: up to the first part that came short.
    std::size_t length = 0;
    auto measure = [&]() noexcept {
        for (const Part &part : parts) {
            length = part.from + part.read;
            if (part.failure || part.read < part.to - part.from)
                break;
        }
    };
    std::barrier allRead(static_cast<std::ptrdiff_t>(count), measure);
    // No part is read before every thread has started: threads that never started would
    // leave the others waiting at the barrier for ever.
    std::latch started(1);
    bool abandoned = false;

    auto work = [&](Part &part) {
        started.wait();
        if (abandoned)
            return;
        try {
            while (part.read < part.to - part.from) {
                const std::size_t at = part.from + part.read;
                const std::size_t got
                    = file.ReadAt(data + at, at, std::min(readChunk, part.to - at));
                if (got == 0)
                    break;
                part.read += got;
            }
        } catch (...) {
            part.failure = std::current_exception();
        }
        allRead.arrive_and_wait();
        if (part.failure || part.from >= length)
            return;
        try {
            LineSplitter splitter(part.lines, data, part.from, part.to);
            splitter.Split(data, length);
            part.end = splitter.Finish(data, length);
            part.nul = splitter.FoundNul();
        } catch (...) {
            part.failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads;
        threads.reserve(count);
        try {
            for (Part &part : parts)
                threads.emplace_back(work, std::ref(part));
        } catch (...) {
            // No thread or no memory to spare for one (std::system_error, std::bad_alloc):
            // the threads started leave at once.
            abandoned = true;
        }
        started.count_down();
    } // all joined
    if (abandoned)
        return false;

    // In order, up to the end of what was read or the part whose lines met the first NUL.
    std::size_t end = length;
    for (Part &part : parts) {
        if (part.failure)
            std::rethrow_exception(part.failure);
        if (part.from >= length)
            break;
        lines.Append(part.lines);
        part.lines = LineTable();
        if (part.nul) {
            end = part.end;
            break;
        }
    }
    text.Resize(end);
    return true;
}

} // namespace

void ReadLines(ReadOnlyFile &file, TextBuffer &text, LineTable &lines, std::size_t parts)
{
    const std::size_t size = file.Size();
    if (parts == 0) {
        const std::size_t cpus = size >= partsFrom ? UsableCpus() : 1;
        parts = cpus >= partsCpus ? std::min(cpus, maxParts) : 1;
    }
    parts = std::min(parts, size); // none of them empty
    if (parts >= 2 && text.TryReserve(size) && readInParts(file, text, lines, parts))
        return;
    LineSplitter splitter(lines);
    if (!text.TryReserve(size))
        text.Reserve(std::min(size, firstReserve));
    readInTurn(file, text, splitter);
    text.Resize(splitter.Finish(text.Data(), text.Size()));
}

} // namespace iniview
