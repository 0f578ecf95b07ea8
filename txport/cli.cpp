// The txport command line.
#include "txport/cli.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <bit>
#include <charconv>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>

#include "formats/log_line.h"
#include "formats/sort_key.h"
#include "formats/text.h"
#include "formats/version.h"
#include "platform/file_lock.h"
#include "platform/host_paths.h"
#include "txport/charset.h"
#include "txport/csv.h"
#include "txport/directory_io.h"
#include "txport/entries.h"
#include "txport/input.h"
#include "txport/log_csv.h"
#include "txport/output.h"
#include "txport/sync.h"
#include "txport/vcard.h"

namespace txport {
namespace {

// The size limit import and sync use when --size is not given. Help spells out this 500 as plain
// text in two places, so a change here needs a change there.
constexpr int DefaultSize = 500;
constexpr int MostEntries = 32766;  // the largest directory tx66 loads
// Limits what one Report call prints and how many overflow texts ImportedEntries keeps; an import
// with thousands of entries too many holds the first 100 texts and a count.
constexpr size_t MostMessages = 100;

// Printed to the error stream after a usage error and at the head of --help. It is text only: what
// is accepted is decided by the lists each command passes to ParseWords, so both must change
// together.
const char* const Usage =
    "usage: txport export DIRECTORY [-f vcard|vcard4|vdir|csv] [-o FILE|FOLDER] [--force] [--sort N]\n"
    "                     [--prefixes TELOX.CFG]\n"
    "       txport import FILE|FOLDER... -d DIRECTORY [--size N] [-f vcard|csv] [--no-header]\n"
    "                     [--map FIELD=COLUMN,...] [--note-from org,email,url,bday,title,tel]\n"
    "                     [--charset CHARSET] [--prefixes TELOX.CFG] [--keep-duplicates] [--dry-run]\n"
    "       txport log TELOX.LOG [--from mmddyyyy] [--to mmddyyyy] [--totals] [-o FILE] [--force]\n"
    "       txport sync DIRECTORY FOLDER [--size N]\n"
    "       txport --help | --version\n";

const char* const Help =
    "Exchanges TELOX directory files (NAME.DIR) with the address books people use,\n"
    "and writes the call log as CSV.\n"
    "\n"
    "export DIRECTORY   writes the entries, in file order or --sort N (1 name, 2-4 address\n"
    "                   line, 5 number, 6 note), to standard output or -o.\n"
    "  -f vcard         vCard 3.0, one card per entry (the default)\n"
    "  -f vcard4        vCard 4.0\n"
    "  -f vdir          a folder of cards (-o FOLDER needed): one UID.vcf per entry\n"
    "  -f csv           Name,Address1,Address2,Address3,Phone,Stored phone,Note\n"
    "  --prefixes CFG   the prefixes A to J from this TELOX.CFG (else the one beside\n"
    "                   the directory file)\n"
    "  -o FILE          a plain file (or none yet), never an input; \"-\" is standard\n"
    "                   output. The old file stays as NAME.BAK unless --force.\n"
    "  Each card has a UID derived from the name and the entry's place among the\n"
    "  entries of that name (the same on every export); TEL is the number as tx66\n"
    "  dials it, X-TELOX-PHONE the number as stored when the prefixes change it.\n"
    "\n"
    "import FILE|FOLDER... -d DIRECTORY   adds vCard (2.1, 3.0, 4.0) and CSV contacts,\n"
    "                   \"-\" for standard input, every *.vcf of a folder; the directory\n"
    "                   file is created when it does not exist. Any error imports nothing.\n"
    "  --size N         the most entries the directory may hold (default 500)\n"
    "  -f vcard|csv     the input format (else recognised from the contents)\n"
    "  --no-header      the CSV has no header row: columns by number with --map\n"
    "  --map F=C,...    the column of field F (Name, Address1-3, Phone, Note): a\n"
    "                   column name, or numbers from 1 (Name=2+1 joins two cells)\n"
    "  --note-from ...  fills an empty note from org, email, url, bday, title or tel\n"
    "                   (another number), the first the contact has\n"
    "  --charset CS     the input's character set when it is not UTF-8\n"
    "  --prefixes CFG   the prefixes that tell a changed TEL from our own X-TELOX-PHONE\n"
    "  --keep-duplicates  adds entries identical to one already there (else skipped)\n"
    "  --dry-run        prints the entries as CSV and changes nothing\n"
    "  What does not fit an entry (e-mail, other numbers ...) is reported per entry.\n"
    "\n"
    "log TELOX.LOG      the calls as CSV (Start,Seconds,Name,Number,Notes); --from and\n"
    "                   --to (mmddyyyy) choose dates, --totals sums per name and number.\n"
    "\n"
    "sync DIRECTORY FOLDER   keeps the directory and a folder of cards (one UID.vcf\n"
    "                   each, as a CardDAV sync tool keeps it) in step both ways: what\n"
    "                   was added, changed or deleted on either side since the last\n"
    "                   sync goes to the other; an entry changed on both keeps both\n"
    "                   versions (the folder's as a \"Conflict copy: \" entry). The state\n"
    "                   is NAME.SYN beside the directory.\n"
    "  --size N         the most entries the directory may hold (default 500)\n"
    "\n"
    "Exit status: 0 done, 1 an error (a message names the file and line), 2 a wrong\n"
    "command line or an -o that is not a plain file or is an input, 75 the directory\n"
    "(or the -o file) is in use by a tx66 (sync: try again later).\n"
    "See txport(1).\n";

// Thrown for a wrong command line and caught in Run, which prints the text with Usage and answers
// ExitUsage. The commands throw it while they check their words, before they lock, open or read a
// file.
struct UsageError {
  std::string text;
};

// The words of a command: options (with their values) and operands.
struct Words {
  // A flag is stored with an empty value. An option given twice keeps its last value, so a second
  // --map replaces the first instead of adding to it.
  std::map<std::string, std::string> options;  // by long name
  std::vector<std::string> operands;
  bool Has(const std::string& name) const { return options.count(name) != 0; }
  // The answer is empty for an absent option, for a flag and for an option with an empty value
  // alike; a caller that must tell these apart asks Has.
  std::string Get(const std::string& name) const {
    const auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
  }
};

// Splits the words after the command. `withValue` and `flags` name the
// options the command knows (long names; -f, -o and -d stand for format,
// output and directory).
Words ParseWords(const std::vector<std::string>& args, const std::vector<std::string>& withValue,
                 const std::vector<std::string>& flags) {
  // The short forms are looked up as whole words, so -o FILE is understood and -oFILE is an
  // unknown option.
  static const std::map<std::string, std::string> shortNames = {{"-f", "format"}, {"-o", "output"}, {"-d", "directory"}};
  auto known = [](const std::vector<std::string>& list, const std::string& n) {
    return std::find(list.begin(), list.end(), n) != list.end();
  };
  Words w;
  bool optionsEnd = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is an operand, since import reads it as standard input. After "--" every word is
    // one, so a file whose name starts with a dash can be given.
    if (optionsEnd || a == "-" || a.empty() || a[0] != '-') {
      w.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnd = true;
      continue;
    }
    std::string name, value;
    bool hasValue = false;
    if (const auto s = shortNames.find(a); s != shortNames.end()) {
      name = s->second;
    } else if (a.rfind("--", 0) == 0) {
      name = a.substr(2);
      // Splits at the first = only: --map=Name=2+1 gives the name map and the value Name=2+1.
      if (const size_t eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.erase(eq);
        hasValue = true;
      }
    } else {
      throw UsageError{"unknown option " + a};
    }
    if (known(flags, name)) {
      if (hasValue) throw UsageError{"--" + name + " takes no value"};
      w.options[name] = "";
    } else if (known(withValue, name)) {
      if (!hasValue) {
        // The next word is the value whatever it looks like, which is how -o - reaches the
        // command. The reference a still names the option after i has moved on, and the message
        // relies on that.
        if (++i >= args.size()) throw UsageError{a + " needs a value"};
        value = args[i];
      }
      w.options[name] = value;
    } else {
      throw UsageError{"unknown option " + a};
    }
  }
  return w;
}

int IntegerOption(const Words& w, const std::string& name, int low, int high, int fallback) {
  if (!w.Has(name)) return fallback;
  const std::string v = w.Get(name);
  int n = 0;
  // from_chars takes no leading blank or plus sign and stops at the first character that is no
  // digit, so the end pointer must be checked too: 12x parses as 12 but leaves the x, and is
  // refused. An empty value or one too large for an int comes back as an error code.
  const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < low || n > high) {
    throw UsageError{"--" + name + " must be a number from " + std::to_string(low) + " to " + std::to_string(high)};
  }
  return n;
}

