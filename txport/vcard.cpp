// vCard export and import.
#include "txport/vcard.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "formats/text.h"
#include "txport/charset.h"
#include "txport/input.h"

namespace txport {
namespace {

constexpr size_t FoldOctets = 75;
constexpr int NoPreference = 1000;  // above every PREF (1 to 100)
const char* const CardBegin = "BEGIN:VCARD";
const char* const CardEnd = "END:VCARD";

// --- export ---

// A text value with , ; \ and line ends escaped.
std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ',': out += "\\,"; break;
      case ';': out += "\\;"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

// A content line folded at 75 octets (never inside a UTF-8 character), with
// CR LF after each piece; a continuation begins with a blank.
std::string Folded(const std::string& line) {
  std::string out;
  size_t at = 0;
  size_t room = FoldOctets;
  while (line.size() - at > room) {
    size_t cut = at + room;
    while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line, at, cut - at).append("\r\n ");
    at = cut;
    room = FoldOctets - 1;
  }
  return out.append(line, at, std::string::npos).append("\r\n");
}

std::string FieldUtf8(std::string_view field) { return Cp437ToUtf8(TrimRight(field)); }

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

  // The value of a parameter, upper case; empty when the property has none.
  std::string Param(std::string_view wanted) const {
    for (const Parameter& p : params) {
      if (p.name == wanted) return Upper(p.value);
    }
    return std::string();
  }
  bool HasType(std::string_view type) const {
    for (const Parameter& p : params) {
      if (p.name != "TYPE") continue;
      const std::string v = "," + Upper(p.value) + ",";
      if (v.find("," + std::string(type) + ",") != std::string::npos) return true;
    }
    return false;
  }
};

// A logical line: the unfolded content line and the number of its first line.
struct ContentLine {
  int line;
  std::string text;
};

bool IsQuotedPrintable(std::string_view text) {
  const std::string_view head = text.substr(0, text.find(':'));
  // Most lines have no parameters: no copy for them.
  return head.find(';') != std::string_view::npos && Upper(head).find("QUOTED-PRINTABLE") != std::string::npos;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && Upper(s.substr(0, prefix.size())) == Upper(prefix);
}

// Unfolds the lines: a line that begins with a blank or a tab continues the
// one before (the blank goes, except in vCard 2.1, where folding happened at
// white space that belongs to the value); a quoted-printable value whose line
// ends in "=" continues on the next line.
std::vector<ContentLine> Unfold(std::string_view text) {
  std::vector<ContentLine> out;
  bool version21 = false;
  bool quotedPrintable = false;  // the logical line's first line says so
  bool softBreak = false;
  for (const Line& l : SplitLines(text)) {
    const bool folded = !l.text.empty() && (l.text[0] == ' ' || l.text[0] == '\t');
    if (!out.empty() && softBreak) {
      out.back().text += l.text;
    } else if (!out.empty() && folded) {
      out.back().text += version21 ? l.text : l.text.substr(1);
    } else {
      out.push_back({l.number, std::string(l.text)});
      quotedPrintable = IsQuotedPrintable(l.text);
    }
    std::string& current = out.back().text;
    softBreak = quotedPrintable && !current.empty() && current.back() == '=';
    if (softBreak) current.pop_back();
    if (StartsWithNoCase(current, CardBegin)) version21 = false;
    if (StartsWithNoCase(current, "VERSION:")) version21 = Trim(current.substr(8)) == "2.1";
  }
  return out;
}

