// The txport command line.
#include "txport/cli.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>

#include "formats/log_line.h"
#include "formats/sort_key.h"
#include "formats/text.h"
#include "formats/version.h"
#include "txport/charset.h"
#include "txport/csv.h"
#include "txport/directory_io.h"
#include "txport/entries.h"
#include "txport/input.h"
#include "txport/log_csv.h"
#include "txport/vcard.h"

namespace txport {
namespace {

constexpr int DefaultSize = 500;
constexpr int MostEntries = 32766;  // the largest directory tx66 loads
constexpr size_t MostMessages = 100;

const char* const Usage =
    "usage: txport export DIRECTORY [-f vcard|csv] [-o FILE] [--sort N] [--prefixes TELOX.CFG]\n"
    "       txport import FILE... -d DIRECTORY [--size N] [-f vcard|csv] [--map FIELD=COLUMN,...]\n"
    "                     [--note-from org,email] [--charset CHARSET] [--dry-run]\n"
    "       txport log TELOX.LOG [--from mmddyyyy] [--to mmddyyyy] [--totals] [-o FILE]\n"
    "       txport --help | --version\n";

struct UsageError {
  std::string text;
};

// The words of a command: options (with their values) and operands.
struct Words {
  std::map<std::string, std::string> options;  // by long name
  std::vector<std::string> operands;
  bool Has(const std::string& name) const { return options.count(name) != 0; }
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
  static const std::map<std::string, std::string> shortNames = {{"-f", "format"}, {"-o", "output"}, {"-d", "directory"}};
  auto known = [](const std::vector<std::string>& list, const std::string& n) {
    return std::find(list.begin(), list.end(), n) != list.end();
  };
  Words w;
  bool optionsEnd = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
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
  const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < low || n > high) {
    throw UsageError{"--" + name + " must be a number from " + std::to_string(low) + " to " + std::to_string(high)};
  }
  return n;
}

enum class Format { Vcard, Csv, Guess };

Format FormatOption(const Words& w, Format fallback) {
  if (!w.Has("format")) return fallback;
  const std::string f = Upper(w.Get("format"));
  if (f == "VCARD" || f == "VCF") return Format::Vcard;
  if (f == "CSV") return Format::Csv;
  throw UsageError{"-f must be vcard or csv"};
}

// The comma-separated items of an option.
std::vector<std::string> Items(const std::string& list) {
  std::vector<std::string> items(1);
  for (char c : list) {
    if (c == ',') items.emplace_back();
    else items.back() += c;
  }
  return items;
}

// Prints messages, at most MostMessages of them.
void Report(std::ostream& err, const Messages& messages) {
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

// Writes a result to -o FILE or to `out`.
bool Emit(const Words& w, const std::string& text, std::ostream& out, std::ostream& err) {
  if (w.Has("output") && w.Get("output") != "-") {
    std::string error;
    if (WriteOutputFile(w.Get("output"), text, error)) return true;
    Fail(err, error);
    return false;
  }
  out << text;
  out.flush();
  if (out) return true;
  err << "txport: standard output: write failed\n";
  return false;
}

// --- export ---

int Export(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Words w = ParseWords(args, {"format", "output", "sort", "prefixes"}, {});
  if (w.operands.size() != 1) throw UsageError{"export takes one directory file"};
  const Format format = FormatOption(w, Format::Vcard);
  const int sortType = IntegerOption(w, "sort", sortorder::Unsorted, sortorder::Highest, sortorder::Unsorted);

  DirectoryFiles dir(w.operands[0]);
  DirectoryContents contents;
  std::string error;
  if (!dir.Read(contents, false, error)) return Fail(err, error);
  PrefixTexts prefixes;
  if (w.Has("prefixes")) {
    if (!ReadPrefixes(w.Get("prefixes"), prefixes, error)) return Fail(err, error);
  } else {
    dir.PrefixesBeside(prefixes);
  }

  std::vector<int> order(contents.entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  if (sortorder::Sorts(sortType)) {
    std::vector<std::string> keys;
    keys.reserve(contents.entries.size());
    for (const DirectoryRecord& e : contents.entries) keys.push_back(sortorder::KeyOf(sortType, e, prefixes));
    order = sortorder::DisplayOrder(keys);
  }

  std::vector<std::string> uids;
  EntryUids counter;
  for (const DirectoryRecord& e : contents.entries) uids.push_back(counter.Next(e));
  std::string text = format == Format::Csv ? DirectoryCsvHeader() : std::string();
  for (int i : order) {
    const DirectoryRecord& e = contents.entries[static_cast<size_t>(i)];
    if (format == Format::Csv) text += DirectoryCsvRow(e);
    else AppendVcard(text, e, uids[static_cast<size_t>(i)], prefixes);
  }
  return Emit(w, text, out, err) ? ExitOk : ExitError;
}

// --- import ---

struct ImportOptions {
  Format format = Format::Guess;
  ColumnMap map;
  std::vector<NoteSource> noteFrom;
  std::string charset;
};

ImportOptions ImportOptionsOf(const Words& w) {
  ImportOptions o;
  o.format = FormatOption(w, Format::Guess);
  o.charset = w.Get("charset");
  if (w.Has("map")) {
    for (const std::string& item : Items(w.Get("map"))) {
      const size_t eq = item.find('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == item.size()) {
        throw UsageError{"--map wants FIELD=COLUMN, not " + item};
      }
      o.map[item.substr(0, eq)] = item.substr(eq + 1);
    }
  }
  if (w.Has("note-from")) {
    for (const std::string& item : Items(w.Get("note-from"))) {
      const std::string u = Upper(item);
      if (u == "ORG") o.noteFrom.push_back(NoteSource::Org);
      else if (u == "EMAIL") o.noteFrom.push_back(NoteSource::Email);
      else throw UsageError{"--note-from takes org and email, not " + item};
    }
  }
  return o;
}

// Reads the contacts of one input file ("-" is standard input).
void ReadContacts(const std::string& file, const ImportOptions& o, std::istream& in,
                  std::vector<Contact>& contacts, Messages& errors) {
  std::string bytes, error, text;
  if (file == "-") {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else if (!ReadWholeFile(file, bytes, error)) {
    errors.push_back(error);
    return;
  }
  const std::string name = file == "-" ? "standard input" : file;
  if (!PrepareInput(bytes, name, o.charset, text, errors)) return;
  const size_t before = contacts.size(), errorsBefore = errors.size();
  const Format format = o.format != Format::Guess ? o.format : LooksLikeVcard(text) ? Format::Vcard : Format::Csv;
  if (format == Format::Vcard) ReadVcards(text, name, o.noteFrom, contacts, errors);
  else ReadCsvContacts(text, name, o.map, contacts, errors);
  if (contacts.size() == before && errors.size() == errorsBefore) errors.push_back(name + ": no entries found");
}

int Import(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  const Words w = ParseWords(args, {"directory", "size", "format", "map", "note-from", "charset"}, {"dry-run"});
  if (w.operands.empty()) throw UsageError{"import needs at least one file to read"};
  if (!w.Has("directory")) throw UsageError{"import needs the directory file: -d DIRECTORY"};
  const int size = IntegerOption(w, "size", 1, MostEntries, DefaultSize);
  const ImportOptions o = ImportOptionsOf(w);
  const bool dryRun = w.Has("dry-run");

  DirectoryFiles dir(w.Get("directory"));
  DirectoryContents contents;
  std::string error;
  if (!dir.Read(contents, true, error)) return Fail(err, error);

  PrefixTexts prefixes;
  dir.PrefixesBeside(prefixes);
  Messages errors;
  std::vector<Contact> contacts;
  for (const std::string& file : w.operands) ReadContacts(file, o, in, contacts, errors);
  std::vector<NewEntry> entries;
  entries.reserve(contacts.size());
  for (const Contact& c : contacts) entries.push_back(EntryOf(c, prefixes));

  const size_t room = contents.entries.size() < static_cast<size_t>(size) ? size - contents.entries.size() : 0;
  for (size_t i = room; i < entries.size(); ++i) {
    errors.push_back(entries[i].where + ": \"" + Cp437ToUtf8(TrimRight(entries[i].record.Name)) +
                     "\" does not fit: the directory holds at most " + std::to_string(size) +
                     " entries (--size), " + std::to_string(contents.entries.size()) + " are in " + dir.Path());
  }
  Messages changes;
  for (const NewEntry& e : entries) {
    if (!e.changes.empty()) changes.push_back(ChangeReport(e));
  }
  if (!errors.empty()) {
    Report(err, errors);
    Report(err, changes);
    err << "txport: nothing imported; " << dir.Path() << " is unchanged\n";
    return ExitError;
  }
  Report(err, changes);

  const size_t total = contents.entries.size() + entries.size();
  if (dryRun) {
    std::string text = DirectoryCsvHeader();
    for (const NewEntry& e : entries) text += DirectoryCsvRow(e.record);
    if (!Emit(w, text, out, err)) return ExitError;
    err << "txport: would add " << Entries(entries.size()) << " to " << dir.Path() << ", " << total << " in all\n";
    return ExitOk;
  }

  constexpr size_t length = DirectoryRecord::RecordLength;
  std::string bytes = contents.exists ? contents.bytes.substr(0, (contents.entries.size() + 1) * length)
                                      : NewDirectoryHeader().Encode();
  bytes.reserve(bytes.size() + entries.size() * length);
  for (const NewEntry& e : entries) bytes += e.record.Encode();
  if (!dir.Rewrite(contents, bytes, error)) return Fail(err, error);
  err << "txport: " << dir.Path() << ": " << Entries(entries.size()) << " added, " << total << " in all\n";
  return ExitOk;
}

// --- log ---

std::string DateOption(const Words& w, const std::string& name) {
  const std::string d = w.Get(name);
  if (w.Has(name) && (d.empty() || !calllog::ValidDate(d))) throw UsageError{"--" + name + " wants a date mmddyyyy"};
  return d;
}

int Log(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Words w = ParseWords(args, {"from", "to", "output"}, {"totals"});
  if (w.operands.size() != 1) throw UsageError{"log takes one log file"};
  LogOptions o;
  o.from = DateOption(w, "from");
  o.to = DateOption(w, "to");
  o.totals = w.Has("totals");
  if (!o.from.empty() && !o.to.empty() && calllog::DateKey(o.from) > calllog::DateKey(o.to)) {
    throw UsageError{"FROM date is later than TO date"};
  }
  std::string bytes, error, csv;
  if (!ReadWholeFile(w.operands[0], bytes, error)) return Fail(err, error);
  Messages skipped;
  const bool ok = LogToCsv(bytes, w.operands[0], o, csv, skipped);
  Report(err, skipped);
  if (!ok) return ExitError;
  return Emit(w, csv, out, err) ? ExitOk : ExitError;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  const std::string command = args.empty() ? std::string() : args[0];
  try {
    if (command == "--help" || command == "-h") {
      out << Usage;
      return ExitOk;
    }
    if (command == "--version") {
      out << "txport " << TeloxVersion << "\n";
      return ExitOk;
    }
    if (command == "export") return Export(args, out, err);
    if (command == "import") return Import(args, in, out, err);
    if (command == "log") return Log(args, out, err);
    throw UsageError{command.empty() ? "no command given" : "unknown command " + command};
  } catch (const UsageError& e) {
    err << "txport: " << e.text << "\n" << Usage;
    return ExitUsage;
  }
}

}  // namespace txport
