// Who is calling: the caller's entry found by the last digits of its
// expanded number, the status line, and the entry selected.
#include "tx66/modem/caller_id.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/sim/sim_modem.h"
#include "support/fixture.h"
#include "tx66/toolkit/screen.h"

namespace {
class CallerIdTest : public SimTest {
 protected:
  CallerIdTest() {
    const struct {
      const char* name;
      const char* phone;
    } entries[] = {
        {"Baker, Bob", "555-0102"},      {"Long, Lee", "1-555-0120102"}, {"Prefixed, Pat", "A444-0199"},
        {"Desk, Dan", "102"},            {"Baker, Bob's twin", "555-0102"},
    };
    p->dir.RecordCount = 1 + static_cast<int16_t>(std::size(entries));
    p->dir.DirectoryEntries.resize(p->dir.RecordCount);
    for (std::size_t i = 0; i < std::size(entries); ++i) {
      p->dir.DirectoryEntries[i + 1].Name = entries[i].name;
      p->dir.DirectoryEntries[i + 1].Phone = entries[i].phone;
    }
    p->Configuration.PrefixTable[1] = "1-212-";
  }
};
}  // namespace

TEST_F(CallerIdTest, EntryOfCallerByTheLastDigits) {
  const struct {
    const char* number;
    int entry;
  } cases[] = {
      {"5550102", 1},          // the first of two entries with the number
      {"+1 555 012 0102", 2},  // all eleven digits of the longer number
      {"15550120102", 2},
      {"0120102", 2},
      {"+12124440199", 3},  // the prefix letter expanded
      {"4440199", 3},
      {"102", 4},    // a short number, whole
      {"0102", 0},   // too few digits, and not a whole number
      {"5550103", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryOfCaller(*p, c.number), c.entry) << c.number;
}

TEST_F(CallerIdTest, StatusLineAndSelectionOnAnyWaitingScreen) {
  const struct {
    const char* bytes;
    const char* status;
    int selected;
  } cases[] = {
      {"\r\nRING\r\n\r\nNMBR = +1 555 012 0102\r\nNAME = LEE\r\n", "Call from Long, Lee 1-555-0120102", 2},
      {"\r\nRING\r\n\r\nNMBR = 5550199\r\n", "Call from 5550199", 0},
      {"\r\nRING\r\n", "Call from an unknown number", 0},
      {"\r\nRING\r\nNMBR = 4440199\r\n", "Call from Prefixed, Pat 1-212-444-0199", 3},
  };
  for (const auto& c : cases) {
    auto modem = std::make_unique<SimModem>(sim.clock);
    SimModem* m = modem.get();
    sim.serial = std::move(modem);
    m->Open("COM1:1200 ,,,,OP6000");
    p->modem.ComPort = 1;
    p->modem.callerId = CallerIdReader();
    p->sel.SelectedEntry = 0;
    p->sel.SelectedName.clear();
    StatusLine(tk(), "");
    m->Inject(c.bytes);
    p->tk.WhileWaiting = [this] { WatchForCalls(*p); };
    ReadKey(tk());
    EXPECT_EQ(sim.FindRow(std::string("  ") + c.status + "  "), 25) << sim.RowText(25);
    EXPECT_EQ(p->sel.SelectedEntry, c.selected) << c.bytes;
    if (c.selected > 0) {
      EXPECT_EQ(p->sel.SelectedName, TrimRight(p->dir.DirectoryEntries[c.selected].Name));
      EXPECT_EQ(p->sel.SelectedPhone, c.selected == 3 ? "1-212-444-0199" : "1-555-0120102");
    }
    {
      // A screen that reads the line itself keeps it.
      WatchPause pause(tk());
      m->Inject("\r\nRING\r\n");
      ReadKey(tk());
      EXPECT_EQ(m->Read(), "\r\nRING\r\n");
    }
  }
}
