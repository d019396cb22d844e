#include "ostrel/base/threading/platform_thread.h"

#include <pthread.h>
#include <unistd.h>

#include <thread>

#include "ostrel/base/threading/wait_duration.h"

namespace ostrel {

void PlatformThread::Sleep(TimeDelta duration) { std::this_thread::sleep_for(internal::ToWaitDuration(duration)); }

PlatformThreadId PlatformThread::CurrentId() { return gettid(); }

void PlatformThread::SetName(const std::string& name) {
  // The kernel refuses names over 15 bytes outright, so cut them here.
  constexpr size_t kMaxOsNameLength = 15;
  pthread_setname_np(pthread_self(), name.substr(0, kMaxOsNameLength).c_str());
}

}  // namespace ostrel
