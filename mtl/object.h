#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

// The software Metal: Metal's objects under Metal's names, run on the CPU.
namespace tamsolen::mtl {

// What the live-object counters track; tests use them to prove that nothing leaks.
enum class ObjectKind : int {
    texture,
    buffer,
    command_buffer,
    library,
    function,
    pipeline,
    count_,
};

// Number of objects of a kind alive in the process right now.
size_t live_count(ObjectKind kind);

namespace detail {
void count_created(ObjectKind kind);
void count_destroyed(ObjectKind kind);
}  // namespace detail

// Reference counted like Metal's objects: a new object has one reference, owned by its creator
// (the `new...` methods hand that reference to the caller). The back end passes objects around as
// `const void*`, so ownership is explicit rather than tied to a C++ smart pointer.
class Object {
  public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void retain() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int retainCount() const noexcept { return refs_.load(std::memory_order_relaxed); }

  protected:
    Object() = default;
    virtual ~Object() = default;

  private:
    mutable std::atomic<int> refs_{1};
};

// A holding reference for C++ callers: releases on destruction.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const Ref& other) : p_(other.p_) {
        if (p_) p_->retain();
    }
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U>
    Ref(const Ref<U>& other) : p_(other.get()) {
        if (p_) p_->retain();
    }
    ~Ref() {
        if (p_) p_->release();
    }
    Ref& operator=(Ref other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }

    // Takes over a reference the caller already owns (the result of a `new...` method).
    static Ref adopt(T* p) {
        Ref r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own.
    static Ref retain(T* p) {
        if (p) p->retain();
        return adopt(p);
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Hands the reference to the caller, who must release it.
    T* detach() { return std::exchange(p_, nullptr); }

  private:
    T* p_ = nullptr;
};

template <class T>
Ref<T> adopt(T* p) {
    return Ref<T>::adopt(p);
}
template <class T>
Ref<T> retained(T* p) {
    return Ref<T>::retain(p);
}

// A counted object that registers itself with the live-object counters.
template <ObjectKind Kind>
class CountedObject : public Object {
  protected:
    CountedObject() { detail::count_created(Kind); }
    ~CountedObject() override { detail::count_destroyed(Kind); }
};

}  // namespace tamsolen::mtl
