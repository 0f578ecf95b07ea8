#pragma once
// Choosing a directory file: the picker of the .DIR files on the directory
// path, the other-options menu, typing a name (and creating the file) and
// changing the drive and path that are searched.
#include <cstdint>
#include <string>

struct Program;

// The status that passes between the choosing operations.
namespace choose {
constexpr int16_t DriveNotReady = 71;
constexpr int16_t BackToPicker = 99;
// A file was picked from the list: the name is its base name as it stands.
constexpr int16_t Picked = 1;
}  // namespace choose

// Results of EnterDirectoryName.
namespace entered {
constexpr int16_t Exists = 0;
constexpr int16_t Create = 88;
constexpr int16_t Declined = 66;
constexpr int16_t Empty = -1;
}  // namespace entered

// The choosing loop: while DirectoryName is empty the user chooses a file, then
// it is loaded; a file that cannot be loaded is reported and the choice is
// offered again. Returns with a loaded directory; a drive that is not ready runs
// the drive-not-ready dialog, which does not return.
void DirectoryChoosingLoop(Program& p);
// The picker of path + "*.DIR", and the other-options menu when it yields
// nothing. status: set to 71 when the drive is not ready, 99 by "Return to
// previous menu", 1 when a file was picked, otherwise left as it was. name:
// the picked file's name without ".DIR" (to be used as it is), or what the
// options menu gave.
void ChooseDirectory(Program& p, int16_t& status, std::string& path, std::string& name);
// The other-options menu; the same parameters.
void DirectoryOptions(Program& p, int16_t& status, std::string& path, std::string& name);
// Asks for a directory file name (which may carry a drive and path); result as
// in `entered`: 0 the file exists, 88 the user chose to create it, 66 the user
// declined, -1 the name was empty.
void EnterDirectoryName(Program& p, std::string& name, std::string& path, int16_t& result);
// Lets the user edit the drive and path of the directory files, the current
// folder shown for an empty path: a DOS path in upper case, a lone drive
// letter with ":", ending in "\"; a host path as typed, ending in "/"; empty
// for the current directory. Accepted as shown, the path stays as it was.
void EditDirectoryPath(Program& p, std::string& path);
