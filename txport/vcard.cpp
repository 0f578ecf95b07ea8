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
const char* const UuidUrn = "urn:uuid:";

// --- export ---

// Appends a text value with \ , ; and line ends escaped.
void AppendEscaped(std::string& out, std::string_view s) {
  for (size_t at = 0; at < s.size();) {
    const size_t special = std::min(s.find_first_of("\\,;\n", at), s.size());
    out.append(s, at, special - at);
    if (special == s.size()) break;
    out += '\\';
    out += s[special] == '\n' ? 'n' : s[special];
    at = special + 1;
  }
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
    out.append(line, at, cut - at).append("\r\n ");
    at = cut;
    room = FoldOctets - 1;
  }
  out.append(line, at, std::string::npos).append("\r\n");
}

// Appends one content line: `head` (name and parameters with the colon) as it
// is, then the value escaped.
void AppendProperty(std::string& out, std::string_view head, std::string_view value) {
  const size_t start = out.size();
  out += head;
  AppendEscaped(out, value);
  EndLine(out, start);
}

// A field without its trailing blanks as UTF-8, each byte through a table of
// the CP437 glyphs made once.
std::string FieldUtf8(std::string_view field) {
  static const auto glyphs = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) t[static_cast<size_t>(b)] = Cp437ToUtf8(std::string(1, static_cast<char>(b)));
    return t;
  }();
  field = TrimRightView(field);
  std::string out;
  out.reserve(field.size() + 8);
  for (char c : field) {
    if (c >= 0x20 && c < 0x7F) out += c;
    else out += glyphs[static_cast<unsigned char>(c)];
  }
  return out;
}

}  // namespace

void AppendVcard(std::string& out, const DirectoryRecord& entry, std::string_view uid, const PrefixTexts& prefixes,
                 const CardOptions& options) {
  const bool v4 = options.version == VcardVersion::V4;
  out += v4 ? "BEGIN:VCARD\r\nVERSION:4.0\r\n" : "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  size_t start = out.size();
  out.append("UID:").append(v4 ? UuidUrn : "").append(uid);
  EndLine(out, start);

  const std::string name = FieldUtf8(entry.Name);
  AppendProperty(out, "FN:", name);
  start = out.size();
  out += "N:";
  const size_t comma = name.find(',');
  const std::string last = comma == std::string::npos ? std::string() : Trim(std::string_view(name).substr(0, comma));
  const std::string first = comma == std::string::npos ? std::string() : Trim(std::string_view(name).substr(comma + 1));
  if (!last.empty() && !first.empty()) {
    AppendEscaped(out, last);
    out += ';';
    AppendEscaped(out, first);
    out += ";;;";
  } else {
    AppendEscaped(out, name);
    out += ";;;;";
  }
  EndLine(out, start);

  const std::string stored = FieldUtf8(entry.Phone);
  std::string dialable(TrimRightView(entry.Phone));
  ApplyPrefix(prefixes, dialable);
  dialable = FieldUtf8(dialable);
  if (!dialable.empty()) AppendProperty(out, v4 ? "TEL;VALUE=text;PREF=1:" : "TEL:", dialable);
  if (stored != dialable) AppendProperty(out, "X-TELOX-PHONE:", stored);

  const std::string lines[] = {FieldUtf8(entry.Address1), FieldUtf8(entry.Address2), FieldUtf8(entry.Address3)};
  size_t used = 3;
  while (used > 0 && lines[used - 1].empty()) --used;
  if (used > 0) {
    start = out.size();
    out += "ADR:;;";
    for (size_t i = 0; i < used; ++i) {
      if (i) out += "\\n";
      AppendEscaped(out, lines[i]);
    }
    out += ";;;;";
    EndLine(out, start);
  }
  const std::string note = FieldUtf8(entry.Note);
  if (!note.empty()) AppendProperty(out, "NOTE:", note);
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

struct Property {
  int line = 0;
  std::string name;  // upper case, without its group
  std::vector<Parameter> params;
  std::string value;
  std::string raw;   // the whole unfolded line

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
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (UpperChar(s[i]) != UpperChar(prefix[i])) return false;
  }
  return true;
}

bool EqualsNoCase(std::string_view s, std::string_view other) {
  return s.size() == other.size() && StartsWithNoCase(s, other);
}

bool IsQuotedPrintable(std::string_view text) {
  const std::string_view head = text.substr(0, text.find(':'));
  // Most lines have no parameters: no copy for them.
  return head.find(';') != std::string_view::npos && Upper(head).find("QUOTED-PRINTABLE") != std::string::npos;
}

