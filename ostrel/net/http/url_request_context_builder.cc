/*
 * Passes the collected user agent to a new context.
 */
#include "ostrel/net/http/url_request_context_builder.h"

namespace ostrel::net {

URLRequestContextBuilder::URLRequestContextBuilder() = default;

URLRequestContextBuilder::~URLRequestContextBuilder() = default;

std::unique_ptr<URLRequestContext> URLRequestContextBuilder::Build() {
  // make_unique could not reach the private constructor; this friend class can.
  return std::unique_ptr<URLRequestContext>(new URLRequestContext(user_agent_));
}

}  // namespace ostrel::net
