// The names of the machine's error numbers, as a fatal error reports them.
#include "platform/errors.h"

#include <cstdio>

namespace err {
namespace {
struct Named {
  int number;
  const char* name;
};

constexpr Named kNames[] = {
    {IllegalFunctionCall, "Illegal function call"},
    {OutOfMemory, "Out of memory"},
    {TableTooLarge, "Table too large"},
    {DeviceTimeout, "Device timeout"},
    {DeviceFault, "Device fault"},
    {OutOfPaper, "Out of paper"},
    {FieldOverflow, "Field overflow"},
    {BadFileNumber, "Bad file name or number"},
    {FileNotFound, "File not found"},
    {BadFileMode, "Bad file mode"},
    {55, "File already open"},
    {DeviceIOError, "Device I/O error"},
    {FileAlreadyExists, "File already exists"},
    {DiskFull, "Disk full"},
    {InputPastEnd, "Input past end of file"},
    {BadRecordNumber, "Bad record number"},
    {BadFileName, "Bad file name"},
    {TooManyFiles, "Too many files"},
    {DeviceUnavailable, "Device unavailable"},
    {69, "Communication buffer overflow"},
    {PermissionDenied, "Permission denied"},
    {DiskNotReady, "Disk not ready"},
    {72, "Disk media error"},
    {74, "Rename across disks"},
    {PathFileAccessError, "Path/File access error"},
    {PathNotFound, "Path not found"},
};
}  // namespace

const char* Name(int number) {
  for (const Named& n : kNames)
    if (n.number == number) return n.name;
  // Unknown numbers get a generic name; one buffer is enough because the
  // program reports one fatal error and ends.
  thread_local char buffer[24];
  std::snprintf(buffer, sizeof buffer, "Error %d", number);
  return buffer;
}
}  // namespace err