// Splits a content line into name, parameters and value. False when the line
// has no ":" after its name.
bool ParseProperty(std::string_view s, int line, Property& p) {
  const size_t nameEnd = s.find_first_of(";:");
  if (nameEnd == std::string_view::npos || nameEnd == 0) return false;
  p.line = line;
  p.name = Upper(Trim(s.substr(0, nameEnd)));
  if (const size_t dot = p.name.rfind('.'); dot != std::string::npos) p.name.erase(0, dot + 1);  // item1.TEL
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

// The value of a property as UTF-8: quoted-printable decoded, converted from
// its CHARSET. Nothing, with a message, when it cannot be had.
std::optional<std::string> ValueText(const Property& p, const std::string& file, Messages& errors) {
  if (p.params.empty()) {  // the common case: the value as it is
    if (IsValidUtf8(p.value)) return p.value;
  }
  std::string v = p.value;
  if (p.Param("ENCODING") == "QUOTED-PRINTABLE") v = DecodeQuotedPrintable(v);
  const std::string charset = p.Param("CHARSET");
  if (!charset.empty() && !IsUtf8Name(charset)) {
    std::string utf8;
    if (!ToUtf8(charset, v, utf8)) {
      errors.push_back(Where(file, p.line) + ": " + p.name + " is not readable as " + charset);
      return std::nullopt;
    }
    v = std::move(utf8);
  }
  if (!IsValidUtf8(v)) {
    errors.push_back(Where(file, p.line) + ": " + p.name +
                     " is not valid UTF-8 (name the character set with --charset)");
    return std::nullopt;
  }
  return v;
}

// The components of a value split at the semicolons that are not escaped,
// each with its escapes undone (\n a line end, \, \; \\ \: the character;
// any other backslash stays).
std::vector<std::string> Components(std::string_view v) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '\\' && i + 1 < v.size()) {
      const char n = v[++i];
      if (n == 'n' || n == 'N') {
        parts.back() += '\n';
      } else if (n == ',' || n == ';' || n == '\\' || n == ':') {
        parts.back() += n;
      } else {
        parts.back() += c;
        parts.back() += n;
      }
    } else if (c == ';') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string Component(const std::vector<std::string>& parts, size_t i) {
  return i < parts.size() ? parts[i] : std::string();
}

// The components of a value that is not compound, as one text: the
// semicolons in it are its own.
std::string Joined(const std::vector<std::string>& parts) {
  std::string out = parts.front();
  for (size_t i = 1; i < parts.size(); ++i) out += ";" + parts[i];
  return out;
}

// A text of several lines as one line, the lines joined by " / "; a text of
// one line stays as it is.
std::string OneLine(const std::string& s) {
  if (s.find_first_of("\r\n") == std::string::npos) return s;
  return JoinNonEmpty(TextLines(s), " / ");
}

// The address lines of an ADR value: post office box and extended address
// when given, the street lines, "locality, region code", the country.
std::vector<std::string> AddressLines(const std::vector<std::string>& adr) {
  std::vector<std::string> lines;
  for (size_t i : {0, 1}) {
    if (!Trim(Component(adr, i)).empty()) lines.push_back(Component(adr, i));
  }
  const std::string street = Component(adr, 2);
  if (!street.empty()) {
    for (const std::string& l : TextLines(street)) lines.push_back(l);
  }
  const std::string regionCode = JoinNonEmpty({Component(adr, 4), Component(adr, 5)}, " ");
  const std::string city = JoinNonEmpty({Component(adr, 3), regionCode}, ", ");
  if (!city.empty()) lines.push_back(city);
  if (!Trim(Component(adr, 6)).empty()) lines.push_back(Component(adr, 6));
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
  std::string v = Joined(Components(value));
  if (StartsWithNoCase(v, "tel:")) v.erase(0, 4);
  return v;
}

// The properties a person wrote that no field of an entry holds, with the
// word the report gives them and the --note-from source they answer to.
struct Reported {
  const char* property;
  const char* label;
  int source;  // a NoteSource, or -1
};
constexpr Reported ReportedProperties[] = {
    {"TEL", "TEL", static_cast<int>(NoteSource::OtherPhone)},
    {"ADR", "ADR", -1},
    {"EMAIL", "EMAIL", static_cast<int>(NoteSource::Email)},
    {"ORG", "ORG", static_cast<int>(NoteSource::Org)},
    {"TITLE", "TITLE", static_cast<int>(NoteSource::Title)},
    {"ROLE", "ROLE", -1},
    {"NICKNAME", "NICKNAME", -1},
    {"BDAY", "BDAY", static_cast<int>(NoteSource::Birthday)},
    {"ANNIVERSARY", "ANNIVERSARY", -1},
    {"URL", "URL", static_cast<int>(NoteSource::Url)},
    {"IMPP", "IMPP", -1},
    {"X-JABBER", "X-JABBER", -1},
    {"GEO", "GEO", -1},
    {"CATEGORIES", "CATEGORIES", -1},
    {"PHOTO", "PHOTO", -1},
    {"LOGO", "LOGO", -1},
    {"KEY", "KEY", -1},
};

