/*
 * Accepts WebSocket connections on a loopback port and answers DevTools commands, all on one
 * thread that runs the io_context. Each accepted socket gets a Session, which alternates strictly
 * between reading one command and writing one answer. The large data text belongs to the Server
 * and the sessions only refer to it, so it must outlive them. The owning object starts the thread
 * once the server is listening, and stops and joins it before the server is destroyed.
 */
#include "bench/large_message_peer.h"

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <memory>
#include <utility>

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"

namespace {

namespace beast = boost::beast;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// These are arrays, not pointers, so that message_size can take their lengths with sizeof.
constexpr char kPrefixBeforeId[] = "{\"id\":";
constexpr char kScreenshotMiddle[] = ",\"result\":{\"data\":\"";
constexpr char kScreenshotEnd[] = "\"}}";

// Fills the text without random numbers. As 7 and 64 share no factor, each full run of 64
// characters uses the whole alphabet once, and i / 64 shifts the next run by one: index 0 gives
// 'A', 1 gives 'H', 64 gives 'B'.
std::string Base64Text(size_t size) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text(size, 'A');
  for (size_t i = 0; i < size; ++i) text[i] = kAlphabet[(i * 7 + i / 64) % 64];
  return text;
}

// Kept alive only by the shared pointer held in its pending handler. When an operation fails, no
// new one is started, the last reference goes and the socket closes.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const std::string& data) : ws_(std::move(socket)), data_(data) {}

  void Start() {
    ws_.next_layer().set_option(tcp::no_delay(true));
    // One frame per message, as the browser sends them.
    ws_.auto_fragment(false);
    ws_.async_accept([self = shared_from_this()](beast::error_code error) {
      if (!error) self->Read();
    });
  }

 private:
  void Read() {
    // async_read appends to the buffer, so the previous command has to be removed first.
    buffer_.clear();
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, size_t) {
      if (!error) self->Answer();
    });
  }

  void Answer() {
    std::unique_ptr<ostrel::DictionaryValue> command = ostrel::DictionaryValue::From(
        ostrel::JsonReader::Read(std::string_view(static_cast<const char*>(buffer_.data().data()), buffer_.size())));
    int id = 0;
    std::string method;
    // A message that is not an object with an id and a method ends the session, as no further read
    // is started.
    if (!command || !command->GetInteger("id", &id) || !command->GetString("method", &method)) return;
    head_ = kPrefixBeforeId + std::to_string(id);
    const bool screenshot = method == "Page.captureScreenshot";
    if (!screenshot) head_ += ",\"result\":{}}";
    // The buffers only point at memory, which must stay valid until the write completes; that is
    // why the head is a member and not a local. For other commands the last three are empty and
    // the head is the whole answer, such as {"id":7,"result":{}}.
    const std::array<asio::const_buffer, 4> answer = {
        asio::buffer(head_), asio::buffer(screenshot ? std::string_view(kScreenshotMiddle) : std::string_view()),
        asio::buffer(screenshot ? std::string_view(data_) : std::string_view()),
        asio::buffer(screenshot ? std::string_view(kScreenshotEnd) : std::string_view())};
    ws_.text(true);
    // The next read waits for the write to finish, so the head is never overwritten while it is
    // being sent.
    ws_.async_write(answer, [self = shared_from_this()](beast::error_code error, size_t) {
      if (!error) self->Read();
    });
  }

  beast::websocket::stream<tcp::socket> ws_;
  const std::string& data_;
  beast::flat_buffer buffer_;
  std::string head_;
};

}  // namespace

// The order of the members matters. They are destroyed in reverse, so the io_context drops its
// pending handlers, and with them the sessions, while the data those refer to still exists.
class LargeMessagePeer::Server {
 public:
  explicit Server(size_t data_size)
      : data_(Base64Text(data_size)), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    Accept();
  }

  void Run() { io_.run(); }
  void Stop() { io_.stop(); }
  int port() const { return acceptor_.local_endpoint().port(); }
  size_t data_size() const { return data_.size(); }

 private:
  void Accept() {
    acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
      if (error) return;
      std::make_shared<Session>(std::move(socket), data_)->Start();
      Accept();
    });
  }

  const std::string data_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
};

// The acceptor is bound and listening before the thread starts, so the port can be asked for, and
// clients can connect, as soon as the constructor returns.
LargeMessagePeer::LargeMessagePeer(size_t data_size)
    : server_(std::make_unique<Server>(data_size)), thread_([this] { server_->Run(); }) {}

// The join has to come before the server is destroyed, because the thread is still inside its Run
// until then.
LargeMessagePeer::~LargeMessagePeer() {
  server_->Stop();
  thread_.join();
}

int LargeMessagePeer::port() const { return server_->port(); }

std::string LargeMessagePeer::url() const {
  return "ws://127.0.0.1:" + std::to_string(port()) + "/devtools/page/large";
}

size_t LargeMessagePeer::message_size() const {
  // Each "- 1" drops a terminating null and the lone 1 is the id's digit: 6 + 1 + 19 + 3 = 29
  // bytes around the data. An answer with a two-digit id is one byte longer.
  return sizeof(kPrefixBeforeId) - 1 + 1 + sizeof(kScreenshotMiddle) - 1 + server_->data_size() +
         sizeof(kScreenshotEnd) - 1;
}
