// The readers of txport's input: any bytes as a vCard file, a CSV file and a
// call log, and the contacts found made directory entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "txport/contact.h"
#include "txport/csv.h"
#include "txport/entries.h"
#include "txport/input.h"
#include "txport/log_csv.h"
#include "txport/vcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  txport::Messages messages;
  std::string text;
  if (txport::PrepareInput(bytes, "in", "", text, messages)) {
    std::vector<txport::Contact> contacts;
    txport::ReadVcards(text, "in", {txport::NoteSource::Org, txport::NoteSource::Email}, contacts, messages);
    txport::ReadCsvContacts(text, "in", txport::CsvOptions{}, contacts, messages);
    for (const txport::Contact& c : contacts) txport::ChangeReport(txport::EntryOf(c));
  }
  std::string csv;
  txport::LogToCsv(bytes, "in", {}, csv, messages);
  return 0;
}
