// The call log on the simulated machine: the header and the entry line byte for
// byte, the notes logged with an entry, text that stays text, an old log's DOS
// end mark, the two failure texts, an entry that goes out whole or not at all,
// and the note editor's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/keys.h"
#include "support/fixture.h"
#include "support/unprivileged.h"
#include "tx66/log/call_log.h"
#include "tx66/toolkit/screen.h"
#include <sys/stat.h>

namespace {

const std::string kHeader = std::string(80, '=') + "\r\n" + std::string(35, ' ') + "TELOX LOG\r\n" +
                            std::string(80, '=') + "\r\n" + "DATE       TIME     LENGTH    CALLED\r\n" +
                            std::string(80, '-') + "\r\n";
const std::string kSmith = "05-19-1991 14:05:09 00:03:07  Smith, John   9,5551234\r\n";

class CallLogTest : public SimTest {
 protected:
  // The clock stands at the end of the call: 14:05:09 plus 00:03:07 is 14:08:16. The entry must
  // show the start time that is passed in, not the time of writing.
  CallLogTest() { sim.clock.Set(5, 19, 1991, 14, 8, 16); }
  // Logs the Smith call with the first noteCount note lines.
  int16_t LogSmith(int noteCount = 0, const std::string& folder = "") {
    return WriteLogEntry(*p, folder, "05-19-1991", "14:05:09", "00:03:07", "Smith, John", "9,5551234", noteCount);
  }
  // Expects the failure text on the status line while it stands there.
  void ThenFailure(const std::string& text) {
    // The check is queued as a script step, so ThenFailure has to come before the call that fails:
    // the text is looked for while that call is still running.
    sim.Then([text](SimMachine& m) { EXPECT_NE(m.RowText(25).find(text), std::string::npos) << m.ScreenDump(); });
    sim.ThenPass(4.5);
  }
  bool AlertSounded() const {
    for (const SimSpeaker::Note& n : sim.speaker.notes)
      if (n.frequency == 1500) return true;
    return false;
  }
  std::string Log() const { return dir.Read("TELOX.LOG"); }
};

TEST_F(CallLogTest, TheFirstCallCreatesTheLogWithItsHeader) {
  EXPECT_EQ(LogSmith(), 0);
  EXPECT_EQ(Log(), kHeader + kSmith);
  EXPECT_EQ(LogSmith(), 0);
  EXPECT_EQ(Log(), kHeader + kSmith + kSmith) << "the header only once";
  EXPECT_FALSE(sim.Files().IsOpen(CallLogChannel));
}

TEST_F(CallLogTest, NotesOneAndThreeWithTwoEmpty) {
  p->log.NoteLines[1] = "Wants a quote";
  p->log.NoteLines[3] = "  call back Monday";
  p->log.NoteLines[4] = "not logged";
  EXPECT_EQ(LogSmith(3), 0);
  EXPECT_EQ(Log(), kHeader + kSmith + "     Wants a quote\r\n     \r\n       call back Monday\r\n");
}

TEST_F(CallLogTest, ExistingLogs) {
  struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"an empty file gets its header first", "", kHeader + kSmith},
      {"a DOS end mark is dropped", kHeader + "old\r\n\x1a", kHeader + "old\r\n" + kSmith},
      {"a log of other lines is appended to", "mine\r\n", "mine\r\n" + kSmith},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("TELOX.LOG", c.before);
    EXPECT_EQ(LogSmith(), 0);
    EXPECT_EQ(Log(), c.after);
  }
}

TEST_F(CallLogTest, ControlCharactersBecomeBlanks) {
  p->log.NoteLines[1] = "two\r\nlines\x1a";
  EXPECT_EQ(WriteLogEntry(*p, "", "05-19-1991", "14:05:09", "00:03:07", "Ann\rBob", "555\n1\x1b", 1), 0);
  // Each control character becomes one blank, so CR LF leaves two and the lengths do not change.
  // Kept as they are, the CR and LF would break the entry into extra lines, and the Ctrl-Z would
  // end the log for a reader that honours it.
  EXPECT_EQ(Log(), kHeader + "05-19-1991 14:05:09 00:03:07  Ann Bob   555 1 \r\n     two  lines \r\n");
}

