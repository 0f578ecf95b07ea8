// The readers of txport's input: any bytes as a vCard file, a CSV file and a
// call log, and the contacts found made directory entries.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "txport/contact.h"
#include "txport/csv.h"
#include "txport/entries.h"
#include "txport/input.h"
#include "txport/log_csv.h"
#include "txport/vcard.h"

namespace {
// The call log under test is read from a file: one in memory (/dev/shm) where
// there is one, so a run costs no disk write; removed at exit.
const std::string& LogFile() {
  static const std::string path = [] {
    struct stat st;
    const bool shm = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0;
    std::string name = std::string(shm ? "/dev/shm" : "/tmp") + "/telox-fuzz-log-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) std::abort();
    ::close(fd);
    return name;
  }();
  static const struct Remover {
    ~Remover() { ::unlink(path.c_str()); }
  } remover;
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  txport::Messages messages;
  std::string text;
  if (txport::PrepareInput(bytes, "in", "", text, messages)) {
    std::vector<txport::Contact> contacts;
    txport::ReadVcards(text, "in", {{txport::NoteSource::Org, txport::NoteSource::Email}}, contacts, messages);
    txport::ReadCsvContacts(text, "in", txport::CsvOptions{}, contacts, messages, messages);
    for (const txport::Contact& c : contacts) txport::ChangeReport(txport::EntryOf(c));
  }
  std::ofstream(LogFile(), std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::string csv, error;
  txport::LogFileToCsv(LogFile(), {}, csv, messages, error);
  return 0;
}
