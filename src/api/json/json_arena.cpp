#include "api/json/json_arena.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace orvan::api::json {

struct Arena::Chunk {
    Chunk* previous;
    std::size_t size;  // of the data after this header
    std::size_t used;  // set when the arena moves on to the next chunk
    std::size_t padding;
    char* data() { return reinterpret_cast<char*>(this + 1); }
};

namespace {

constexpr std::size_t kSmallestChunk = std::size_t{1} << 10;
// Past this, chunks stop growing: at most this much of the last one unused.
constexpr std::size_t kLargestChunk = std::size_t{4} << 20;
// Freed chunks kept per thread, in bytes: a few documents of a megabyte.
constexpr std::size_t kKeptBytes = std::size_t{6} << 20;

// Freed chunks of this thread, for its next documents.
struct SpareChunks {
    void* first = nullptr;  // Chunk*, linked through `previous`
    std::size_t bytes = 0;
    ~SpareChunks();
};

thread_local SpareChunks spare;
using Chunk = Arena::Chunk;

SpareChunks::~SpareChunks() {
    auto* chunk = static_cast<Chunk*>(first);
    while (chunk) {
        Chunk* previous = chunk->previous;
        std::free(chunk);
        chunk = previous;
    }
    // A document freed later in the thread's exit frees its chunks itself.
    first = nullptr;
    bytes = kKeptBytes + 1;
}

}  // namespace

Arena::Arena(std::size_t expected_bytes)
    : first_chunk_(std::clamp(expected_bytes * 2, kSmallestChunk, kLargestChunk)) {}

Arena::Arena(Arena&& other) noexcept
    : chunk_(std::exchange(other.chunk_, nullptr)),
      cursor_(std::exchange(other.cursor_, nullptr)),
      limit_(std::exchange(other.limit_, nullptr)),
      first_chunk_(other.first_chunk_),
      used_before_(std::exchange(other.used_before_, 0)),
      reserved_(std::exchange(other.reserved_, 0)) {}

Arena& Arena::operator=(Arena&& other) noexcept {
    if (this != &other) {
        release();
        chunk_ = std::exchange(other.chunk_, nullptr);
        cursor_ = std::exchange(other.cursor_, nullptr);
        limit_ = std::exchange(other.limit_, nullptr);
        first_chunk_ = other.first_chunk_;
        used_before_ = std::exchange(other.used_before_, 0);
        reserved_ = std::exchange(other.reserved_, 0);
    }
    return *this;
}

Arena::~Arena() { release(); }

std::size_t Arena::used_bytes() const {
    if (!chunk_) return 0;
    return used_before_ + static_cast<std::size_t>(cursor_ - chunk_->data());
}

void* Arena::allocate_in_new_chunk(std::size_t bytes, std::size_t alignment) {
    // Room for the request at any alignment, and as much as all chunks so far
    // up to the largest size, so that their number stays small.
    const std::size_t wanted = std::max({bytes + alignment, std::min(reserved_, kLargestChunk), first_chunk_});
    // The smallest kept chunk that is large enough.
    Chunk** best = nullptr;
    for (Chunk** link = reinterpret_cast<Chunk**>(&spare.first); *link; link = &(*link)->previous) {
        if ((*link)->size >= wanted && (!best || (*link)->size < (*best)->size)) best = link;
    }
    Chunk* chunk = nullptr;
    if (best) {
        chunk = *best;
        *best = chunk->previous;
        spare.bytes -= chunk->size;
    } else {
        chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk) + wanted));
        if (!chunk) throw std::bad_alloc();
        chunk->size = wanted;
    }
    if (chunk_) {
        chunk_->used = static_cast<std::size_t>(cursor_ - chunk_->data());
        used_before_ += chunk_->used;
    }
    chunk->previous = chunk_;
    chunk->used = 0;
    chunk_ = chunk;
    reserved_ += chunk->size;
    cursor_ = chunk->data();
    limit_ = cursor_ + chunk->size;
    return allocate(bytes, alignment);
}

// Keeps the chunks the thread has room for, largest first, and frees the rest.
void Arena::release() {
    Chunk* chunk = chunk_;
    while (chunk) {
        Chunk* previous = chunk->previous;
        if (spare.bytes + chunk->size <= kKeptBytes) {
            chunk->previous = static_cast<Chunk*>(spare.first);
            spare.first = chunk;
            spare.bytes += chunk->size;
        } else {
            std::free(chunk);
        }
        chunk = previous;
    }
    chunk_ = nullptr;
    cursor_ = limit_ = nullptr;
    used_before_ = reserved_ = 0;
}

}  // namespace orvan::api::json
