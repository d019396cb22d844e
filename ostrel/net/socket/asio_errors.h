#ifndef OSTREL_NET_SOCKET_ASIO_ERRORS_H_
#define OSTREL_NET_SOCKET_ASIO_ERRORS_H_

namespace boost::system {
class error_code;
}  // namespace boost::system

namespace ostrel::net {

// The net error for the outcome of an asio or beast operation: OK for
// success, ERR_CONNECTION_CLOSED for an end of stream, the errno mapping for
// system errors, ERR_NAME_NOT_RESOLVED for resolver failures and ERR_FAILED
// for anything else.
int MapAsioError(const boost::system::error_code& error);

}  // namespace ostrel::net

#endif  // OSTREL_NET_SOCKET_ASIO_ERRORS_H_
