#!/usr/bin/env python3
"""Writes the demo directory file DEMO.DIR and its settings file TELOX.CFG,
and a directory file of the old format, old/HOME.DIR, for conv3to6.

DEMO.DIR is a directory file as tx66 reads and writes it: 194-byte records,
record 1 the header, then one record per entry (six 32-character blank-padded
CP437 fields and a little-endian 16-bit Reserved word). TELOX.CFG is the
21-line settings file with CR LF line ends. old/HOME.DIR is a text file as
versions 3 to 5 wrote it: the identification, the display flags, sound, dial
type and modem string, the ten prefixes, then name, number and note of each
entry, quoted and separated by commas, CR LF line ends and a final Ctrl-Z.
Every telephone number is a fictitious 555-01xx one.

    python3 tools/mkdemo/mkdemo.py [output folder]   (default: demo/)
"""
import os
import struct
import sys

FIELD = 32
RECORD = 6 * FIELD + 2

# Name, address lines 1-3, phone (prefix letters A-J expand when dialled), note.
ENTRIES = [
    ("Abbott, Helen", "14 Linden Avenue", "Apt. 3B", "Springfield, IL 62704", "A555-0143", "Sister-in-law"),
    ("Acme Plumbing", "220 Industrial Way", "", "Springfield, IL 62702", "A555-0101", "Ask for Mike, 24h service"),
    ("Baker, Thomas", "7 Orchard Lane", "", "Riverton, WY 82501", "D555-0199", "Old college friend"),
    ("Blue Sky Travel", "Suite 400", "88 Commerce Plaza", "Chicago, IL 60601", "B555-0110", "Toll free reservations"),
    ("Carter, Julia", "311 Maple Street", "", "Springfield, IL 62703", "C555-0156", "Piano lessons Tue 4pm"),
    ("City Library", "1 Library Square", "", "Springfield, IL 62701", "555-0100", "Renewals: option 2"),
    ("Delgado, Ramon", "45 Harbor View Road", "", "Portland, ME 04101", "D555-0172", "Boat club treasurer"),
    ("Dr. Evans (dentist)", "Evans Family Dental", "900 Oak Boulevard", "Springfield, IL 62704", "A555-0123", "Checkup every March"),
    ("Ellis, Margaret", "2 Church Road", "Flat 5", "Riverton, WY 82501", "D555-0118", "Mum's neighbour"),
    ("Fairview School", "Main Office", "600 School Street", "Springfield, IL 62702", "555-0134", "Attendance line ext 12"),
    ("Fischer, Karl", "Fischer & Sons", "17 Mill Road", "Milwaukee, WI 53202", "A1-555-0161", "Cabinet maker"),
    ("Garcia, Lucia", "1200 Sunset Drive", "", "Phoenix, AZ 85001", "D555-0147", "Spanish tutor"),
    ("Green Leaf Grocers", "77 Market Street", "", "Springfield, IL 62701", "A555-0188", "Delivery before 6pm"),
    ("Hughes, Peter", "9 Birch Court", "", "Springfield, IL 62707", "C555-0127", "Tennis partner"),
    ("Ivanova, Nina", "502 River Road", "Unit 12", "Springfield, IL 62704", "555-0192", "Book club"),
    ("Jackson Auto Repair", "31 Garage Row", "", "Springfield, IL 62702", "A555-0139", "Oil change due June"),
    ("Kim, Daniel", "88 Willow Way", "", "Seattle, WA 98101", "D555-0165", "Cousin"),
    ("Lawson Insurance", "Claims Department", "PO Box 4410", "Hartford, CT 06101", "B555-0176", "Policy 44-1092-7"),
    ("Martin, Claire", "16 Rose Terrace", "", "Springfield, IL 62703", "A555-0114", "Babysitter, weekends"),
    ("Moreau, Andre", "4 Rue Imaginaire", "", "Montreal, QC H2X 1Y4", "D555-0181", "Call after 7pm"),
    ("Nguyen, Linh", "230 Pine Street", "", "Springfield, IL 62704", "C555-0105", "Carpool Mon/Wed"),
    ("O'Brien, Sean", "12 Harbour Street", "", "Boston, MA 02101", "D555-0153", "Golf on Saturdays"),
    ("Patel, Priya", "Patel Accounting", "55 Finance Street", "Springfield, IL 62701", "A555-0129", "Tax papers by April"),
    ("Pizza Palace", "401 Main Street", "", "Springfield, IL 62701", "555-0166", "Large veggie, no olives"),
    ("Quinn, Rebecca", "70 Elm Street", "", "Springfield, IL 62702", "A555-0194", "Vet: Dr. Quinn"),
    ("Rossi, Marco", "Trattoria Rossi", "19 Vine Street", "Springfield, IL 62703", "A555-0108", "Reservations"),
    ("Schmidt, Anna", "8 Lakeside Drive", "", "Madison, WI 53703", "D555-0137", "Birthday 12 Aug"),
    ("Support Desk", "Modem maker help line", "", "", "B555-0150", "Serial no. on modem base"),
    ("Taylor, James", "61 Hillcrest Road", "", "Springfield, IL 62707", "C555-0117", "Landlord"),
    ("Weather Line", "Recorded forecast", "", "", "555-0175", ""),
    ("Young, Olivia", "303 Meadow Lane", "", "Springfield, IL 62704", "A555-0198", "Piano teacher"),
]

