#include "velmoradriver/net/sync_websocket_impl.h"

#include <list>
#include <utility>

#include "ostrel/base/location.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/threading/condition_variable.h"
#include "ostrel/base/threading/lock.h"
#include "ostrel/base/threading/task_runner.h"
#include "ostrel/base/threading/waitable_event.h"
#include "ostrel/net/base/net_errors.h"
#include "velmoradriver/net/command_id.h"
#include "velmoradriver/net/driver_url_request_context_getter.h"
#include "velmoradriver/net/message_id.h"
#include "velmoradriver/net/websocket.h"
#include "velmoradriver/net/websocket_listener.h"

namespace {

constexpr size_t kReadBufferSize = 4096;

// Replies to ids that no DevToolsClient of ours sent (those of a client's own
// WebSocket, or malformed ones) must not be taken for our replies. Events and
// anything that is not a JSON dictionary pass. Only the id is read: the client
// parses the message, once.
bool IsForDevToolsClient(const std::string& message) {
  const MessageId id = ReadMessageId(message);
  switch (id.kind) {
    case MessageId::Kind::kNotAnObject:
    case MessageId::Kind::kAbsent:
      return true;
    case MessageId::Kind::kInteger:
      return IsDevToolsClientCommandId(id.value);
    case MessageId::Kind::kOther:
      break;
  }
  return false;
}

}  // namespace

class SyncWebSocketImpl::SharedCore : public WebSocketListener, public std::enable_shared_from_this<SharedCore> {
 public:
  static std::shared_ptr<SharedCore> Create(std::shared_ptr<DriverURLRequestContextGetter> context_getter) {
    return std::shared_ptr<SharedCore>(new SharedCore(std::move(context_getter)), &SharedCore::OnDestruct);
  }

  bool IsConnected() {
    ostrel::AutoLock lock(lock_);
    return is_connected_;
  }

  bool HasPendingMessage() {
    ostrel::AutoLock lock(lock_);
    return !received_queue_.empty();
  }

  bool Connect(const ostrel::Url& url, const std::vector<ostrel::TimeDelta>& attempt_waits) {
    // Shared with the IO thread, so that an outcome arriving after this call
    // has given up finds it still there.
    auto attempt = std::make_shared<ConnectAttempt>();
    for (size_t i = 0; i < attempt_waits.size(); ++i) {
      if (!PostToIOThread(FROM_HERE,
                          [self = shared_from_this(), url, attempt] { self->ConnectOnIOThread(url, attempt); }))
        return false;
      if (attempt->done.TimedWait(attempt_waits[i])) return attempt->succeeded;
      LOG(WARNING) << "Timed out connecting to Halvex, "
                   << (i + 1 < attempt_waits.size() ? "retrying..." : "giving up.");
    }
    // An outcome may have come in since the last wait ended.
    if (attempt->done.IsSignaled()) return attempt->succeeded;
    ostrel::WaitableEvent closed;
    if (PostToIOThread(FROM_HERE, [self = shared_from_this(), &closed] { self->CloseOnIOThread(&closed); }))
      closed.Wait();
    return false;
  }

  bool Send(const std::string& message) {
    bool sent = false;
    ostrel::WaitableEvent done;
    // By reference: this call waits until the IO thread has framed it.
    if (!PostToIOThread(FROM_HERE, [self = shared_from_this(), &message, &sent, &done] {
          self->SendOnIOThread(message, &sent, &done);
        }))
      return false;
    done.Wait();
    return sent;
  }

  ReceiveStatus ReceiveMessage(std::string* message, const Timeout& timeout) {
    ostrel::AutoLock lock(lock_);
    while (received_queue_.empty() && is_connected_) {
      const ostrel::TimeDelta remaining = timeout.GetRemainingTime();
      if (!remaining.is_positive()) return ReceiveStatus::kTimeout;
      on_update_.TimedWait(remaining);
    }
    // Before the queue: what is left after a close is not delivered.
    if (!is_connected_) return ReceiveStatus::kDisconnected;
    *message = std::move(received_queue_.front());
    received_queue_.pop_front();
    return ReceiveStatus::kOk;
  }

  // WebSocketListener, on the IO thread:
  void OnMessageReceived(std::string&& message) override {
    const bool keep = IsForDevToolsClient(message);
    ostrel::AutoLock lock(lock_);
    if (keep) received_queue_.push_back(std::move(message));
    on_update_.Signal();
  }

  void OnClose() override {
    ostrel::AutoLock lock(lock_);
    is_connected_ = false;
    on_update_.Signal();
  }

