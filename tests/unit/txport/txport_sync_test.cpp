// txport sync: a directory file and a folder of cards in step both ways, with
// tx66's kinds of edits on the directory (in place, appended, gap closed) and
// a phone's on the cards (new UIDs, other properties), the conflicts, the
// cards the directory cannot hold, the lock, and the state file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/directory_record.h"
#include "platform/dos_files.h"
#include "support/temp_dir.h"
#include "txport/cli.h"
#include "txport/conflict_card.h"
#include "txport/sync.h"
#include "txport/sync_state.h"

namespace {

namespace fs = std::filesystem;

// err holds reports as well as errors: the "in step" summary of a successful sync is read from it
// too.
struct Result {
  int status;
  std::string err;
};

// An entry as the tests write it: "Name|Phone|Note".
DirectoryRecord Entry(const std::string& text) {
  DirectoryRecord r;
  // The text needs both bars, even with an empty note: "Baker, Tom|555-0199|" gives the phone
  // between them and nothing after the second.
  const size_t a = text.find('|'), b = text.find('|', a + 1);
  r.SetField(1, text.substr(0, a));
  r.SetField(5, text.substr(a + 1, b - a - 1));
  r.SetField(6, text.substr(b + 1));
  return r;
}

// The way back from Entry, with the padding of the fields cut off. Address lines are not part of
// this form, so comparisons made with it say nothing about them.
std::string TextOf(const DirectoryRecord& r) {
  return TrimRight(r.Name) + "|" + TrimRight(r.Phone) + "|" + TrimRight(r.Note);
}

// A card as a phone writes it: vCard 3.0 with an e-mail the directory has no
// field for.
std::string PhoneCard(const std::string& uid, const std::string& name, const std::string& phone,
                      const std::string& note = "") {
  // The values go in as given, without vCard escapes: the comma of "Evans, Zoe" stands bare in FN,
  // and the sync has to read it as part of the name.
  std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nTEL;TYPE=CELL:" + phone +
                     "\r\n";
  if (!note.empty()) card += "NOTE:" + note + "\r\n";
  return card + "EMAIL:someone@example.org\r\nEND:VCARD\r\n";
}

class SyncTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(Folder()); }
  std::string Dir() const { return dir_.File("HOME.DIR"); }
  std::string Folder() const { return dir_.File("cards"); }
  std::string CardPath(const std::string& file) const { return Folder() + "/" + file; }

  Result Sync(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"sync", Dir(), Folder()};
    // Further options come after the two paths.
    args.insert(args.end(), more.begin(), more.end());
    std::istringstream in;
    std::ostringstream out, err;
    const int status = txport::Run(args, in, out, err);
    return {status, err.str()};
  }
  void SyncOk() {
    const Result r = Sync();
    ASSERT_EQ(r.status, 0) << r.err;
  }

  void WriteDirectory(const std::vector<std::string>& entries) {
    std::string bytes = NewDirectoryHeader().Encode();
    for (const std::string& e : entries) bytes += Entry(e).Encode();
    dir_.Write("HOME.DIR", bytes);
  }
  std::vector<std::string> Directory() const {
    const std::string bytes = dir_.Read("HOME.DIR");
    std::vector<std::string> entries;
    for (size_t at = DirectoryRecord::RecordLength; at + DirectoryRecord::RecordLength <= bytes.size();
         at += DirectoryRecord::RecordLength) {
      entries.push_back(TextOf(DirectoryRecord::Decode(std::string_view(bytes).substr(at))));
    }
    return entries;
  }
  // The plain card files by name, and their bytes.
  std::map<std::string, std::string> Cards() const {
    std::map<std::string, std::string> cards;
    for (const auto& e : fs::directory_iterator(Folder())) {
      if (e.is_symlink() || !e.is_regular_file()) continue;
      cards[e.path().filename().string()] = dir_.Read("cards/" + e.path().filename().string());
    }
    return cards;
  }
  // The file of the card whose text holds `text`.
  std::string CardWith(const std::string& text) const {
    for (const auto& [file, bytes] : Cards()) {
      if (bytes.find(text) != std::string::npos) return file;
    }
    return std::string();
  }
  void WriteCard(const std::string& file, const std::string& bytes) { dir_.Write("cards/" + file, bytes); }
  // The UID of a card file.
  std::string UidIn(const std::string& file) const {
    const std::string bytes = dir_.Read("cards/" + file);
    const size_t at = bytes.find("UID:") + 4;
    return bytes.substr(at, bytes.find("\r\n", at) - at);
  }

  TempDir dir_;
};

