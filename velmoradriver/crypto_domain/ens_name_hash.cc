#include "velmoradriver/crypto_domain/ens_name_hash.h"

#include <algorithm>

#include "ostrel/crypto/digest.h"
#include "ostrel/crypto/keccak.h"

NameHash EnsNameHash(std::string_view name) {
  // The node and the label hash side by side, hashed together.
  std::array<uint8_t, 64> buffer{};
  size_t end = name.size();
  while (true) {
    size_t dot = end == 0 ? std::string_view::npos : name.rfind('.', end - 1);
    size_t start = dot == std::string_view::npos ? 0 : dot + 1;
    ostrel::crypto::Keccak256(ostrel::crypto::AsBytes(name.substr(start, end - start)), std::span(buffer).subspan(32));
    ostrel::crypto::Keccak256(buffer, std::span(buffer).first(32));
    if (dot == std::string_view::npos) break;
    end = dot;
  }
  NameHash node;
  std::copy_n(buffer.begin(), node.size(), node.begin());
  return node;
}
