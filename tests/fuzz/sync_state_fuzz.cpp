// The reader of txport sync's state file (NAME.SYN): any bytes; a state that
// reads is written back and reads the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "txport/sync_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  txport::SyncState state, again;
  std::string error;
  if (!txport::ParseState(bytes, "S", state, error)) return 0;
  const std::string text = txport::StateText(state);
  if (!txport::ParseState(text, "S", again, error) || txport::StateText(again) != text) std::abort();
  return 0;
}
