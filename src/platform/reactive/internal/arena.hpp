// A bump allocator for the element trees of one component's render.
//
// Every node, attribute, text and listener closure of a render lives here,
// so building and dropping a tree of thousands of nodes costs a few pointer
// bumps instead of one heap allocation each. reset() runs the destructors of
// the objects that need one and keeps the memory for the next render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

namespace orvan::reactive::detail {

class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    Arena(Arena&& other) noexcept { take(other); }
    Arena& operator=(Arena&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~Arena() { release(); }

    void* allocate(std::size_t size, std::size_t align) {
        auto at = (reinterpret_cast<std::uintptr_t>(cur_) + (align - 1)) & ~(std::uintptr_t{align} - 1);
        if (cur_ == nullptr || at + size > reinterpret_cast<std::uintptr_t>(end_)) return allocate_slow(size, align);
        cur_ = reinterpret_cast<char*>(at + size);
        return reinterpret_cast<void*>(at);
    }

    // Constructs a T here; its destructor runs at reset() when it has one.
    template <class T, class... Args>
    T* make(Args&&... args) {
        void* place = allocate(sizeof(T), alignof(T));
        T* object = ::new (place) T(std::forward<Args>(args)...);
        if constexpr (!std::is_trivially_destructible_v<T>) {
            on_reset(object, [](void* o) { static_cast<T*>(o)->~T(); });
        }
        return object;
    }

    // Uninitialised room for `n` values of a trivially copyable type.
    template <class T>
    T* array(std::size_t n) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        if (n == 0) return nullptr;
        return static_cast<T*>(allocate(sizeof(T) * n, alignof(T)));
    }

    std::string_view copy(std::string_view text) {
        if (text.empty()) return {};
        char* place = static_cast<char*>(allocate(text.size(), 1));
        std::memcpy(place, text.data(), text.size());
        return {place, text.size()};
    }

    // Destroys what was made here and rewinds. The memory stays, merged into
    // one block, so the next render of the same size allocates nothing.
    void reset();

private:
    struct Chunk {
        Chunk* next;
        std::size_t size;
    };
    struct Finalizer {
        void (*run)(void*);
        void* object;
        Finalizer* next;
    };

    void on_reset(void* object, void (*run)(void*));
    void* allocate_slow(std::size_t size, std::size_t align);
    void add_chunk(std::size_t size);
    void release();
    void take(Arena& other);

    Chunk* chunks_ = nullptr;
    char* cur_ = nullptr;
    char* end_ = nullptr;
    Finalizer* finalizers_ = nullptr;
    std::size_t capacity_ = 0;
};

}  // namespace orvan::reactive::detail
