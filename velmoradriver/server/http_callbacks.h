#ifndef VELMORADRIVER_SERVER_HTTP_CALLBACKS_H_
#define VELMORADRIVER_SERVER_HTTP_CALLBACKS_H_

#include <memory>

#include "ostrel/base/callback.h"
#include "ostrel/net/server/http_server_request_info.h"
#include "ostrel/net/server/http_server_response_info.h"

// Delivers the one response of a request.
using ResponseSender = ostrel::RepeatingCallback<void(std::unique_ptr<ostrel::net::HttpServerResponseInfo> response)>;

// Hands a vetted request on (moved, so that a large body is not copied), with
// the sender of its response.
using HttpRequestCallback =
    ostrel::RepeatingCallback<void(ostrel::net::HttpServerRequestInfo request, const ResponseSender& sender)>;

#endif  // VELMORADRIVER_SERVER_HTTP_CALLBACKS_H_