TEST_F(CallLogTest, AMissingFolderCannotBeOpened) {
  ThenFailure("   Can not open log file  ");
  EXPECT_NE(LogSmith(0, "C:\\NOWHERE\\"), 0);
  EXPECT_TRUE(AlertSounded());
  EXPECT_FALSE(dir.Exists("NOWHERE"));
}

TEST_F(CallLogTest, AReadOnlyLogCannotBeWritten) {
  dir.Write("TELOX.LOG", kHeader);
  ASSERT_EQ(chmod(dir.File("TELOX.LOG").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // an ordinary user may look in
  // The superuser may write to a file of mode 0444, so the refusal can only be seen when the call
  // runs as an ordinary user.
  EXPECT_TRUE(AsOrdinaryUser([this] {
    ThenFailure("   Can not write to log file    ");
    EXPECT_NE(LogSmith(), 0);
  }));
  EXPECT_EQ(Log(), kHeader);
  EXPECT_FALSE(AlertSounded());
}

// Host calls whose writes take at most a few bytes and then fail, or whose
// data sync fails.
class FailingCalls : public HostFileCalls {
 public:
  enum { kNone, kWrite, kSync } failing = kNone;
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (failing != kWrite) return HostFileCalls::Write(fd, data, size);
    if (written_) return errno = ENOSPC, -1;
    written_ = true;
    // The first write takes at most 12 bytes and reports success, as a short write may; the next
    // one fails with a full disk. The log then holds a piece of the entry, which the code under
    // test has to take back.
    return HostFileCalls::Write(fd, data, std::min<size_t>(size, 12));
  }
  int Fdatasync(int fd) override { return failing == kSync ? (errno = EIO, -1) : HostFileCalls::Fdatasync(fd); }

 private:
  // Stays set once a write has been cut short, so each failing case needs a fresh object.
  bool written_ = false;
};

TEST_F(CallLogTest, AnEntryIsWrittenWholeOrNotAtAll) {
  for (auto failing : {FailingCalls::kWrite, FailingCalls::kSync}) {
    SCOPED_TRACE(failing == FailingCalls::kWrite ? "the append" : "the sync");
    for (const std::string& before : {std::string(), kHeader + "old\r\n"}) {
      auto calls = std::make_shared<FailingCalls>();
      calls->failing = failing;
      sim.Files().SetHostCalls(calls);
      // An empty "before" stands for no log at all. The header is then part of the failed write
      // and must be taken back with the entry.
      if (before.empty()) unlink(dir.File("TELOX.LOG").c_str());
      else dir.Write("TELOX.LOG", before);
      ThenFailure("   Can not write to log file    ");
      EXPECT_NE(LogSmith(), 0);
      EXPECT_EQ(Log(), before) << "the file as it was";
      EXPECT_FALSE(AlertSounded()) << "no alert with this text";
      calls->failing = FailingCalls::kNone;
      // The same log is written again once the calls work. Bytes left over from the failure, or a
      // header lost or doubled by it, would show in the comparison below.
      EXPECT_EQ(LogSmith(), 0);
      EXPECT_EQ(Log(), (before.empty() ? kHeader : before) + kSmith);
    }
  }
}

// --- the note editor ---

class NoteEditorTest : public SimTest {
 protected:
  int Edit() {
    // The -1 shows up in the caller's comparison if the editor returns without setting a count.
    int count = -1;
    try {
      EnterLogNote(*p, count);
    } catch (const ScriptExhausted&) {
      // The script ran out while the editor still wanted input. Catching this here turns it into
      // an ordinary failure with the screen attached, and a test that loops over cases can go on.
      ADD_FAILURE() << "the editor still waits\n" << sim.ScreenDump();
    }
    EXPECT_TRUE(sim.ScriptDone()) << sim.ScreenDump();
    return count;
  }
  // Eleven entries for ten notes: the lines are numbered from 1 to 10, and index 0 is not one of
  // them.
  std::array<std::string, 11>& Lines() { return p->log.NoteLines; }
};

TEST_F(NoteEditorTest, TheWindowAndTheScreenPutBack) {
  Lines()[2] = "earlier note";
  FastPrint(tk(), "before", 12, 1, 7);
  sim.Then([this](SimMachine& m) {
    EXPECT_NE(m.RowText(25).find("Press ESC or right button when done, F10 to clear previous text."),
              std::string::npos);
    EXPECT_NE(m.RowText(9).find("[NOTE TO BE ENTERED INTO LOG FILE]"), std::string::npos) << m.ScreenDump();
    EXPECT_EQ(m.Text(11, 10, 12), "earlier note");
    // The background colour goes into the upper four bits of the attribute, which leaves 0, black,
    // as the text colour.
    EXPECT_EQ(m.Attr(11, 10), tk().Colours().MenuBarBack * 16);
    EXPECT_EQ(m.Video().GetCursor().row, 10);
    m.Key(key::Esc);
  });
  EXPECT_EQ(Edit(), 2);
  EXPECT_EQ(sim.Text(12, 1, 6), "before");
}

TEST_F(NoteEditorTest, Keys) {
  struct {
    const char* name;
    std::function<void(SimMachine&)> keys;
    int count;
    std::array<const char*, 3> lines;  // lines 1, 2 and 10 afterwards
  } cases[] = {
      {"notes 1 and 3, 2 empty",
       [](SimMachine& m) {
         m.Type("first\r\rthird");
         m.Key(key::Esc);
       },
       3, {"first", "", ""}},
      {"Up on line 1 goes to line 10",
       [](SimMachine& m) {
         m.Key(key::Up);
         m.Type("ten");
         m.Key(key::Esc);
       },
       10, {"", "", "ten"}},
      {"Enter on line 10 goes to line 1",
       [](SimMachine& m) {
         m.Key(key::Up);
         m.Type("ten\rone");
         m.Key(key::Esc);
       },
       10, {"one", "", "ten"}},
      {"Down goes on",
       [](SimMachine& m) {
         m.Key(key::Down);
         m.Type("two");
         m.Key(key::Esc);
       },
       2, {"", "two", ""}},
      {"the right button ends", [](SimMachine& m) { m.Click(5, 5, MouseDriver::Right); }, 0, {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Program for each case starts with empty note lines; otherwise the text typed in one
    // case would still be there in the next. The mouse is switched on in the machine before
    // MouseInit looks for it.
    p = std::make_unique<Program>(sim);
    sim.SetMouse(true);
    int present = 0;
    MouseInit(tk(), present);
    sim.Then(c.keys);
    EXPECT_EQ(Edit(), c.count);
    EXPECT_EQ(Lines()[1], c.lines[0]);
    EXPECT_EQ(Lines()[2], c.lines[1]);
    EXPECT_EQ(Lines()[10], c.lines[2]);
  }
}

TEST_F(NoteEditorTest, F10ClearsAllTenLines) {
  for (int i = 1; i <= 10; ++i) Lines()[i] = "old " + std::to_string(i);
  sim.Then([](SimMachine& m) {
    m.Key(key::Down);
    m.Key(key::F10);
  });
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(m.Text(10, 10, 61), std::string(61, ' ')) << m.ScreenDump();
    EXPECT_EQ(m.Video().GetCursor().row, 10) << "line 1 again";
    m.Type("new");
    m.Key(key::Esc);
  });
  EXPECT_EQ(Edit(), 1);
  EXPECT_EQ(Lines()[1], "new");
  EXPECT_EQ(Lines()[2], "");
}

}  // namespace
