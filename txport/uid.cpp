// UIDs of directory entries: name-based UUIDs over SHA-1.
#include "txport/uid.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "formats/text.h"
#include "txport/charset.h"

namespace txport {
namespace {

// Derives a repeatable UID for each entry from its name and its rank among equal names.
// EntryUids::Next trims the name, Count finds the rank in a hash table kept between calls, and
// EntryUid hashes namespace, rank and UTF-8 name with Sha1 and formats the result. The ranks
// depend on the calls made before, so one EntryUids object must see the entries once each and in
// file order.
constexpr size_t UuidBytes = 16;
constexpr size_t Sha1BlockBytes = 64;

// n must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit value.
uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Sha1Block(std::array<uint32_t, 5>& h, const unsigned char* p) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) {
    // SHA-1 reads its words high byte first; building them by shifts gives the same result on any
    // machine.
    w[i] = uint32_t{p[4 * i]} << 24 | uint32_t{p[4 * i + 1]} << 16 | uint32_t{p[4 * i + 2]} << 8 | p[4 * i + 3];
  }
  for (int i = 16; i < 80; ++i) w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  // The four rounds of 20 steps, each with its own function and constant.
  auto step = [&](uint32_t f, uint32_t k, uint32_t word) {
    // f was computed by the caller from the old b, c and d and passed by value, so shifting the
    // words below cannot disturb it.
    const uint32_t t = Rotate(a, 5) + f + e + k + word;
    e = d;
    d = c;
    c = Rotate(b, 30);
    b = a;
    a = t;
  };
  // Unrolled, the five words stay in registers.
#pragma GCC unroll 20
  for (int i = 0; i < 20; ++i) step((b & c) | (~b & d), 0x5A827999, w[i]);
#pragma GCC unroll 20
  for (int i = 20; i < 40; ++i) step(b ^ c ^ d, 0x6ED9EBA1, w[i]);
#pragma GCC unroll 20
  for (int i = 40; i < 60; ++i) step((b & c) | (b & d) | (c & d), 0x8F1BBCDC, w[i]);
#pragma GCC unroll 20
  for (int i = 60; i < 80; ++i) step(b ^ c ^ d, 0xCA62C1D6, w[i]);
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

// The 16 bytes of a UUID written as 8-4-4-4-12 hexadecimal digits.
std::string UuidBytesOf(std::string_view text) {
  // No digit is checked, so the text must be a well-formed UUID. high holds the first digit of a
  // pair, or -1 between pairs: "8f" gives 8 << 4 | 15 = 0x8F.
  std::string out;
  int high = -1;
  for (char c : text) {
    if (c == '-') continue;
    const int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high << 4 | v);
      high = -1;
    }
  }
  return out;
}

}  // namespace

std::string Sha1(std::string_view bytes) {
  std::array<uint32_t, 5> h = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  for (; n >= Sha1BlockBytes; n -= Sha1BlockBytes, p += Sha1BlockBytes) Sha1Block(h, p);
  unsigned char last[2 * Sha1BlockBytes] = {};
  for (size_t i = 0; i < n; ++i) last[i] = p[i];
  last[n] = 0x80;
  // The 0x80 byte and the 8-byte length must fit after the n left-over bytes. With n = 55 that is
  // exactly 64, one block; n = 56 needs a second.
  const size_t tail = n + 1 + 8 <= Sha1BlockBytes ? Sha1BlockBytes : 2 * Sha1BlockBytes;
  const uint64_t bits = uint64_t{bytes.size()} * 8;
  // The length in bits goes into the last 8 bytes, high byte last in this loop but first in
  // memory.
  for (int i = 0; i < 8; ++i) last[tail - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  for (size_t at = 0; at < tail; at += Sha1BlockBytes) Sha1Block(h, last + at);
  std::string digest;
  for (uint32_t v : h) {
    for (int s = 24; s >= 0; s -= 8) digest += static_cast<char>(v >> s);
  }
  return digest;
}

std::string EntryUid(std::string_view nameUtf8, int sameName) {
  static const std::string ns = UuidBytesOf(EntryUidNamespace);
  std::string input = ns;
  input += std::to_string(sameName);
  input += ' ';
  input += nameUtf8;
  std::string u = Sha1(input).substr(0, UuidBytes);
  u[6] = static_cast<char>((u[6] & 0x0F) | 0x50);  // version 5
  u[8] = static_cast<char>((u[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * UuidBytes + 4);
  for (size_t i = 0; i < UuidBytes; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += digits[static_cast<unsigned char>(u[i]) >> 4];
    out += digits[static_cast<unsigned char>(u[i]) & 0x0F];
  }
  return out;
}

int EntryUids::Count(std::string_view name) {
  // The size starts at 64 and doubles, so it stays a power of two and "& (size - 1)" works as a
  // remainder. Free slots always remain, which ends the probing loops. The 33rd different name
  // makes 66 > 64 and grows the table to 128.
  if (2 * (used_ + 1) > slots_.size()) {  // at most half full
    std::vector<Slot> old(std::max<size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    for (const Slot& s : old) {
      if (!s.count) continue;
      // Slots are placed again by their stored hash; their offsets stay valid because names_ is
      // untouched.
      size_t i = s.hash & (slots_.size() - 1);
      while (slots_[i].count) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = s;
    }
  }
  uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  size_t i = hash & (slots_.size() - 1);
  for (;; i = (i + 1) & (slots_.size() - 1)) {
    Slot& s = slots_[i];
    if (!s.count) break;
    // The bytes are compared as well, so different names with equal hashes are counted apart.
    if (s.hash == hash && std::string_view(names_).substr(s.at, s.length) == name) return ++s.count;
  }
  slots_[i] = {hash, static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(name.size()), 1};
  names_ += name;
  ++used_;
  return 1;
}

std::string EntryUids::Next(const DirectoryRecord& entry) {
  const std::string_view name = TrimRightView(entry.Name);
  const int n = Count(name);
  // The rank comes from the CP437 bytes; only the hashed text needs UTF-8.
  return EntryUid(Cp437ToUtf8(name), n);
}

}  // namespace txport
