// An incoming call on the status line, and its caller's entry selected.
#include "tx66/modem/caller_id.h"

#include "formats/prefix.h"
#include "formats/text.h"
#include "tx66/panel/panel.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/screen.h"

namespace {
// True when the number holds a prefix letter (A to J, either case).
bool HasPrefixLetter(std::string_view phone) {
  for (char c : phone) {
    const char u = UpperChar(c);
    if (u >= 'A' && u <= 'J') return true;
  }
  return false;
}

// The common last digits of the caller's digits and an entry's number.
std::size_t Match(const Program& p, std::string_view digits, std::string_view phone) {
  if (!HasPrefixLetter(phone)) return CommonDigitTail(digits, phone);
  std::string expanded(phone);
  ApplyPrefix(p.Configuration.PrefixTable, expanded);
  return CommonDigitTail(digits, expanded);
}
}  // namespace

int16_t EntryOfCaller(const Program& p, std::string_view number) {
  const std::string digits = DigitsOf(number);
  if (digits.empty()) return 0;
  const int last = std::min<int>(p.dir.RecordCount, static_cast<int>(p.dir.DirectoryEntries.size())) - 1;
  int16_t best = 0;
  std::size_t bestCommon = 0;
  for (int i = 1; i <= last; ++i) {
    const std::string_view phone = p.dir.DirectoryEntries[i].Phone.View();
    const std::size_t common = Match(p, digits, phone);
    if (common <= bestCommon) continue;
    // A number shorter than the least match counts only whole, on both sides.
    if (common < MinCallerMatch && (common != digits.size() || DigitsOf(phone).size() != common)) continue;
    best = static_cast<int16_t>(i);
    bestCommon = common;
  }
  return best;
}

std::string CallerText(const Program& p, int16_t entry) {
  const IncomingCall& call = p.modem.callerId.Call();
  if (entry > 0) {
    const DirectoryRecord& r = p.dir.DirectoryEntries[entry];
    std::string phone = TrimRight(r.Phone);
    ApplyPrefix(p.Configuration.PrefixTable, phone);
    return "Call from " + TrimRight(r.Name) + " " + phone;
  }
  if (call.number.empty()) return "Call from an unknown number";
  return "Call from " + call.number;
}

void WatchForCalls(Program& p) {
  if (p.modem.ComPort <= 0) return;
  const std::string got = p.m.Serial().Read();
  if (got.empty()) return;
  CallerIdReader& reader = p.modem.callerId;
  if (!reader.Add(got, p.m.Time().TimeOfDay())) return;
  const int16_t entry = EntryOfCaller(p, reader.Call().number);
  if (entry > 0) {
    p.sel.SelectedEntry = entry;
    FillSelectedTexts(p);
    ExpandSelectedPhone(p);  // as every selection: the number shown is the one dialled
  }
  StatusLine(p.tk, CallerText(p, entry));
  if (reader.Rang()) AlertTones(p.tk);
}
