#pragma once
// The file picker: the files that match a DOS file pattern in a pop-up
// list, and the directory search under it.
#include <span>
#include <string>

#include "tx66/toolkit/toolkit.h"

// The length of one directory entry text filled by FindFiles: the name and its
// character 0 in characters 1-13, then the attribute byte, the file time and
// date (DOS packed, low byte first) and the 32-bit size, low byte first.
constexpr int FoundEntryLength = 22;

// Finds the files matching pattern with the search attribute in the low byte of
// attrCount (0 normal files; 2 hidden, 10h directories may be added). With bit
// 15 of attrCount set the matches are only counted; otherwise they are stored
// into texts[0], texts[1], ... in the order found, as many as there are
// elements. A name of more than 12 characters is stored whole, followed by its
// own character 0. Out: attrCount is the number of matches, or -1 when the
// search failed (bad path, bad drive). A drive that is not ready also reaches
// the error trap (71 in ErrorNumber).
void FindFiles(Toolkit& tk, const std::string& pattern, std::span<std::string> texts, int& attrCount);

// Lists the files matching pattern (also the list's title) in a pop-up list and
// lets the user pick one. attrCount: in, the search attribute (low byte); out,
// the number of matches, 0 when there are none or the path is bad. name: the
// chosen item, one blank and the whole file name (a name too long for the
// screen is shown cut, as is the title); empty when nothing was found or the
// user cancelled. position, shadow and clockRow may be corrected
// in the caller's variables as the pop-up list does. Answers 0, or -2 when
// nothing was found or the path is bad (no list is shown then).
int POPDIR(Toolkit& tk, const std::string& pattern, int rows, int fg, int bg, int titleFg, int titleBg,
           std::string& position, int& shadow, int& attrCount, std::string& name, int& clockRow);