// Splits a content line into name, parameters and value. False when the line
// has no ":" after its name.
bool ParseProperty(const ContentLine& cl, Property& p) {
  const std::string& s = cl.text;
  size_t at = 0;
  const size_t nameEnd = s.find_first_of(";:");
  if (nameEnd == std::string::npos || nameEnd == 0) return false;
  std::string name = Upper(Trim(s.substr(0, nameEnd)));
  if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(0, dot + 1);  // item1.TEL
  p = Property{};
  p.line = cl.line;
  p.name = name;
  at = nameEnd;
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
  p.value = s.substr(at + 1);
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
// its CHARSET. An empty answer with a message when it cannot be had.
std::optional<std::string> ValueText(const Property& p, const std::string& file, Messages& errors) {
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

// Builds the contact of one card from its properties.
void CardToContact(const std::vector<Property>& props, int beginLine, const std::string& file,
                   const std::vector<NoteSource>& noteFrom, std::vector<Contact>& contacts, Messages& errors) {
  Contact c;
  c.where = Where(file, beginLine);
  std::string n, org, email;
  int bestPreference = NoPreference + 1;
  bool haveAddress = false;
  bool ok = true;
  for (const Property& p : props) {
    static const char* const used[] = {"FN", "N", "ADR", "TEL", "NOTE", "ORG", "EMAIL"};
    if (std::find(std::begin(used), std::end(used), p.name) == std::end(used)) continue;
    const std::optional<std::string> value = ValueText(p, file, errors);
    if (!value) {
      ok = false;
      continue;
    }
    const std::vector<std::string> parts = Components(*value);
    if (p.name == "FN" && Trim(c.name).empty()) {
      c.name = OneLine(Joined(parts));
    } else if (p.name == "N" && n.empty()) {
      const std::string given = JoinNonEmpty({Component(parts, 1), Component(parts, 2)}, " ");
      n = JoinNonEmpty({Component(parts, 0), given}, ", ");
    } else if (p.name == "ADR" && !haveAddress) {
      c.address = AddressLines(parts);
      haveAddress = true;
    } else if (p.name == "TEL") {
      const int preference = PreferenceOf(p);
      if (preference < bestPreference) {
        bestPreference = preference;
        c.phone = PhoneOf(*value);
      }
    } else if (p.name == "NOTE" && Trim(c.note).empty()) {
      c.note = OneLine(Joined(parts));
    } else if (p.name == "ORG" && org.empty()) {
      org = JoinNonEmpty(parts, ", ");
    } else if (p.name == "EMAIL" && email.empty()) {
      email = Trim(parts.front());
    }
  }
  if (!ok) return;
  if (Trim(c.name).empty()) c.name = n;
  if (Trim(c.name).empty()) {
    errors.push_back(c.where + ": the card has no name (no FN or N)");
    return;
  }
  for (NoteSource s : noteFrom) {
    if (!Trim(c.note).empty()) break;
    c.note = s == NoteSource::Org ? org : email;
  }
  contacts.push_back(std::move(c));
}

}  // namespace

std::string VcardOf(const DirectoryRecord& entry, const PrefixTexts* prefixTable) {
  std::string card = Folded(CardBegin) + Folded("VERSION:4.0");
  const std::string name = FieldUtf8(entry.Name);
  card += Folded("FN:" + Escape(name));
  if (const size_t comma = name.find(','); comma != std::string::npos) {
    const std::string last = Trim(name.substr(0, comma)), first = Trim(name.substr(comma + 1));
    if (!last.empty() && !first.empty()) card += Folded("N:" + Escape(last) + ";" + Escape(first) + ";;;");
  }
  const std::string phone = FieldUtf8(entry.Phone);
  if (!phone.empty()) {
    card += Folded("TEL;VALUE=text;PREF=1:" + Escape(phone));
    if (prefixTable) {
      std::string expanded = entry.Phone;
      ApplyPrefix(*prefixTable, expanded);
      expanded = Cp437ToUtf8(expanded);
      if (!expanded.empty() && expanded != phone) card += Folded("TEL;VALUE=text:" + Escape(expanded));
    }
  }
  std::vector<std::string> lines = {FieldUtf8(entry.Address1), FieldUtf8(entry.Address2),
                                    FieldUtf8(entry.Address3)};
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (!lines.empty()) {
    std::string street;
    for (size_t i = 0; i < lines.size(); ++i) street += (i ? "\n" : "") + lines[i];
    card += Folded("ADR:;;" + Escape(street) + ";;;;");
  }
  const std::string note = FieldUtf8(entry.Note);
  if (!note.empty()) card += Folded("NOTE:" + Escape(note));
  return card + Folded(CardEnd);
}

bool LooksLikeVcard(std::string_view text) {
  for (const Line& l : SplitLines(text)) {
    if (Trim(l.text).empty()) continue;
    return StartsWithNoCase(Trim(l.text), CardBegin);
  }
  return false;
}

void ReadVcards(std::string_view text, const std::string& file, const std::vector<NoteSource>& noteFrom,
                std::vector<Contact>& contacts, Messages& errors) {
  bool inCard = false;
  int beginLine = 0;
  bool afterBase64 = false;  // vCard 2.1 lets base64 data run on unindented lines
  std::vector<Property> props;
  auto unclosed = [&] { errors.push_back(Where(file, beginLine) + ": the card has no END:VCARD"); };
  for (const ContentLine& cl : Unfold(text)) {
    const std::string line = Trim(cl.text);
    if (Upper(line) == CardBegin) {
      if (inCard) unclosed();
      inCard = true;
      beginLine = cl.line;
      props.clear();
      afterBase64 = false;
      continue;
    }
    if (!inCard) {
      if (!line.empty()) errors.push_back(Where(file, cl.line) + ": text outside a card (no BEGIN:VCARD before it)");
      continue;
    }
    if (Upper(line) == CardEnd) {
      CardToContact(props, beginLine, file, noteFrom, contacts, errors);
      inCard = false;
      continue;
    }
    if (line.empty()) {
      afterBase64 = false;
      continue;
    }
    Property p;
    if (!ParseProperty(cl, p)) {
      if (!afterBase64) errors.push_back(Where(file, cl.line) + ": not a vCard property (no \":\" after its name)");
      continue;
    }
    const std::string encoding = p.Param("ENCODING");
    afterBase64 = encoding == "BASE64" || encoding == "B";
    props.push_back(std::move(p));
  }
  if (inCard) unclosed();
}

}  // namespace txport
