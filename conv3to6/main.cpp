// conv3to6: converts a directory file of versions 3 to 5 into the current
// format, asking on the console for the file and what else to do.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "conv3to6/dialogue.h"
#include "conv3to6/standard_console.h"
#include "formats/version.h"
#include "platform/dos_files.h"

namespace {

// Answers --help or --version, refuses other arguments, and otherwise gives DosFiles its drive map
// and hands it with a StandardConsole to RunConverter, whose result becomes the exit status. A
// standard exception from that run ends as one line on standard error and status 1.
constexpr int UsageError = 2;

constexpr const char* Usage =
    "Usage: conv3to6\n"
    "Converts a TELOX directory file of versions 3 to 5 into the current format.\n"
    "\n"
    "It asks for the old file (such as C:\\PHONES\\HOME; \".DIR\" is used whatever\n"
    "the extension typed), writes the converted directory as NEW.DIR beside it\n"
    "and, when asked, a TELOX.CFG from the settings the old file holds, and then\n"
    "offers to put NEW.DIR in the old file's place, keeping the old file as .BAK.\n"
    "The answers may come from a pipe, one a line:\n"
    "\n"
    "  printf 'C:\\\\PHONES\\\\HOME\\ny\\nn\\n' | conv3to6\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Environment: TELOXDRIVES (how DOS drive letters map to folders, e.g.\n"
    "C=/,D=/mnt/usb).\n";

}  // namespace

int main(int argc, char** argv) {
  // An option counts only when it stands alone: "conv3to6 --help x" has argc 3, so it fails this
  // test and the next and ends as a usage error.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("conv3to6 %s\n", TeloxVersion);
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr, "conv3to6: takes no arguments; it asks for the file (see conv3to6 --help)\n");
    return UsageError;
  }
  try {
    DosFiles files;
    const char* drives = std::getenv("TELOXDRIVES");
    // getenv answers null for an unset variable, so an empty text is passed instead.
    files.SetDriveMap(drives != nullptr ? drives : "");
    // Constructing the console sets the locale and, on a terminal, installs signal handlers, so
    // the paths above return before it.
    StandardConsole console;
    return RunConverter(console, files);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "conv3to6: %s\n", e.what());
    return 1;
  }
}
