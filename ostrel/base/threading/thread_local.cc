/*
 * Wraps one pthread key per slot: construction creates it, Get and Set act on the calling thread's
 * value, and a failed create or set ends in a CHECK.
 */
#include "ostrel/base/threading/thread_local.h"

#include <pthread.h>

#include <type_traits>

#include "ostrel/base/logging.h"

namespace ostrel::internal {

static_assert(std::is_same_v<pthread_key_t, unsigned>, "the slot keeps its key as unsigned");

ThreadLocalSlot::ThreadLocalSlot(void (*destructor)(void*)) {
  CHECK(pthread_key_create(&key_, destructor) == 0) << "out of thread-local slots";
}

// pthread_key_delete runs no destructors, so values still stored stay the owner's concern.
ThreadLocalSlot::~ThreadLocalSlot() { pthread_key_delete(key_); }

void* ThreadLocalSlot::Get() const { return pthread_getspecific(key_); }

void ThreadLocalSlot::Set(void* value) {
  CHECK(pthread_setspecific(key_, value) == 0) << "cannot set a thread-local slot";
}

}  // namespace ostrel::internal