TEST_F(SyncTest, FirstSyncFillsTheEmptySide) {
  // Directory to a folder that does not exist yet.
  fs::remove(Folder());
  WriteDirectory({"Abbott, Helen|A555-0143|Sister", "Baker, Tom|555-0199|"});
  SyncOk();
  ASSERT_EQ(Cards().size(), 2u);
  // The sync writes the comma of a name with a vCard escape, so the search text has the backslash
  // too.
  EXPECT_NE(CardWith("FN:Abbott\\, Helen"), "");
  Result r = Sync();
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find(": in step; 2 entries"), std::string::npos) << r.err;

  // A full folder to a directory that does not exist yet.
  fs::remove(Dir());
  // The state goes together with the directory; left in place, it would describe an earlier sync
  // and this would no longer be a first one.
  fs::remove(dir_.File("HOME.SYN"));
  SyncOk();
  // The prefix letter of A555-0143 survives the way to the card and back.
  EXPECT_EQ(Directory(), (std::vector<std::string>{"Abbott, Helen|A555-0143|Sister", "Baker, Tom|555-0199|"}));
}

TEST_F(SyncTest, ChangesOnEitherSideReachTheOther) {
  WriteDirectory({"Abbott, Helen|555-0143|", "Baker, Tom|555-0199|", "Carter, Amy|555-0110|"});
  SyncOk();
  // The file names are noted now, because the edits change the texts by which the cards are found.
  const std::string abbottBefore = CardWith("FN:Abbott"), baker = CardWith("FN:Baker"), carter = CardWith("FN:Carter");

  // The directory: Abbott renamed where it stands, Baker deleted (the
  // gap closed), an entry appended.
  WriteDirectory({"Abbott-Lee, Helen|555-0143|", "Carter, Amy|555-0110|", "Dunn, Ed|555-0120|"});
  SyncOk();
  EXPECT_EQ(Cards().size(), 3u);
  EXPECT_FALSE(fs::exists(CardPath(baker)));
  // The renamed entry keeps its card, and so its UID.
  const std::string abbott = CardWith("FN:Abbott-Lee");
  EXPECT_EQ(abbott, abbottBefore);
  EXPECT_NE(CardWith("FN:Dunn"), "");

  // The folder: a phone edits Carter and Abbott, deletes Dunn, adds a card.
  WriteCard(carter, PhoneCard(UidIn(carter), "Carter, Amy", "555-0111"));
  std::string card = Cards()[abbott];
  // Adds a single property just before the end and leaves the rest of the card as the sync wrote
  // it.
  card.insert(card.find("END:VCARD"), "NOTE:moved\r\n");
  WriteCard(abbott, card);
  fs::remove(CardPath(CardWith("FN:Dunn")));
  WriteCard("phone-1.vcf", PhoneCard("phone-1", "Evans, Zoe", "555-0130", "from the phone"));
  const Result r = Sync();
  ASSERT_EQ(r.status, 0) << r.err;
  // Dunn's entry is gone, the others keep their order, and the phone's new card is appended last.
  EXPECT_EQ(Directory(), (std::vector<std::string>{"Abbott-Lee, Helen|555-0143|moved", "Carter, Amy|555-0111|",
                                                   "Evans, Zoe|555-0130|from the phone"}));
  // A further run finds nothing to do, so the sync does not take its own writes for changes made
  // by others.
  const Result again = Sync();
  EXPECT_NE(again.err.find(": in step; 3 entries"), std::string::npos) << again.err;
}

TEST_F(SyncTest, ARenamedEntryBesideADeletedOneWithTheSameNoteKeepsItsOwnCard) {
  WriteDirectory({"Abbott, Helen|555-0143|family", "Baker, Tom|555-0199|family", "Carter, Amy|555-0110|family"});
  SyncOk();
  const std::string abbott = CardWith("FN:Abbott"), baker = CardWith("FN:Baker");
  // Abbott deleted, Baker renamed where he stands.
  WriteDirectory({"Baker-Lee, Tom|555-0199|family", "Carter, Amy|555-0110|family"});
  SyncOk();
  EXPECT_FALSE(fs::exists(CardPath(abbott)));
  EXPECT_EQ(CardWith("FN:Baker-Lee"), baker);
}

TEST_F(SyncTest, AnEntryEditedInTheDirectoryKeepsItsCardAndTheCardsOtherProperties) {
  WriteDirectory({});
  WriteCard("phone-1.vcf", PhoneCard("phone-1", "Evans, Zoe", "555-0130"));
  // A vCard 4.0 card whose UID is not a urn:uuid.
  WriteCard("phone-2.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:phone-2\r\nFN:Fox, Al\r\nTEL:555-0140\r\n"
                           "EMAIL:al@example.org\r\nEND:VCARD\r\n");
  SyncOk();
  // Only numbers and a note differ from the synced entries. The e-mail addresses have no field
  // here, so they can survive only in the cards.
  WriteDirectory({"Evans, Zoe|555-0131|new number", "Fox, Al|555-0141|"});
  SyncOk();
  const std::map<std::string, std::string> cards = Cards();
  ASSERT_EQ(cards.size(), 2u);
  // Each card must keep its version, UID and e-mail and show the new number, while the old number
  // must be gone. The line breaks around the UID make sure that nothing was put before or after
  // it.
  const struct {
    const char* file;
    std::vector<const char*> has;
    const char* gone;
  } cases[] = {
      {"phone-1.vcf", {"VERSION:3.0", "\r\nUID:phone-1\r\n", "555-0131", "EMAIL:someone@example.org"}, "555-0130"},
      {"phone-2.vcf", {"VERSION:4.0", "\r\nUID:phone-2\r\n", "555-0141", "EMAIL:al@example.org"}, "555-0140"},
  };
  for (const auto& c : cases) {
    const std::string& card = cards.at(c.file);
    for (const char* text : c.has) EXPECT_NE(card.find(text), std::string::npos) << text << "\n" << card;
    EXPECT_EQ(card.find(c.gone), std::string::npos) << card;
  }
  EXPECT_NE(Sync().err.find(": in step; 2 entries"), std::string::npos);
}

