#ifndef OSTREL_NET_URL_REQUEST_LOAD_STATE_H_
#define OSTREL_NET_URL_REQUEST_LOAD_STATE_H_

namespace ostrel::net::url_request {

// What a request is waiting for.
enum LoadState {
  LOAD_STATE_IDLE = 0,
  LOAD_STATE_RESOLVING_HOST = 10,
  LOAD_STATE_CONNECTING = 12,
  LOAD_STATE_SSL_HANDSHAKE = 13,
  LOAD_STATE_SENDING_REQUEST = 14,
  LOAD_STATE_WAITING_FOR_RESPONSE = 15,
  LOAD_STATE_READING_RESPONSE = 16,
};

// How urgent a request is.
enum RequestPriority { THROTTLED, IDLE, LOWEST, LOW, MEDIUM, HIGHEST };

// Why a request is sent, for the network log.
struct NetworkTrafficAnnotationTag {
  const char* unique_id = "";
};

}  // namespace ostrel::net::url_request

#endif  // OSTREL_NET_URL_REQUEST_LOAD_STATE_H_
