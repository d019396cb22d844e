#ifndef OSTREL_URL_URL_UNESCAPE_H_
#define OSTREL_URL_URL_UNESCAPE_H_

#include <string>
#include <string_view>

namespace ostrel {

// Decodes every "%XX" (two hex digits) of a URL component; a "%" that does not
// start such an escape ("%%", "%zz", a trailing "%") stays as it is. The
// decoded bytes are returned as they are when they form valid UTF-8; otherwise
// each byte is read as one Latin-1 character and the text re-encoded as UTF-8.
std::string UnescapeURLComponent(std::string_view escaped);

}  // namespace ostrel

#endif  // OSTREL_URL_URL_UNESCAPE_H_
