// Fuzz target: any bytes from a phone that stands in for the modem. They are
// the softphone's control stream (netstrings of JSON events, in two pieces),
// taken by the translator while it dials; and the line of a modem, read for
// caller ID and through the mobile-modem translation. Checks that the words
// the program reads never hold a control character other than the line ends,
// and that nothing grows without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/caller_id.h"
#include "platform/linux/gsm_port.h"
#include "platform/linux/softphone_protocol.h"
#include "platform/linux/softphone_translator.h"

namespace {
void CheckWords(const std::string& words) {
  for (char c : words) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 && c != '\r' && c != '\n') std::abort();
  }
}

void Softphone(const std::string& bytes) {
  SoftphoneTranslator t;
  t.FromProgram("ATDT555-0102\r", 0);
  NetstringReader reader;
  const std::size_t half = bytes.size() / 2;
  double now = 0;
  for (const std::string& piece : {bytes.substr(0, half), bytes.substr(half)}) {
    for (const std::string& message : reader.Add(piece)) {
      t.FromSoftphone(ReadSoftphoneEvent(message), now);
      now += 1;
    }
    if (reader.Broken() && !reader.Add("2:{},").empty()) std::abort();
  }
  CheckWords(t.TakeAnswer(now + SoftphoneTranslator::ReasonShown));
  t.FromProgram("ATH0\r", now);
  t.TakeCommands();
}

void ModemLine(const std::string& bytes) {
  CallerIdReader reader;
  reader.Add(bytes, 0);
  CheckWords(reader.Call().number);
  CheckWords(reader.Call().name);
  if (reader.Call().number.size() > CallerIdReader::MaxLine) std::abort();
  GsmTranslator gsm;
  const std::string read = gsm.FromModem(bytes);
  if (read.size() > bytes.size() + 16 * (bytes.size() / 6 + 1)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Softphone(bytes);
  ModemLine(bytes);
  return 0;
}
