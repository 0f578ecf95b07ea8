#pragma once
// The PC character set (code page 437) and Unicode, both ways.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp437 {
// The Unicode character drawn for a CP437 byte (0 draws as a blank, 1 as ☺ ...).
char32_t ToUnicode(uint8_t byte);
// The CP437 byte for a Unicode character, when CP437 has one. Control characters
// below 32 and 127 map to themselves.
std::optional<uint8_t> FromUnicode(char32_t ch);
// The glyphs of a CP437 text in UTF-8, for a console that prints text itself:
// no byte of the text reaches the terminal as a control character.
std::string ToUtf8(std::string_view text);
// A text of the host (UTF-8, such as the name of a folder) in CP437, for the
// screen: a character CP437 has stays itself; control characters, characters
// CP437 lacks and bytes that are not UTF-8 become "?".
std::string FromUtf8(std::string_view utf8);
}  // namespace cp437
