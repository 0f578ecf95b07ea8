// Prefix expansion of telephone numbers.
#include "formats/prefix.h"

#include <algorithm>

#include "formats/text.h"

void ApplyPrefix(const PrefixTexts& prefixTable, std::string& phone) {
  // At most as many characters go as the number had: one test per character.
  const size_t n = phone.size();
  for (size_t k = 0; k < n; ++k) {
    if (!phone.empty() && static_cast<unsigned char>(phone[0]) < 32) phone.erase(0, 1);
  }
  // Blanks trimmed in place.
  phone.resize(TrimRightView(phone).size());
  phone.erase(0, std::min(phone.find_first_not_of(' '), phone.size()));
  if (phone.empty()) return;

  // The letters A to J that may be in the number (bit k - 1 for letter k): a
  // scan for a letter that is not there would change nothing.
  auto lettersIn = [](std::string_view s) {
    unsigned mask = 0;
    for (char c : s) {
      const unsigned u = static_cast<unsigned char>(c) & 0xDF;
      if (u >= 'A' && u <= 'J') mask |= 1u << (u - 'A');
    }
    return mask;
  };
  unsigned present = lettersIn(phone);
  for (int k = 1; k <= 10; ++k) {
    const char letter = static_cast<char>('A' + k - 1);
    const std::string& prefix = prefixTable[k];
    if (!(present & (1u << (k - 1)))) continue;
    present |= lettersIn(prefix);
    const size_t m = phone.size();  // this letter's scan stops here
    for (size_t d = 0; d < m && d < phone.size(); ++d) {
      // The letter in either case (only a to z have another case).
      if ((static_cast<unsigned char>(phone[d]) & 0xDF) == letter) phone.replace(d, 1, prefix);
    }
  }
}
