// Writing and reading TELOX.CFG.
#include "formats/config_file.h"

#include <string>

#include "formats/items.h"

namespace {
// Turns ConfigurationData into the bytes of the settings file and back. Both functions walk the
// fields in the same order, with the reserved places between them, so a change to the order or to
// a count in one must be made in the other. The reader takes everything through a single
// ItemReader, whose position links the steps.
constexpr const char* LineEnd = "\r\n";
constexpr int ReservedIntegers = 2;
constexpr int ReservedTexts = 5;

// The absolute value of a switch; -32768 has none in 16 bits and stays "on".
int16_t AbsoluteSwitch(int16_t value) {
  // Negating -32768 gives 32768, which does not fit in int16_t, so the largest positive value is
  // returned instead. An ordinary -1 becomes 1.
  if (value == INT16_MIN) return INT16_MAX;
  return static_cast<int16_t>(value < 0 ? -value : value);
}
}  // namespace

std::string FormatConfigurationFile(const ConfigurationData& data) {
  const int16_t integers[] = {data.UseMono,         data.ScreenBlanking, data.SoundOn,
                              data.ToneDialing,     data.UpperCaseLabels, data.DemonDelay,
                              data.SortType,        data.PackedColours,  0,
                              0};
  std::string out;
  for (size_t i = 0; i < std::size(integers); ++i) {
    // Commas go only between integers. After a trailing comma the reader would take the line end
    // as an empty item, and ModemInit would come out empty.
    if (i > 0) out += ',';
    out += std::to_string(integers[i]);
  }
  out += LineEnd;
  auto line = [&out](std::string_view text) { out += QuoteText(text) + LineEnd; };
  line(data.ModemInit);
  for (const std::string& address : data.ReturnAddress) line(address);
  for (int i = 0; i < ReservedTexts; ++i) line("");
  for (const std::string& prefix : data.PrefixTable) line(prefix);
  return out;
}

void ParseConfigurationFile(std::string_view bytes, ConfigurationData& data) {
  ItemReader items(bytes);
  for (int16_t* field : {&data.UseMono, &data.ScreenBlanking, &data.SoundOn, &data.ToneDialing,
                         &data.UpperCaseLabels, &data.DemonDelay, &data.SortType,
                         &data.PackedColours}) {
    // The result may be ignored because an unreadable integer is still consumed, which keeps the
    // later fields in step.
    items.ReadInteger(*field);
  }

  // The corrections also act on values kept because their item was missing: empty input turns a
  // PackedColours of 0 into 3825.
  if (data.PackedColours == 0) data.PackedColours = DefaultPackedColours;
  if (data.DemonDelay < 0) data.DemonDelay = 20;
  if (data.DemonDelay > 999) data.DemonDelay = 999;
  data.UseMono = AbsoluteSwitch(data.UseMono);
  data.SoundOn = AbsoluteSwitch(data.SoundOn);
  data.ToneDialing = AbsoluteSwitch(data.ToneDialing);

  int16_t ignoredInteger = 0;
  // Reserved items are read only to move the position; without this ModemInit would receive the
  // first reserved 0.
  for (int i = 0; i < ReservedIntegers; ++i) items.ReadInteger(ignoredInteger);
  items.ReadText(data.ModemInit);
  for (std::string& address : data.ReturnAddress) items.ReadText(address);
  std::string ignoredText;
  for (int i = 0; i < ReservedTexts; ++i) items.ReadText(ignoredText);
  for (std::string& prefix : data.PrefixTable) items.ReadText(prefix);
}
