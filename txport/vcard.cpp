// vCard export and import.
#include "txport/vcard.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "formats/text.h"
#include "txport/charset.h"
#include "txport/input.h"

namespace txport {
namespace {

constexpr size_t FoldOctets = 75;
constexpr int NoPreference = 1000;  // above every PREF (1 to 100)
constexpr size_t MostNotKeptChars = 60;  // a value in the report is cut here
const char* const CardBegin = "BEGIN:VCARD";
const char* const CardEnd = "END:VCARD";
const char* const StoredPhoneProperty = "X-TELOX-PHONE";
const char* const PlaceProperty = "X-TELOX-RECORD";
const char* const WrittenTelParameter = "X-TEL";
const char* const UuidUrn = "urn:uuid:";

// --- export ---

// The bytes a text value escapes (\ , ; and the line end), as a table.
constexpr std::array<bool, 256> EscapedBytes = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {'\\', ',', ';', '\n'}) t[c] = true;
  return t;
}();

// The bytes a text value holds as they are: printable ASCII that is not
// escaped (one look-up per byte).
constexpr std::array<bool, 256> PlainBytes = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x7F; ++c) t[static_cast<size_t>(c)] = !EscapedBytes[static_cast<size_t>(c)];
  return t;
}();

// The UTF-8 of each CP437 byte (Cp437ToUtf8), as a table made once.
const std::array<std::string, 256>& Glyphs() {
  static const auto glyphs = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) t[static_cast<size_t>(b)] = Cp437ToUtf8(std::string(1, static_cast<char>(b)));
    return t;
  }();
  return glyphs;
}

// Appends a CP437 text as UTF-8, escaped as a text value (no CP437 byte
// becomes a line end: bytes below 32 are their pictures).
void AppendCp437Escaped(std::string& out, std::string_view cp437) {
  const std::array<std::string, 256>& glyphs = Glyphs();
  size_t run = 0;  // printable ASCII from here on is the same in UTF-8
  for (size_t i = 0; i < cp437.size(); ++i) {
    const char c = cp437[i];
    if (PlainBytes[static_cast<unsigned char>(c)]) continue;
    const bool ascii = c >= 0x20 && c < 0x7F;
    out.append(cp437, run, i - run);
    run = i + 1;
    if (ascii) {
      out += '\\';
      out += c;
    } else {
      out += glyphs[static_cast<unsigned char>(c)];
    }
  }
  out.append(cp437, run, std::string_view::npos);
}

// Ends the content line that begins at `start` in `out`: folds it at 75
// octets (never inside a UTF-8 character; a continuation begins with a
// blank) and appends CR LF.
void EndLine(std::string& out, size_t start) {
  if (out.size() - start <= FoldOctets) {
    out += "\r\n";
    return;
  }
  const std::string line = out.substr(start);
  out.resize(start);
  size_t at = 0;
  size_t room = FoldOctets;
  while (line.size() - at > room) {
    size_t cut = at + room;
    while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    if (cut == at) cut = at + room;  // not UTF-8: cut where the room ends
    out.append(line, at, cut - at).append("\r\n ");
    at = cut;
    room = FoldOctets - 1;
  }
  out.append(line, at, std::string::npos).append("\r\n");
}

// Appends one content line: `head` (name and parameters with the colon) as it
// is, then the CP437 value as UTF-8, escaped.
void AppendProperty(std::string& out, std::string_view head, std::string_view cp437) {
  const size_t start = out.size();
  out += head;
  AppendCp437Escaped(out, cp437);
  EndLine(out, start);
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The number as tx66 dials it (ApplyPrefix), CP437. Most numbers have no
// prefix letter and nothing to clean: they stay as they are.
std::string Dialable(std::string_view phone, const PrefixTexts& prefixes) {
  bool plain = !phone.empty() && static_cast<unsigned char>(phone[0]) > ' ';
  for (size_t i = 0; plain && i < phone.size(); ++i) {
    const unsigned char u = static_cast<unsigned char>(phone[i]) & 0xDF;  // a to z as A to Z
    plain = u < 'A' || u > 'J';
  }
  std::string dialable(phone);
  if (!plain) ApplyPrefix(prefixes, dialable);
  return dialable;
}

// The head of X-TELOX-PHONE: with the TEL written beside it as its X-TEL
// parameter, so that a machine with other prefixes can tell the TEL is still
// the one written and keep the number as stored (a TEL that a parameter
// value cannot hold is left out: then the prefixes tell).
std::string StoredPhoneHead(std::string_view dialable) {
  std::string head = StoredPhoneProperty;
  const bool fits = !dialable.empty() && std::all_of(dialable.begin(), dialable.end(), [](char c) {
    return c >= ' ' && c < 0x7F && c != '"';
  });
  if (fits) head.append(";").append(WrittenTelParameter).append("=\"").append(dialable).append("\"");
  return head + ":";
}

}  // namespace

