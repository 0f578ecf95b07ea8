#pragma once
// The PC character set (code page 437) and Unicode, both ways.
#include <cstdint>
#include <optional>
#include <string>

namespace cp437 {
// The Unicode character drawn for a CP437 byte (0 draws as a blank, 1 as ☺ ...).
char32_t ToUnicode(uint8_t byte);
// The CP437 byte for a Unicode character, when CP437 has one. Control characters
// below 32 and 127 map to themselves.
std::optional<uint8_t> FromUnicode(char32_t ch);
// The character drawn for a CP437 byte in UTF-8 (bytes 32 to 126 as they are).
std::string ToUtf8(uint8_t byte);
}  // namespace cp437
