// The 194-byte directory record, its encoding and the header record.
#include "formats/directory_record.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "formats/text.h"

namespace {
constexpr int ReservedOffset = 192;
constexpr std::string_view HeaderMark = "TELOX6";
// The text fields in record order, numbered 1 to 6 by Field and SetField.
constexpr FieldText DirectoryRecord::*FieldMembers[DirectoryRecord::FieldCount] = {
    &DirectoryRecord::Name,     &DirectoryRecord::Address1, &DirectoryRecord::Address2,
    &DirectoryRecord::Address3, &DirectoryRecord::Phone,    &DirectoryRecord::Note};
}  // namespace

// The fields lie in place, so a record in memory is no larger than on disk.
static_assert(sizeof(DirectoryRecord) == DirectoryRecord::RecordLength);
// TextFields reads the six fields as one run of bytes.
static_assert(offsetof(DirectoryRecord, Note) ==
              (DirectoryRecord::FieldCount - 1) * DirectoryRecord::FieldWidth);
// A whole record is its bytes on a little-endian machine: the fields, then
// the reserved word low byte first.
constexpr bool RecordIsItsBytes = std::endian::native == std::endian::little &&
                                  std::is_trivially_copyable_v<DirectoryRecord> &&
                                  offsetof(DirectoryRecord, Reserved) == ReservedOffset;

std::string DirectoryRecord::Encode() const {
  std::string bytes;
  AppendTo(bytes);
  return bytes;
}

void DirectoryRecord::AppendTo(std::string& out) const {
  for (int i = 1; i <= FieldCount; ++i) out.append(Field(i).View());
  const auto value = static_cast<uint16_t>(Reserved);
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

DirectoryRecord DirectoryRecord::Decode(std::string_view bytes) {
  DirectoryRecord record;
  DecodeInto(bytes, record);
  return record;
}

void DecodeInto(std::string_view bytes, DirectoryRecord& record) {
  if constexpr (RecordIsItsBytes) {
    if (bytes.size() >= DirectoryRecord::RecordLength) {
      std::memcpy(static_cast<void*>(&record), bytes.data(), DirectoryRecord::RecordLength);
      return;
    }
  }
  // Input shorter than a record counts as padded with zero bytes.
  char full[DirectoryRecord::RecordLength] = {};
  bytes = bytes.substr(0, DirectoryRecord::RecordLength);
  if (!bytes.empty()) std::memcpy(full, bytes.data(), bytes.size());
  const std::string_view all(full, sizeof full);
  for (int i = 1; i <= DirectoryRecord::FieldCount; ++i)
    record.SetField(i, all.substr((i - 1) * DirectoryRecord::FieldWidth, DirectoryRecord::FieldWidth));
  const auto low = static_cast<uint8_t>(full[ReservedOffset]);
  const auto high = static_cast<uint8_t>(full[ReservedOffset + 1]);
  record.Reserved = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

const FieldText& DirectoryRecord::Field(int i) const {
  static const FieldText blank;
  return i >= 1 && i <= FieldCount ? this->*FieldMembers[i - 1] : blank;
}

void DirectoryRecord::SetField(int i, std::string_view value) {
  if (i >= 1 && i <= FieldCount) this->*FieldMembers[i - 1] = value;
}

DirectoryRecord NewDirectoryHeader() {
  DirectoryRecord header;
  header.Name = "TELOX60 DIRECTORY";
  header.Address1 = "For ID purposes only";
  header.Address2 = "Do not change or delete";
  return header;
}

DirectoryRecord ConverterDirectoryHeader() {
  DirectoryRecord header = DirectoryRecord::Decode(std::string_view());
  header.Name = "TELOX6 DIRECTORY";
  return header;
}

bool IsDirectoryHeader(std::string_view recordBytes) {
  return recordBytes.substr(0, DirectoryRecord::FieldWidth).find(HeaderMark) != std::string_view::npos;
}

bool IsDirectoryHeader(const DirectoryRecord& record) { return IsDirectoryHeader(record.Name); }