void AppendVcard(std::string& out, const DirectoryRecord& entry, std::string_view uid, const PrefixTexts& prefixes,
                 const CardOptions& options) {
  const bool v4 = options.version == VcardVersion::V4;
  out += v4 ? "BEGIN:VCARD\r\nVERSION:4.0\r\n" : "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  size_t start = out.size();
  out.append("UID:").append(v4 ? UuidUrn : "").append(uid);
  EndLine(out, start);

  const std::string_view name = TrimRightView(entry.Name);
  AppendProperty(out, "FN:", name);
  start = out.size();
  out += "N:";
  const size_t comma = name.find(',');
  const std::string_view last = comma == std::string_view::npos ? std::string_view() : TrimBlanks(name.substr(0, comma));
  const std::string_view first = comma == std::string_view::npos ? std::string_view() : TrimBlanks(name.substr(comma + 1));
  if (!last.empty() && !first.empty()) {
    AppendCp437Escaped(out, last);
    out += ';';
    AppendCp437Escaped(out, first);
    out += ";;;";
  } else {
    AppendCp437Escaped(out, name);
    out += ";;;;";
  }
  EndLine(out, start);

  // CP437 and UTF-8 correspond byte for character: the texts compare as CP437.
  const std::string_view stored = TrimRightView(entry.Phone);
  const std::string dialable = Dialable(stored, prefixes);
  if (!dialable.empty()) AppendProperty(out, v4 ? "TEL;VALUE=text;PREF=1:" : "TEL:", dialable);
  if (stored != dialable) AppendProperty(out, StoredPhoneHead(dialable), stored);

  const std::string_view lines[] = {TrimRightView(entry.Address1), TrimRightView(entry.Address2),
                                    TrimRightView(entry.Address3)};
  size_t used = 3;
  while (used > 0 && lines[used - 1].empty()) --used;
  if (used > 0) {
    start = out.size();
    out += "ADR:;;";
    for (size_t i = 0; i < used; ++i) {
      if (i) out += "\\n";
      AppendCp437Escaped(out, lines[i]);
    }
    out += ";;;;";
    EndLine(out, start);
  }
  if (const std::string_view note = TrimRightView(entry.Note); !note.empty()) AppendProperty(out, "NOTE:", note);
  if (options.place > 0) {
    start = out.size();
    out.append(PlaceProperty).append(":").append(std::to_string(options.place));
    EndLine(out, start);
  }
  if (options.otherLines) {
    for (const std::string& l : *options.otherLines) {
      start = out.size();
      out += l;
      EndLine(out, start);
    }
  }
  out += "END:VCARD\r\n";
}

void EndContentLine(std::string& out, size_t start) { EndLine(out, start); }

