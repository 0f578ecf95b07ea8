// Fuzz target: the item reader and the TELOX.CFG reader over any bytes.
// Checks that nothing crashes, that reading always comes to an end, and that a
// configuration read from any file writes out and reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/config_file.h"
#include "formats/items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // Every item as text, then every item as an integer: each read that succeeds
  // consumes at least one byte, so the reads end within size + 1 calls.
  for (int asInteger = 0; asInteger < 2; ++asInteger) {
    ItemReader reader(bytes);
    size_t reads = 0;
    for (;;) {
      std::string text;
      int16_t value = 0;
      const ItemResult result = asInteger ? reader.ReadInteger(value) : reader.ReadText(text);
      if (result == ItemResult::PastEnd) break;
      if (++reads > size + 1) std::abort();
    }
    if (!reader.AtEnd()) std::abort();
  }

  ConfigurationData read;
  ParseConfigurationFile(bytes, read);
  if (read.PackedColours == 0 || read.DemonDelay < 0 || read.DemonDelay > 999) std::abort();
  if (read.UseMono < 0 || read.SoundOn < 0 || read.ToneDialing < 0) std::abort();

  ConfigurationData again;
  ParseConfigurationFile(FormatConfigurationFile(read), again);
  // The writer stores a double quote as an apostrophe and a Ctrl-Z as a blank.
  ConfigurationData expected = read;
  auto clean = [](std::string& s) {
    for (char& c : s) {
      if (c == '"') c = '\'';
      if (c == 26) c = ' ';
    }
  };
  clean(expected.ModemInit);
  for (std::string& s : expected.ReturnAddress) clean(s);
  for (std::string& s : expected.PrefixTable) clean(s);
  if (!(again == expected)) std::abort();
  return 0;
}
