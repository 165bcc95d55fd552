#pragma once

#include <cstddef>
#include <string_view>

namespace iniview {

// One growable block of bytes (a MemoryBlock): growing a large one remaps it instead of
// copying it, so no second copy exists at the peak. Every allocation failure raises
// EOutOfMemory; the contents are never decoded.
class TextBuffer
{
public:
    TextBuffer() = default;
    ~TextBuffer();
    TextBuffer(TextBuffer &&other) noexcept;
    TextBuffer &operator=(TextBuffer &&other) noexcept;
    TextBuffer(const TextBuffer &other);
    TextBuffer &operator=(const TextBuffer &) = delete;

    char *Data() { return data_; }
    const char *Data() const { return data_; }
    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return capacity_; }

    // Makes room for at least `capacity` bytes; the first Size() bytes are kept.
    void Reserve(std::size_t capacity);
    // As Reserve, but returns false instead of raising when the memory is not there.
    bool TryReserve(std::size_t capacity);
    // Sets the size; new bytes are uninitialised. Reserves as needed.
    void Resize(std::size_t size);
    // Appends `bytes`, which may point into this buffer, and returns their offset.
    std::size_t Append(std::string_view bytes);

private:
    void reallocate(std::size_t capacity);

    char *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace iniview