 private:
  // One blocking connect, seen by each of its attempts.
  struct ConnectAttempt {
    // Written on the IO thread before `done` is signalled.
    bool succeeded = false;
    ostrel::WaitableEvent done;
  };

  explicit SharedCore(std::shared_ptr<DriverURLRequestContextGetter> context_getter)
      : context_getter_(std::move(context_getter)) {}

  // The last reference may go on any thread; the socket lives on the IO
  // thread.
  static void OnDestruct(SharedCore* core) {
    std::shared_ptr<ostrel::SingleThreadTaskRunner> runner = core->context_getter_->GetNetworkTaskRunner();
    if (runner->RunsTasksInCurrentSequence())
      delete core;
    else
      runner->DeleteSoon(FROM_HERE, std::unique_ptr<SharedCore>(core));
  }

  bool PostToIOThread(const ostrel::Location& from_here, ostrel::OnceClosure task) {
    return context_getter_->GetNetworkTaskRunner()->PostTask(from_here, std::move(task));
  }

  void ConnectOnIOThread(const ostrel::Url& url, const std::shared_ptr<ConnectAttempt>& attempt) {
    // An earlier attempt of this connect had its outcome after its wait
    // ended; that outcome stands.
    if (attempt->done.IsSignaled()) return;
    {
      ostrel::AutoLock lock(lock_);
      received_queue_.clear();
      if (socket_ && is_connected_) {
        attempt->succeeded = true;
        attempt->done.Signal();
        return;
      }
    }
    // Replacing the socket drops the previous attempt and its outcome.
    socket_ = std::make_unique<WebSocket>(url, this, kReadBufferSize);
    socket_->Connect([self = shared_from_this(), attempt](int code) { self->OnConnectDoneOnIOThread(*attempt, code); });
  }

  void OnConnectDoneOnIOThread(ConnectAttempt& attempt, int code) {
    if (code == ostrel::net::OK) {
      attempt.succeeded = true;
      ostrel::AutoLock lock(lock_);
      is_connected_ = true;
    }
    attempt.done.Signal();
  }

  void CloseOnIOThread(ostrel::WaitableEvent* closed) {
    socket_.reset();
    {
      ostrel::AutoLock lock(lock_);
      is_connected_ = false;
    }
    closed->Signal();
  }

  void SendOnIOThread(const std::string& message, bool* sent, ostrel::WaitableEvent* done) {
    *sent = socket_ && socket_->Send(message);
    done->Signal();
  }

  const std::shared_ptr<DriverURLRequestContextGetter> context_getter_;
  // Made, used and destroyed on the IO thread only.
  std::unique_ptr<WebSocket> socket_;
  // Guards the fields below.
  ostrel::Lock lock_;
  bool is_connected_ = false;
  std::list<std::string> received_queue_;
  // Signalled for every message that arrives, kept or not, and on close.
  ostrel::ConditionVariable on_update_{&lock_};
};

std::vector<ostrel::TimeDelta> SyncWebSocketImpl::DefaultConnectAttemptWaits() {
  return {ostrel::TimeDelta::FromSeconds(4), ostrel::TimeDelta::FromSeconds(8), ostrel::TimeDelta::FromSeconds(16)};
}

SyncWebSocketImpl::SyncWebSocketImpl(std::shared_ptr<DriverURLRequestContextGetter> context_getter)
    : SyncWebSocketImpl(std::move(context_getter), DefaultConnectAttemptWaits()) {}

SyncWebSocketImpl::SyncWebSocketImpl(std::shared_ptr<DriverURLRequestContextGetter> context_getter,
                                     std::vector<ostrel::TimeDelta> connect_attempt_waits)
    : connect_attempt_waits_(std::move(connect_attempt_waits)), core_(SharedCore::Create(std::move(context_getter))) {}

SyncWebSocketImpl::~SyncWebSocketImpl() = default;

bool SyncWebSocketImpl::IsConnected() { return core_->IsConnected(); }

bool SyncWebSocketImpl::Connect(const ostrel::Url& url) { return core_->Connect(url, connect_attempt_waits_); }

bool SyncWebSocketImpl::Send(const std::string& message) { return core_->Send(message); }

SyncWebSocket::ReceiveStatus SyncWebSocketImpl::ReceiveMessage(std::string* message, const Timeout& timeout) {
  return core_->ReceiveMessage(message, timeout);
}

bool SyncWebSocketImpl::HasPendingMessage() { return core_->HasPendingMessage(); }