TEST_F(SyncTest, ARewrittenCardKeepsTheTelsParametersNsPartsAndGetsANewRevision) {
  WriteDirectory({});
  WriteCard("p.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:p\r\nFN:Abbott, Helen\r\nN:Abbott;Helen;;Dr.;\r\n"
                     "TEL;TYPE=work,voice:555-0143\r\nTEL;TYPE=cell:555-0999\r\nREV:20200101T000000Z\r\n"
                     "END:VCARD\r\n");
  SyncOk();
  const struct {
    const char* entry;
    std::vector<const char*> has, hasNot;
  } steps[] = {
      {"Abbott, Helen|555-0143|a note",
       {"\r\nN:Abbott;Helen;;Dr.;\r\n", "\r\nTEL;TYPE=work,voice:555-0143\r\n", "\r\nTEL;TYPE=cell:555-0999\r\n",
        "\r\nNOTE:a note\r\n", "\r\nREV:20"},
       {"REV:2020"}},
      {"Abbott, Helen|555-0144|a note", {"\r\nN:Abbott;Helen;;Dr.;\r\n", "\r\nTEL:555-0144\r\n"}, {"TYPE=work"}},
      {"Abbott-Lee, Helen|555-0144|a note", {"\r\nN:Abbott-Lee;Helen;;;\r\n"}, {"Dr."}},
  };
  for (const auto& step : steps) {
    WriteDirectory({step.entry});
    SyncOk();
    const std::string card = Cards()["p.vcf"];
    for (const char* text : step.has) EXPECT_NE(card.find(text), std::string::npos) << step.entry << ": " << text << "\n" << card;
    for (const char* text : step.hasNot) EXPECT_EQ(card.find(text), std::string::npos) << step.entry << ": " << text;
    EXPECT_NE(Sync().err.find(": in step; 1 entry"), std::string::npos) << step.entry;
  }
}

TEST_F(SyncTest, NothingIsLost) {
  WriteDirectory({});
  WriteCard("a.vcf", PhoneCard("a", "Abbott, Helen", "555-0143"));
  WriteCard("b.vcf", PhoneCard("b", "Baker, Tom", "555-0199"));
  WriteCard("c.vcf", PhoneCard("c", "Carter, Amy", "555-0110"));
  WriteCard("d.vcf", PhoneCard("d", "Dunn, Ed", "555-0120"));
  // This sync gives all four a common starting point. Without it the edits below could not be told
  // from new entries and cards.
  SyncOk();
  ASSERT_EQ(Directory().size(), 4u);

  // Abbott changed on both sides, differently; Baker on both, the same way;
  // Carter deleted in the directory but changed on the phone; Dunn changed in
  // the directory but deleted on the phone.
  WriteDirectory({"Abbott, Helen|555-0001|", "Baker, Tom|555-0200|", "Dunn, Ed|555-0121|"});
  // Same UID, but another number than the 555-0001 the directory now has: a real conflict.
  WriteCard("a.vcf", PhoneCard("a", "Abbott, Helen", "555-0002"));
  // Both sides arrive at 555-0200, so there is nothing to settle for Baker.
  WriteCard("b.vcf", PhoneCard("b", "Baker, Tom", "555-0200"));
  WriteCard("c.vcf", PhoneCard("c", "Carter, Amy", "555-0111"));
  fs::remove(CardPath("d.vcf"));
  const Result r = Sync();
  ASSERT_EQ(r.status, 0) << r.err;
  // The directory's version of Abbott keeps its place, and the phone's becomes an entry of its
  // own, marked in the note. It is appended along with Carter, whose change outweighs the
  // deletion.
  EXPECT_EQ(Directory(), (std::vector<std::string>{"Abbott, Helen|555-0001|", "Baker, Tom|555-0200|",
                                                   "Dunn, Ed|555-0121|", "Abbott, Helen|555-0002|Conflict copy:",
                                                   "Carter, Amy|555-0111|"}));
  EXPECT_NE(r.err.find("conflict: \"Abbott, Helen\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"Carter, Amy\" was deleted in the directory but changed in the folder: kept"),
            std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"Dunn, Ed\" was deleted in the folder but changed in the directory: kept"),
            std::string::npos) << r.err;
  // Abbott alone counts. Equal changes, and a deletion against a change, are settled without being
  // called a conflict.
  EXPECT_NE(r.err.find("1 conflict"), std::string::npos) << r.err;
  // The folder has both versions of Abbott, the phone's with its e-mail.
  const std::string copy = CardWith("NOTE:Conflict copy:");
  ASSERT_NE(copy, "");
  EXPECT_NE(Cards()[copy].find("555-0002"), std::string::npos);
  EXPECT_NE(Cards()[copy].find("EMAIL:someone@example.org"), std::string::npos);
  // The original card takes the directory's number, so entry and card agree again under the old
  // UID.
  EXPECT_NE(Cards()["a.vcf"].find("555-0001"), std::string::npos);
  // The phone had deleted this card; the directory's change brings it back under its old file
  // name.
  EXPECT_TRUE(fs::exists(CardPath("d.vcf")));
  // The four cards and the conflict copy.
  EXPECT_EQ(Cards().size(), 5u);
  const Result again = Sync();
  EXPECT_NE(again.err.find(": in step; 5 entries"), std::string::npos) << again.err;
}