std::string VcardOf(const DirectoryRecord& entry, std::string_view uid, const PrefixTexts& prefixes,
                    const CardOptions& options) {
  std::string card;
  AppendVcard(card, entry, uid, prefixes, options);
  return card;
}
namespace {

// --- import: content lines ---

struct Parameter {
  std::string name;   // upper case
  std::string value;
};

// What the reader knows of a property.
enum class Kind {
  Card,         // of the card's own making (BEGIN, VERSION, PRODID ...): written anew
  Fn, N, Adr, Tel, Note, Uid, StoredPhone, Place, Org,
  Other,        // a person's text no field holds (EMAIL, BDAY ...)
  Data,         // a picture or a key: named in the report, not shown
};
struct KnownProperty {
  std::string_view name;
  Kind kind;
  bool reported;  // listed when no field keeps it
  int source;     // the NoteSource it answers to, or -1
};
constexpr int NoSource = -1;
constexpr KnownProperty KnownProperties[] = {
    {"BEGIN", Kind::Card, false, NoSource},
    {"END", Kind::Card, false, NoSource},
    {"VERSION", Kind::Card, false, NoSource},
    {"PRODID", Kind::Card, false, NoSource},
    {"REV", Kind::Card, false, NoSource},
    {"UID", Kind::Uid, false, NoSource},
    {"FN", Kind::Fn, false, NoSource},
    {"N", Kind::N, false, NoSource},
    {"NOTE", Kind::Note, false, NoSource},
    {"X-TELOX-PHONE", Kind::StoredPhone, false, NoSource},
    {"X-TELOX-RECORD", Kind::Place, false, NoSource},
    {"TEL", Kind::Tel, true, static_cast<int>(NoteSource::OtherPhone)},
    {"ADR", Kind::Adr, true, NoSource},
    {"ORG", Kind::Org, true, static_cast<int>(NoteSource::Org)},
    {"EMAIL", Kind::Other, true, static_cast<int>(NoteSource::Email)},
    {"TITLE", Kind::Other, true, static_cast<int>(NoteSource::Title)},
    {"ROLE", Kind::Other, true, NoSource},
    {"NICKNAME", Kind::Other, true, NoSource},
    {"BDAY", Kind::Other, true, static_cast<int>(NoteSource::Birthday)},
    {"ANNIVERSARY", Kind::Other, true, NoSource},
    {"URL", Kind::Other, true, static_cast<int>(NoteSource::Url)},
    {"IMPP", Kind::Other, true, NoSource},
    {"X-JABBER", Kind::Other, true, NoSource},
    {"GEO", Kind::Other, true, NoSource},
    {"CATEGORIES", Kind::Other, true, NoSource},
    {"PHOTO", Kind::Data, true, NoSource},
    {"LOGO", Kind::Data, true, NoSource},
    {"KEY", Kind::Data, true, NoSource},
};

const KnownProperty* KnownOf(std::string_view name) {
  for (const KnownProperty& k : KnownProperties) {
    if (k.name.size() == name.size() && k.name[0] == name[0] && k.name == name) return &k;
  }
  return nullptr;
}

struct Property {
  const KnownProperty* known = nullptr;  // nothing for a property the reader does not know
  int line = 0;
  std::string name;  // upper case, without its group
  std::vector<Parameter> params;
  std::string value;
  // The whole unfolded line in the card's kept lines (CardLines), for a
  // property a card written anew keeps; length 0 for the others.
  size_t rawAt = 0, rawLength = 0;

  // The value of a parameter, upper case; empty when the property has none.
  std::string Param(std::string_view wanted) const {
    for (const Parameter& p : params) {
      if (p.name == wanted) return Upper(p.value);
    }
    return std::string();
  }
  // The TYPE values, lower case, joined by ","; "pref" left out.
  std::string Types() const {
    std::string types;
    for (const Parameter& p : params) {
      if (p.name != "TYPE") continue;
      for (const std::string& t : SplitAt(p.value, ',')) {
        std::string lower = Trim(t);
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (lower.empty() || lower == "pref") continue;
        types += (types.empty() ? "" : ",") + lower;
      }
    }
    return types;
  }
  bool HasType(std::string_view type) const {
    for (const Parameter& p : params) {
      if (p.name != "TYPE") continue;
      for (const std::string& t : SplitAt(p.value, ',')) {
        if (Upper(Trim(t)) == type) return true;
      }
    }
    return false;
  }
  static std::vector<std::string> SplitAt(std::string_view s, char separator) {
    std::vector<std::string> parts(1);
    for (char c : s) {
      if (c == separator) parts.emplace_back();
      else parts.back() += c;
    }
    return parts;
  }
};

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  // a to z as A to Z, here in line: this runs for every line of a card.
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (upper(s[i]) != upper(prefix[i])) return false;
  }
  return true;
}

bool EqualsNoCase(std::string_view s, std::string_view other) {
  return s.size() == other.size() && StartsWithNoCase(s, other);
}

// The bytes that end a property's name (":" or ";"), as a table.
constexpr std::array<bool, 256> NameEnds = [] {
  std::array<bool, 256> t{};
  t[':'] = t[';'] = true;
  return t;
}();

// The length of the name at the start of a content line: up to its first ":"
// or ";", all of it when it has none.
size_t NameLength(std::string_view s) {
  size_t end = 0;
  while (end < s.size() && !NameEnds[static_cast<unsigned char>(s[end])]) ++end;
  return end;
}

bool IsQuotedPrintable(std::string_view text) {
  // Most lines have no parameters: the name ends at ":" and nothing is copied.
  const size_t end = NameLength(text);
  if (end == text.size() || text[end] == ':') return false;
  const std::string_view head = text.substr(0, text.find(':'));
  return Upper(head).find("QUOTED-PRINTABLE") != std::string::npos;
}

