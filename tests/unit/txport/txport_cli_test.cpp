// txport as the user runs it: the round trip of the demo directory, the import
// through the safe rewrite, bad input that leaves the directory file as it
// was, and the call log as CSV.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/directory_record.h"
#include "formats/log_line.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "txport/cli.h"

namespace {

// Runs the txport command line inside the test process, with string streams in place of standard
// input, output and error, and checks the exit status, the exact messages and the bytes left on
// disk. The fixture gives a test its own temporary folder and the bytes of the demo directory. A
// test writes its input files there, runs one or more commands, and compares what they wrote with
// those bytes or with literal text. For files in use, a forked child holds the lock while the
// command runs, because the message must name another process.
struct Result {
  int status;
  std::string out, err;
};

// The arguments start at the command word, with no program name in front. Input matters only to
// commands given "-" as their file; the others see an empty stream.
Result Txport(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = txport::Run(args, in, out, err);
  return {status, out.str(), err.str()};
}

// Climbs three levels from tests/unit/txport to the source root, so the lookup depends on how deep
// this file lies and breaks if it moves to another level.
std::string SourceFile(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path() / "../../.." / name).string();
}

class TxportTest : public ::testing::Test {
 protected:
  // Reads the demo file in binary so that its bytes can be compared one to one. The size check
  // also stops a test early when the file was not found, since demo_ would then be empty.
  void SetUp() override {
    std::ifstream demo(SourceFile("demo/DEMO.DIR"), std::ios::binary);
    std::stringstream s;
    s << demo.rdbuf();
    demo_ = s.str();
    // 32 records are one header and 31 entries, which is where the 31 in the expected messages
    // comes from. Adding an entry to the demo file means changing those counts too.
    ASSERT_EQ(demo_.size(), 32u * DirectoryRecord::RecordLength);
  }
  std::string File(const std::string& name) const { return dir_.File(name); }
  static std::string ReadSource(const std::string& name) {
    std::ifstream in(SourceFile(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TempDir dir_;
  std::string demo_;
};

TEST_F(TxportTest, RoundTripOfTheDemoDirectory) {
  dir_.Write("DEMO.DIR", demo_);
  dir_.Write("TELOX.CFG", ReadSource("demo/TELOX.CFG"));
  // The target is named without an extension, for example COPYcsv, and import completes it to
  // COPYcsv.DIR. A name for each format keeps the entries of one pass from counting as duplicates
  // in the next.
  for (const char* format : {"vcard", "vcard4", "vdir", "csv"}) {
    SCOPED_TRACE(format);
    const std::string out = File(std::string("demo.") + format), copy = File(std::string("COPY") + format);
    Result r = Txport({"export", File("DEMO.DIR"), "-f", format, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Txport({"import", out, "-d", copy});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "txport: " + copy + ".DIR: 31 entries added, 31 in all\n");
    // Equality of the whole file covers the header record as well as the entries, so the order,
    // the padding and the stored prefix letters must all survive the trip.
    EXPECT_EQ(dir_.Read(std::string("COPY") + format + ".DIR"), demo_);
    // The same again adds nothing: every entry is there already.
    r = Txport({"import", out, "-d", copy});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "txport: skipped 31 entries already in the directory (--keep-duplicates adds them)\n"
                     "txport: " + copy + ".DIR: nothing to add, 31 in all\n");
  }
  // A folder export again writes nothing new and leaves other cards alone.
  dir_.Write("demo.vdir/mine.vcf", "BEGIN:VCARD\r\nFN:Mine\r\nEND:VCARD\r\n");
  Result r = Txport({"export", File("DEMO.DIR"), "-f", "vdir", "-o", File("demo.vdir")});
  EXPECT_EQ(r.err, "txport: " + File("demo.vdir") + ": 0 cards written, 31 unchanged; 1 other cards left as they are\n");
  // The 31 exported cards and mine.vcf make 32 files, so the second export neither removed the
  // foreign card nor wrote copies under new names.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(File("demo.vdir")), {}), 32);
  // Standard input and output work the same.
  const Result exported = Txport({"export", File("DEMO.DIR")});
  const Result imported = Txport({"import", "-", "-d", File("STDIN.DIR")}, exported.out);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(dir_.Read("STDIN.DIR"), demo_);
  // The directory already holds the 31 entries, so with duplicates kept it grows to 31 + 31 = 62.
  r = Txport({"import", "-", "-d", File("STDIN.DIR"), "--keep-duplicates"}, exported.out);
  EXPECT_EQ(r.err, "txport: " + File("STDIN.DIR") + ": 31 entries added, 62 in all\n");
}

TEST_F(TxportTest, ACardChangedElsewhereBringsItsNumber) {
  dir_.Write("DEMO.DIR", demo_);
  dir_.Write("TELOX.CFG", ReadSource("demo/TELOX.CFG"));
  Result r = Txport({"export", File("DEMO.DIR"), "-f", "vdir", "-o", File("cards")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Abbott's card (the first entry) with a new number and an e-mail address.
  const std::string uid = "0270d80d-2d23-56e4-b232-47983e72fd70";
  std::string card = dir_.Read("cards/" + uid + ".vcf");
  // 15 is the length of the searched text, in which the backslash counts as one character. If the
  // text is missing, find gives npos and replace throws, so a changed export format shows up at
  // this line.
  card.replace(card.find("TEL:9\\,555-0143"), 15, "TEL:555-9999");
  card.insert(card.find("END:VCARD"), "EMAIL:helen@example.org\r\n");
  dir_.Write("cards/" + uid + ".vcf", card);
  r = Txport({"import", File("cards"), "-d", File("NEW")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The new number is taken over silently, while the e-mail address has no field in the directory
  // and is reported. The import still succeeds with all 31 entries.
  EXPECT_EQ(r.err, "txport: " + File("cards/" + uid + ".vcf") + ":1: \"Abbott, Helen\": not kept: EMAIL helen@example.org\n"
                   "txport: " + File("NEW.DIR") + ": 31 entries added, 31 in all\n");
  const std::string copy = dir_.Read("NEW.DIR");
  ASSERT_EQ(copy.size(), demo_.size());
  // Record 0 is the header, so the first entry starts at byte 194. The phone is field 5, after
  // four fields of 32 bytes, hence 4 * 32 = 128. The stored value is padded with blanks to 32.
  EXPECT_EQ(copy.substr(194 + 128, 32), "555-9999                        ");
  // From the second entry on, nothing may differ: the edit of one card touches one record.
  EXPECT_EQ(copy.substr(2 * 194), demo_.substr(2 * 194));
}

TEST_F(TxportTest, RoundTripOfEveryByteButZero) {
  // Bytes 1 to 255 in the fields after the name, 32 to a field.
  std::string bytes = NewDirectoryHeader().Encode();
  // b is not reset between entries. The five fields after the name take 5 * 32 = 160 bytes, so the
  // first entry holds 1 to 160 and the second 161 to 255, with its last fields left empty.
  for (int entry = 0, b = 1; entry < 2; ++entry) {
    DirectoryRecord r;
    r.SetField(1, "Every byte " + std::to_string(entry));
    for (int f = 2; f <= DirectoryRecord::FieldCount; ++f) {
      std::string text;
      // The first field filled here ends in byte 32, a blank, which is also the padding. Zero is
      // left out of the range.
      for (; b <= 255 && text.size() < 32; ++b) text += static_cast<char>(b);
      r.SetField(f, text);
    }
    bytes += r.Encode();
  }
  dir_.Write("ALL.DIR", bytes);
  for (const char* format : {"vcard", "csv"}) {
    SCOPED_TRACE(format);
    const Result exported = Txport({"export", File("ALL.DIR"), "-f", format});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string copy = File(std::string("ALL_") + format + ".DIR");
    const Result imported = Txport({"import", "-", "-d", copy}, exported.out);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(dir_.Read(std::string("ALL_") + format + ".DIR"), bytes);
  }
}

TEST_F(TxportTest, ExportInSortOrderWithPrefixes) {
  dir_.Write("DEMO.DIR", demo_);
  // Sort key 5 is the phone field, and the order goes by the number after its prefix letter is
  // expanded, not by the stored text.
  Result r = Txport({"export", File("DEMO.DIR"), "-f", "csv", "--sort", "5"});
  ASSERT_EQ(r.status, 0) << r.err;
  // No TELOX.CFG: the prefix letters expand to nothing, so A1-555-0161 sorts
  // as 1-555-0161, first, and 555-0100 before A555-0101 (555-0101).
  EXPECT_EQ(r.out.substr(0, r.out.find("\"Nguyen")),
            "Name,Address1,Address2,Address3,Phone,Stored phone,Note\r\n"
            "\"Fischer, Karl\",Fischer & Sons,17 Mill Road,\"Milwaukee, WI 53202\",1-555-0161,A1-555-0161,"
            "Cabinet maker\r\n"
            "City Library,1 Library Square,,\"Springfield, IL 62701\",555-0100,555-0100,Renewals: option 2\r\n"
            "Acme Plumbing,220 Industrial Way,,\"Springfield, IL 62702\",555-0101,A555-0101,"
            "\"Ask for Mike, 24h service\"\r\n");
  r = Txport({"export", File("DEMO.DIR")});
  // Without settings the A vanishes from TEL but stays in X-TELOX-PHONE, which is how an import
  // can restore the stored form.
  EXPECT_NE(r.out.find("TEL:555-0143\r\nX-TELOX-PHONE:A555-0143\r\n"), std::string::npos);

  std::ifstream cfg(SourceFile("demo/TELOX.CFG"), std::ios::binary);
  std::stringstream s;
  s << cfg.rdbuf();
  // Settings lying beside the directory file are found without an option. Here A expands to "9,",
  // and the comma appears escaped in the vCard text.
  dir_.Write("TELOX.CFG", s.str());
  r = Txport({"export", File("DEMO.DIR")});
  EXPECT_NE(r.out.find("FN:Abbott\\, Helen\r\nN:Abbott;Helen;;;\r\nTEL:9\\,555-0143\r\n"
                       "X-TELOX-PHONE:A555-0143\r\n"),
            std::string::npos);
  // The last line of this file is what A expands to, so A555-0143 becomes 0-555-0143. TELOX.CFG
  // still lies beside the directory, which shows that --prefixes takes precedence over it.
  dir_.Write("OTHER.CFG", "0,0,1,0,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n"
                          "\"\"\r\n\"\"\r\n\"0-\"\r\n");
  r = Txport({"export", File("DEMO.DIR"), "--prefixes", File("OTHER.CFG")});
  EXPECT_NE(r.out.find("TEL:0-555-0143\r\n"), std::string::npos);
}

// The target is given as "home" and must reach the existing HOME.DIR, so both the case and the
// extension are resolved. The new entry goes to the end, and the records before it keep their
// bytes.
TEST_F(TxportTest, ImportAddsThroughTheSafeRewrite) {
  dir_.Write("HOME.DIR", demo_);
  dir_.Write("HOME.BAK", "an old backup");
  dir_.Write("new.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dvo\u0159\u00E1k\\, Anton\u00EDn\r\nTEL:+420 1\r\nEND:VCARD\r\n");
  ::chmod(File("HOME.DIR").c_str(), 0600);
  const Result r = Txport({"import", File("new.vcf"), "-d", File("home")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The directory's character set has no r with caron, so that letter becomes a plain r and is
  // reported. The accented a and i do have codes there and pass without a word.
  EXPECT_EQ(r.err, "txport: " + File("new.vcf") + ":1: \"Dvor\u00E1k, Anton\u00EDn\": \u0159 as r\n"
                   "txport: " + File("HOME.DIR") + ": 1 entry added, 32 in all\n");
  DirectoryRecord added;
  // A hex escape runs on as long as hex digits follow. It ends properly here because k and n are
  // not hex digits; a name with a letter from a to f after the escape would need a split literal.
  added.SetField(1, "Dvor\xA0k, Anton\xA1n");
  added.SetField(5, "+420 1");
  EXPECT_EQ(dir_.Read("HOME.DIR"), demo_ + added.Encode());
  // The backup holds the directory as it was just before the import; the older backup is replaced.
  EXPECT_EQ(dir_.Read("HOME.BAK"), demo_);
  EXPECT_FALSE(dir_.Exists("HOME.$$$"));
  struct stat st;
  ASSERT_EQ(::stat(File("HOME.DIR").c_str(), &st), 0);
  // The rewrite puts a new file in place of the old one, so the owner-only mode set above must be
  // carried over explicitly.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TxportTest, DryRunWritesNothing) {
  dir_.Write("in.csv", "Name,Phone\nAnn,1\n");
  const Result r = Txport({"import", File("in.csv"), "-d", File("NEW.DIR"), "--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The dry run sends the entries it would add to standard output as CSV, apart from the summary
  // on standard error. The phone appears twice because without a prefix letter both forms are the
  // same.
  EXPECT_EQ(r.out, "Name,Address1,Address2,Address3,Phone,Stored phone,Note\r\nAnn,,,,1,1,\r\n");
  EXPECT_EQ(r.err, "txport: would add 1 entry to " + File("NEW.DIR") + ", 1 in all\n");
  EXPECT_FALSE(dir_.Exists("NEW.DIR"));
}

// A failure at one row discards the whole import. In the size limit case the directory has 31
// entries and room for one more: Ann would fit as the 32nd, Bob does not, and neither is written.
TEST_F(TxportTest, BadInputLeavesTheDirectoryUnchanged) {
  struct {
    const char* name;
    const char* file;
    // A std::string can carry a zero byte, but building one from a plain literal stops at it. The
    // NUL case therefore passes its length, 9, and that number must change with the text.
    std::string bytes;
    std::vector<std::string> options;
    std::string message;  // the line of the message after "txport: FILE"
  } cases[] = {
      {"a card without END:VCARD", "in.vcf", "BEGIN:VCARD\nFN:A\n", {}, ":1: the card has no END:VCARD"},
      {"a card with no name", "in.vcf", "BEGIN:VCARD\nTEL:1\nEND:VCARD\n", {}, ":1: the card has no name"},
      {"a 10 MB line", "in.csv", "Name\n" + std::string(10 << 20, 'x') + "\n", {},
       ":2: a line longer than 1048576 bytes"},
      {"invalid UTF-8", "in.csv", "Name\nAndr\xE9\n", {}, ":2: not valid UTF-8"},
      {"a NUL byte", "in.csv", std::string("Name\nA\0B\n", 9), {}, ":2: a NUL byte"},
      {"an unclosed quote", "in.csv", "Name\n\"Ann\nBob\n", {}, ":2: a quoted field that is never closed"},
      {"more fields than the header", "in.csv", "Name,Phone\nAnn,1,2\n", {}, ":2: the row has 3 fields"},
      {"larger than the size limit", "in.csv", "Name\nAnn\nBob\n", {"--size", "32"},
       ":3: \"Bob\" does not fit: the directory holds at most 32 entries"},
      {"nothing in it", "in.csv", "Name,Phone\n", {}, ": no entries found"},
      {"a character set iconv does not know", "in.csv", "Name\nA\n", {"--charset", "NO-SUCH"},
       ": cannot read the file as NO-SUCH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, so a case that did alter the file could not affect the ones
    // after it.
    dir_.Write("HOME.DIR", demo_);
    dir_.Write(c.file, c.bytes);
    std::vector<std::string> args = {"import", File(c.file), "-d", File("HOME.DIR")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = Txport(args);
    EXPECT_EQ(r.status, 1);
    // find returning 0 means the message starts with this text; what follows on the line is left
    // open.
    EXPECT_EQ(r.err.find("txport: " + File(c.file) + c.message), 0u) << r.err;
    EXPECT_NE(r.err.find("nothing imported; " + File("HOME.DIR") + " is unchanged"), std::string::npos);
    EXPECT_EQ(dir_.Read("HOME.DIR"), demo_);
    EXPECT_FALSE(dir_.Exists("HOME.BAK"));
    EXPECT_FALSE(dir_.Exists("HOME.$$$"));
  }
}

TEST_F(TxportTest, NotADirectoryFile) {
  // The length is exactly one record, so the refusal must come from the contents and not from the
  // size.
  const std::string notOne(194, 'x');
  dir_.Write("BAD.DIR", notOne);
  dir_.Write("in.csv", "Name\nAnn\n");
  for (const auto& args : {std::vector<std::string>{"import", File("in.csv"), "-d", File("BAD.DIR")},
                           std::vector<std::string>{"export", File("BAD.DIR")}}) {
    const Result r = Txport(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "txport: " + File("BAD.DIR") + ": Not a valid directory file\n");
    EXPECT_EQ(dir_.Read("BAD.DIR"), notOne);
  }
  const Result r = Txport({"export", File("NONE.DIR")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "txport: " + File("NONE.DIR") + ": no such directory file\n");
}

TEST_F(TxportTest, OutputThatCannotBeWritten) {
  dir_.Write("DEMO.DIR", demo_);
  Result r = Txport({"export", File("DEMO.DIR"), "-o", File("no/such/folder/out.vcf")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "txport: " + File("no/such/folder/out.vcf") + ": cannot write: Path not found\n");
  r = Txport({"import", File("DEMO.DIR"), "-d", File("no/such/HOME.DIR")});
  EXPECT_EQ(r.status, 1);
  std::filesystem::create_directory(File("ro"));
  ASSERT_EQ(::chmod(File("ro").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);  // an ordinary user may look in
  // Root ignores permission bits, so under root the read-only folder would accept the file. The
  // export has to run as an ordinary user to be denied.
  EXPECT_TRUE(AsOrdinaryUser([this] {
    const Result denied = Txport({"export", File("DEMO.DIR"), "-o", File("ro/out.vcf")});
    EXPECT_EQ(denied.status, 1);
    EXPECT_EQ(denied.err, "txport: " + File("ro/out.vcf") + ": cannot write: Permission denied\n");
  }));
  EXPECT_FALSE(dir_.Exists("ro/out.vcf"));
}

TEST_F(TxportTest, CallLogAsCsv) {
  std::string log;
  for (const std::string& l : calllog::HeaderLines()) log += l + "\r\n";
  auto line = [&log](const std::string& l) { log += l + "\r\n"; };
  line(calllog::EntryLine("05-19-1991", "14:05:09", "00:03:07", "Smith, John", "9,5551234"));
  line(calllog::NoteLine("call back"));
  line(calllog::NoteLine(""));
  line(calllog::NoteLine("re: \"invoice\""));
  line(calllog::EntryLine("05-20-1991", "09:00:00", "00:00:30", "Number from Keyboard", "555-0100"));
  line("garbage");
  line(calllog::EntryLine("06-01-1991", "23:59:30", "00:01:40", "Smith, John", "9,5551234"));
  line(calllog::EntryLine("06-02-1991", "10:00:00", "01:00:00", "M\x81ller", "1"));
  // A closing character 0x1A, the end-of-file mark of DOS text files, must not be reported as a
  // bad line.
  log += "\x1a";
  dir_.Write("TELOX.LOG", log);

  Result r = Txport({"log", File("TELOX.LOG")});
  ASSERT_EQ(r.status, 0);
  // Durations become seconds: 00:03:07 is 3 * 60 + 7 = 187. Notes belong to the entry above them
  // and are joined with " / ", with the empty one left out.
  EXPECT_EQ(r.out,
            "Start,Seconds,Name,Number,Notes\r\n"
            "1991-05-19T14:05:09,187,\"Smith, John\",\"9,5551234\",\"call back / re: \"\"invoice\"\"\"\r\n"
            "1991-05-20T09:00:00,30,Number from Keyboard,555-0100,\r\n"
            "1991-06-01T23:59:30,100,\"Smith, John\",\"9,5551234\",\r\n"
            "1991-06-02T10:00:00,3600,M\u00FCller,1,\r\n");
  EXPECT_EQ(r.err, "txport: " + File("TELOX.LOG") + ":11: neither an entry nor a note, skipped\n");

  // The last day is included, and a call counts by its start, so the one at 23:59:30 on June 1 is
  // in. Smith's calls give 187 + 100 = 287 seconds, and the average 143.5 is rounded to 144.
  r = Txport({"log", File("TELOX.LOG"), "--totals", "--to", "06011991"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Name,Number,Calls,TotalSeconds,AverageSeconds\r\n"
            "\"Smith, John\",\"9,5551234\",2,287,144\r\n"
            "Number from Keyboard,555-0100,1,30,30\r\n");
  r = Txport({"log", File("TELOX.LOG"), "--from", "05201991", "--to", "05311991"});
  EXPECT_EQ(r.out, "Start,Seconds,Name,Number,Notes\r\n1991-05-20T09:00:00,30,Number from Keyboard,555-0100,\r\n");

  dir_.Write("NOTALOG", "hello\r\n");
  r = Txport({"log", File("NOTALOG")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "txport: " + File("NOTALOG") + ": not a call log (no TELOX LOG header)\n");
  std::string longLog;
  for (const std::string& l : calllog::HeaderLines()) longLog += l + "\r\n";
  // Five blanks and 5000 letters exceed the limit of 4096. Unlike a missing header, an overlong
  // line costs only itself, and the status is still 0.
  dir_.Write("LONG.LOG", longLog + "     " + std::string(5000, 'n') + "\r\n");
  r = Txport({"log", File("LONG.LOG")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "txport: " + File("LONG.LOG") + ":6: a line longer than 4096 bytes, skipped\n");
  r = Txport({"log", "/dev/zero"});  // never read: it has no end
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "txport: /dev/zero: not a regular file\n");
}

// Names from the command line reach the terminal with their invisible format
// characters masked: a right-to-left override would show the name reversed.
TEST_F(TxportTest, TheReportMasksInvisibleCharacters) {
  dir_.Write("in.csv", "Name,Phone\nAnn,1\n");
  Result r = Txport({"import", File("in.csv"), "-d", File("evil\u202Etxt")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "txport: " + File("evil?txt") + ".DIR: 1 entry added, 1 in all\n");
  r = Txport({"frob\u2067nicate"});
  // Only the first line is compared, because the usage text follows it.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "txport: unknown command frob?nicate");
}

// None of the files named here is created. Status 2 instead of 1 therefore shows that the
// arguments are rejected before a file is looked for.
TEST_F(TxportTest, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"export"},
      {"export", "A.DIR", "--sort", "7"},
      {"export", "A.DIR", "-f", "xml"},
      {"export", "A.DIR", "--bogus"},
      {"export", "A.DIR", "-f", "vdir"},
      {"import", "in.vcf", "-d", "A.DIR", "-f", "vdir"},
      {"import", "in.vcf"},
      {"import", "-d", "A.DIR"},
      {"import", "in.vcf", "-d", "A.DIR", "--size", "0"},
      {"import", "in.vcf", "-d", "A.DIR", "--map", "Name"},
      {"import", "in.vcf", "-d", "A.DIR", "--note-from", "fax"},
      {"log", "TELOX.LOG", "--from", "13011991"},
      {"log", "TELOX.LOG", "--from", "12311991", "--to", "01011991"},
      {"log", "TELOX.LOG", "--to"},
  };
  for (const auto& args : cases) {
    const Result r = Txport(args);
    // back() on an empty vector is undefined, and the first case has no arguments.
    EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args.back());
    EXPECT_NE(r.err.find("usage: txport export"), std::string::npos);
  }
  EXPECT_EQ(Txport({"--version"}).out, "txport 6.6a\n");
  EXPECT_NE(Txport({"--help"}).out.find("X-TELOX-PHONE the number as stored"), std::string::npos);
}

// A process of its own that holds the flock of a file until it is let go,
// as a tx66 that has the file open does.
class LockHolderProcess {
 public:
  // Two pipes order the steps. The child reports over ready once it has tried the lock, and the
  // constructor waits for that byte, so the lock is already held when it returns. The child then
  // sleeps on release_ until the destructor closes the other end.
  explicit LockHolderProcess(const std::string& path) {
    int ready[2];
    // On this early return pid_ stays -1 and locked_ false, so the caller learns of it through
    // Locked().
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    // The child must close its own copy of the write end first. A pipe reports end of file only
    // when no writer is left, so with that copy open its read would never return.
    if (pid_ == 0) {
      ::close(release_[1]);
      const int fd = ::open(path.c_str(), O_RDONLY);
      // An exclusive flock does not need a descriptor open for writing. Without LOCK_NB the call
      // waits if another process holds the lock.
      const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      char ignored;
      (void)!::read(release_[0], &ignored, 1);  // until the test closes its end
      // _exit skips the exit handlers and the flushing of buffers copied from the test process,
      // which would otherwise run or print twice.
      _exit(0);
    }
    char ok = 'n';
    (void)!::read(ready[0], &ok, 1);
    locked_ = ok == 'y';
    ::close(ready[0]);
    ::close(ready[1]);
    ::close(release_[0]);
  }
  // Closing the write end wakes the child, and its exit drops the lock. Waiting for it makes sure
  // the lock is gone before the test goes on. The check on pid_ matters because waitpid with -1
  // would wait for any child.
  ~LockHolderProcess() {
    ::close(release_[1]);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool Locked() const { return locked_; }
  pid_t Pid() const { return pid_; }

 private:
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool locked_ = false;
};

TEST_F(TxportTest, AnOutputIsAPlainFileThatIsNoInput) {
  dir_.Write("DEMO.DIR", demo_);
  dir_.Write("OTHER.DIR", demo_);
  dir_.Write("TELOX.CFG", ReadSource("demo/TELOX.CFG"));
  dir_.Write("TELOX.LOG", "");
  // Opening a FIFO for writing blocks until a reader comes, and there is none here, so the kind of
  // file must be found out before it is opened or the test hangs.
  ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(File("nowhere").c_str(), File("dangling").c_str()), 0);
  ASSERT_EQ(::symlink(File("DEMO.DIR").c_str(), File("demo-link").c_str()), 0);
  std::filesystem::create_directory(File("folder"));
  // A link to a descriptor of the writer itself: here a pipe.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ASSERT_EQ(::symlink(("/proc/self/fd/" + std::to_string(pipeFds[1])).c_str(), File("self-fd").c_str()), 0);
  // Making a device node takes privilege, so failure here only skips that case instead of failing
  // the test.
  const bool device = ::mknod(File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (!device) std::cout << "[ NOTE ] cannot make a device node here: the device case is skipped\n";

  const std::string demo = File("DEMO.DIR");
  struct Case {
    std::string target;
    std::vector<std::string> args;  // the command, -o target added
    std::string error;              // after "txport: TARGET: cannot write: "
  } cases[] = {
      {"fifo", {"export", demo}, "it is a FIFO, not a plain file"},
      {"null", {"export", demo}, "it is a device, not a plain file"},
      {"self-fd", {"export", demo}, "it is a FIFO, not a plain file"},
      {"dangling", {"export", demo}, "it is a link to nothing, not a plain file"},
      {"folder", {"export", demo}, "it is a folder, not a plain file"},
      {"DEMO.DIR", {"export", demo}, "it is the input " + demo},
      {"demo-link", {"export", demo, "-f", "csv"}, "it is the input " + demo},
      {"TELOX.CFG", {"export", demo}, "it is the input " + File("TELOX.CFG")},
      {"TELOX.LOG", {"log", File("TELOX.LOG")}, "it is the input " + File("TELOX.LOG")},
      {"fifo", {"log", File("TELOX.LOG")}, "it is a FIFO, not a plain file"},
      {"DEMO.DIR", {"export", demo, "-f", "vdir"}, "not a folder"},
      {"dangling", {"export", demo, "-f", "vdir"}, "not a folder"},
  };
  for (const Case& c : cases) {
    if (c.target == "null" && !device) continue;
    SCOPED_TRACE(c.target + " " + c.args[0]);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", File(c.target)});
    const Result r = Txport(args);
    // Refusing the target counts as a usage error, status 2, unlike a write that fails with status
    // 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "txport: " + File(c.target) + ": cannot write: " + c.error + "\n");
  }
  EXPECT_EQ(dir_.Read("DEMO.DIR"), demo_);
  struct stat st;
  EXPECT_TRUE(::stat(File("fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  // lstat looks at the link itself; stat would follow it and fail, as its target does not exist.
  EXPECT_TRUE(::lstat(File("dangling").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  EXPECT_FALSE(dir_.Exists("nowhere"));
  EXPECT_FALSE(dir_.Exists("DEMO.BAK"));
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);

  // Files another program holds: a directory file, the settings, the log.
  dir_.Write("OTHER.CFG", ReadSource("demo/TELOX.CFG"));
  for (const char* held : {"OTHER.DIR", "TELOX.CFG", "TELOX.LOG"}) {
    SCOPED_TRACE(held);
    const std::string before = dir_.Read(held);
    LockHolderProcess holder(File(held));
    ASSERT_TRUE(holder.Locked());
    // The prefixes come from OTHER.CFG so that TELOX.CFG is not an input of this export. Otherwise
    // it would be refused as an input before its lock mattered.
    const Result r = Txport({"export", demo, "--prefixes", File("OTHER.CFG"), "-o", File(held)});
    // A status of its own sets a file in use apart from a failure, 1, and a usage error, 2.
    EXPECT_EQ(r.status, 75);
    // The message is checked at its start and end only; the part between, which describes the
    // holder, is left open.
    EXPECT_TRUE(r.err.starts_with("txport: " + File(held) + " is in use by ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("(process " + std::to_string(holder.Pid()) + "); nothing was written\n")) << r.err;
    EXPECT_EQ(dir_.Read(held), before);
  }
}

TEST_F(TxportTest, ReplacingAFileKeepsTheOldOneUnlessForced) {
  dir_.Write("DEMO.DIR", demo_);
  dir_.Write("out.csv", "old\n");
  Result r = Txport({"export", File("DEMO.DIR"), "-f", "csv", "-o", File("out.csv")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir_.Read("out.BAK"), "old\n");
  const std::string csv = dir_.Read("out.csv");
  EXPECT_TRUE(csv.starts_with("Name,Address1,")) << csv;
  // Forced: the old file goes, the backup stays as it was.
  dir_.Write("out.csv", "older\n");
  r = Txport({"export", File("DEMO.DIR"), "-f", "csv", "-o", File("out.csv"), "--force"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The same input gives the same bytes as the first export, so "older" was replaced. It is not in
  // the backup either, which still reads "old".
  EXPECT_EQ(dir_.Read("out.csv"), csv);
  EXPECT_EQ(dir_.Read("out.BAK"), "old\n");
  // A new file has no backup; a backup that would be the input is refused.
  r = Txport({"export", File("DEMO.DIR"), "-o", File("new.vcf")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(dir_.Exists("new.BAK"));
  dir_.Write("BOOK.BAK", demo_);
  dir_.Write("BOOK.CSV", "mine\n");
  // The backup name is the output name with its extension changed to BAK, so BOOK.CSV would be
  // saved over BOOK.BAK, the very file being exported. The refusal must come before either file is
  // touched.
  r = Txport({"export", File("BOOK.BAK"), "-f", "csv", "-o", File("BOOK.CSV")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "txport: " + File("BOOK.CSV") + ": cannot write: its backup BOOK.BAK would replace the input " +
                       File("BOOK.BAK") + " (--force replaces it without a backup)\n");
  EXPECT_EQ(dir_.Read("BOOK.BAK"), demo_);
  EXPECT_EQ(dir_.Read("BOOK.CSV"), "mine\n");
}

}  // namespace
