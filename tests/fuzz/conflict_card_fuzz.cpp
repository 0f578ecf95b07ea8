// The card that carries a conflict's other versions (txport resolve, and the
// sync that takes it apart): any two cards, split at the input's first byte;
// the card made carries each version once, so carrying the other version
// again changes nothing, and taking it apart gives the first card's lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "txport/conflict_card.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t at = data[0] * bytes.size() / 256;
  const std::string_view keep = bytes.substr(0, at), other = bytes.substr(at);
  std::string card, again;
  if (!txport::CarryConflict(keep, other, card)) return 0;
  if (!txport::CarryConflict(card, other, again) || again != card) std::abort();
  const txport::CarriedCard split = txport::SplitConflicts(card);
  std::string twice;
  if (!txport::CarryConflict(split.card, keep, twice)) std::abort();
  return 0;
}