TEST_F(SyncTest, CardsTheDirectoryCannotHoldAreLeftAsTheyAre) {
  WriteDirectory({"Abbott, Helen|555-0143|"});
  SyncOk();
  const std::string abbott = CardWith("FN:Abbott");
  // Eight characters more than the note field holds.
  const std::string longNote(40, 'n');
  // Each card has another reason to be left alone: a note that is too long, no name, no UID, no
  // end, and a UID that long.vcf already has.
  const struct {
    const char* file;
    std::string bytes;
    const char* report;
  } cases[] = {
      {"long.vcf", PhoneCard("long", "Long, Note", "1", longNote), "long.vcf: \"Long, Note\": Note longer than the directory's 32 characters; left as it is"},
      {"noname.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:noname\r\nTEL:1\r\nEND:VCARD\r\n", "has no name"},
      {"nouid.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:No UID\r\nEND:VCARD\r\n", "the card has no UID; left as it is"},
      {"broken.vcf", "BEGIN:VCARD\r\nFN:Broken\r\n", "no END:VCARD"},
      {"twice.vcf", PhoneCard("long", "Same UID", "2"), "a second card with the UID long; left as it is"},
  };
  for (const auto& c : cases) WriteCard(c.file, c.bytes);
  // A known card that the phone made too long: it stays, and so does its entry.
  WriteCard(abbott, PhoneCard(UidIn(abbott), "Abbott, Helen", "555-0143", longNote));
  // The second round shows that leaving a card alone is stable: it is reported again and is not
  // taken for a change or a deletion after the first round has written its state.
  for (int round = 0; round < 2; ++round) {
    const Result r = Sync();
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& c : cases) EXPECT_NE(r.err.find(c.report), std::string::npos) << c.file << "\n" << r.err;
    // The five of the table and Abbott's.
    EXPECT_NE(r.err.find("6 cards left as they are"), std::string::npos) << r.err;
    EXPECT_EQ(Directory(), (std::vector<std::string>{"Abbott, Helen|555-0143|"}));
    // Compares whole files, so even a rewrite with the same meaning would show.
    for (const auto& c : cases) EXPECT_EQ(dir_.Read(std::string("cards/") + c.file), c.bytes);
  }
}

TEST_F(SyncTest, AFolderOfManyCardsReadsAsAFewDoes) {
  // Enough cards for the folder to be read on several threads: every card in
  // its place (their places run against the order of their names), the
  // cards the directory cannot hold each reported.
  constexpr int Count = 1000;
  auto number = [](int i) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", i);
    return std::string(digits);
  };
  for (int i = 0; i < Count; ++i) {
    std::string card = PhoneCard("u" + number(i), "Card " + number(i), "555-" + number(i));
    if (i == 500) card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:No UID\r\nEND:VCARD\r\n";
    if (i == 700) card = PhoneCard("u0010", "Same UID", "1");
    card.insert(card.find("END:VCARD"), "X-TELOX-RECORD:" + std::to_string(Count - i) + "\r\n");
    WriteCard("c" + number(i) + ".vcf", card);
  }
  const Result r = Sync();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("c0500.vcf: the card has no UID; left as it is"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("c0700.vcf: a second card with the UID u0010; left as it is"), std::string::npos) << r.err;
  std::vector<std::string> expected;
  for (int i = Count - 1; i >= 0; --i) {
    if (i != 500 && i != 700) expected.push_back("Card " + number(i) + "|555-" + number(i) + "|");
  }
  EXPECT_EQ(Directory(), expected);
  WriteCard("c0999.vcf", PhoneCard("u0999", "Card 0999", "555-9999"));
  SyncOk();
  expected.front() = "Card 0999|555-9999|";
  EXPECT_EQ(Directory(), expected);
  EXPECT_NE(Sync().err.find(": in step; 2 cards left as they are; 998 entries"), std::string::npos);
}

TEST_F(SyncTest, AFolderExportedBeforeOrASyncCutShortMakesNoDuplicates) {
  // Two entries are alike on purpose. Each has to be paired with a card of its own; if both took
  // the same card, the other would look new and be added to the directory.
  WriteDirectory({"Abbott, Helen|555-0143|", "Abbott, Helen|555-0143|", "Baker, Tom|555-0199|"});
  SyncOk();
  const std::map<std::string, std::string> cards = Cards();
  // The state lost (as if the sync stopped before writing it).
  fs::remove(dir_.File("HOME.SYN"));
  const Result r = Sync();
  ASSERT_EQ(r.status, 0) << r.err;
  // With no state to go by, entries and cards have to be matched by what they hold, and all three
  // pairs are found.
  EXPECT_NE(r.err.find(": in step; 3 entries"), std::string::npos) << r.err;
  EXPECT_EQ(Cards(), cards);
  EXPECT_EQ(Directory().size(), 3u);
}

