#pragma once
// The directory record: one entry of a directory file, 194 bytes.
//
//   offset   0  Name      32 bytes, CP437, left-aligned, blank padded
//   offset  32  Address1  32 bytes
//   offset  64  Address2  32 bytes
//   offset  96  Address3  32 bytes
//   offset 128  Phone     32 bytes (may hold the prefix letters A to J)
//   offset 160  Note      32 bytes
//   offset 192  Reserved  16-bit signed, little-endian; kept as found
//
// Record 1 of a directory file is its header; a file is a directory file when
// the first 32 bytes of record 1 contain "TELOX6".
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/field_text.h"

struct DirectoryRecord {
  static constexpr int RecordLength = 194;
  static constexpr int FieldWidth = FieldText::Width;
  static constexpr int FieldCount = 6;

  // The fields in the record's own layout, each exactly FieldWidth bytes held
  // in place: a table of records allocates nothing per record. A record made
  // here starts with blank fields and Reserved 0.
  FieldText Name;
  FieldText Address1;
  FieldText Address2;
  FieldText Address3;
  FieldText Phone;
  FieldText Note;
  int16_t Reserved = 0;

  // The six text fields as they lie in the record, one after the other
  // (FieldCount * FieldWidth bytes, Name first).
  std::string_view TextFields() const { return {Name.data(), FieldCount * FieldWidth}; }

  // The 194 bytes of the record, the field bytes as they are.
  std::string Encode() const;
  // Appends the same 194 bytes to `out`.
  void AppendTo(std::string& out) const;
  // The record held in `bytes`: the first 194 bytes; shorter input counts as
  // padded with zero bytes. Field bytes are kept as they are (zero bytes too).
  static DirectoryRecord Decode(std::string_view bytes);

  // Field 1..6 (Name, Address1, Address2, Address3, Phone, Note), the order of
  // the record and of the sort types. Any other number answers a blank field.
  const FieldText& Field(int i) const;
  // Stores `text` into field 1..6, padded with blanks or cut to FieldWidth.
  // Any other number changes nothing.
  void SetField(int i, std::string_view text);

  bool operator==(const DirectoryRecord&) const = default;
};

// The header record that the program writes into a new directory file:
// "TELOX60 DIRECTORY", "For ID purposes only", "Do not change or delete", the
// other fields blank and Reserved 0.
DirectoryRecord NewDirectoryHeader();

// The header record that the converter writes: Name "TELOX6 DIRECTORY" padded
// with blanks, every other byte of the record zero.
DirectoryRecord ConverterDirectoryHeader();

// Decode into an existing record: a load of many records into a table that
// exists allocates nothing per record.
void DecodeInto(std::string_view bytes, DirectoryRecord& record);

// True when the first 32 bytes of a record (or of its Name) contain "TELOX6".
bool IsDirectoryHeader(std::string_view recordBytes);
bool IsDirectoryHeader(const DirectoryRecord& record);
