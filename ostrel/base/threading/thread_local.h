#ifndef OSTREL_BASE_THREADING_THREAD_LOCAL_H_
#define OSTREL_BASE_THREADING_THREAD_LOCAL_H_

#include <memory>

namespace ostrel {

namespace internal {

// One OS thread-local slot; each thread sees its own value, null at first.
// `destructor` (may be null) runs on a thread's non-null value when that
// thread exits.
class ThreadLocalSlot {
 public:
  explicit ThreadLocalSlot(void (*destructor)(void*));
  ThreadLocalSlot(const ThreadLocalSlot&) = delete;
  ThreadLocalSlot& operator=(const ThreadLocalSlot&) = delete;
  ~ThreadLocalSlot();

  void* Get() const;
  void Set(void* value);

 private:
  unsigned key_;
};

}  // namespace internal

// A per-thread pointer that owns nothing.
template <typename T>
class ThreadLocalPointer {
 public:
  ThreadLocalPointer() : slot_(nullptr) {}

  T* Get() const { return static_cast<T*>(slot_.Get()); }
  void Set(T* value) { slot_.Set(value); }

 private:
  internal::ThreadLocalSlot slot_;
};

// A per-thread pointer that owns its value: a value replaced by Set is
// deleted, and each thread's value is deleted when that thread exits. When
// the slot itself is destroyed only the calling thread's value is deleted,
// so destroy it after the other threads that used it have ended.
template <typename T>
class ThreadLocalOwnedPointer {
 public:
  ThreadLocalOwnedPointer() : slot_(&DeleteValue) {}
  ThreadLocalOwnedPointer(const ThreadLocalOwnedPointer&) = delete;
  ThreadLocalOwnedPointer& operator=(const ThreadLocalOwnedPointer&) = delete;
  ~ThreadLocalOwnedPointer() { Set(nullptr); }

  T* Get() const { return static_cast<T*>(slot_.Get()); }
  void Set(std::unique_ptr<T> value) {
    std::unique_ptr<T> old(Get());
    slot_.Set(value.release());
  }

 private:
  static void DeleteValue(void* value) { delete static_cast<T*>(value); }

  internal::ThreadLocalSlot slot_;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_THREADING_THREAD_LOCAL_H_