// Vcard4 and Vdir can come from an export only. Guess cannot be typed: it is the fallback of
// import, and ReadContacts settles it for each input from the contents.
enum class Format { Vcard, Vcard4, Vdir, Csv, Guess };

Format FormatOption(const Words& w, Format fallback, bool exporting) {
  if (!w.Has("format")) return fallback;
  const std::string f = Upper(w.Get("format"));
  if (f == "VCARD" || f == "VCF" || f == "VCARD3") return Format::Vcard;
  if (f == "CSV") return Format::Csv;
  if (exporting && f == "VCARD4") return Format::Vcard4;
  if (exporting && f == "VDIR") return Format::Vdir;
  throw UsageError{exporting ? "-f must be vcard, vcard4, vdir or csv" : "-f must be vcard or csv"};
}

// The comma-separated items of an option.
std::vector<std::string> Items(const std::string& list) {
  // Starting with one item means the result is never empty and empty pieces are kept: a,,b gives
  // a, an empty item and b, and an empty list gives one empty item. Both users, --map and
  // --note-from, refuse an empty item as a usage error.
  std::vector<std::string> items(1);
  for (char c : list) {
    if (c == ',') items.emplace_back();
    else items.back() += c;
  }
  return items;
}

// Prints messages, at most MostMessages of them.
void Report(std::ostream& err, const Messages& messages) {
  // With 130 messages the first 100 are printed, then "... and 30 more". Messages can quote file
  // names and texts from the input, hence TerminalSafe.
  for (size_t i = 0; i < messages.size() && i < MostMessages; ++i) err << "txport: " << TerminalSafe(messages[i]) << "\n";
  if (messages.size() > MostMessages) {
    err << "txport: ... and " << messages.size() - MostMessages << " more\n";
  }
}