TEST_F(SyncTest, TheSizeLimitHoldsNewCardsBack) {
  WriteDirectory({"Abbott, Helen|555-0143|"});
  WriteCard("b.vcf", PhoneCard("b", "Baker, Tom", "555-0199"));
  WriteCard("c.vcf", PhoneCard("c", "Carter, Amy", "555-0110"));
  // The directory holds one entry and may hold two, so there is one place for two new cards. Baker
  // gets it, and Carter is reported, which does not make the sync fail.
  const Result r = Sync({"--size", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Directory(), (std::vector<std::string>{"Abbott, Helen|555-0143|", "Baker, Tom|555-0199|"}));
  EXPECT_NE(r.err.find("c.vcf: \"Carter, Amy\" does not fit: the directory holds at most 2 entries"),
            std::string::npos) << r.err;
}

TEST_F(SyncTest, RefusalsChangeNothing) {
  WriteDirectory({"Abbott, Helen|555-0143|"});
  SyncOk();
  const std::string dirBytes = dir_.Read("HOME.DIR"), state = dir_.Read("HOME.SYN");
  const std::map<std::string, std::string> cards = Cards();
  // Leaves a change waiting to be synced. Otherwise the cards would stay the same after a refused
  // run and after a completed one, and comparing them would prove nothing.
  WriteDirectory({"Abbott, Helen|555-0143|", "Baker, Tom|555-0199|"});
  const std::string changed = dir_.Read("HOME.DIR");

  {
    // A tx66 that has the directory open for writing holds its lock.
    DosFiles tx66;
    // The lock is held by an object of this block, so it covers this one sync and not those
    // further down.
    ASSERT_EQ(tx66.LockFile(Dir()), 0);
    const Result r = Sync();
    // A directory in use has a status of its own, apart from the 1 of the other refusals, so a
    // caller can tell it from them.
    EXPECT_EQ(r.status, 75);
    EXPECT_NE(r.err.find("is in use"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Cards(), cards);
  // A state of another folder.
  const Result other = [&] {
    std::vector<std::string> args = {"sync", Dir(), dir_.File("elsewhere")};
    std::istringstream in;
    std::ostringstream out, err;
    return Result{txport::Run(args, in, out, err), err.str()};
  }();
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("is the state of a sync with " + Folder()), std::string::npos) << other.err;
  // The refusal comes before anything is created: the other folder is not made, although a first
  // sync would make it.
  EXPECT_FALSE(fs::exists(dir_.File("elsewhere")));
  // The folder gone after a sync: not taken for every card deleted.
  fs::rename(Folder(), dir_.File("moved"));
  // Since the state knows of a synced card, an absent folder is an error here. Treating it as
  // empty would delete Abbott from the directory.
  EXPECT_EQ(Sync().status, 1);
  EXPECT_EQ(dir_.Read("HOME.DIR"), changed);
  EXPECT_EQ(dir_.Read("HOME.SYN"), state);
  fs::rename(dir_.File("moved"), Folder());
  // A broken state file.
  dir_.Write("HOME.SYN", "TELOX SYNC 1\nFOLDER\t" + Folder() + "\nCARD\tu\n");
  const Result broken = Sync();
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("HOME.SYN:3: not a line of a sync state file"), std::string::npos) << broken.err;
  EXPECT_EQ(Cards(), cards);
  EXPECT_EQ(dirBytes.size() + DirectoryRecord::RecordLength, changed.size());
}

// A wrong file under the directory's name, or a folder emptied, deletes
// nothing on the other side without --force.
TEST_F(SyncTest, AMassDeletionAsksFirst) {
  const std::vector<std::string> four = {"Abbott, Helen|555-0143|", "Baker, Tom|555-0199|", "Carter, Amy|555-0110|",
                                         "Dunn, Ed|555-0120|"};
  const struct {
    const char* what;
    std::vector<std::string> directory;  // put under the name after the first sync
    bool older;                          // with a time before that sync's
    bool emptyFolder;
    int status;
    std::string report;
    size_t entries, cards;               // after the sync
  } cases[] = {
      {"another directory", {"Young, Yves|555-0177|", "Zimmer, Ada|555-0190|"}, false, false, 0,
       "is not the directory file of the last sync", 6, 6},
      {"most entries deleted", {"Abbott, Helen|555-0143|"}, false, false, 0,
       "is not the directory file of the last sync", 4, 4},
      {"an old backup put back", {"Abbott, Helen|555-0143|", "Baker, Tom|555-0199|", "Carter, Amy|555-0110|"}, true,
       false, 0, "is not the directory file of the last sync", 4, 4},
      {"the folder emptied", four, false, true, 1,
       "the sync would delete 4 of the 4 entries of " + Dir() + "; nothing was done (--force deletes them)", 4, 0},
  };
  for (const auto& c : cases) {
    fs::remove_all(Folder());
    fs::remove(dir_.File("HOME.SYN"));
    WriteDirectory(four);
    SyncOk();
    if (c.older) fs::last_write_time(Dir(), fs::last_write_time(Dir()) - std::chrono::hours(1));
    WriteDirectory(c.directory);
    if (c.older) fs::last_write_time(Dir(), fs::last_write_time(Dir()) - std::chrono::hours(2));
    if (c.emptyFolder) {
      for (const auto& [file, bytes] : Cards()) fs::remove(CardPath(file));
    }
    const Result r = Sync();
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.report), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_EQ(Directory().size(), c.entries) << c.what;
    EXPECT_EQ(Cards().size(), c.cards) << c.what;
    // --force takes the file for the directory of the last sync.
    const Result forced = Sync({"--force"});
    EXPECT_EQ(forced.status, 0) << c.what << "\n" << forced.err;
  }
  // Forced, the emptied folder empties the directory.
  EXPECT_EQ(Directory().size(), 0u);
}

