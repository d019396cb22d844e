/*
 * Tests list building, duplicate removal and ResolveHost. AddrinfoChain stands in for getaddrinfo
 * output, so order, port and canonical name can be checked without a lookup. The last two tests
 * call the real resolver, but only for localhost and an IP literal.
 */
#include "ostrel/net/base/address_list.h"

#include <netdb.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/net/base/net_errors.h"

namespace ostrel::net {
namespace {

// A hand-made getaddrinfo result chain.
class AddrinfoChain {
 public:
  // Stores the parts of one entry at the same index of three vectors; head() joins them later.
  // canonical_name is kept as a pointer, so it must outlive the chain.
  void Add(const IPEndPoint& endpoint, const char* canonical_name = nullptr) {
    storage_.emplace_back();
    socklen_t length = sizeof(sockaddr_storage);
    ASSERT_TRUE(endpoint.ToSockAddr(reinterpret_cast<sockaddr*>(&storage_.back()), &length));
    lengths_.push_back(length);
    names_.push_back(canonical_name);
  }

  // Builds the links only now, because growing the vectors in Add can move their elements. The
  // returned pointer is good until the next Add or head() call.
  const addrinfo* head() {
    entries_.assign(storage_.size(), addrinfo{});
    for (size_t i = 0; i < entries_.size(); ++i) {
      entries_[i].ai_addr = reinterpret_cast<sockaddr*>(&storage_[i]);
      entries_[i].ai_addrlen = lengths_[i];
      entries_[i].ai_canonname = const_cast<char*>(names_[i]);
      // With three entries the links run 0 to 1, 1 to 2, and 2 to null.
      entries_[i].ai_next = i + 1 < entries_.size() ? &entries_[i + 1] : nullptr;
    }
    return entries_.empty() ? nullptr : &entries_[0];
  }

 private:
  std::vector<sockaddr_storage> storage_;
  std::vector<socklen_t> lengths_;
  std::vector<const char*> names_;
  std::vector<addrinfo> entries_;
};

TEST(AddressListTest, CreateFromAddrinfoSetsPortAndFirstCanonicalName) {
  AddrinfoChain chain;
  chain.Add(IPEndPoint(IPAddress(10, 0, 0, 1), 0));
  // The first entry has no name, so the name must come from this one, and the third must not
  // replace it.
  chain.Add(IPEndPoint(IPAddress::IPv6Localhost(), 0), "first.example");
  chain.Add(IPEndPoint(IPAddress(10, 0, 0, 2), 0), "second.example");
  const AddressList list = AddressList::CreateFromAddrinfo(chain.head(), 8080);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].ToString(), "10.0.0.1:8080");
  EXPECT_EQ(list[1].ToString(), "[::1]:8080");
  EXPECT_EQ(list[2].ToString(), "10.0.0.2:8080");
  EXPECT_EQ(list.canonical_name(), "first.example");
}

TEST(AddressListTest, DeduplicateKeepsFirstOccurrences) {
  const IPEndPoint a(IPAddress::IPv4Localhost(), 80);
  const IPEndPoint b(IPAddress::IPv6Localhost(), 80);
  const IPEndPoint c(IPAddress(10, 0, 0, 1), 80);
  AddressList list(a);
  list.push_back(b);
  list.push_back(a);
  list.push_back(c);
  list.push_back(b);
  // Same address as a but another port, so it is not a duplicate.
  list.push_back(IPEndPoint(IPAddress::IPv4Localhost(), 81));
  list.Deduplicate();
  const std::vector<IPEndPoint> expected = {a, b, c, IPEndPoint(IPAddress::IPv4Localhost(), 81)};
  EXPECT_EQ(list.endpoints(), expected);
}

TEST(AddressListTest, ResolvesLocalhostWithoutDuplicates) {
  AddressList list;
  ASSERT_EQ(ResolveHost("localhost", 9222, {.family = AddressFamily::kIPv4}, &list), OK);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front(), IPEndPoint(IPAddress::IPv4Localhost(), 9222));
  // If ResolveHost already removed repeats, doing it again cannot shrink the copy.
  AddressList copy = list;
  copy.Deduplicate();
  EXPECT_EQ(copy.size(), list.size());
}

TEST(AddressListTest, ResolvesLiteralsAndRefusesEmbeddedNul) {
  AddressList list;
  ASSERT_EQ(ResolveHost("::1", 1, {}, &list), OK);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].ToString(), "[::1]:1");
  // The explicit length of 15 (9 + 1 + 5) keeps the bytes after the NUL; a plain literal would
  // become "localhost".
  EXPECT_EQ(ResolveHost(std::string("localhost\0.evil", 15), 80, {}, &list), ERR_NAME_NOT_RESOLVED);
  // The list still held ::1 from the first call, so this shows that a refused name clears it.
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace ostrel::net
