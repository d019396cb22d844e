#ifndef OSTREL_NET_SOCKET_COMPLETION_ONCE_CALLBACK_H_
#define OSTREL_NET_SOCKET_COMPLETION_ONCE_CALLBACK_H_

#include "ostrel/base/callback.h"

namespace ostrel::net {

// Receives the result of an asynchronous network operation: a byte count or
// OK, or a negative net error.
using CompletionOnceCallback = OnceCallback<void(int)>;

}  // namespace ostrel::net

#endif  // OSTREL_NET_SOCKET_COMPLETION_ONCE_CALLBACK_H_