// The sync reads and writes only plain files of its folder.
TEST_F(SyncTest, LinksAndOtherFilesThatAreNotPlainAreLeftAlone) {
  WriteDirectory({"Abbott, Helen|555-0143|", "Baker, Tom|555-0199|"});
  SyncOk();
  const std::string baker = CardWith("FN:Baker");
  // A private card outside the folder, linked in; a FIFO; a known card
  // replaced by a link.
  dir_.Write("private.vcf", PhoneCard("p", "Private, Pat", "555-0000"));
  fs::permissions(dir_.File("private.vcf"), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(dir_.File("private.vcf"), CardPath("link.vcf"));
  ASSERT_EQ(::mkfifo(CardPath("fifo.vcf").c_str(), 0600), 0);
  fs::remove(CardPath(baker));
  fs::create_symlink(dir_.File("private.vcf"), CardPath(baker));
  WriteDirectory({"Abbott, Helen|555-0143|", "Baker, Tom|555-0199|changed"});
  for (int round = 0; round < 2; ++round) {
    const Result r = Sync();
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& file : {std::string("link.vcf"), std::string("fifo.vcf"), baker}) {
      EXPECT_NE(r.err.find(file + ": not a plain file (a symbolic link or the like); left as it is"),
                std::string::npos) << file << "\n" << r.err;
    }
    EXPECT_EQ(Directory(), (std::vector<std::string>{"Abbott, Helen|555-0143|", "Baker, Tom|555-0199|changed"}));
  }
  EXPECT_TRUE(fs::is_symlink(CardPath("link.vcf")));
  EXPECT_TRUE(fs::is_symlink(CardPath(baker)));
  EXPECT_TRUE(fs::is_fifo(CardPath("fifo.vcf")));
  EXPECT_EQ(dir_.Read("private.vcf"), PhoneCard("p", "Private, Pat", "555-0000"));
  EXPECT_EQ(CardWith("Private"), "");  // no copy of it in the folder
}

TEST_F(SyncTest, CardsTakeTheFoldersPermissionsAndNeverLooserThanBefore) {
  const mode_t mask = ::umask(022);
  auto mode = [&](const std::string& file) { return fs::status(CardPath(file)).permissions() & fs::perms::all; };
  using P = fs::perms;
  fs::permissions(Folder(), P::owner_all);
  WriteDirectory({"Abbott, Helen|555-0143|", "Baker, Tom|555-0199|"});
  SyncOk();
  EXPECT_EQ(mode(CardWith("FN:Abbott")), P::owner_read | P::owner_write);
  // An open folder; Baker's card made private by its owner stays private
  // when it is rewritten.
  fs::permissions(Folder(), P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec);
  const std::string baker = CardWith("FN:Baker");
  WriteDirectory({"Abbott, Helen|555-0143|", "Baker, Tom|555-0199|changed", "Carter, Amy|555-0110|"});
  SyncOk();
  EXPECT_EQ(mode(baker), P::owner_read | P::owner_write);
  EXPECT_EQ(mode(CardWith("FN:Carter")), P::owner_read | P::owner_write | P::group_read | P::others_read);
  ::umask(mask);
}

TEST_F(SyncTest, DeadWritersTemporariesAreRemoved) {
  WriteDirectory({"Abbott, Helen|555-0143|"});
  // A process number no process has now: a child that ended.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child), live = std::to_string(::getppid());
  const char* const kept[] = {".a.vcf.tmp", ".notes.txt"};
  const std::vector<std::string> gone = {".a.vcf.tmp" + dead + "-0", ".b.vcf.tmp" + dead};
  for (const std::string& f : gone) WriteCard(f, "x");
  const std::string liveOne = ".c.vcf.tmp" + live + "-3";
  WriteCard(liveOne, "x");
  for (const char* f : kept) WriteCard(f, "x");
  SyncOk();
  for (const std::string& f : gone) EXPECT_FALSE(fs::exists(CardPath(f))) << f;
  EXPECT_TRUE(fs::exists(CardPath(liveOne)));
  for (const char* f : kept) EXPECT_TRUE(fs::exists(CardPath(f))) << f;
}

