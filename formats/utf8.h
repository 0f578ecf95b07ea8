#pragma once
// UTF-8, the text of the world outside the programs: encoding a character,
// reading one well-formed character, and a text made safe for a terminal.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Appends the UTF-8 bytes of the character.
void AppendUtf8(std::string& out, char32_t c);

// The character at `at` and its length in bytes; nothing for a byte sequence
// that is not well-formed UTF-8 (overlong forms, surrogates and characters
// beyond U+10FFFF included).
std::optional<char32_t> DecodeUtf8At(std::string_view s, size_t at, size_t& length);

// A text as it may go to a terminal: control characters (C0, DEL, C1), the
// invisible format characters (bidirectional embeddings, overrides and
// isolates, zero-width characters, direction marks, line and paragraph
// separators, the byte-order mark, tags) and bytes that are not well-formed
// UTF-8 become "?", so that no input reaches the terminal raw, nor reorders
// or hides the text around it.
std::string TerminalSafe(std::string_view text);
