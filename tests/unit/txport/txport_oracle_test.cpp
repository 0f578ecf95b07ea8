// txport against address books nobody here wrote: a vCard library, a
// folder-based address book and a terminal address book read our exports,
// and txport reads the terminal address book's own vCard and CSV. Each test
// skips, saying which, where the Debian package is not installed
// (python3-vobject, khard, abook).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/directory_record.h"
#include "formats/text.h"
#include "support/temp_dir.h"
#include "txport/cli.h"

namespace {

// The hard entries: commas and semicolons in names, CP437 letters, empty
// fields, a prefix letter in the number, a note at the 32-character limit.
struct Hard {
  const char* name;       // CP437
  // Go into the record's fields 2 to 4.
  const char* address[3];
  const char* phone;      // as stored
  const char* note;
  const char* nameUtf8;   // as a client shows it
  const char* dialable;   // with prefix A as "9,"
};
// Each oracle test expects these entries, most of them in this order. Some literals are split, as
// in "\xE1" "e 5", because a hex escape takes in every hex digit that follows: unsplit, the e
// would become part of the escape.
const Hard HardEntries[] = {
    {"Smith, John; Jr", {"1 Main St", "", "Springfield, IL 62701"}, "A555-0143", "Ask for John, after 6; or Sue",
     "Smith, John; Jr", "9,555-0143"},
    {"M\x81ller, J\x81rgen", {"Hauptstra\xE1" "e 5", "", ""}, "+49 30 1234567", "", "M\u00FCller, J\u00FCrgen",
     "+49 30 1234567"},
    {"Acme; Plumbing & Co", {"", "", ""}, "555-0101", "", "Acme; Plumbing & Co", "555-0101"},
    {"Caf\x82 du Nord", {"", "", ""}, "", "12345678901234567890123456789012", "Caf\u00E9 du Nord", ""},
};

// Runs a shell command; its standard output, or nothing when it fails.
bool Shell(const std::string& command, std::string& out) {
  out.clear();
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return false;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  // A non-zero exit status counts as failure. What was read until then stays in out, and the tests
  // print it with the failed check.
  return ::pclose(p) == 0;
}

// Tells by the exit status alone whether a command works here; its output is thrown away so that a
// missing tool leaves no noise in the test log.
bool Have(const std::string& command) {
  std::string ignored;
  return Shell(command + " >/dev/null 2>&1", ignored);
}

// Runs txport inside the test process with an empty standard input. The messages replace what err
// held, so a check sees those of the last run only.
int Txport(const std::vector<std::string>& args, std::string* err = nullptr) {
  std::istringstream in;
  std::ostringstream out, e;
  const int status = txport::Run(args, in, out, e);
  if (err) *err = e.str();
  return status;
}

// Undoes the backslash escapes of vCard text (the terminal address book keeps
// them as the card has them).
std::string Unescaped(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Drops the backslash and takes the next character as it is: "Smith\, John" becomes "Smith,
    // John". A backslash at the very end has nothing to escape and stays.
    if (s[i] == '\\' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

class OracleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file begins with a header of one record's length, and the entries follow it; readers
    // have to step over it.
    std::string bytes = NewDirectoryHeader().Encode();
    for (const Hard& h : HardEntries) {
      DirectoryRecord r;
      r.SetField(1, h.name);
      for (int i = 0; i < 3; ++i) r.SetField(2 + i, h.address[i]);
      r.SetField(5, h.phone);
      r.SetField(6, h.note);
      bytes += r.Encode();
    }
    dir_.Write("HARD.DIR", bytes);
    // Prefix A is "9,": the configuration's lines 12 to 21 are the prefixes.
    std::string cfg = "0,0,1,0,0,0,0,0,0,0\r\n";
    for (int i = 0; i < 10; ++i) cfg += "\"\"\r\n";
    cfg += "\"9,\"\r\n";
    for (int i = 0; i < 9; ++i) cfg += "\"\"\r\n";
    dir_.Write("TELOX.CFG", cfg);
    bytes_ = bytes;
  }
  // Names only the directory file and not the configuration beside it, yet the tests expect
  // A555-0143 to come out as 9,555-0143. It returns void because ASSERT_EQ leaves the function
  // with a plain return.
  void Export(const std::string& format, const std::string& out) {
    std::string err;
    ASSERT_EQ(Txport({"export", dir_.File("HARD.DIR"), "-f", format, "-o", dir_.File(out)}, &err), 0) << err;
  }

  TempDir dir_;
  std::string bytes_;
};

TEST_F(OracleTest, EveryCardParsesWithVobject) {
  // The full path picks the system's interpreter, for which the Debian package installs its
  // modules; another python3 in the PATH may not see them.
  if (!Have("/usr/bin/python3 -c 'import vobject'")) GTEST_SKIP() << "python3-vobject is not installed";
  // Prints one line a card: name, phone and UID with bars between. validate=True makes vobject
  // raise an error on a card that breaks its rules, which ends the script with a failure status
  // and so fails the test.
  const std::string script =
      "import sys, vobject\n"
      "for c in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read(), validate=True):\n"
      "    tel = c.contents.get('tel')\n"
      "    print(c.fn.value + '|' + (tel[0].value if tel else '') + '|' + c.uid.value)\n";
  dir_.Write("check.py", script);
  for (const char* format : {"vcard", "vcard4"}) {
    SCOPED_TRACE(format);
    Export(format, std::string("hard.") + format);
    std::string out;
    ASSERT_TRUE(Shell("/usr/bin/python3 " + dir_.File("check.py") + " " + dir_.File(std::string("hard.") + format), out))
        << out;
    std::string want;
    for (const Hard& h : HardEntries) want += std::string(h.nameUtf8) + "|" + h.dialable + "|";
    std::string got;  // without the UIDs, which the UID test checks
    std::istringstream lines(out);
    // Keeps the line up to and including its last bar: "Smith, John; Jr|9,555-0143|" and then the
    // UID, which is cut off. The line ends are gone as well, so want is built without them.
    for (std::string l; std::getline(lines, l);) got += l.substr(0, l.rfind('|') + 1);
    EXPECT_EQ(got, want);
  }
}

TEST_F(OracleTest, AStructuredNameFromVobjectComesBackWithItsFamilyAndGivenNames) {
  if (!Have("/usr/bin/python3 -c 'import vobject'")) GTEST_SKIP() << "python3-vobject is not installed";
  // The card's FN reads "Dr." and then given and family name, while N has the parts apart. The
  // import must build the directory's "family, given" from N and not copy FN.
  dir_.Write("make.py",
             "import sys, vobject\n"
             "c = vobject.vCard()\n"
             "c.add('n').value = vobject.vcard.Name(family='\u00C5ngstr\u00F6m', given='Bj\u00F6rn', prefix='Dr.')\n"
             "c.add('fn').value = 'Dr. Bj\u00F6rn \u00C5ngstr\u00F6m'\n"
             "c.add('tel').value = '555-0101'\n"
             "open(sys.argv[1], 'w', encoding='utf-8').write(c.serialize())\n");
  dir_.Write("read.py",
             "import sys, vobject\n"
             "for c in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read()):\n"
             "    print(c.n.value.family + '|' + c.n.value.given + '|' + c.fn.value)\n");
  std::string out, err;
  ASSERT_TRUE(Shell("/usr/bin/python3 " + dir_.File("make.py") + " " + dir_.File("in.vcf"), out)) << out;
  ASSERT_EQ(Txport({"import", dir_.File("in.vcf"), "-d", dir_.File("N.DIR")}, &err), 0) << err;
  // The directory has no field for the prefix, so it is dropped, but the import has to say so.
  EXPECT_NE(err.find("\"\u00C5ngstr\u00F6m, Bj\u00F6rn\": not kept: N (prefix) Dr."), std::string::npos) << err;
  ASSERT_EQ(Txport({"export", dir_.File("N.DIR"), "-o", dir_.File("out.vcf")}, &err), 0) << err;
  ASSERT_TRUE(Shell("/usr/bin/python3 " + dir_.File("read.py") + " " + dir_.File("out.vcf"), out)) << out;
  // The way back: the export splits the stored name at its comma into family and given name again,
  // and FN now has the directory's order without "Dr.".
  EXPECT_EQ(out, "\u00C5ngstr\u00F6m|Bj\u00F6rn|\u00C5ngstr\u00F6m, Bj\u00F6rn\n");
}

TEST_F(OracleTest, KhardListsAFolderExport) {
  if (!Have("khard --version")) GTEST_SKIP() << "khard is not installed";
  Export("vdir", "book");
  // khard gets a configuration of its own, so the user's address books play no part. The editors
  // are /bin/false, as listing needs none.
  dir_.Write("khard.conf", "[addressbooks]\n[[book]]\npath = " + dir_.File("book") +
                               "\n[general]\ndefault_action = list\neditor = /bin/false\nmerge_editor = /bin/false\n"
                               "[contact table]\ndisplay = formatted_name\n");
  std::string out;
  ASSERT_TRUE(Shell("khard -c " + dir_.File("khard.conf") + " list --parsable 2>&1", out)) << out;
  // The tabs on both sides make the name match as a whole column, so a name that was cut short or
  // added to does not pass.
  for (const Hard& h : HardEntries) EXPECT_NE(out.find(std::string("\t") + h.nameUtf8 + "\tbook"), std::string::npos) << out;
  ASSERT_TRUE(Shell("khard -c " + dir_.File("khard.conf") + " phone --parsable 2>&1", out)) << out;
  for (const Hard& h : HardEntries) {
    // An entry without a number is not looked for in the phone list.
    if (*h.dialable) {
      EXPECT_NE(out.find(std::string(h.dialable) + "\t" + h.nameUtf8 + "\t"), std::string::npos) << out;
    }
  }
}

TEST_F(OracleTest, AbookConvertsTheVcardExport) {
  if (!Have("abook --formats")) GTEST_SKIP() << "abook is not installed";
  Export("vcard", "hard.vcf");
  std::string out;
  ASSERT_TRUE(Shell("abook --convert --informat vcard --infile " + dir_.File("hard.vcf") + " --outformat abook", out));
  std::vector<std::pair<std::string, std::string>> got;  // name, phone
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);) {
    // A name= line opens a new entry and a phone= line belongs to the entry opened last. An entry
    // without a phone line keeps an empty number, as "Café du Nord" should. The check for an empty
    // list keeps back() from being called before the first name.
    if (l.rfind("name=", 0) == 0) got.emplace_back(Unescaped(l.substr(5)), "");
    if (l.rfind("phone=", 0) == 0 && !got.empty()) got.back().second = Unescaped(l.substr(6));
  }
  std::vector<std::pair<std::string, std::string>> want;
  for (const Hard& h : HardEntries) want.emplace_back(h.nameUtf8, h.dialable);
  EXPECT_EQ(got, want) << out;
}