const Reported* ReportedOf(std::string_view name) {
  for (const Reported& r : ReportedProperties) {
    if (name == r.property) return &r;
  }
  return nullptr;
}

// The properties the card of an entry writes itself, and those of the card's
// own making that a card written anew replaces.
bool WrittenByTheCard(std::string_view name) {
  static const char* const names[] = {"BEGIN", "END", "VERSION", "UID", "FN", "N", "NOTE",
                                      "PRODID", "REV", "X-TELOX-PHONE", "X-TELOX-RECORD"};
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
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

// The readable text of a property's value for the report and the note.
std::string ShownValue(const Property& p, const std::string& value) {
  const std::vector<std::string> parts = Components(value);
  if (p.name == "ADR") return JoinNonEmpty(AddressLines(parts), ", ");
  if (p.name == "ORG") return JoinNonEmpty(parts, ", ");
  if (p.name == "TEL") return PhoneOf(value);
  if (p.name == "N") return JoinNonEmpty(parts, " ");
  return Trim(Joined(parts));
}

// Builds the contact of one card from its properties.
void CardToContact(std::vector<Property>& props, size_t count, int beginLine, const std::string& file,
                   const std::vector<NoteSource>& noteFrom, const std::function<void(Contact&&)>& take,
                   Messages& errors) {
  Contact c;
  c.where = Where(file, beginLine);
  std::string n, org;
  std::vector<std::string> sources[static_cast<int>(NoteSource::OtherPhone) + 1];
  int bestPreference = NoPreference + 1;
  size_t chosenPhone = count, chosenAddress = count;
  bool ok = true;
  std::vector<std::optional<std::string>> values(count);
  for (size_t i = 0; i < count; ++i) {
    const Property& p = props[i];
    const Reported* reported = ReportedOf(p.name);
    static const char* const used[] = {"FN", "N", "NOTE", "UID", "X-TELOX-PHONE", "X-TELOX-RECORD"};
    if (!reported && std::find(std::begin(used), std::end(used), p.name) == std::end(used)) continue;
    if (p.name == "PHOTO" || p.name == "LOGO" || p.name == "KEY") continue;  // data, not text
    values[i] = ValueText(p, file, errors);
    if (!values[i]) {
      ok = false;
      continue;
    }
    const std::string& value = *values[i];
    if (p.name == "FN") {
      if (Trim(c.name).empty()) c.name = OneLine(Joined(Components(value)));
    } else if (p.name == "N") {
      if (n.empty()) {
        const std::vector<std::string> parts = Components(value);
        const std::string given = JoinNonEmpty({Component(parts, 1), Component(parts, 2)}, " ");
        n = JoinNonEmpty({Component(parts, 0), given}, ", ");
      }
    } else if (p.name == "ADR") {
      if (chosenAddress == count) {
        c.address = AddressLines(Components(value));
        chosenAddress = i;
      }
    } else if (p.name == "TEL") {
      const int preference = PreferenceOf(p);
      if (preference < bestPreference) {
        bestPreference = preference;
        c.phone = PhoneOf(value);
        chosenPhone = i;
      }
    } else if (p.name == "NOTE") {
      if (Trim(c.note).empty()) c.note = OneLine(Joined(Components(value)));
    } else if (p.name == "UID") {
      if (c.uid.empty()) {
        c.uid = Trim(Joined(Components(value)));
        if (StartsWithNoCase(c.uid, UuidUrn)) c.uid.erase(0, std::string_view(UuidUrn).size());
      }
    } else if (p.name == StoredPhoneProperty) {
      if (!c.storedPhone) c.storedPhone = Joined(Components(value));
    } else if (p.name == PlaceProperty) {
      const double place = Val(value);
      if (place >= 1 && place <= 1e9) c.place = static_cast<int>(place);
    } else if (p.name == "ORG" && org.empty()) {
      org = ShownValue(p, value);
    }
  }
  if (!ok) return;
  if (Trim(c.name).empty()) c.name = n;
  const bool nameFromOrg = Trim(c.name).empty();
  if (nameFromOrg) c.name = org;
  if (Trim(c.name).empty()) {
    errors.push_back(c.where + ": the card has no name (no FN, N or ORG)");
    return;
  }

  // What no field keeps: listed, and offered to the note.
  for (size_t i = 0; i < count; ++i) {
    Property& p = props[i];
    if (i != chosenPhone && i != chosenAddress && !WrittenByTheCard(p.name)) c.otherLines.push_back(std::move(p.raw));
    const Reported* reported = ReportedOf(p.name);
    if (!reported || i == chosenPhone || i == chosenAddress) continue;
    if (p.name == "ORG" && nameFromOrg) continue;
    std::string shown = values[i] ? ShownValue(p, *values[i]) : std::string();
    if (values[i] && Trim(shown).empty()) continue;
    if (reported->source >= 0 && values[i]) sources[reported->source].push_back(shown);
    std::string item = reported->label;
    if (const std::string types = p.Types(); !types.empty() && p.name != "PHOTO") item += " (" + types + ")";
    if (values[i]) item += " " + ReportText(shown);
    c.notKept.push_back(std::move(item));
  }
  if (Trim(c.note).empty()) {
    for (NoteSource s : noteFrom) {
      const std::vector<std::string>& found = sources[static_cast<int>(s)];
      if (found.empty()) continue;
      c.note = found.front();
      // What went into the note is kept after all.
      const Reported* r = nullptr;
      for (const Reported& each : ReportedProperties) {
        if (each.source == static_cast<int>(s)) r = &each;
      }
      for (auto it = c.notKept.begin(); r && it != c.notKept.end(); ++it) {
        if (it->rfind(r->label, 0) == 0 && it->find(ReportText(c.note)) != std::string::npos) {
          c.notKept.erase(it);
          break;
        }
      }
      break;
    }
  }
  take(std::move(c));
}

}  // namespace