// "1 entry", "2 entries".
std::string Entries(size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

// Reports an error; answers the exit status of one.
int Fail(std::ostream& err, const std::string& error) {
  err << "txport: " << TerminalSafe(error) << "\n";
  return ExitError;
}

// True when the command writes to -o FILE rather than standard output.
bool ToFile(const Words& w) { return w.Has("output") && w.Get("output") != "-"; }

// Opens -o FILE before the command reads anything, with the command's inputs
// (which it may not be). Answers ExitOk, or the status of the refusal with its
// message given.
int OpenOutput(const Words& w, std::vector<std::string> inputs, OutputFile& file, std::ostream& err) {
  std::string error;
  const int status = file.Open(w.Get("output"), {std::move(inputs), w.Has("force")}, error);
  if (status != ExitOk) Fail(err, error);
  return status;
}

// Writes a result to the -o file (when open) or to `out`.
bool Emit(const std::string& text, OutputFile& file, std::ostream& out, std::ostream& err) {
  std::string error;
  // A file that was never opened stands for standard output; the dry run of import passes such a
  // file on purpose. Commit runs only when the whole text was written.
  if (file.IsOpen()) {
    if (file.Write(text, error) && file.Commit(error)) return true;
    Fail(err, error);
    return false;
  }
  out << text;
  // The flush comes before the test, since a full disk or a closed pipe may show only when the
  // buffered text is really written.
  out.flush();
  if (out) return true;
  err << "txport: standard output: write failed\n";
  return false;
}

// --- export ---

// The TELOX.CFG beside a directory file, whose prefixes an export reads.
std::string ConfigBeside(const DirectoryFiles& dir) {
  // Export also lists this path among its inputs, so that -o cannot be the configuration it is
  // about to read.
  return hostpath::Join(hostpath::Parent(dir.Path()), "TELOX.CFG");
}

// Where an export goes: standard output, or a file put in place when it is
// complete; written in pieces of about PieceBytes.
class ExportOutput {
 public:
  // A threshold, not a limit: the caller appends whole entries to Piece and calls Flush after
  // each, and the piece goes out once it has reached 65536 bytes.
  static constexpr size_t PieceBytes = 1 << 16;
  ExportOutput(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  // Opens -o FILE (see OpenOutput); answers its status.
  int Open(const Words& w, std::vector<std::string> inputs) {
    toFile_ = ToFile(w);
    if (toFile_)
      if (const int status = OpenOutput(w, std::move(inputs), file_, err_)) return status;
    // Reserves 81920 bytes, because the entry that crosses the threshold is appended before the
    // flush. As long as it fits in the extra 16384 bytes, the string need not grow.
    piece_.reserve(PieceBytes + PieceBytes / 4);
    return ExitOk;
  }
  std::string& Piece() { return piece_; }
  // Writes the piece when it is full (or at the end).
  bool Flush(bool always = false) {
    if (piece_.size() < PieceBytes && !always) return true;
    std::string error;
    if (toFile_) {
      if (!file_.Write(piece_, error)) return Fail(error);
    } else {
      out_.write(piece_.data(), static_cast<std::streamsize>(piece_.size()));
      if (!out_) return Fail("standard output: write failed");
    }
    piece_.clear();
    return true;
  }
  // Must end every successful export: it writes the last piece, however short, and only then
  // commits the file. An export that returns earlier does not commit, so a partial file is not put
  // in place.
  bool Close() {
    if (!Flush(true)) return false;
    std::string error;
    if (toFile_) return file_.Commit(error) || Fail(error);
    out_.flush();
    return out_ || Fail("standard output: write failed");
  }

 private:
  bool Fail(const std::string& error) {
    // Qualified because this member hides the free function of the same name. It answers false, so
    // that Flush and Close can report and return in one expression.
    txport::Fail(err_, error);
    return false;
  }
  std::ostream& out_;
  std::ostream& err_;
  bool toFile_ = false;
  OutputFile file_;
  std::string piece_;
};

int Export(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Words w = ParseWords(args, {"format", "output", "sort", "prefixes"}, {"force"});
  if (w.operands.size() != 1) throw UsageError{"export takes one directory file"};
  const Format format = FormatOption(w, Format::Vcard, true);
  const int sortType = IntegerOption(w, "sort", sortorder::Unsorted, sortorder::Highest, sortorder::Unsorted);
  // ToFile is false for -o - too, so a folder export to standard output is refused along with one
  // that has no -o.
  if (format == Format::Vdir && !ToFile(w)) {
    throw UsageError{"-f vdir needs the folder: -o FOLDER"};
  }

  DirectoryFiles dir(w.operands[0]);
  std::string error;
  CardFolder folder;
  ExportOutput output(out, err);
  // The output first: nothing is read before it is known to be writable.
  if (format == Format::Vdir) {
    if (const int status = folder.Open(w.Get("output"), error)) {
      Fail(err, error);
      return status;
    }
  } else if (const int status = output.Open(w, {w.operands[0], w.Has("prefixes") ? w.Get("prefixes") : ConfigBeside(dir)})) {
    return status;
  }
  PrefixTexts prefixes;
  if (w.Has("prefixes")) {
    // Only a file named with --prefixes can stop the export here; for the one beside the directory
    // no failure is looked at.
    if (!ReadPrefixes(w.Get("prefixes"), prefixes, error)) return Fail(err, error);
  } else {
    dir.PrefixesBeside(prefixes);
  }

  // Each entry as it is read, in file order; in sort order the entries are
  // gathered first.
  CardOptions card;
  card.version = format == Format::Vcard4 ? VcardVersion::V4 : VcardVersion::V3;
  // Next must see each entry once and in file order, because a UID depends on the entry's place
  // among those of the same name. The sorted branch therefore collects all UIDs before it
  // reorders, and an entry has the same UID whatever --sort says.
  EntryUids uids;
  std::string cardText;
  int place = 0;
  bool ok = true;
  // Both branches below call this for each entry. After a failure it does nothing more while the
  // walk over the entries goes on; the error has been reported by then, and ok carries the failure
  // to the end.
  auto write = [&](const DirectoryRecord& e, const std::string& uid, int entryPlace) {
    if (!ok) return;
    if (format == Format::Csv) {
      output.Piece() += DirectoryCsvRow(e, prefixes);
    } else if (format == Format::Vdir) {
      // The place in the file, counted from 1, not the place in the sort order. Importing the
      // folder uses it to bring the cards back into their old order.
      card.place = entryPlace;
      cardText.clear();
      AppendVcard(cardText, e, uid, prefixes, card);
      if (!folder.Put(uid, cardText, error)) {
        Fail(err, error);
        ok = false;
      }
      return;
    } else {
      AppendVcard(output.Piece(), e, uid, prefixes, card);
    }
    ok = output.Flush();
  };

  if (format == Format::Csv) output.Piece() += DirectoryCsvHeader();

  if (!sortorder::Sorts(sortType)) {
    if (!dir.Scan([&](const DirectoryRecord& e) { write(e, uids.Next(e), ++place); }, error)) return Fail(err, error);
  } else {
    DirectoryContents contents;
    if (!dir.Read(contents, false, error)) return Fail(err, error);
    std::vector<std::string> keys, entryUids;
    keys.reserve(contents.entries.size());
    for (const DirectoryRecord& e : contents.entries) {
      keys.push_back(sortorder::KeyOf(sortType, e, prefixes));
      entryUids.push_back(uids.Next(e));
    }
    for (int i : sortorder::DisplayOrder(keys)) {
      // DisplayOrder gives indexes into the keys, which run in file order. The entry at index 4 is
      // thus written with its own UID and place 5, wherever it sorts.
      write(contents.entries[static_cast<size_t>(i)], entryUids[static_cast<size_t>(i)], i + 1);
    }
  }
  // The failing write has given its message, so only the status is left. Returning here passes by
  // Close and Commit.
  if (!ok) return ExitError;
  if (format != Format::Vdir) return output.Close() ? ExitOk : ExitError;
  if (!folder.Commit(error)) return Fail(err, error);
  err << "txport: " << TerminalSafe(w.Get("output")) << ": " << folder.Written() << " cards written, "
      << folder.Unchanged() << " unchanged";
  if (const size_t others = folder.Others()) err << "; " << others << " other cards left as they are";
  err << "\n";
  return ExitOk;
}

// --- import ---

struct ImportOptions {
  Format format = Format::Guess;
  CsvOptions csv;
  std::vector<NoteSource> noteFrom;
  std::string charset;
};

ImportOptions ImportOptionsOf(const Words& w) {
  ImportOptions o;
  o.format = FormatOption(w, Format::Guess, false);
  o.charset = w.Get("charset");
  o.csv.header = !w.Has("no-header");
  if (w.Has("map")) {
    for (const std::string& item : Items(w.Get("map"))) {
      const size_t eq = item.find('=');
      // Both sides must be there. The field ends at the first =, so Name=2+1 maps Name to 2+1. As
      // Items has split at the commas, a column name that contains one cannot be given.
      if (eq == std::string::npos || eq == 0 || eq + 1 == item.size()) {
        throw UsageError{"--map wants FIELD=COLUMN, not " + item};
      }
      o.csv.map[item.substr(0, eq)] = item.substr(eq + 1);
    }
  }
  if (w.Has("note-from")) {
    static const std::pair<const char*, NoteSource> sources[] = {
        {"ORG", NoteSource::Org},        {"EMAIL", NoteSource::Email}, {"URL", NoteSource::Url},
        {"BDAY", NoteSource::Birthday},  {"TITLE", NoteSource::Title}, {"TEL", NoteSource::OtherPhone}};
    for (const std::string& item : Items(w.Get("note-from"))) {
      const std::string u = Upper(item);
      const auto it = std::find_if(std::begin(sources), std::end(sources), [&](const auto& s) { return u == s.first; });
      if (it == std::end(sources)) throw UsageError{"--note-from takes org, email, url, bday, title and tel, not " + item};
      // The order typed is kept, because the first source a contact has is the one that fills its
      // note.
      o.noteFrom.push_back(it->second);
    }
  }
  // Both readers need the list: ReadVcards takes it as an argument, ReadCsvContacts finds it in
  // its options.
  o.csv.noteFrom = o.noteFrom;
  return o;
}

// The entries an import adds: their records one after the other in the new
// directory file's bytes, the entries already there and those given twice
// left out, and the report of what changed.
class ImportedEntries {
 public:
  // The bytes must already hold the header record and the existing records. They and the prefixes
  // must outlive this object, which keeps references to both. `room` is how many entries may still
  // be added.
  ImportedEntries(std::string& bytes, size_t existing, size_t room, bool keepDuplicates, const PrefixTexts& prefixes)
      : bytes_(bytes), room_(room), keep_(keepDuplicates), prefixes_(prefixes) {
    constexpr size_t length = DirectoryRecord::RecordLength;
    // Room for every entry that may come, in one allocation.
    bytes_.reserve(bytes_.size() + room * length);
    // Twice the entries that can be stored, rounded up to a power of two so that Insert can wrap
    // with a mask: 120 existing entries and room for 380 give 1000, so 1024 slots. Small
    // directories get 64.
    seen_.assign(std::max<size_t>(64, std::bit_ceil(2 * (existing + std::min(room, size_t{MostEntries})))), Slot{});
    // Record 0 is the header, so the entries start one record in: with two entries the bytes are
    // three records long and r takes 1 and 2. The answer of Insert is ignored, so duplicates the
    // directory already has stay in it.
    for (size_t r = 1; r * length + length <= bytes_.size(); ++r) Insert(r * length);
  }

  // Turns one contact into a record, notes what had to be changed to make it fit, and appends it
  // to the bytes. It prints nothing and writes no file; Import reads the counts and messages
  // afterwards and decides what becomes of the bytes.
  void Add(Contact&& c) {
    NewEntry e = EntryOf(std::move(c), prefixes_);
    if (!e.changes.empty()) {
      if (changes_.size() <= MostMessages) changes_.push_back(ChangeReport(e));
      else ++moreChanges_;
    }
    if (added_ >= room_) {
      ++overflow_;
      if (overflow_ <= MostMessages) {
        overflowMessages_.push_back(e.where + ": \"" + Cp437ToUtf8(TrimRight(e.record.Name)) + "\" does not fit");
      }
      return;
    }
    // The record is appended before it is looked up, because Insert compares the fields as they
    // stand in the bytes. A duplicate is then cut off again by going back to the old size.
    const size_t at = bytes_.size();
    e.record.AppendTo(bytes_);
    // With --keep-duplicates, Insert is not called at all, so the added records never enter the
    // table; nothing would look them up there.
    if (!keep_ && !Insert(at)) {
      bytes_.resize(at);
      ++skipped_;
      return;
    }
    ++added_;
    if (records_) records_->push_back(e.record);
  }
  // Keeps the added records as well (the dry run shows them).
  void KeepRecords(std::vector<DirectoryRecord>* records) { records_ = records; }

  size_t Added() const { return added_; }
  size_t Skipped() const { return skipped_; }
  size_t Overflow() const { return overflow_; }
  const Messages& OverflowMessages() const { return overflowMessages_; }
  const Messages& Changes() const { return changes_; }
  size_t MoreChanges() const { return moreChanges_; }

 private:
  // The view is good only until the bytes change size. That is why the table stores offsets and
  // fetches the fields anew for each comparison.
  std::string_view FieldsAt(size_t at) const {
    return std::string_view(bytes_).substr(at, DirectoryRecord::FieldCount * DirectoryRecord::FieldWidth);
  }
  // Records the six fields of the record at `at` in the new file's bytes;
  // false when an entry with the same fields is there already.
  bool Insert(size_t at) {
    const std::string_view fields = FieldsAt(at);
    // The hash of the name and the number (entries that differ only
    // elsewhere are rare); equal hashes compare all six fields.
    const size_t hash = std::hash<std::string_view>()(fields.substr(0, DirectoryRecord::FieldWidth)) ^
                        std::hash<std::string_view>()(fields.substr(4 * DirectoryRecord::FieldWidth,
                                                                     DirectoryRecord::FieldWidth)) * 31;
    // Works as a remainder because the table size is a power of two: with 64 slots the mask is 63,
    // and a search that passes slot 63 goes on at slot 0.
    const size_t mask = seen_.size() - 1;
    // Linear probing. The loop needs no end condition, as a table at most half full has a free
    // slot. Slots are never emptied, so reaching a free one proves that the fields are new.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& s = seen_[i];
      if (!s.used) {
        // Only a record that stays gets a slot. Add cuts off just the records refused below, so
        // the stored offsets keep pointing at whole records.
        s = {hash, at, true};
        return true;
      }
      if (s.hash == hash && FieldsAt(s.at) == fields) return false;
    }
  }
  std::string& bytes_;
  size_t room_;
  bool keep_;
  const PrefixTexts& prefixes_;
  // The entries so far by their six fields: an open-addressed table, at most
  // half full, of the records' places in the bytes.
  struct Slot {
    size_t hash = 0;
    size_t at = 0;
    bool used = false;
  };
  std::vector<Slot> seen_;
  size_t added_ = 0, skipped_ = 0, overflow_ = 0, moreChanges_ = 0;
  Messages overflowMessages_, changes_;
  std::vector<DirectoryRecord>* records_ = nullptr;
};

// The .vcf files of a folder, by name. False when `path` is not a folder.
bool CardFilesOf(const std::string& path, std::vector<std::string>& files) {
  // Opening is also the test for a folder: it fails for a plain file, and ReadOperand then hands
  // the operand to ReadContacts, which reports it if it cannot be opened as a file either.
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    // The length is tested first because substr would throw for a name shorter than four
    // characters, whose start would wrap round. Names with a leading dot are left out, and the
    // ending counts in either case.
    if (n.size() > 4 && n[0] != '.' && Upper(n.substr(n.size() - 4)) == ".VCF") files.push_back(path + "/" + n);
  }
  ::closedir(d);
  // readdir promises no order. Sorting makes a folder import the same way each time, and
  // ReadOperand relies on it for cards without a place.
  std::sort(files.begin(), files.end());
  return true;
}

