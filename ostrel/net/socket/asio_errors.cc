/*
 * Chooses a net error by the category of a boost error first, because the same number means
 * different things in different categories.
 */
#include "ostrel/net/socket/asio_errors.h"

#include <boost/asio/error.hpp>
#include <boost/system/error_code.hpp>

#include "ostrel/net/base/net_errors.h"

namespace ostrel::net {

int MapAsioError(const boost::system::error_code& error) {
  if (!error) return OK;
  const auto& category = error.category();
  if (category == boost::system::system_category() || category == boost::system::generic_category())
    return MapSystemError(error.value());
  // eof belongs to asio's own category, so the errno branch above does not take it.
  if (error == boost::asio::error::eof) return ERR_CONNECTION_CLOSED;
  if (category == boost::asio::error::get_netdb_category() || category == boost::asio::error::get_addrinfo_category())
    return ERR_NAME_NOT_RESOLVED;
  return ERR_FAILED;
}

}  // namespace ostrel::net
