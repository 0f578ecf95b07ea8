// The directory file: testing that a file exists, opening and validating it,
// loading its entries within the size limit, the messages of a failed load,
// and creating a new file.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "formats/directory_record.h"
#include "formats/text.h"
#include "support/fixture.h"
#include "tx66/directory/directory_file.h"

namespace {

DirectoryRecord Entry(int i) {
  DirectoryRecord r;
  r.SetField(1, "Entry " + std::to_string(i));
  r.SetField(5, "555-01" + std::to_string(i % 100));
  return r;
}

// A header record and `entries` entries.
std::string DirectoryBytes(int entries, const DirectoryRecord& header = NewDirectoryHeader()) {
  std::string bytes = header.Encode();
  for (int i = 1; i <= entries; ++i) bytes += Entry(i).Encode();
  return bytes;
}

DirectoryRecord HeaderNamed(const std::string& name) {
  DirectoryRecord h;
  h.Name = PadField(name, DirectoryRecord::FieldWidth);
  return h;
}

class DirectoryFileTest : public SimTest {
 protected:
  void SetUp() override {
    CreateTables(*p);
    s().DirectoryName = "TEST";
  }
  StartupState& s() { return p->start; }
  DirectoryState& d() { return p->dir; }
  int16_t Load() {
    int16_t error = -7;
    LoadDirectory(*p, error);
    return error;
  }
  // Checks the status line of a failed load, then ends its wait with ESC.
  void ThenStatus(const std::string& text) {
    sim.Then([text](SimMachine& m) {
      EXPECT_NE(m.RowText(25).find(text), std::string::npos) << m.ScreenDump();
      m.Key(27);
    });
  }
};

TEST_F(DirectoryFileTest, LoadsEveryEntryInFileOrder) {
  dir.Write("TEST.DIR", DirectoryBytes(3));
  p->sel.SelectedEntry = 2;
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(d().RecordCount, 4);
  EXPECT_EQ(p->sel.SelectedEntry, 0);
  // The tables hold what was loaded (and the place of the next new entry),
  // not the 500 entries the default size allows.
  EXPECT_EQ(d().DirectoryEntries.size(), 5u);
  EXPECT_EQ(d().SortKeys.size(), 4u);
  EXPECT_EQ(d().ListLines.size(), 5u);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(d().DirectoryEntries[i], Entry(i));
    EXPECT_EQ(d().SortKeys[i].RecordNumber, i + 1);
  }
  // The file stays open for the record writes of the update.
  EXPECT_TRUE(sim.Files().IsOpen(DirectoryChannel));
  EXPECT_NE(sim.RowText(25).find("Reading the directory...please wait..."), std::string::npos);
}

TEST_F(DirectoryFileTest, HeaderAndLengthVariants) {
  struct {
    std::string what;
    std::string bytes;
    int16_t error;
    int16_t recordCount;
  } cases[] = {
      {"only the header", DirectoryBytes(0), 0, 1},
      {"converter header", DirectoryBytes(2, ConverterDirectoryHeader()), 0, 3},
      {"TELOX6 after other characters", DirectoryBytes(1, HeaderNamed("My old TELOX6 list")), 0, 2},
      {"TELOX6 ending at byte 32", DirectoryBytes(1, HeaderNamed(std::string(26, '-') + "TELOX6")), 0, 2},
      {"partial last record", DirectoryBytes(2) + std::string(100, 'x'), 0, 3},
      {"TELOX6 crossing byte 32", DirectoryBytes(1, HeaderNamed(std::string(29, '-') + "TELOX6")), 999, 2},
      {"another name", DirectoryBytes(1, HeaderNamed("TELOX5 DIRECTORY")), 999, 2},
      {"empty file", "", 999, 0},
      // Taken as a directory, its first entry would be written over the header.
      {"shorter than the header", NewDirectoryHeader().Encode().substr(0, 100), 999, 0},
  };
  for (const auto& c : cases) {
    dir.Write("TEST.DIR", c.bytes);
    int16_t error = 0;
    OpenDirectory(*p, "TEST.DIR", error);
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(d().RecordCount, c.recordCount) << c.what;
    if (c.error == 0) {
      EXPECT_EQ(d().RecordBuffer.Encode(), c.bytes.substr(0, 194)) << c.what;
    }
  }
}

TEST_F(DirectoryFileTest, MoreRecordsThanTheSizeLimit) {
  dir.Write("TEST.DIR", DirectoryBytes(600));
  std::string screen;
  sim.Then([&](SimMachine& m) {
    screen = m.ScreenDump();
    m.Key(13);
  });
  EXPECT_EQ(Load(), 0);
  EXPECT_NE(screen.find("Only 500 out of 600 records in file read in because of SIZE: parameter."), std::string::npos)
      << screen;
  EXPECT_EQ(d().RecordCount, 501);
  EXPECT_EQ(d().DirectoryEntries[500], Entry(500));
  EXPECT_EQ(d().SortKeys[500].RecordNumber, 501);
  EXPECT_TRUE(sim.ScriptDone());

  // "/SIZE:700" loads all of them without a word.
  s().SizeLimit = 701;
  CreateTables(*p);
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(d().RecordCount, 601);
  EXPECT_EQ(d().DirectoryEntries[600], Entry(600));
}

