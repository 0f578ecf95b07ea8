// vCard: the card of an entry, and cards from the RFC examples and in the
// styles of common exporters read into entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/text.h"
#include "txport/charset.h"
#include "txport/entries.h"
#include "txport/input.h"
#include "txport/vcard.h"

namespace {

using txport::Contact;
using txport::Messages;
using txport::NoteSource;

// Sets fields from 1 upwards in the order given: name, three address lines, phone, note. A shorter
// list leaves the fields after it as a new record has them, so Record({"x"}) is an entry with a
// name alone.
DirectoryRecord Record(const std::vector<std::string>& fields) {
  DirectoryRecord r;
  for (size_t i = 0; i < fields.size(); ++i) r.SetField(static_cast<int>(i) + 1, fields[i]);
  return r;
}

TEST(VcardExport, CardsOfAnEntry) {
  // Entry 1 of the prefixes goes with the letter A: the stored A555 dials as 9,555.
  PrefixTexts prefixes;
  prefixes[1] = "9,";
  const DirectoryRecord e = Record({"Smith, John", "1 Main St", "", "Town; Region", "A555", "a\\b"});
  // The comma of the number is escaped in the TEL value (9\,555) but not inside the quoted X-TEL
  // parameter. The three address fields share one ADR component, joined by \n, and the empty
  // middle one keeps its place as \n\n. The semicolon in "Town; Region" needs its backslash, or it
  // would start the next component.
  EXPECT_EQ(txport::VcardOf(e, "u-1", prefixes),
            "BEGIN:VCARD\r\n"
            "VERSION:3.0\r\n"
            "UID:u-1\r\n"
            "FN:Smith\\, John\r\n"
            "N:Smith;John;;;\r\n"
            "TEL:9\\,555\r\n"
            "X-TELOX-PHONE;X-TEL=\"9,555\":A555\r\n"
            "ADR:;;1 Main St\\n\\nTown\\; Region;;;;\r\n"
            "NOTE:a\\\\b\r\n"
            "END:VCARD\r\n");
  const std::vector<std::string> other = {"EMAIL;TYPE=work:j@example.org"};
  // The options give the version, the place of the record (written as X-TELOX-RECORD:7) and lines
  // to carry over. Those lines stand unchanged just before END:VCARD, so they must already be
  // escaped. Version 4.0 also turns the UID into a urn:uuid: URI and marks the TEL as text with
  // PREF=1.
  EXPECT_EQ(txport::VcardOf(e, "u-1", prefixes, {txport::VcardVersion::V4, 7, &other}),
            "BEGIN:VCARD\r\n"
            "VERSION:4.0\r\n"
            "UID:urn:uuid:u-1\r\n"
            "FN:Smith\\, John\r\n"
            "N:Smith;John;;;\r\n"
            "TEL;VALUE=text;PREF=1:9\\,555\r\n"
            "X-TELOX-PHONE;X-TEL=\"9,555\":A555\r\n"
            "ADR:;;1 Main St\\n\\nTown\\; Region;;;;\r\n"
            "NOTE:a\\\\b\r\n"
            "X-TELOX-RECORD:7\r\n"
            "EMAIL;TYPE=work:j@example.org\r\n"
            "END:VCARD\r\n");
  // A number the prefixes do not change has no X-TELOX-PHONE; a name that is
  // not "Last, First" is the family name; empty fields are left out. Without
  // prefixes (no TELOX.CFG) the letters dial as nothing, as in tx66.
  EXPECT_EQ(txport::VcardOf(Record({"Acme", "", "", "", "555-1234"}), "u", prefixes),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u\r\nFN:Acme\r\nN:Acme;;;;\r\nTEL:555-1234\r\nEND:VCARD\r\n");
  // The stored phone keeps its leading blank in X-TELOX-PHONE, while the TEL and X-TEL have only
  // what is dialled: " B1" gives 1.
  EXPECT_EQ(txport::VcardOf(Record({"Acme", "", "", "", " B1"}), "u", PrefixTexts{}),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u\r\nFN:Acme\r\nN:Acme;;;;\r\nTEL:1\r\n"
            "X-TELOX-PHONE;X-TEL=\"1\": B1\r\nEND:VCARD\r\n");
}

// A machine with other prefixes (or none) keeps the number as stored while
// the card's TEL is the one written with it; a TEL changed elsewhere wins.
TEST(VcardImport, TheStoredNumberStaysWhileTheTelIsTheOneWritten) {
  // The same letter under two tables: A555 is 9,555 with the first and 0-555 with the second.
  PrefixTexts written, other;
  written[1] = "9,";
  other[1] = "0-";
  const std::string card = txport::VcardOf(Record({"Smith, John", "", "", "", "A555"}), "u", written);
  // Works on a copy, so the cases do not affect each other. The text to replace must occur in the
  // card: otherwise find gives npos and replace throws std::out_of_range.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string c = card;
    return c.replace(c.find(from), from.size(), to);
  };
  // While TEL and X-TEL agree, X-TELOX-PHONE is taken whatever the reader's prefixes are. With
  // TEL:556 they differ, and 556 is the phone. Without an X-TEL the stored number is expanded with
  // the reader's prefixes and compared with the TEL: A555 gives 9,555 with the first table, which
  // matches, but 0-555 with the other, so the TEL's 9,555 is taken.
  const struct {
    const char* what;
    std::string card;
    PrefixTexts prefixes;
    const char* phone;
  } cases[] = {
      {"the same prefixes", card, written, "A555"},
      {"other prefixes", card, other, "A555"},
      {"no prefixes", card, PrefixTexts{}, "A555"},
      {"the TEL changed elsewhere", replaced("TEL:9\\,555", "TEL:556"), other, "556"},
      {"a card without the TEL written: the prefixes tell", replaced(";X-TEL=\"9,555\"", ""), written, "A555"},
      {"... and tell another TEL", replaced(";X-TEL=\"9,555\"", ""), other, "9,555"},
  };
  for (const auto& c : cases) {
    std::vector<txport::Contact> contacts;
    txport::Messages errors;
    // Reading the card takes no prefixes; they come in at EntryOf, which is where the choice
    // between the stored number and the TEL shows.
    txport::ReadVcards(c.card, "f", {}, contacts, errors);
    // An assertion that ends the test, because the next line indexes the first contact.
    ASSERT_EQ(contacts.size(), 1u) << c.what;
    EXPECT_EQ(TrimRight(txport::EntryOf(contacts[0], c.prefixes).record.Phone), c.phone) << c.what;
  }
}

TEST(VcardExport, UidsFollowTheNameAndItsPlaceAmongEqualNames) {
  // uuid.uuid5(uuid.UUID("8f347a8e-22b5-4f92-87c4-28f453613c24"), "1 Abbott, Helen") and so on.
  txport::EntryUids uids;
  // The hashed name is the place among equal names, a blank and the entry's name, here "1 Abbott,
  // Helen". The address "x" has no part in it, so an entry keeps its UID when only its other
  // fields change.
  EXPECT_EQ(uids.Next(Record({"Abbott, Helen", "x"})), "0270d80d-2d23-56e4-b232-47983e72fd70");
  // Byte 81 is ü in code page 437. EntryUid takes UTF-8, so Next has to convert the name before
  // hashing for the two to agree. Another name starts its own count at 1.
  EXPECT_EQ(uids.Next(Record({"M\x81ller"})), txport::EntryUid("M\u00FCller", 1));
  // The generator keeps its counts between calls: this is the second Abbott, Helen, even with
  // another name in between and another address. Entries must therefore be passed in directory
  // order, or equal names would swap their UIDs.
  EXPECT_EQ(uids.Next(Record({"Abbott, Helen", "y"})), txport::EntryUid("Abbott, Helen", 2));
  EXPECT_NE(txport::EntryUid("Abbott, Helen", 2), txport::EntryUid("Abbott, Helen", 1));
  // SHA-1 over the block boundaries (FIPS 180 examples).
  auto hex = [](const std::string& d) {
    std::string h;
    // The unsigned type matters: a byte of 80 hex or more in a signed char would shift to a
    // negative index.
    for (unsigned char c : d) h += "0123456789abcdef"[c >> 4], h += "0123456789abcdef"[c & 15];
    return h;
  };
  EXPECT_EQ(hex(txport::Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // These are 56 bytes. With the padding byte and the 8 length bytes they make 65, one more than a
  // 64-byte block, so the padding runs into a second block.
  EXPECT_EQ(hex(txport::Sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // Empty input still hashes one block, made of padding alone.
  EXPECT_EQ(hex(txport::Sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(VcardExport, FoldsAt75OctetsBetweenCharacters) {
  const std::string e32(32, '\x82');  // é, two octets in UTF-8
  // Three address fields of 64 octets each make an ADR line of 206 octets, which has to be folded
  // more than once. On its first line the prefix, the first field, the \n and one more é come to
  // 74 octets; another é would make 76, so the break cannot fall at exactly 75 there.
  const std::string card = txport::VcardOf(Record({"x", e32, e32, e32}), "u", PrefixTexts{});
  std::string unfolded;
  for (const txport::Line& l : txport::SplitLines(card)) {
    EXPECT_LE(l.text.size(), 75u);
    // A fold inside an é would leave one of its octets on each line, and neither line would be
    // valid UTF-8.
    EXPECT_TRUE(txport::IsValidUtf8(l.text)) << l.text;
    // Undoes the folding: a line that begins with a blank continues the one before, and just that
    // one blank is removed. Other lines get a newline in front, so a property can be searched for
    // with its start and end.
    if (!l.text.empty() && l.text[0] == ' ') unfolded += l.text.substr(1);
    else unfolded += "\n" + std::string(l.text);
  }
  const std::string e = txport::Cp437ToUtf8(e32);
  // The whole property must come back, which shows that folding neither lost nor added an octet.
  EXPECT_NE(unfolded.find("\nADR:;;" + e + "\\n" + e + "\\n" + e + ";;;;\n"), std::string::npos);
}

// The fields of the entries read from a vCard text, UTF-8.
struct Read {
  // One inner vector per card with the fields counted from 0, one less than in the record: the
  // phone is at 4 and the note at 5.
  std::vector<std::vector<std::string>> entries;
  // Runs parallel to entries: the same index is the same card. Holds the messages on what was
  // altered, cut or left out.
  std::vector<std::vector<std::string>> changes;
  Messages errors;
};
// Takes the text through both steps of an import, ReadVcards and then EntryOf, here without
// prefixes. Cards that fail in the first step leave only a message in errors, so entries can be
// shorter than the list of cards in the text.
Read ReadCards(const std::string& text, std::vector<NoteSource> noteFrom = {},
               txport::NameSource name = txport::NameSource::FamilyGiven) {
  std::vector<Contact> contacts;
  Read r;
  txport::ReadVcards(text, "t.vcf", {noteFrom, name}, contacts, r.errors);
  for (const Contact& c : contacts) {
    const txport::NewEntry e = txport::EntryOf(c);
    std::vector<std::string> fields;
    // The record holds code page 437, so the fields show what survived the conversion to it.
    // Trailing blanks are removed, and the expected values can be written without padding.
    for (int f = 1; f <= DirectoryRecord::FieldCount; ++f) fields.push_back(txport::Cp437ToUtf8(TrimRight(e.record.Field(f))));
    r.entries.push_back(fields);
    r.changes.push_back(e.changes);
  }
  return r;
}

TEST(VcardImport, Rfc6350Example) {
  const Read r = ReadCards(
      "BEGIN:VCARD\r\n"
      "VERSION:4.0\r\n"
      "FN:Simon Perreault\r\n"
      "N:Perreault;Simon;;;ing. jr,M.Sc.\r\n"
      "BDAY:--0203\r\n"
      "LANG;PREF=1:fr\r\n"
      "ORG;TYPE=work:Viagenie\r\n"
      "ADR;TYPE=work:;Suite D2-630;2875 Laurier;\r\n"
      " Quebec;QC;G1V 2M2;Canada\r\n"
      "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-418-656-9254;ext=102\r\n"
      "TEL;VALUE=uri;TYPE=\"work,cell,voice,video,text\":tel:+1-418-262-6501\r\n"
      "EMAIL;TYPE=work:simon.perreault@viagenie.ca\r\n"
      "KEY;TYPE=work;VALUE=uri:\r\n"
      " http://www.viagenie.ca/simon.perreault/simon.asc\r\n"
      "END:VCARD\r\n",
      {NoteSource::Org});
  // Compared before the entries, so that a failure prints the reader's messages and not just a
  // wrong count.
  ASSERT_EQ(r.errors, Messages{});
  ASSERT_EQ(r.entries.size(), 1u);
  // The suite and the street take a line each, which leaves one line for city, region, postal code
  // and country together. The phone is the one with PREF=1, without its tel: scheme but with its
  // extension. The note is the ORG, as asked for by the caller.
  EXPECT_EQ(r.entries[0], (std::vector<std::string>{"Perreault, Simon", "Suite D2-630", "2875 Laurier",
                                                     "Quebec, QC G1V 2M2, Canada", "+1-418-656-9254;ext=102",
                                                     "Viagenie"}));
}

TEST(VcardImport, Rfc2426ExampleVersion30) {
  const Read r = ReadCards(
      "BEGIN:vCard\r\n"
      "VERSION:3.0\r\n"
      "FN:Frank Dawson\r\n"
      "ORG:Lotus Development Corporation\r\n"
      "ADR;TYPE=WORK,POSTAL,PARCEL:;;6544 Battleford Drive\r\n"
      " ;Raleigh;NC;27613-3502;U.S.A.\r\n"
      "TEL;TYPE=VOICE,MSG,WORK:+1-919-676-9515\r\n"
      "TEL;TYPE=FAX,WORK:+1-919-676-9564\r\n"
      "EMAIL;TYPE=INTERNET,PREF:Frank_Dawson@Lotus.com\r\n"
      "EMAIL;TYPE=INTERNET:fdawson@earthlink.net\r\n"
      "URL:http://home.earthlink.net/~fdawson\r\n"
      "END:vCard\r\n"
      "\r\n"
      "BEGIN:vCard\r\n"
      "VERSION:3.0\r\n"
      "N:Howes;Tim;;;\r\n"
      "TEL;TYPE=WORK,MSG:+1-415-937-3419\r\n"
      "TEL;TYPE=WORK,PREF:+1-415-937-2000\r\n"
      "NOTE:Netscape\\, Mountain View\r\n"
      "END:vCard\r\n",
      {NoteSource::Email});
  ASSERT_EQ(r.errors, Messages{});
  ASSERT_EQ(r.entries.size(), 2u);
  // Without an N the FN is taken as it is, not turned round. No TEL is preferred, so the first is
  // used and not the fax. The street needs just one line, so the country gets one of its own,
  // unlike in the RFC 6350 example.
  EXPECT_EQ(r.entries[0], (std::vector<std::string>{"Frank Dawson", "6544 Battleford Drive",
                                                     "Raleigh, NC 27613-3502", "U.S.A.", "+1-919-676-9515",
                                                     "Frank_Dawson@Lotus.com"}));
  // Here N stands in for the missing FN, and the later TEL wins by its PREF. The card has no EMAIL
  // to offer, so the note is its NOTE, with the comma unescaped.
  EXPECT_EQ(r.entries[1],
            (std::vector<std::string>{"Howes, Tim", "", "", "", "+1-415-937-2000", "Netscape, Mountain View"}));
}

TEST(VcardImport, PhoneStyleVersion30WithGroups) {
  // Lines end in a bare newline here, and the item1. and item2. groups must be taken off before a
  // property is recognised. The preferred TEL comes after the mobile one, so taking the first
  // would give the wrong number.
  const Read r = ReadCards(
      "BEGIN:VCARD\n"
      "VERSION:3.0\n"
      "PRODID:-//Apple Inc.//iPhone OS 17.0//EN\n"
      "N:M\u00FCller;J\u00FCrgen;;;\n"
      "FN:J\u00FCrgen M\u00FCller\n"
      "TEL;type=CELL;type=VOICE:+49 170 7654321\n"
      "item1.TEL;type=pref:+49 30 1234567\n"
      "item1.X-ABLabel:_$!<Work>!$_\n"
      "item2.ADR;type=HOME;type=pref:;;Hauptstra\u00DFe 5;Berlin;;10115;Deutschland\n"
      "item2.X-ABADR:de\n"
      "NOTE:R\u00FCckruf\\nbis Freitag\n"
      "END:VCARD\n");
  ASSERT_EQ(r.errors, Messages{});
  ASSERT_EQ(r.entries.size(), 1u);
  // A line break in the NOTE becomes " / ", since the field is a single line. The umlauts and the
  // ß exist in code page 437 and so cause no message.
  EXPECT_EQ(r.entries[0], (std::vector<std::string>{"M\u00FCller, J\u00FCrgen", "Hauptstra\u00DFe 5",
                                                     "Berlin, 10115", "Deutschland", "+49 30 1234567",
                                                     "R\u00FCckruf / bis Freitag"}));
  // The TEL left out is reported with its types in lower case. The X-ABLabel, X-ABADR and PRODID
  // lines are not reported.
  EXPECT_EQ(r.changes[0], std::vector<std::string>{"not kept: TEL (cell,voice) +49 170 7654321"});
}

TEST(VcardImport, Version21QuotedPrintableAndCharsets) {
  // Version 2.1 has bare parameters (CELL, PREF), quoted-printable values that go on after a final
  // "=", without a leading blank, and base64 data that runs on to an empty line. The second photo
  // line has no colon and would be an error if it were read as a property.
  const Read r = ReadCards(
      "BEGIN:VCARD\r\n"
      "VERSION:2.1\r\n"
      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Nowak;=C5=81ukasz;;;\r\n"
      "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C5=81ukasz Nowak\r\n"
      "TEL;CELL:+48 600 100 200\r\n"
      "TEL;HOME;PREF:+48 22 555 01 02\r\n"
      "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;ul. =C5=BBurawia 7=0Am. 1=\r\n"
      "2;Warszawa;;00-503;Polska\r\n"
      "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQSkZJRgABAQ\r\n"
      "AAAQABAAD\r\n"
      "\r\n"
      "NOTE;ENCODING=QUOTED-PRINTABLE:Kolega z pracy, bardzo d=C5=82ugi opis kt=C3=B3ry si=C4=99 nie mie=C5=9Bci\r\n"
      "END:VCARD\r\n"
      "BEGIN:VCARD\r\n"
      "VERSION:2.1\r\n"
      "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Andr=E9 Dupont\r\n"
      "TEL;WORK;VOICE:01 23 45 67 89\r\n"
      "END:VCARD\r\n");
  ASSERT_EQ(r.errors, Messages{});
  ASSERT_EQ(r.entries.size(), 2u);
  // The =0A in the street splits it into two address lines, and the soft break joins "1" and "2"
  // to "m. 12". City, postal code and country share the line that is left.
  EXPECT_EQ(r.entries[0], (std::vector<std::string>{"Nowak, Lukasz", "ul. Zurawia 7", "m. 12",
                                                     "Warszawa, 00-503, Polska", "+48 22 555 01 02",
                                                     "Kolega z pracy, bardzo dlugi opi"}));
  // Letters are replaced before the note is cut: ę and ś are reported although they stand after
  // its first 32 characters. Each replacement is listed once, in the order of the fields.
  EXPECT_EQ(r.changes[0], (std::vector<std::string>{"\u0141 as L", "\u017B as Z", "\u0142 as l",
                                                     "\u0119 as e", "\u015B as s", "Note cut to 32 characters",
                                                     "not kept: TEL (cell) +48 600 100 200; PHOTO"}));
  // The byte E9 is é in ISO-8859-1, the character set named on the line, and code page 437 has
  // that letter too.
  EXPECT_EQ(r.entries[1], (std::vector<std::string>{"Andr\u00E9 Dupont", "", "", "", "01 23 45 67 89", ""}));
}

TEST(VcardImport, WhatNoFieldHoldsIsListedKeptOrPutInTheNote) {
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//x//y//EN\r\nUID:urn:uuid:ABC\r\n"
      "ORG:Acme\\, Inc;Sales\r\nTEL;TYPE=work:555-1\r\nTEL;TYPE=cell,pref:555-2\r\n"
      "EMAIL:ann@example.org\r\nBDAY:1970-01-02\r\nX-CUSTOM:kept\r\nX-TELOX-RECORD:7\r\nEND:VCARD\r\n";
  std::vector<Contact> contacts;
  Messages errors;
  txport::ReadVcards(card, "t.vcf", {}, contacts, errors);
  ASSERT_EQ(errors, Messages{});
  ASSERT_EQ(contacts.size(), 1u);
  const Contact& c = contacts[0];
  // A company's card: the organisation is its name.
  EXPECT_EQ(c.name, "Acme, Inc, Sales");
  // The TEL marked pref is chosen although it comes second.
  EXPECT_EQ(c.phone, "555-2");
  // The urn:uuid: prefix is taken off, so a UID compares equal whether a 3.0 or a 4.0 card brought
  // it.
  EXPECT_EQ(c.uid, "ABC");
  EXPECT_EQ(c.place, 7);
  // This list is for people: values are unescaped and types shown in brackets. ORG is missing
  // because it gave the name, and X-CUSTOM is not reported although its line is kept below.
  EXPECT_EQ(c.notKept, (std::vector<std::string>{"TEL (work) 555-1", "EMAIL ann@example.org", "BDAY 1970-01-02"}));
  // These are the card's own lines, still escaped and in their order, in the form VcardOf takes as
  // its other lines. ORG is among them even though it was used for the name, since the name alone
  // would not give back its two components. The TEL in use, the UID and the record's place are
  // left out, as the export writes those itself.
  EXPECT_EQ(c.otherLines, (std::vector<std::string>{"ORG:Acme\\, Inc;Sales", "TEL;TYPE=work:555-1",
                                                     "EMAIL:ann@example.org", "BDAY:1970-01-02", "X-CUSTOM:kept"}));
  // --note-from: the first source the card has, which is then kept.
  const Read r = ReadCards(card, {NoteSource::Url, NoteSource::Birthday, NoteSource::Email});
  // The sources are tried in the order given: the card has no URL, so the birthday is taken and
  // the EMAIL after it is not reached.
  EXPECT_EQ(r.entries[0][5], "1970-01-02");
  // The birthday is no longer listed, as the note now holds it; everything else not kept goes into
  // one message, separated by semicolons.
  EXPECT_EQ(r.changes[0], std::vector<std::string>{"not kept: TEL (work) 555-1; EMAIL ann@example.org"});
}

TEST(VcardImport, StructuredNamesInTheDirectorysOrder) {
  using txport::NameSource;
  // With FamilyGiven the name is built from N when it has both a family and a given name; with a
  // family name alone, or an empty N, the FN is used. Additional names follow the given one, with
  // blanks for the commas of a list: Luther,Paul gives "King, Martin Luther Paul". For our own
  // cards the FN decides the spacing, so "Smith,John" does not gain a blank on its way out and
  // back.
  struct {
    const char* name;
    std::string lines;  // of the card, between BEGIN and END
    NameSource source;
    std::string want;
    std::vector<std::string> changes;
  } cases[] = {
      {"family and given", "FN:Bj\u00F6rn \u00C5ngstr\u00F6m\nN:\u00C5ngstr\u00F6m;Bj\u00F6rn;;;\n",
       NameSource::FamilyGiven, "\u00C5ngstr\u00F6m, Bj\u00F6rn", {}},
      {"--name fn", "FN:Bj\u00F6rn \u00C5ngstr\u00F6m\nN:\u00C5ngstr\u00F6m;Bj\u00F6rn;;;\n", NameSource::Fn,
       "Bj\u00F6rn \u00C5ngstr\u00F6m", {}},
      {"no N", "FN:Bj\u00F6rn \u00C5ngstr\u00F6m\n", NameSource::FamilyGiven, "Bj\u00F6rn \u00C5ngstr\u00F6m", {}},
      {"middle names, several values, titles reported",
       "FN:Dr. Martin Luther King Jr.\nN:King;Martin;Luther,Paul;Dr.;Jr.\n", NameSource::FamilyGiven,
       "King, Martin Luther Paul", {"not kept: N (prefix) Dr.; N (suffix) Jr."}},
      {"a family name only", "FN:Cher Sarkisian\nN:Sarkisian;;;;\n", NameSource::FamilyGiven, "Cher Sarkisian", {}},
      {"an organisation's card: N empty", "FN:Acme Ltd\nN:;;;;\nORG:Acme\n", NameSource::FamilyGiven, "Acme Ltd",
       {"not kept: ORG Acme"}},
      {"no FN: N as it is", "N:Howes;Tim;;;\n", NameSource::Fn, "Howes, Tim", {}},
      // The cards of our own export come back with their names as they were.
      {"our card: no blank after the comma", "FN:Smith\\,John\nN:Smith;John;;;\n", NameSource::FamilyGiven,
       "Smith,John", {}},
      {"our card: a comma in the given names", "FN:Smith\\, John\\, Jr.\nN:Smith;John\\, Jr.;;;\n",
       NameSource::FamilyGiven, "Smith, John, Jr.", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = ReadCards("BEGIN:VCARD\nVERSION:3.0\n" + c.lines + "END:VCARD\n", {}, c.source);
    ASSERT_EQ(r.errors, Messages{});
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0][0], c.want);
    EXPECT_EQ(r.changes[0], c.changes);
  }
  // The entry's card has the card's N again.
  EXPECT_NE(txport::VcardOf(Record({"\x8Fngstr\x94m, Bj\x94rn"}), "u", PrefixTexts{})
                .find("\r\nN:\u00C5ngstr\u00F6m;Bj\u00F6rn;;;\r\n"),
            std::string::npos);
}

TEST(VcardImport, BadCardsAreSkippedByTheirPlace) {
  // Each case has a good card after the bad one: it is read.
  const std::string good = "BEGIN:VCARD\nFN:Good\nEND:VCARD\n";
  // The 17 characters before the data put this line over the limit: 1048576 + 17 bytes.
  const std::string photo = "PHOTO;ENCODING=b:" + std::string(txport::MaxLineBytes, 'Q') + "\n";
  struct {
    const char* name;
    std::string text;
    size_t good;
    Messages errors;
  } cases[] = {
      {"no END:VCARD", "BEGIN:VCARD\nFN:A\nBEGIN:VCARD\nFN:B\nEND:VCARD\nBEGIN:VCARD\nFN:C\n", 1,
       {"t.vcf:1: card 1: the card has no END:VCARD", "t.vcf:6: card 3: the card has no END:VCARD"}},
      {"no name", "BEGIN:VCARD\nVERSION:4.0\nTEL:1\nFN:  \nEND:VCARD\n" + good, 1,
       {"t.vcf:1: card 1: the card has no name (no FN, N or ORG)"}},
      {"invalid UTF-8", good + "BEGIN:VCARD\nFN:Andr\xE9\nEND:VCARD\n" + good, 2,
       {"t.vcf:5: card 2 (from line 4): FN is not valid UTF-8 (name the character set with --charset)"}},
      {"an unknown character set", "BEGIN:VCARD\nFN;CHARSET=X-NONE:A\nEND:VCARD\n" + good, 1,
       {"t.vcf:2: card 1 (from line 1): FN is not readable as X-NONE"}},
      {"text outside a card", "hello\nBEGIN:VCARD\nFN:A\nEND:VCARD\n", 1,
       {"t.vcf:1: text outside a card (no BEGIN:VCARD before it)"}},
      {"a line that is no property", "BEGIN:VCARD\nFN:A\ngarbage\nEND:VCARD\n" + good, 1,
       {"t.vcf:3: card 1 (from line 1): not a vCard property (no \":\" after its name)"}},
      {"a photo line past the limit, its folded lines after it",
       "BEGIN:VCARD\nFN:A\n" + photo + " QQQQ\n QQ\nEND:VCARD\n" + good, 1,
       {"t.vcf:3: card 1 (from line 1): a line longer than 1048576 bytes"}},
      {"a line past the limit outside a card", photo + good, 1,
       {"t.vcf:1: a line longer than 1048576 bytes outside a card"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = ReadCards(c.text);
    EXPECT_EQ(r.entries.size(), c.good);
    // Compares the whole list, so a bad card may give no second message: the folded lines after
    // the long photo line, for instance, have to be passed over silently.
    EXPECT_EQ(r.errors, c.errors);
  }
}

}  // namespace
