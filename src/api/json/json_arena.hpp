// The memory a read JSON document's nodes and texts live in: a few large
// chunks, each handed out front to back and all freed together.
//
// The first chunk is sized from the text, later ones double up to 4 MiB, so
// a document takes a few allocations and leaves at most one chunk's end
// unused. A freed chunk is kept for the thread's next document (up to a few
// MiB in all): a parse then touches pages already mapped, whether or not the
// allocator would have returned them to the system.
//
//   json::Arena arena(text.size());
//   auto* nodes = static_cast<Node*>(arena.allocate(sizeof(Node) * n, alignof(Node)));
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvan::api::json {

class Arena {
public:
    Arena() = default;
    // `expected_bytes` (the text's size) sizes the first chunk, within bounds;
    // nothing is allocated until the first request.
    explicit Arena(std::size_t expected_bytes);
    Arena(Arena&& other) noexcept;
    Arena& operator=(Arena&& other) noexcept;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    // `alignment` is a power of two no greater than 16. Throws std::bad_alloc
    // when no memory is left, as the standard containers do.
    [[nodiscard]] void* allocate(std::size_t bytes, std::size_t alignment) {
        const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(cursor_) + (alignment - 1)) & ~(alignment - 1);
        if (cursor_ && at + bytes <= reinterpret_cast<std::uintptr_t>(limit_)) {
            cursor_ = reinterpret_cast<char*>(at + bytes);
            return reinterpret_cast<void*>(at);
        }
        return allocate_in_new_chunk(bytes, alignment);
    }

    // Bytes handed out (alignment padding included) and bytes of the chunks.
    [[nodiscard]] std::size_t used_bytes() const;
    [[nodiscard]] std::size_t reserved_bytes() const { return reserved_; }

    // A chunk's header; its data follows it.
    struct Chunk;

private:
    void* allocate_in_new_chunk(std::size_t bytes, std::size_t alignment);
    void release();

    Chunk* chunk_ = nullptr;  // the current one; earlier ones are linked behind it
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    std::size_t first_chunk_ = 0;
    std::size_t used_before_ = 0;  // in the chunks behind the current one
    std::size_t reserved_ = 0;
};

}  // namespace orvan::api::json
