/*
 * Implements the growing side of the arena: add_chunk links a new block at the head of the chunk
 * list and points the bump range at its usable area, and allocate_slow calls it when the inline
 * allocate in the header runs out. reset and release first run the finalizers that make
 * registered, newest first, then rewind or free the chunks. Finalizer records live in arena memory
 * themselves, so they must run before that memory is reused or deleted.
 */
#include "platform/reactive/internal/arena.hpp"

#include <algorithm>

namespace orvan::reactive::detail {

namespace {
constexpr std::size_t kFirstChunk = 2048;
constexpr std::size_t kHeader = 32;  // room for the chunk header, keeping max alignment
static_assert(kHeader % alignof(std::max_align_t) == 0);
}  // namespace

void Arena::add_chunk(std::size_t size) {
    // One allocation holds the header followed by `size` usable bytes; the usable area starts
    // kHeader bytes in, so it stays max-aligned.
    auto* chunk = static_cast<Chunk*>(::operator new(kHeader + size));
    chunk->next = chunks_;
    chunk->size = size;
    chunks_ = chunk;
    capacity_ += size;
    cur_ = reinterpret_cast<char*>(chunk) + kHeader;
    end_ = cur_ + size;
}

void* Arena::allocate_slow(std::size_t size, std::size_t align) {
    // Each new chunk is as large as all before it together: few chunks, and
    // reset() then merges them into one.
    add_chunk(std::max({kFirstChunk, capacity_, size + align}));
    // Retries the fast path; the new chunk has at least size + align bytes, so any alignment
    // padding fits.
    return allocate(size, align);
}

void Arena::on_reset(void* object, void (*run)(void*)) {
    auto* finalizer = static_cast<Finalizer*>(allocate(sizeof(Finalizer), alignof(Finalizer)));
    *finalizer = Finalizer{run, object, finalizers_};
    finalizers_ = finalizer;
}

void Arena::reset() {
    // Newest first, like a stack of locals.
    for (Finalizer* f = finalizers_; f != nullptr; f = f->next) f->run(f->object);
    // Cleared before rewinding, because the Finalizer records sit in the memory that is about to
    // be reused.
    finalizers_ = nullptr;
    if (chunks_ == nullptr) return;
    // Several chunks are freed and replaced by one of their summed size: chunks of 2048, 2048 and
    // 4096 become one chunk of 8192.
    if (chunks_->next != nullptr) {
        std::size_t total = capacity_;
        release();
        add_chunk(total);
        return;
    }
    cur_ = reinterpret_cast<char*>(chunks_) + kHeader;
    end_ = cur_ + chunks_->size;
}

void Arena::release() {
    for (Finalizer* f = finalizers_; f != nullptr; f = f->next) f->run(f->object);
    finalizers_ = nullptr;
    while (chunks_ != nullptr) {
        Chunk* next = chunks_->next;
        ::operator delete(chunks_);
        chunks_ = next;
    }
    cur_ = end_ = nullptr;
    capacity_ = 0;
}

void Arena::take(Arena& other) {
    chunks_ = std::exchange(other.chunks_, nullptr);
    cur_ = std::exchange(other.cur_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    finalizers_ = std::exchange(other.finalizers_, nullptr);
    // The source is left empty, so its destructor frees nothing.
    capacity_ = std::exchange(other.capacity_, 0);
}

}  // namespace orvan::reactive::detail
