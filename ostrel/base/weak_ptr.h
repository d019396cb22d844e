#ifndef OSTREL_BASE_WEAK_PTR_H_
#define OSTREL_BASE_WEAK_PTR_H_

#include <atomic>
#include <memory>
#include <type_traits>

namespace ostrel {

namespace internal {
struct WeakFlag {
  std::atomic<bool> valid{true};
};
}  // namespace internal

// A pointer that becomes null once its factory is destroyed or invalidates
// its pointers. Dereference it only on the thread that owns the target.
template <typename T>
class WeakPtr {
 public:
  WeakPtr() = default;
  WeakPtr(std::nullptr_t) {}  // NOLINT
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  WeakPtr(const WeakPtr<U>& o) : flag_(o.flag_), ptr_(o.ptr_) {}  // NOLINT: upcast

  T* get() const { return flag_ && flag_->valid.load(std::memory_order_acquire) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    flag_.reset();
    ptr_ = nullptr;
  }

 private:
  template <typename U>
  friend class WeakPtr;
  template <typename U>
  friend class WeakPtrFactory;
  WeakPtr(std::shared_ptr<internal::WeakFlag> flag, T* ptr) : flag_(std::move(flag)), ptr_(ptr) {}

  std::shared_ptr<internal::WeakFlag> flag_;
  T* ptr_ = nullptr;
};

// Hands out weak pointers to its owner; make it the owner's last member so
// that pointers die before the rest of the owner.
template <typename T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* owner) : owner_(owner) {}
  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;
  ~WeakPtrFactory() { InvalidateWeakPtrs(); }

  WeakPtr<T> GetWeakPtr() {
    if (!flag_) flag_ = std::make_shared<internal::WeakFlag>();
    return WeakPtr<T>(flag_, owner_);
  }
  void InvalidateWeakPtrs() {
    if (flag_) flag_->valid.store(false, std::memory_order_release);
    flag_.reset();
  }
  bool HasWeakPtrs() const { return flag_ && flag_.use_count() > 1; }

 private:
  T* owner_;
  std::shared_ptr<internal::WeakFlag> flag_;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_WEAK_PTR_H_
