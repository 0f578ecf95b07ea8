#pragma once
// Splitting a DOS file name into its drive and path and its base name, as the
// programs do with the names they are given.
#include <cstdint>
#include <string>

// Cuts a name at its first ".", moves a leading drive/path into `path` (upper
// case, ending in "\" or ":"), trims and upper-cases the name; `changed` becomes
// -1 when something was cut or moved (it is never cleared here). A host path
// (one with "/" in it) moves everything up to its last separator into `path`
// as it was typed, dots and case kept, and only its last component is cut and
// upper-cased.
void SplitPath(std::string& name, std::string& path, int16_t& changed);
// True for a host path: one with "/" between its folders.
bool IsHostPath(const std::string& path);
// Position (1-based) of the last "\" in the text, 0 when there is none.
int LastBackslash(const std::string& text);
