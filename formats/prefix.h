#pragma once
// Prefix expansion: the letters A to J in a telephone number stand for the ten
// dialing prefixes of the configuration (PrefixTable entries 1 to 10).
#include <array>
#include <string>

// PrefixTable: entries 1 to 10 belong to the letters A to J; entry 0 is unused.
using PrefixTexts = std::array<std::string, 11>;

// Cleans the number and expands its prefix letters in place: leading control
// characters and surrounding blanks go, then each of A to J (either case) is
// replaced by its prefix. Each letter's scan covers the length the number had
// when that letter's scan began.
void ApplyPrefix(const PrefixTexts& prefixTable, std::string& phone);