// What a CardDAV sync tool hands `txport resolve`: the two versions of a
// card that changed on both sides, in two files it compares afterwards.
TEST_F(SyncTest, AConflictResolvedOnTheWayCarriesBothVersionsAndTheNextSyncKeepsBoth) {
  WriteDirectory({"Abbott, Helen|555-0143|", "Baker, Tom|555-0199|"});
  SyncOk();
  const std::string abbott = CardWith("FN:Abbott");
  const std::string uid = UidIn(abbott);
  // This machine's version (in the folder and the directory) and another
  // machine's, with a comma and a semicolon to escape, and LF line ends as
  // the sync tool may hand them over.
  WriteDirectory({"Abbott, Helen|555-0143|moved", "Baker, Tom|555-0199|"});
  SyncOk();
  const std::string mine = Cards()[abbott];
  const std::string theirsCard = PhoneCard(uid, "Abbott, Helen", "555-0002", "new; office");
  std::string theirs = theirsCard;
  for (size_t at; (at = theirs.find('\r')) != std::string::npos;) theirs.erase(at, 1);
  dir_.Write("a", mine);
  dir_.Write("b", theirs);
  std::istringstream in;
  std::ostringstream out, err;
  ASSERT_EQ(txport::Run({"resolve", dir_.File("a"), dir_.File("b")}, in, out, err), 0) << err.str();
  const std::string resolved = dir_.Read("a");
  EXPECT_EQ(dir_.Read("b"), resolved);
  // B's card as it was (its lines ended by CR LF), A's in full before the end.
  const size_t end = theirsCard.size() - std::string("END:VCARD\r\n").size();
  EXPECT_EQ(resolved.substr(0, end), theirsCard.substr(0, end));
  EXPECT_EQ(resolved.substr(end, 47), "X-TELOX-CONFLICT:BEGIN:VCARD\\nVERSION:3.0\\nUID:");
  EXPECT_NE(resolved.find("FN:Abbott\\\\"), std::string::npos) << resolved;
  // Resolving the result again with either version adds nothing.
  for (const std::string& other : {mine, theirs}) {
    dir_.Write("a", other);
    ASSERT_EQ(txport::Run({"resolve", dir_.File("a"), dir_.File("b")}, in, out, err), 0) << err.str();
    EXPECT_EQ(dir_.Read("a"), resolved);
  }

  // The sync tool puts the card into the folder; the next sync keeps both.
  WriteCard(abbott, resolved);
  const Result r = Sync();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Directory(), (std::vector<std::string>{"Abbott, Helen|555-0002|new; office", "Baker, Tom|555-0199|",
                                                   "Abbott, Helen|555-0143|Conflict copy: moved"}));
  EXPECT_NE(r.err.find("1 conflict"), std::string::npos) << r.err;
  EXPECT_EQ(Cards()[abbott], theirsCard);
  const std::string copy = Cards()[CardWith("NOTE:Conflict copy:")];
  EXPECT_NE(copy.find("TEL:555-0143"), std::string::npos) << copy;
  EXPECT_EQ(copy.find("X-TELOX-CONFLICT"), std::string::npos) << copy;
  EXPECT_NE(Sync().err.find(": in step; 3 entries"), std::string::npos);

  // Another machine's copy of the same conflict, come with the card: one copy.
  WriteDirectory({"Abbott, Helen|555-0002|new; office", "Baker, Tom|555-0199|"});
  fs::remove(CardPath(CardWith("NOTE:Conflict copy:")));
  SyncOk();
  WriteCard(abbott, resolved);
  WriteCard("other-machine.vcf", copy);
  const Result once = Sync();
  ASSERT_EQ(once.status, 0) << once.err;
  EXPECT_EQ(Directory(), (std::vector<std::string>{"Abbott, Helen|555-0002|new; office", "Baker, Tom|555-0199|",
                                                   "Abbott, Helen|555-0143|Conflict copy: moved"}));
  EXPECT_NE(Sync().err.find(": in step; 3 entries"), std::string::npos);
}

TEST_F(SyncTest, ResolveRefusesWhatIsNotACard) {
  const std::string card = PhoneCard("a", "Abbott, Helen", "555-0143");
  const struct {
    std::string a, b;
  } cases[] = {{"not a card\n", card}, {card, "not a card\n"}, {card, "BEGIN:VCARD\r\nFN:x\r\n"}};
  for (const auto& c : cases) {
    dir_.Write("a", c.a);
    dir_.Write("b", c.b);
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(txport::Run({"resolve", dir_.File("a"), dir_.File("b")}, in, out, err), 1);
    EXPECT_NE(err.str().find("not a vCard; nothing was changed"), std::string::npos) << err.str();
    EXPECT_EQ(dir_.Read("a"), c.a);
    EXPECT_EQ(dir_.Read("b"), c.b);
  }
}