# The settings: line 1, the modem initialisation, the return address, five
# reserved texts, and the prefixes A to J.
SETTINGS = {
    "UseMono": 0, "ScreenBlanking": 0, "SoundOn": 1, "ToneDialing": 1,
    "UpperCaseLabels": 0, "DemonDelay": 3, "SortType": 1, "PackedColours": 3825,
}
MODEM_INIT = "ATE1Q0V1X6"
RETURN_ADDRESS = ["Ann Example", "12 Demo Street", "Springfield, IL 62701", ""]
PREFIXES = ["9,", "1-800-", "*70,", "1-312-"] + [""] * 6


def field(text):
    data = text.encode("cp437")
    if len(data) > FIELD:
        raise SystemExit("field longer than %d characters: %r" % (FIELD, text))
    return data.ljust(FIELD, b" ")


def record(name, a1="", a2="", a3="", phone="", note="", reserved=0):
    data = b"".join(field(t) for t in (name, a1, a2, a3, phone, note)) + struct.pack("<h", reserved)
    assert len(data) == RECORD
    return data


def directory():
    header = record("TELOX60 DIRECTORY", "For ID purposes only", "Do not change or delete")
    return header + b"".join(record(*e) for e in ENTRIES)


def settings():
    numbers = [SETTINGS[k] for k in ("UseMono", "ScreenBlanking", "SoundOn", "ToneDialing",
                                     "UpperCaseLabels", "DemonDelay", "SortType", "PackedColours")]
    lines = [",".join(str(n) for n in numbers + [0, 0])]
    texts = [MODEM_INIT] + RETURN_ADDRESS + [""] * 5 + PREFIXES
    lines += ['"%s"' % t for t in texts]
    assert len(lines) == 21
    return "".join(line + "\r\n" for line in lines).encode("cp437")


# The old file: the entries of a few years before, and one note too long for
# the new format's 32 characters (conv3to6 says so when it converts it).
OLD_ENTRIES = [(e[0], e[4], e[5]) for e in ENTRIES[:12]] + [
    ("Wilson, Harold", "555-0111", "Moved away; new number from his daughter"),
]
# Display flags 2 (no monochrome, screen blanking on), sound on, tone dialing.
OLD_SETTINGS = (2, 1, 1, "ATZ")


def quoted(text):
    if '"' in text:
        raise SystemExit("the old format cannot hold a double quote: %r" % text)
    return '"%s"' % text


def old_directory():
    flags, sound, tone, modem = OLD_SETTINGS
    lines = ["%s,%d,%d,%d,%s" % (quoted("TELOX3 PHONE DIRECTORY"), flags, sound, tone, quoted(modem)),
             ",".join(quoted(p) for p in PREFIXES)]
    lines += [",".join(quoted(t) for t in entry) for entry in OLD_ENTRIES]
    return "".join(line + "\r\n" for line in lines).encode("cp437") + b"\x1a"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "demo")
    os.makedirs(out, exist_ok=True)
    os.makedirs(os.path.join(out, "old"), exist_ok=True)
    for name, data in (("DEMO.DIR", directory()), ("TELOX.CFG", settings()),
                       (os.path.join("old", "HOME.DIR"), old_directory())):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    print("wrote %d entries to %s and %d in the old format to %s" % (
        len(ENTRIES), os.path.normpath(out), len(OLD_ENTRIES), os.path.normpath(os.path.join(out, "old"))))


if __name__ == "__main__":
    main()