TEST_F(OracleTest, AbooksOwnVcardAndCsvImport) {
  if (!Have("abook --formats")) GTEST_SKIP() << "abook is not installed";
  // The first entry has a name with umlauts and no state, the second a state and a mobile number
  // beside its phone. Both go through abook's two formats and should come back with the number
  // under phone.
  dir_.Write("book.abook",
             "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n"
             "[0]\nname=J\u00FCrgen M\u00FCller\nemail=j@example.de\naddress=Hauptstra\u00DFe 5\ncity=Berlin\n"
             "zip=10115\ncountry=Deutschland\nphone=+49 30 1234567\nnotes=R\u00FCckruf\n\n"
             "[1]\nname=Ann Example\naddress=12 Demo Street\ncity=Springfield\nstate=IL\nzip=62701\n"
             "phone=555-0100\nmobile=555-0101\n");
  std::string out;
  for (const char* f : {"vcard", "palmcsv"}) {
    ASSERT_TRUE(Shell(std::string("abook --convert --informat abook --infile ") + dir_.File("book.abook") +
                          " --outformat " + f + " --outfile " + dir_.File(std::string("book.") + f),
                      out));
  }
  std::string err;
  ASSERT_EQ(Txport({"import", dir_.File("book.vcard"), "-d", dir_.File("V.DIR")}, &err), 0) << err;
  // abook's CSV comes without a header, so the map names its columns by number, with the given
  // name in column 2 before the family name in column 1.
  ASSERT_EQ(Txport({"import", dir_.File("book.palmcsv"), "-d", dir_.File("C.DIR"), "--no-header", "--map",
                    "Name=2+1,Phone=6,Address1=10,Address2=11+12+13,Address3=14,Note=19"},
                   &err),
            0)
      << err;
  // Reads a directory file back as lists of six fields. They stay in CP437, which is why the
  // expected values below are written with \x81 and \xE1.
  auto fields = [&](const std::string& file) {
    const std::string bytes = dir_.Read(file);
    std::vector<std::vector<std::string>> entries;
    // Starts one record in, past the header, and stops before a record that the file does not hold
    // in full.
    for (size_t at = DirectoryRecord::RecordLength; at + DirectoryRecord::RecordLength <= bytes.size();
         at += DirectoryRecord::RecordLength) {
      const DirectoryRecord r = DirectoryRecord::Decode(std::string_view(bytes).substr(at));
      std::vector<std::string> f;
      for (int i = 1; i <= DirectoryRecord::FieldCount; ++i) f.push_back(TrimRight(r.Field(i)));
      entries.push_back(f);
    }
    return entries;
  };
  using E = std::vector<std::vector<std::string>>;
  // abook's cards have a structured name: the directory's order.
  EXPECT_EQ(fields("V.DIR"), (E{{"M\x81ller, J\x81rgen", "Hauptstra\xE1" "e 5", "Berlin, 10115", "Deutschland",
                                 "+49 30 1234567", "R\x81" "ckruf"},
                                {"Example, Ann", "12 Demo Street", "Springfield, IL 62701", "", "555-0100", ""}}));
  // The map joins columns with blanks only. So the name stays "given family" and the city line has
  // no comma: "Springfield IL 62701", where the card gave "Springfield, IL 62701".
  EXPECT_EQ(fields("C.DIR"), (E{{"J\x81rgen M\x81ller", "Hauptstra\xE1" "e 5", "Berlin 10115", "Deutschland",
                                 "+49 30 1234567", "R\x81" "ckruf"},
                                {"Ann Example", "12 Demo Street", "Springfield IL 62701", "", "555-0100", ""}}));
}

}  // namespace
