// Fuzz target: decoding directory records from any bytes, as a directory file
// of any length is read record by record. Checks that each record encodes back
// to the bytes it came from and that the header test agrees with the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/directory_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t length = DirectoryRecord::RecordLength;
  for (size_t at = 0; at < size || at == 0; at += length) {
    const std::string_view chunk = bytes.substr(at, length);
    const DirectoryRecord record = DirectoryRecord::Decode(chunk);
    std::string expected(chunk);
    expected.resize(length, '\0');
    if (record.Encode() != expected) std::abort();
    if (IsDirectoryHeader(record) != IsDirectoryHeader(expected)) std::abort();
    for (int i = 0; i <= DirectoryRecord::FieldCount + 1; ++i) {
      if (record.Field(i).size() != static_cast<size_t>(DirectoryRecord::FieldWidth)) std::abort();
    }
    if (DirectoryRecord::Decode(record.Encode()) != record) std::abort();
    if (size == 0) break;
  }
  return 0;
}