// A file read in large pieces: every entry lands in its place, the last one
// read is in RecordBuffer, and a smaller file loaded after it leaves no entry
// of the larger one behind.
TEST_F(DirectoryFileTest, ALargeFileThenASmallOne) {
  s().SizeLimit = 3001;
  CreateTables(*p);
  dir.Write("TEST.DIR", DirectoryBytes(2500));
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(d().RecordCount, 2501);
  for (int i : {1, 1023, 1024, 1025, 2047, 2048, 2049, 2500}) {
    EXPECT_EQ(d().DirectoryEntries[i], Entry(i)) << i;
    EXPECT_EQ(d().SortKeys[i].RecordNumber, i + 1) << i;
  }
  EXPECT_EQ(d().RecordBuffer, Entry(2500));

  dir.Write("TEST.DIR", DirectoryBytes(2));
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(d().RecordCount, 3);
  EXPECT_EQ(d().DirectoryEntries[2], Entry(2));
  EXPECT_EQ(d().RecordBuffer, Entry(2));
  for (int i : {0, 3}) EXPECT_EQ(d().DirectoryEntries[i], DirectoryRecord{}) << i;
  EXPECT_EQ(d().DirectoryEntries.size(), 4u);
  EXPECT_EQ(d().ListLines[3], "");
  // The room the large file took is given back.
  EXPECT_LT(d().DirectoryEntries.capacity(), 100u);
  EXPECT_LT(d().SortKeys.capacity(), 100u);
  EXPECT_LT(d().ListLines.capacity(), 100u);
}

// The messages of a load and its sort reach the terminal while they work,
// not only at the next wait for input.
TEST_F(DirectoryFileTest, ItsMessagesAreSentWhileItWorks) {
  p->Configuration.SortType = 1;
  dir.Write("TEST.DIR", DirectoryBytes(3));
  std::vector<std::string> sent;
  sim.onRender = [&sent](SimMachine& m) { sent.push_back(Trim(m.RowText(25))); };
  EXPECT_EQ(Load(), 0);
  sim.onRender = nullptr;
  EXPECT_EQ(sent, (std::vector<std::string>{"\x0F  Reading the directory...please wait...  \x0F",
                                            "\x0F  Sorting  3 records - - please wait...  \x0F"}));
}

TEST_F(DirectoryFileTest, RecordCountBeyondSixteenBits) {
  std::string bytes = DirectoryBytes(1);
  dir.Write("TEST.DIR", bytes);
  std::filesystem::resize_file(dir.File("TEST.DIR"), 40000ull * DirectoryRecord::RecordLength);
  std::string screen;
  sim.Then([&](SimMachine& m) {
    screen = m.ScreenDump();
    m.Key(13);
  });
  EXPECT_EQ(Load(), 0);
  EXPECT_NE(screen.find("Only 500 out of 39999 records"), std::string::npos) << screen;
  EXPECT_EQ(d().RecordCount, 501);
}

TEST_F(DirectoryFileTest, FailedLoadsAreReportedAndForgetTheName) {
  std::mt19937 random(7);
  std::string noise(5000, ' ');
  for (char& c : noise) c = static_cast<char>(random());
  dir.Write("TEST.DIR", noise);
  ThenStatus("Not a valid directory file");
  EXPECT_EQ(Load(), 999);
  EXPECT_EQ(s().DirectoryName, "");

  s().DirectoryName = "MISSING";
  ThenStatus("Requested directory file not found or a bad path ");
  EXPECT_EQ(Load(), 53);
  EXPECT_EQ(s().DirectoryName, "");
  EXPECT_FALSE(dir.Exists("MISSING.DIR"));  // the random open did not create it

  // A long path makes the message longer than 70 characters: it is cut there.
  s().DirectoryPath = "C:\\PHONES\\FAMILY\\FRIENDS\\WORK\\";
  s().DirectoryName = "HOME";
  const std::string message = "Requested directory file not found or a bad path " + s().DirectoryPath;
  ASSERT_GT(message.size(), 71u);
  ThenStatus(message.substr(0, 70) + "  ");
  EXPECT_EQ(Load(), 53);
  EXPECT_TRUE(sim.ScriptDone());
}

TEST_F(DirectoryFileTest, FileExistsClosesChannelTwo) {
  dir.Write("HERE.DIR", DirectoryBytes(0));
  ASSERT_EQ(sim.Files().Open(DirectoryChannel, "HERE.DIR", FileMode::Random, 194), 0);
  EXPECT_EQ(FileExists(*p, "here.dir"), -1);
  EXPECT_FALSE(sim.Files().IsOpen(DirectoryChannel));
  EXPECT_EQ(FileExists(*p, "GONE.DIR"), 0);
  EXPECT_EQ(FileExists(*p, "C:\\NOPE\\GONE.DIR"), 0);
  EXPECT_EQ(FileExists(*p, "Q:\\GONE.DIR"), 0);
}

TEST_F(DirectoryFileTest, CreateWritesTheHeaderAndLoadsEmpty) {
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(25).find("Creating a new file: NEW.DIR"), std::string::npos) << m.ScreenDump();
    m.Key(27);
  });
  int16_t error = -7;
  CreateDirectoryFile(*p, "NEW", error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(dir.Read("NEW.DIR"), NewDirectoryHeader().Encode());
  EXPECT_TRUE(sim.Files().IsOpen(DirectoryChannel));

  s().DirectoryName = "NEW";
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(d().RecordCount, 1);

  // A path that does not exist: the open's error, and no file.
  sim.ThenKey(27);
  CreateDirectoryFile(*p, "C:\\NOPE\\NEW", error);
  EXPECT_EQ(error, 76);
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/NOPE"));
}

}  // namespace
