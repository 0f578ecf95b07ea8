#pragma once
// The version of the programs, as their screens, --version and the files they
// write name it, and the date the version screen gives.
inline constexpr const char* TeloxVersion = "6.6a";
inline constexpr const char* TeloxBuildDate = "May 19, 1991";