// Reads the contacts of one input file ("-" is standard input) and hands
// each to `take`. A vCard file in UTF-8 is read in pieces; other inputs whole.
void ReadContacts(const std::string& file, const ImportOptions& o, std::istream& in,
                  const std::function<void(Contact&&)>& take, Messages& errors) {
  const std::string name = file == "-" ? "standard input" : file;
  // The list is shared by all inputs, so its length now is what shows later whether this input
  // added an error of its own. "No entries found" is given only when it did not.
  const size_t errorsBefore = errors.size();
  size_t found = 0;
  auto count = [&](Contact&& c) {
    ++found;
    take(std::move(c));
  };
  std::string bytes, error, text;
  if (file != "-") {
    const int fd = OpenPlainFile(file, error);
    if (fd < 0) {
      errors.push_back(error);
      return;
    }
    LineReader lines(fd, name);
    // The head is enough to tell the format and whether the text must be converted, so a large
    // UTF-8 vCard file need not be held whole. On the other way the descriptor is closed and
    // ReadWholeFile reads the file by name from its start.
    const std::string_view head = lines.Head();
    const bool vcard = o.format == Format::Vcard || (o.format == Format::Guess && LooksLikeVcard(head));
    if (vcard && !NeedsConversion(head, o.charset)) {
      ReadVcards(lines, name, o.noteFrom, count, errors);
      ::close(fd);
      // The reader keeps a read error until it is asked; without this test a file cut short by one
      // would pass as complete.
      if (!lines.Error().empty()) errors.push_back(lines.Error());
      if (found == 0 && errors.size() == errorsBefore) errors.push_back(name + ": no entries found");
      return;
    }
    ::close(fd);
    if (!ReadWholeFile(file, bytes, error)) {
      errors.push_back(error);
      return;
    }
  } else {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (!PrepareInput(bytes, name, o.charset, text, errors)) return;
  // The prepared text takes the place of the raw bytes, so their memory is given back before the
  // contacts are built. clear alone may keep it allocated.
  bytes.clear();
  bytes.shrink_to_fit();
  // Judged on the converted text, so a card in UTF-16 is recognised as well. Without -f, whatever
  // does not look like a vCard is read as CSV.
  const Format format = o.format != Format::Guess ? o.format : LooksLikeVcard(text) ? Format::Vcard : Format::Csv;
  if (format == Format::Vcard) {
    LineReader lines(text, name);
    ReadVcards(lines, name, o.noteFrom, count, errors);
  } else {
    std::vector<Contact> contacts;
    ReadCsvContacts(text, name, o.csv, contacts, errors);
    for (Contact& c : contacts) count(std::move(c));
  }
  if (found == 0 && errors.size() == errorsBefore) errors.push_back(name + ": no entries found");
}

// Reads an operand: a file, or a folder of cards, whose entries come in the
// order of their X-TELOX-RECORD (the place the entry had when exported),
// those without one after them in the order of the file names.
void ReadOperand(const std::string& operand, const ImportOptions& o, std::istream& in,
                 const std::function<void(Contact&&)>& take, Messages& errors) {
  std::vector<std::string> files;
  if (operand == "-" || !CardFilesOf(operand, files)) {
    ReadContacts(operand, o, in, take, errors);
    return;
  }
  if (files.empty()) {
    errors.push_back(operand + ": no .vcf files in the folder");
    return;
  }
  // The contacts are gathered before any is handed on, because their order is known only when the
  // last card has been read.
  std::vector<Contact> contacts;
  for (const std::string& f : files) {
    ReadContacts(f, o, in, [&contacts](Contact&& c) { contacts.push_back(std::move(c)); }, errors);
  }
  std::stable_sort(contacts.begin(), contacts.end(), [](const Contact& a, const Contact& b) {
    // A contact without a place counts as INT_MAX and goes to the end. The stable sort keeps equal
    // places in file name order: places 3, none, 1 come out as 1, 3, none.
    const int x = a.place > 0 ? a.place : INT_MAX, y = b.place > 0 ? b.place : INT_MAX;
    return x < y;
  });
  for (Contact& c : contacts) take(std::move(c));
}

int Import(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  const Words w = ParseWords(args, {"directory", "size", "format", "map", "note-from", "charset", "prefixes"},
                             {"dry-run", "no-header", "keep-duplicates"});
  if (w.operands.empty()) throw UsageError{"import needs at least one file to read"};
  if (!w.Has("directory")) throw UsageError{"import needs the directory file: -d DIRECTORY"};
  const int size = IntegerOption(w, "size", 1, MostEntries, DefaultSize);
  const ImportOptions o = ImportOptionsOf(w);
  const bool dryRun = w.Has("dry-run");

  DirectoryFiles dir(w.Get("directory"));
  DirectoryContents contents;
  std::string error;
  // The lock before the read: what is read stays the file until it is written.
  if (!dryRun && !dir.Lock(error)) {
    Fail(err, error + "; nothing was written");
    return ExitInUse;
  }
  if (!dir.Read(contents, true, error)) return Fail(err, error);
  PrefixTexts prefixes;
  if (w.Has("prefixes")) {
    if (!ReadPrefixes(w.Get("prefixes"), prefixes, error)) return Fail(err, error);
  } else {
    dir.PrefixesBeside(prefixes);
  }

  constexpr size_t length = DirectoryRecord::RecordLength;
  const size_t existing = contents.entries.size();
  contents.entries = std::vector<DirectoryRecord>();  // the bytes hold them; the import needs no copy
  // The new file is built in memory, starting with the header and the existing records copied as
  // they are, hence existing + 1 records. A directory that does not exist starts as a new header
  // alone.
  std::string bytes = contents.exists ? contents.bytes.substr(0, (existing + 1) * length)
                                      : NewDirectoryHeader().Encode();
  // The test comes first because the unsigned difference would wrap for a directory already over
  // the limit. With --size 500, 480 entries leave room for 20, and 510 leave none.
  const size_t room = existing < static_cast<size_t>(size) ? size - existing : 0;
  ImportedEntries entries(bytes, existing, room, w.Has("keep-duplicates"), prefixes);
  std::vector<DirectoryRecord> shown;
  if (dryRun) entries.KeepRecords(&shown);

  Messages errors;
  // An error in one operand does not end the loop, so a single run reports the problems of all of
  // them.
  for (const std::string& file : w.operands) {
    ReadOperand(file, o, in, [&entries](Contact&& c) { entries.Add(std::move(c)); }, errors);
  }
  for (const std::string& m : entries.OverflowMessages()) {
    errors.push_back(m + ": the directory holds at most " + std::to_string(size) + " entries (--size), " +
                     std::to_string(existing) + " are in " + dir.Path());
  }
  if (entries.Overflow() > entries.OverflowMessages().size()) {
    errors.push_back("... and " + std::to_string(entries.Overflow() - entries.OverflowMessages().size()) +
                     " more entries that do not fit");
  }
  auto reportChanges = [&] {
    Report(err, entries.Changes());
    if (entries.MoreChanges()) err << "txport: ... and " << entries.MoreChanges() << " more entries changed\n";
  };
  // Up to here only memory has changed, so returning leaves the directory file as it was. One bad
  // input among several therefore stops the whole import.
  if (!errors.empty()) {
    Report(err, errors);
    reportChanges();
    err << "txport: nothing imported; " << TerminalSafe(dir.Path()) << " is unchanged\n";
    return ExitError;
  }
  reportChanges();
  if (entries.Skipped()) {
    err << "txport: skipped " << Entries(entries.Skipped()) << " already in the directory"
        << " (--keep-duplicates adds them)\n";
  }

  const size_t total = existing + entries.Added();
  if (dryRun) {
    std::string text = DirectoryCsvHeader();
    for (const DirectoryRecord& r : shown) text += DirectoryCsvRow(r, prefixes);
    OutputFile standardOutput;  // a dry run prints its entries
    if (!Emit(text, standardOutput, out, err)) return ExitError;
    err << "txport: would add " << Entries(entries.Added()) << " to " << TerminalSafe(dir.Path()) << ", " << total << " in all\n";
    return ExitOk;
  }
  // When everything was a duplicate, the file is left alone instead of being rewritten with the
  // same entries.
  if (entries.Added() == 0 && contents.exists) {
    err << "txport: " << TerminalSafe(dir.Path()) << ": nothing to add, " << total << " in all\n";
    return ExitOk;
  }
  std::string warning;
  if (!dir.Rewrite(contents, bytes, error, warning)) return Fail(err, error);
  // A warning comes with a rewrite that succeeded, so it is printed and the status stays ExitOk.
  if (!warning.empty()) err << "txport: warning: " << TerminalSafe(warning) << "\n";
  err << "txport: " << TerminalSafe(dir.Path()) << ": " << Entries(entries.Added()) << " added, " << total << " in all\n";
  return ExitOk;
}

// --- log ---

std::string DateOption(const Words& w, const std::string& name) {
  const std::string d = w.Get(name);
  // An absent option answers an empty date, which Log takes as no limit. The test for an empty
  // value keeps --from= from passing as that.
  if (w.Has(name) && (d.empty() || !calllog::ValidDate(d))) throw UsageError{"--" + name + " wants a date mmddyyyy"};
  return d;
}

int Log(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Words w = ParseWords(args, {"from", "to", "output"}, {"totals", "force"});
  if (w.operands.size() != 1) throw UsageError{"log takes one log file"};
  LogOptions o;
  o.from = DateOption(w, "from");
  o.to = DateOption(w, "to");
  o.totals = w.Has("totals");
  // Compared by key, because the dates start with the month: as plain text 12312023 would come
  // after 01012024.
  if (!o.from.empty() && !o.to.empty() && calllog::DateKey(o.from) > calllog::DateKey(o.to)) {
    throw UsageError{"FROM date is later than TO date"};
  }
  OutputFile file;
  // The output is opened before the log is read, and the log is named as its input, so a refused
  // -o costs no work and cannot be the log itself.
  if (ToFile(w))
    if (const int status = OpenOutput(w, {w.operands[0]}, file, err)) return status;
  std::string error, csv;
  Messages skipped;
  const bool ok = LogFileToCsv(w.operands[0], o, csv, skipped, error);
  // Printed before ok is looked at, so a failed run shows the skipped items too. When the error
  // text is empty, nothing is added to them and only the status is answered.
  Report(err, skipped);
  if (!ok) return error.empty() ? ExitError : Fail(err, error);
  return Emit(csv, file, out, err) ? ExitOk : ExitError;
}

// --- sync ---

int SyncCommand(const std::vector<std::string>& args, std::ostream& err) {
  const Words w = ParseWords(args, {"size"}, {});
  if (w.operands.size() != 2) throw UsageError{"sync takes a directory file and a folder of cards"};
  SyncOptions o;
  o.directory = w.operands[0];
  o.folder = w.operands[1];
  o.mostEntries = static_cast<size_t>(IntegerOption(w, "size", 1, MostEntries, DefaultSize));
  const SyncResult r = Sync(o);
  // The report and the summary both go to the error stream. The status is passed on unchanged, so
  // a script can tell a directory in use from an error.
  Report(err, r.report);
  err << "txport: " << TerminalSafe(r.summary) << "\n";
  return r.status;
}

}  // namespace

// `args` begins with the command, not with the program's name. The streams are parameters, so a
// caller can run a command on streams other than the standard ones.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  const std::string command = args.empty() ? std::string() : args[0];
  try {
    // Recognised as the first word only: export --help is an unknown option and ends in a usage
    // error.
    if (command == "--help" || command == "-h") {
      out << Usage << "\n" << Help;
      return ExitOk;
    }
    if (command == "--version") {
      out << "txport " << TeloxVersion << "\n";
      return ExitOk;
    }
    if (command == "export") return Export(args, out, err);
    if (command == "import") return Import(args, in, out, err);
    if (command == "log") return Log(args, out, err);
    if (command == "sync") return SyncCommand(args, err);
    // Thrown inside the try, so a missing or unknown command ends just like a wrong option, with
    // the usage text and ExitUsage.
    throw UsageError{command.empty() ? "no command given" : "unknown command " + command};
  } catch (const UsageError& e) {
    err << "txport: " << TerminalSafe(e.text) << "\n" << Usage;
    return ExitUsage;
  }
}

}  // namespace txport