bool LooksLikeVcard(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    const std::string_view line = TrimView(text.substr(at, end - at));
    if (!line.empty()) return StartsWithNoCase(line, CardBegin);
    at = end + 1;
  }
  return false;
}

void ReadVcards(LineReader& lines, const std::string& file, const std::vector<NoteSource>& noteFrom,
                const std::function<void(Contact&&)>& take, Messages& errors) {
  bool inCard = false;
  int beginLine = 0;
  bool afterBase64 = false;  // vCard 2.1 lets base64 data run on unindented lines
  bool version21 = false;
  std::vector<Property> props;
  size_t count = 0;  // the properties of the card so far (props holds spares)
  auto unclosed = [&] { errors.push_back(Where(file, beginLine) + ": the card has no END:VCARD"); };

  // One logical line: the unfolded content line and the number of its first
  // line.
  auto process = [&](const std::string& text, int number) {
    const std::string_view line = TrimView(text);
    if (EqualsNoCase(line, CardBegin)) {
      if (inCard) unclosed();
      inCard = true;
      beginLine = number;
      count = 0;
      afterBase64 = false;
      version21 = false;
      return;
    }
    if (!inCard) {
      if (!line.empty()) errors.push_back(Where(file, number) + ": text outside a card (no BEGIN:VCARD before it)");
      return;
    }
    if (EqualsNoCase(line, CardEnd)) {
      CardToContact(props, count, beginLine, file, noteFrom, take, errors);
      inCard = false;
      return;
    }
    if (line.empty()) {
      afterBase64 = false;
      return;
    }
    if (props.size() <= count) props.resize(count + 1);
    Property& p = props[count];
    if (!ParseProperty(text, number, p)) {
      if (!afterBase64) errors.push_back(Where(file, number) + ": not a vCard property (no \":\" after its name)");
      return;
    }
    if (p.name == "VERSION") version21 = Trim(p.value) == "2.1";
    const std::string encoding = p.params.empty() ? std::string() : p.Param("ENCODING");
    afterBase64 = encoding == "BASE64" || encoding == "B";
    if (!WrittenByTheCard(p.name)) p.raw = text;
    else p.raw.clear();
    ++count;
  };

  // Unfolding: a line that begins with a blank or a tab continues the one
  // before (the blank goes, except in vCard 2.1, where folding happened at
  // white space that belongs to the value); a quoted-printable value whose
  // line ends in "=" continues on the next line.
  std::string logical;
  int logicalLine = 0;
  bool have = false, quotedPrintable = false, softBreak = false;
  Line l;
  while (lines.Next(l)) {
    const bool folded = !l.text.empty() && (l.text[0] == ' ' || l.text[0] == '\t');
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
  if (inCard) unclosed();
}

void ReadVcards(std::string_view text, const std::string& file, const std::vector<NoteSource>& noteFrom,
                std::vector<Contact>& contacts, Messages& errors) {
  LineReader lines(text);
  ReadVcards(lines, file, noteFrom, [&contacts](Contact&& c) { contacts.push_back(std::move(c)); }, errors);
}

}  // namespace txport