// Splits a content line into name, parameters and value. False when the line
// has no ":" after its name.
bool ParseProperty(std::string_view s, int line, Property& p) {
  const size_t nameEnd = NameLength(s);
  if (nameEnd == s.size() || nameEnd == 0) return false;
  p.line = line;
  p.name.assign(TrimView(s.substr(0, nameEnd)));
  for (char& c : p.name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
  if (const size_t dot = p.name.rfind('.'); dot != std::string::npos) p.name.erase(0, dot + 1);  // item1.TEL
  p.known = KnownOf(p.name);
  p.params.clear();
  size_t at = nameEnd;
  while (at < s.size() && s[at] == ';') {
    ++at;
    std::string pname, pvalue;
    bool quoted = false, hasValue = false;
    for (; at < s.size(); ++at) {
      const char c = s[at];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && (c == ';' || c == ':')) {
        break;
      } else if (!quoted && c == '=' && !hasValue) {
        hasValue = true;
      } else {
        (hasValue ? pvalue : pname) += c;
      }
    }
    pname = Upper(Trim(pname));
    if (!hasValue) {  // vCard 2.1 writes bare types and encodings
      static const char* const encodings[] = {"QUOTED-PRINTABLE", "BASE64", "8BIT", "7BIT", "B"};
      const bool encoding = std::find(std::begin(encodings), std::end(encodings), pname) != std::end(encodings);
      p.params.push_back({encoding ? "ENCODING" : "TYPE", pname});
    } else {
      p.params.push_back({pname, Trim(pvalue)});
    }
  }
  if (at >= s.size() || s[at] != ':') return false;
  p.value.assign(s.substr(at + 1));
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeQuotedPrintable(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '=' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Why a card cannot be read, and the line that shows it.
struct CardFault {
  int line = 0;
  std::string reason;  // empty while the card has none
  void Set(int at, std::string why) {
    if (!reason.empty()) return;  // the first fault is the one reported
    line = at;
    reason = std::move(why);
  }
};

// Makes the value of a property UTF-8, in place: quoted-printable decoded,
// converted from its CHARSET. False, with the fault, when it cannot be had.
bool MakeValueText(Property& p, CardFault& fault) {
  // The common case: the value as it is (the property keeps its string, and
  // with it the room the next card's value needs).
  if (p.params.empty() && IsValidUtf8(p.value)) return true;
  std::string v = p.value;
  if (p.Param("ENCODING") == "QUOTED-PRINTABLE") v = DecodeQuotedPrintable(v);
  const std::string charset = p.Param("CHARSET");
  if (!charset.empty() && !IsUtf8Name(charset)) {
    std::string utf8;
    if (!ToUtf8(charset, v, utf8)) {
      fault.Set(p.line, p.name + " is not readable as " + charset);
      return false;
    }
    v = std::move(utf8);
  }
  if (!IsValidUtf8(v)) {
    fault.Set(p.line, p.name + " is not valid UTF-8 (name the character set with --charset)");
    return false;
  }
  p.value = std::move(v);
  return true;
}

// The components of a value split at the semicolons that are not escaped,
// each with its escapes undone (\n a line end, \, \; \\ \: the character;
// any other backslash stays).
void SplitComponents(std::string_view v, std::vector<std::string>& parts) {
  // The strings of `parts` are reused: a card after card allocates nothing.
  size_t count = 1;
  if (parts.empty()) parts.emplace_back();
  parts[0].clear();
  size_t run = 0;  // the text from here on goes to the component as it is
  for (size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (c != ';' && (c != '\\' || i + 1 >= v.size())) continue;
    parts[count - 1].append(v, run, i - run);
    if (c == '\\') {
      const char n = v[++i];
      if (n == 'n' || n == 'N') {
        parts[count - 1] += '\n';
      } else if (n == ',' || n == ';' || n == '\\' || n == ':') {
        parts[count - 1] += n;
      } else {
        parts[count - 1] += c;
        parts[count - 1] += n;
      }
    } else {
      if (parts.size() <= count) parts.emplace_back();
      parts[count++].clear();
    }
    run = i + 1;
  }
  parts[count - 1].append(v, run, std::string_view::npos);
  parts.resize(count);
}

std::vector<std::string> Components(std::string_view v) {
  std::vector<std::string> parts;
  SplitComponents(v, parts);
  return parts;
}

// The value of a property that is not compound, with its escapes undone as
// Components undoes them; the semicolons in it are its own and stay.
std::string Unescaped(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  size_t run = 0;
  // From one backslash to the next (most values have none).
  for (size_t i = v.find('\\'); i != std::string_view::npos; i = v.find('\\', i + 1)) {
    if (i + 1 >= v.size()) break;
    out.append(v, run, i - run);
    const char n = v[++i];
    if (n == 'n' || n == 'N') {
      out += '\n';
    } else if (n == ',' || n == ';' || n == '\\' || n == ':') {
      out += n;
    } else {
      out += '\\';
      out += n;
    }
    run = i + 1;
  }
  out.append(v, run, std::string_view::npos);
  return out;
}

std::string Component(const std::vector<std::string>& parts, size_t i) {
  return i < parts.size() ? parts[i] : std::string();
}

// A text of several lines as one line, the lines joined by " / "; a text of
// one line stays as it is.
std::string OneLine(std::string s) {
  if (FindLineEnd(s) == std::string::npos) return s;
  return JoinNonEmpty(TextLines(s), " / ");
}

// The address lines of an ADR value: post office box and extended address
// when given, the street lines, "locality, region code", the country.
std::vector<std::string> AddressLines(const std::vector<std::string>& adr) {
  static const std::string none;
  auto part = [&adr](size_t i) -> const std::string& { return i < adr.size() ? adr[i] : none; };
  // Appends a part, trimmed, after `separator` when there is text before it.
  auto join = [](std::string& out, std::string_view p, std::string_view separator) {
    p = TrimView(p);
    if (p.empty()) return;
    if (!out.empty()) out += separator;
    out += p;
  };
  std::vector<std::string> lines;
  lines.reserve(8);  // most addresses: one allocation
  for (size_t i : {0, 1}) {
    if (!TrimView(part(i)).empty()) lines.push_back(part(i));
  }
  // The street lines, as TextLines gives them.
  const std::string_view street = part(2);
  for (size_t at = 0; !street.empty();) {
    const size_t end = FindLineEnd(street, at);
    lines.emplace_back(street.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + (street[end] == '\r' && end + 1 < street.size() && street[end + 1] == '\n' ? 2 : 1);
    if (at == street.size()) {
      lines.emplace_back();
      break;
    }
  }
  std::string regionCode, city;
  join(regionCode, part(4), " ");
  join(regionCode, part(5), " ");
  join(city, part(3), ", ");
  join(city, regionCode, ", ");
  if (!city.empty()) lines.push_back(std::move(city));
  if (!TrimView(part(6)).empty()) lines.push_back(part(6));
  return lines;
}

// The preference of a TEL: PREF=n, or 1 for TYPE=pref; NoPreference else.
int PreferenceOf(const Property& p) {
  const std::string pref = p.Param("PREF");
  if (!pref.empty()) {
    const double n = Val(pref);
    if (n >= 1 && n <= 100) return static_cast<int>(n);
  }
  return p.HasType("PREF") ? 1 : NoPreference;
}

// The number of a TEL value: a "tel:" URI loses its scheme (its parameters,
// such as ";ext=102", stay for the user to see).
std::string PhoneOf(const std::string& value) {
  std::string v = Unescaped(value);
  if (StartsWithNoCase(v, "tel:")) v.erase(0, 4);
  return v;
}

// The readable text of a property's value for the report and the note.
std::string ShownValue(const Property& p, const std::string& value) {
  switch (p.known ? p.known->kind : Kind::Other) {
    case Kind::Adr: return JoinNonEmpty(AddressLines(Components(value)), ", ");
    case Kind::Org: return JoinNonEmpty(Components(value), ", ");
    case Kind::Tel: return PhoneOf(value);
    default: return Trim(Unescaped(value));
  }
}

// The text of a property's value in the report: one line, cut to
// MostNotKeptChars characters.
std::string ReportText(const std::string& text) {
  std::string t = OneLine(text);
  size_t chars = 0, at = 0;
  while (at < t.size() && chars < MostNotKeptChars) {
    ++at;
    while (at < t.size() && (static_cast<unsigned char>(t[at]) & 0xC0) == 0x80) ++at;
    ++chars;
  }
  if (at < t.size()) t = t.substr(0, at) + "...";
  return t;
}

// Appends the values of component `i` of N (apart by commas), trimmed, each
// after a blank when `out` holds text: "Philip,Paul" gives "Philip Paul".
// Runs for every card: nothing is copied but the values.
void AppendNamePart(std::string& out, const std::vector<std::string>& n, size_t i) {
  if (i >= n.size()) return;
  const std::string_view part = n[i];
  for (size_t at = 0; at <= part.size();) {
    const size_t end = std::min(part.find(',', at), part.size());
    if (const std::string_view v = TrimView(part.substr(at, end - at)); !v.empty()) {
      if (!out.empty()) out += ' ';
      out += v;
    }
    at = end + 1;
  }
}

std::string NamePart(const std::vector<std::string>& n, size_t i) {
  std::string part;
  AppendNamePart(part, n, i);
  return part;
}

// The family name and the given names (given and additional) of N.
struct NameOfN {
  std::string family, given;
  explicit NameOfN(const std::vector<std::string>& n) {
    AppendNamePart(family, n, 0);
    AppendNamePart(given, n, 1);
    AppendNamePart(given, n, 2);
  }
};

// True when the entry's name is FN as it stands: asked for, or N has no
// family or no given name, or FN reads "Family, Given" already (blanks
// around its first comma aside).
bool NameTakesFn(std::string_view fn, const NameOfN& n, const std::vector<std::string>& components,
                 NameSource source) {
  if (TrimView(fn).empty()) return false;
  if (source == NameSource::Fn || n.family.empty() || n.given.empty()) return true;
  const size_t comma = fn.find(',');
  if (comma == std::string_view::npos || TrimView(fn.substr(0, comma)) != n.family) return false;
  // The given names as written, too: a comma escaped in them (as the card
  // writer escapes "Smith, John, Jr.") is the name's own.
  const std::string_view fnGiven = TrimView(fn.substr(comma + 1));
  return fnGiven == n.given || fnGiven == JoinNonEmpty({Component(components, 1), Component(components, 2)}, " ");
}

// The name of a card as CardName gives it, FN taken over when it is the name.
std::string TakeCardName(std::string& fn, const std::vector<std::string>& components, NameSource source,
                         bool& fromN) {
  const NameOfN n(components);
  fromN = !NameTakesFn(fn, n, components, source);
  if (!fromN) return std::move(fn);
  if (n.family.empty() || n.given.empty()) return n.family + n.given;
  return n.family + ", " + n.given;
}

// Builds the contact of one card from its properties; false, with the
// fault, when the card cannot be read.
bool CardToContact(std::vector<Property>& props, size_t count, std::string_view keptLines, int beginLine,
                   const std::string& file, const VcardReadOptions& options,
                   const std::function<void(Contact&&)>& take, CardFault& fault) {
  const std::vector<NoteSource>& noteFrom = options.noteFrom;
  Contact c;
  c.where = Where(file, beginLine);
  std::string org;
  int bestPreference = NoPreference + 1;
  size_t chosenPhone = count, chosenAddress = count, nIndex = count;
  std::string fn;
  bool ok = true;
  std::vector<const std::string*> values(count);  // the UTF-8 value of each property read
  for (size_t i = 0; i < count; ++i) {
    Property& p = props[i];
    if (!p.known || p.known->kind == Kind::Data || p.known->kind == Kind::Card) continue;
    if (MakeValueText(p, fault)) values[i] = &p.value;
    if (!values[i]) {
      ok = false;
      continue;
    }
    const std::string& value = *values[i];
    switch (p.known->kind) {
      case Kind::Fn:
        if (TrimView(fn).empty()) fn = OneLine(Unescaped(value));
        break;
      case Kind::N:
        if (nIndex == count) nIndex = i;
        break;
      case Kind::Adr:
        if (chosenAddress == count) {
          static thread_local std::vector<std::string> parts;
          SplitComponents(value, parts);
          c.address = AddressLines(parts);
          chosenAddress = i;
        }
        break;
      case Kind::Tel:
        if (const int preference = PreferenceOf(p); preference < bestPreference) {
          bestPreference = preference;
          c.phone = PhoneOf(value);
          chosenPhone = i;
        }
        break;
      case Kind::Note:
        if (TrimView(c.note).empty()) c.note = OneLine(Unescaped(value));
        break;
      case Kind::Uid:
        if (c.uid.empty()) {
          c.uid = Trim(Unescaped(value));
          if (StartsWithNoCase(c.uid, UuidUrn)) c.uid.erase(0, std::string_view(UuidUrn).size());
        }
        break;
      case Kind::StoredPhone:
        if (!c.storedPhone) {
          c.storedPhone = Unescaped(value);
          for (const Parameter& param : p.params) {
            if (param.name == WrittenTelParameter) c.writtenPhone = param.value;
          }
        }
        break;
      case Kind::Place:
        if (const double place = Val(value); place >= 1 && place <= 1e9) c.place = static_cast<int>(place);
        break;
      case Kind::Org:
        if (org.empty()) org = ShownValue(p, value);
        break;
      default:
        break;
    }
  }
  if (!ok) return false;
  static thread_local std::vector<std::string> n;  // reused card after card
  if (nIndex < count) SplitComponents(*values[nIndex], n);
  else n.clear();
  bool nameFromN = false;
  c.name = TakeCardName(fn, n, options.name, nameFromN);
  const bool nameFromOrg = TrimView(c.name).empty();
  if (nameFromOrg) c.name = org;
  if (TrimView(c.name).empty()) {
    fault.Set(beginLine, "the card has no name (no FN, N or ORG)");
    return false;
  }
  if (nameFromN) {
    // A name made from N leaves out its titles: they are reported.
    for (const auto& [part, label] : {std::pair{size_t{3}, "prefix"}, std::pair{size_t{4}, "suffix"}}) {
      if (const std::string t = NamePart(n, part); !t.empty()) c.notKept.push_back(std::string("N (") + label + ") " + t);
    }
  }

  // What no field keeps: the lines a card written anew can keep, and the
  // report of what a person wrote, each item with the --note-from source it
  // answers to.
  std::vector<std::pair<int, std::string>> sourceTexts;  // (source, the text a note would get)
  std::vector<int> itemSources;                           // of each item of c.notKept
  for (size_t i = 0; i < count; ++i) {
    Property& p = props[i];
    const bool chosen = i == chosenPhone || i == chosenAddress;
    if (!chosen && p.rawLength) c.otherLines.emplace_back(keptLines.substr(p.rawAt, p.rawLength));
    if (!p.known || !p.known->reported || chosen) continue;
    if (p.known->kind == Kind::Org && nameFromOrg) continue;
    std::string shown = values[i] ? ShownValue(p, *values[i]) : std::string();
    if (values[i] && TrimView(shown).empty()) continue;
    std::string item(p.known->name);
    if (p.known->kind != Kind::Data) {
      if (const std::string types = p.Types(); !types.empty()) item += " (" + types + ")";
    }
    if (values[i]) item += " " + ReportText(shown);
    c.notKept.push_back(std::move(item));
    itemSources.push_back(values[i] ? p.known->source : -1);
    if (itemSources.back() >= 0) sourceTexts.emplace_back(p.known->source, std::move(shown));
  }
  if (TrimView(c.note).empty()) {
    for (NoteSource s : noteFrom) {
      const auto found = std::find_if(sourceTexts.begin(), sourceTexts.end(),
                                      [s](const auto& t) { return t.first == static_cast<int>(s); });
      if (found == sourceTexts.end()) continue;
      c.note = found->second;
      // What went into the note is kept after all: the first item of that source.
      const size_t item = std::find(itemSources.begin(), itemSources.end(), found->first) - itemSources.begin();
      c.notKept.erase(c.notKept.begin() + static_cast<std::ptrdiff_t>(item));
      break;
    }
  }
  take(std::move(c));
  return true;
}

}  // namespace

std::string CardName(std::string_view fn, const std::vector<std::string>& n, NameSource source) {
  std::string name(fn);
  bool fromN = false;
  return TakeCardName(name, n, source, fromN);
}

bool LooksLikeVcard(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(FindLineEnd(text, at), text.size());
    const std::string_view line = TrimView(text.substr(at, end - at));
    if (!line.empty()) return StartsWithNoCase(line, CardBegin);
    at = end + 1;
  }
  return false;
}

void ReadVcards(LineReader& lines, const std::string& file, const VcardReadOptions& options,
                const std::function<void(Contact&&)>& take, Messages& skipped) {
  bool inCard = false;
  int beginLine = 0;
  int cardNumber = 0;      // the cards of the file so far, counted from 1
  CardFault fault;         // of the card being read
  bool afterBase64 = false;  // vCard 2.1 lets base64 data run on unindented lines
  bool version21 = false;
  std::vector<Property> props;
  size_t count = 0;        // the properties of the card so far (props holds spares)
  std::string keptLines;   // the lines of the card's properties that a card written anew keeps
  auto skipCard = [&] {
    std::string m = Where(file, fault.line) + ": card " + std::to_string(cardNumber);
    if (fault.line != beginLine) m += " (from line " + std::to_string(beginLine) + ")";
    skipped.push_back(m + ": " + fault.reason);
  };
  auto endCard = [&] {
    if (fault.reason.empty()) CardToContact(props, count, keptLines, beginLine, file, options, take, fault);
    if (!fault.reason.empty()) skipCard();
    inCard = false;
  };
  auto unclosed = [&] {
    fault.Set(beginLine, "the card has no END:VCARD");
    skipCard();
  };
  auto outside = [&](int number) {
    skipped.push_back(Where(file, number) + ": text outside a card (no BEGIN:VCARD before it)");
  };

  // One logical line: the unfolded content line and the number of its first
  // line.
  auto process = [&](const std::string& text, int number) {
    const std::string_view line = TrimView(text);
    if (EqualsNoCase(line, CardBegin)) {
      if (inCard) unclosed();
      inCard = true;
      beginLine = number;
      ++cardNumber;
      fault = CardFault{};
      count = 0;
      keptLines.clear();
      afterBase64 = false;
      version21 = false;
      return;
    }
    if (!inCard) {
      if (!line.empty()) outside(number);
      return;
    }
    if (EqualsNoCase(line, CardEnd)) {
      endCard();
      return;
    }
    if (line.empty()) {
      afterBase64 = false;
      return;
    }
    if (!fault.reason.empty()) return;  // the card is skipped: the rest of it is not looked at
    if (props.size() <= count) props.resize(count + 1);
    Property& p = props[count];
    if (!ParseProperty(text, number, p)) {
      if (!afterBase64) fault.Set(number, "not a vCard property (no \":\" after its name)");
      return;
    }
    if (p.known && p.known->name == "VERSION") version21 = TrimView(p.value) == "2.1";
    const std::string encoding = p.params.empty() ? std::string() : p.Param("ENCODING");
    afterBase64 = encoding == "BASE64" || encoding == "B";
    // The card writer writes these itself: no line of theirs to keep.
    const bool written = p.known && p.known->kind != Kind::Tel && p.known->kind != Kind::Adr &&
                         p.known->kind != Kind::Org && p.known->kind != Kind::Other && p.known->kind != Kind::Data;
    p.rawAt = keptLines.size();
    p.rawLength = written ? 0 : text.size();
    if (!written) keptLines += text;
    ++count;
  };
  // A line too long to be held: the card it is in cannot be read.
  auto tooLong = [&](int number) {
    const std::string why = "a line longer than " + std::to_string(MaxLineBytes) + " bytes";
    if (inCard) {
      fault.Set(number, why);
    } else {
      skipped.push_back(Where(file, number) + ": " + why + " outside a card");
    }
  };

  // Unfolding: a line that begins with a blank or a tab continues the one
  // before (the blank goes, except in vCard 2.1, where folding happened at
  // white space that belongs to the value); a quoted-printable value whose
  // line ends in "=" continues on the next line. The lines that continue a
  // line too long to be held go with it.
  std::string logical;
  int logicalLine = 0;
  bool have = false, quotedPrintable = false, softBreak = false, dropping = false;
  Line l;
  while (lines.Next(l)) {
    const bool folded = !l.text.empty() && (l.text[0] == ' ' || l.text[0] == '\t');
    if (l.tooLong) {
      if (have && !softBreak) process(logical, logicalLine);
      tooLong(l.number);
      have = softBreak = false;
      dropping = true;
      continue;
    }
    if (dropping && folded) continue;
    dropping = false;
    if (have && softBreak) {
      logical += l.text;
    } else if (have && folded) {
      logical += version21 ? l.text : l.text.substr(1);
    } else {
      if (have) process(logical, logicalLine);
      logical.assign(l.text);
      logicalLine = l.number;
      have = true;
      quotedPrintable = IsQuotedPrintable(l.text);
    }
    softBreak = quotedPrintable && !logical.empty() && logical.back() == '=';
    if (softBreak) logical.pop_back();
  }
  if (have) process(logical, logicalLine);
  if (inCard && lines.Error().empty()) unclosed();  // a file read no further says so itself
}

void ReadVcards(std::string_view text, const std::string& file, const VcardReadOptions& options,
                std::vector<Contact>& contacts, Messages& skipped) {
  LineReader lines(text);
  ReadVcards(lines, file, options, [&contacts](Contact&& c) { contacts.push_back(std::move(c)); }, skipped);
}

}  // namespace txport
