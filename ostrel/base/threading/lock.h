#ifndef OSTREL_BASE_THREADING_LOCK_H_
#define OSTREL_BASE_THREADING_LOCK_H_

#include <mutex>

namespace ostrel {

class ConditionVariable;

// A non-recursive mutex under the framework's names.
class Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void Acquire() { mutex_.lock(); }
  void Release() { mutex_.unlock(); }
  bool Try() { return mutex_.try_lock(); }

 private:
  friend class ConditionVariable;
  std::mutex mutex_;
};

// Holds a Lock for its scope.
class AutoLock {
 public:
  explicit AutoLock(Lock& lock) : lock_(lock) { lock_.Acquire(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;
  ~AutoLock() { lock_.Release(); }

 private:
  Lock& lock_;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_THREADING_LOCK_H_
