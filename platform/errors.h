#pragma once
// The error numbers of the machine's operations. 0 is success; the numbering is
// fixed because the program tests the values.
#include <cstdint>

namespace err {
constexpr int16_t None = 0;
constexpr int16_t IllegalFunctionCall = 5;
constexpr int16_t OutOfMemory = 7;
constexpr int16_t TableTooLarge = 9;
constexpr int16_t DeviceTimeout = 24;
constexpr int16_t DeviceFault = 25;
constexpr int16_t OutOfPaper = 27;
constexpr int16_t FieldOverflow = 50;  // a record longer than the channel's record length
constexpr int16_t BadFileNumber = 52;
constexpr int16_t FileNotFound = 53;
constexpr int16_t BadFileMode = 54;
constexpr int16_t DeviceIOError = 57;
constexpr int16_t FileAlreadyExists = 58;
constexpr int16_t DiskFull = 61;
constexpr int16_t InputPastEnd = 62;
constexpr int16_t BadRecordNumber = 63;  // a record number below 1, or too large
constexpr int16_t BadFileName = 64;
constexpr int16_t TooManyFiles = 67;
constexpr int16_t DeviceUnavailable = 68;
constexpr int16_t PermissionDenied = 70;
constexpr int16_t DiskNotReady = 71;
constexpr int16_t PathFileAccessError = 75;
constexpr int16_t PathNotFound = 76;

// The name of an error number as the program reports a fatal error, such as
// "File not found"; a number without a name reads "Error N".
const char* Name(int number);
}  // namespace err