TEST(SyncState, TextRoundTrip) {
  txport::SyncState s;
  s.folder = "/home/ann/cards 100%";
  txport::SyncedCard c;
  c.uid = "uid\twith\ttabs";
  c.file = "f\xC3\xA9.vcf";
  c.hash = 0x0123456789ABCDEFull;
  c.record.SetField(1, "M\x81ller, Ann");
  c.record.SetField(6, std::string("a\nb\x7F", 4));
  c.stamp = 0xFEDCBA9876543210ull;
  s.directoryPrint = 1;
  s.folderPrint = ~0ull;
  s.cards = {c, txport::SyncedCard{"2", "2.vcf", 0, 0, {}}};
  const std::string text = txport::StateText(s);
  EXPECT_EQ(text.substr(0, text.find("CARD\t2")),
            "TELOX SYNC 1\nFOLDER\t/home/ann/cards 100%25\nPRINTS\t0000000000000001\tFFFFFFFFFFFFFFFF\n"
            "CARD\tuid%09with%09tabs\tf%C3%A9.vcf\t0123456789ABCDEF\tFEDCBA9876543210\tM%81ller, Ann\t\t\t\t\t"
            "a%0Ab%7F\n");
  txport::SyncState back;
  std::string error;
  ASSERT_TRUE(txport::ParseState(text, "S", back, error)) << error;
  EXPECT_EQ(back.folder, s.folder);
  EXPECT_EQ(back.directoryPrint, 1u);
  EXPECT_EQ(back.folderPrint, ~0ull);
  ASSERT_EQ(back.cards.size(), 2u);
  EXPECT_EQ(back.cards[0].uid, c.uid);
  EXPECT_EQ(back.cards[0].file, c.file);
  EXPECT_EQ(back.cards[0].hash, c.hash);
  EXPECT_EQ(back.cards[0].stamp, c.stamp);
  EXPECT_EQ(back.cards[0].record, c.record);

  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"", "S:1: not a sync state file"},
      {"TELOX SYNC 1\n", "S:1: no FOLDER line"},
      {"TELOX SYNC 1\nFOLDER\t/f\nCARD\tu\tf\t12\t0123456789ABCDEF\ta\tb\tc\td\te\tf\n", "S:3: a bad hash"},
      {"TELOX SYNC 1\nFOLDER\t/f\nCARD\tu\tf\t0123456789ABCDEF\tx123456789ABCDEF\ta\tb\tc\td\te\tf\n",
       "S:3: a bad stamp"},
      {"TELOX SYNC 1\nFOLDER\t/f\nCARD\tu\tf\t0123456789ABCDEF\t0123456789ABCDEF\ta%4\tb\tc\td\te\tf\n",
       "S:3: a bad field"},
      {"TELOX SYNC 1\nFOLDER\t/f\nCARD\t\tf\t0123456789ABCDEF\t0123456789ABCDEF\ta\tb\tc\td\te\tf\n",
       "S:3: a bad UID"},
      // CR, CR LF and LF each end a line; an empty line still counts.
      {"TELOX SYNC 1\r\nFOLDER\t/f\r\rCARD\tu\n", "S:4: not a line of a sync state file"},
      {"TELOX SYNC 1\nFOLDER\t/f\nCARD\tu\tf\t0123456789ABCDEF\t0123456789ABCDEF\ta\tb\tc\td\te\tf\textra\n",
       "S:3: not a line of a sync state file"},
      {"TELOX SYNC 1\rPRINTS\t0123456789ABCDEF\t0123456789ABCDEF", "S:2: no FOLDER line"},
  };
  for (const auto& b : bad) {
    for (const txport::StateCards cards : {txport::StateCards::Kept, txport::StateCards::Checked}) {
      EXPECT_FALSE(txport::ParseState(b.text, "S", back, error, cards)) << b.text;
      EXPECT_EQ(error.substr(0, std::string(b.error).size()), b.error) << b.text;
    }
  }

  // Checked, every card line is read and none is kept.
  ASSERT_TRUE(txport::ParseState(text, "S", back, error, txport::StateCards::Checked)) << error;
  EXPECT_EQ(back.folder, s.folder);
  EXPECT_EQ(back.folderPrint, ~0ull);
  EXPECT_TRUE(back.cards.empty());
}

TEST(ConflictCard, MayCarryConflictFindsThePropertyAnywhereInAnyCase) {
  const struct {
    std::string bytes;
    bool carries;
  } cases[] = {
      {"X-TELOX-CONFLICT:BEGIN:VCARD", true},
      {"BEGIN:VCARD\r\nx-telox-Conflict:x\r\nEND:VCARD\r\n", true},
      {"item1.X-TELOX-CONFLICT:x", true},
      {"--X-X-TELOX-CONFLICT", true},  // dashes before it, and one more inside the search
      {"UID:1-2-3\r\nX-TELOX-CONFLICT", true},  // at the very end
      {"X-TELOX-CONFLIC", false},
      {"X-TELOX-PHONE:C555-0100\r\nX-TELOX-RECORD:1\r\n", false},
      {"-", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(txport::MayCarryConflict(c.bytes), c.carries) << c.bytes;
}

}  // namespace
