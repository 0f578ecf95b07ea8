// The three-way merge of a sync.
#include "txport/sync_merge.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "formats/text.h"
#include "txport/charset.h"
#include "txport/directory_io.h"

namespace txport {
namespace {

constexpr int None = -1;

std::string_view FieldsOf(const DirectoryRecord& r) { return r.TextFields(); }

bool SameFields(const DirectoryRecord& a, const DirectoryRecord& b) { return FieldsOf(a) == FieldsOf(b); }

// The six fields of `fields` with the Reserved word of `keep`.
DirectoryRecord WithReserved(const DirectoryRecord& fields, const DirectoryRecord& keep) {
  DirectoryRecord r = fields;
  r.Reserved = keep.Reserved;
  return r;
}

DirectoryRecord FieldsOnly(const DirectoryRecord& r) { return WithReserved(r, DirectoryRecord{}); }

// How many fields two entries have that are not blank and the same in both.
int SharedFields(const DirectoryRecord& a, const DirectoryRecord& b) {
  int shared = 0;
  for (int f = 1; f <= DirectoryRecord::FieldCount; ++f) {
    shared += a.Field(f) == b.Field(f) && !TrimRightView(a.Field(f)).empty();
  }
  return shared;
}

std::string Quoted(const DirectoryRecord& r) { return "\"" + Cp437ToUtf8(TrimRight(r.Name)) + "\""; }

// Places of entries by their fields, each taken once, in order.
struct SamePlaces {
  std::vector<int> places;
  size_t next = 0;
};
struct Places : std::unordered_map<std::string_view, SamePlaces> {
  // The next place of an entry with these fields not taken yet; None when
  // there is none.
  int Take(std::string_view fields) {
    const auto it = find(fields);
    if (it == end() || it->second.next >= it->second.places.size()) return None;
    return it->second.places[it->second.next++];
  }
};

// How an entry of the state stands in the directory now.
struct DirectorySide {
  std::vector<int> entryOf;  // state card -> directory entry, None when deleted
  std::vector<int> cardOf;   // directory entry -> state card, None when new
  std::vector<bool> same;    // state card: its entry unchanged
};

// Finds the state's entries in the directory (see the header).
DirectorySide FollowEntries(const std::vector<SyncedCard>& base, const std::vector<DirectoryRecord>& directory) {
  DirectorySide s;
  s.entryOf.assign(base.size(), None);
  s.cardOf.assign(directory.size(), None);
  s.same.assign(base.size(), false);

  // Unchanged entries, by their fields.
  Places byFields;
  byFields.reserve(base.size());
  for (size_t i = 0; i < base.size(); ++i) byFields[FieldsOf(base[i].record)].places.push_back(static_cast<int>(i));
  for (size_t j = 0; j < directory.size(); ++j) {
    const int i = byFields.Take(FieldsOf(directory[j]));
    if (i == None) continue;
    s.entryOf[i] = static_cast<int>(j);
    s.cardOf[j] = i;
    s.same[i] = true;
  }

  // The rest, in the gaps after each unchanged entry (keyed by the state's
  // place of that entry; None before the first).
  std::map<int, std::pair<std::vector<int>, std::vector<int>>> gaps;
  int anchor = None;
  for (size_t i = 0; i < base.size(); ++i) {
    if (s.same[i]) anchor = static_cast<int>(i);
    else gaps[anchor].first.push_back(static_cast<int>(i));
  }
  anchor = None;
  for (size_t j = 0; j < directory.size(); ++j) {
    if (s.cardOf[j] != None) anchor = s.cardOf[j];
    else gaps[anchor].second.push_back(static_cast<int>(j));
  }
  for (auto& [key, gap] : gaps) {
    const std::vector<int>& was = gap.first;
    const std::vector<int>& now = gap.second;
    size_t a = 0, b = 0;
    auto shared = [&](size_t i, size_t j) { return SharedFields(base[was[i]].record, directory[now[j]]); };
    while (a < was.size() && b < now.size()) {
      const int here = shared(a, b);
      // Where one side has entries to spare (deleted or added next to an
      // edited one), the next of them may be the better partner: an entry
      // renamed beside a deleted one shares a note with it, but its number
      // and note with its own.
      if (here > 0 && was.size() - a > now.size() - b && shared(a + 1, b) > here) {
        ++a;
      } else if (here > 0 && now.size() - b > was.size() - a && shared(a, b + 1) > here) {
        ++b;
      } else if (here > 0) {
        s.entryOf[was[a]] = now[b];
        s.cardOf[now[b]] = was[a];
        ++a, ++b;
      } else if (was.size() - a > now.size() - b) {
        ++a;
      } else if (now.size() - b > was.size() - a) {
        ++b;
      } else {
        ++a, ++b;
      }
    }
  }
  return s;
}

class Merger {
 public:
  Merger(const SyncState& state, const std::vector<DirectoryRecord>& directory, const std::vector<FolderCard>& cards,
         size_t mostEntries, const PrefixTexts& prefixes)
      : base_(state.cards), directory_(directory), cards_(cards), most_(mostEntries), prefixes_(prefixes) {}

  SyncPlan Run();

 private:
  // One entry of the new directory.
  struct Slot {
    bool kept = false;
    DirectoryRecord record;
    SyncedCard synced;
  };

  void MatchCards();
  void MergeCard(size_t i);
  void MergeSides(size_t i);
  // The conflict copies of the versions a card carried, but one whose fields
  // are those of `kept` (the entry the card became, or null).
  void CopiesOfCarried(const FolderCard& c, const DirectoryRecord* kept);
  // The entry and card of a conflict copy of `version` (whose card is
  // `bytes`).
  void AppendConflictCopy(const DirectoryRecord& version, std::string_view bytes);
  // True when a card of the folder not matched yet holds these fields: the
  // copy another machine made of the same conflict, which becomes the entry.
  bool HasNewCardOf(const DirectoryRecord& entry) const;
  void NewCards();
  // A UID for the entry of that name that no card has.
  std::string FreshUid(const DirectoryRecord& entry);
  // Writes a card; answers its state.
  SyncedCard Write(const std::string& uid, const std::string& file, const DirectoryRecord& entry, std::string bytes);
  static SyncedCard Synced(const FolderCard& c, const DirectoryRecord& entry) {
    return {c.uid, c.file, c.hash, c.stamp, FieldsOnly(entry)};
  }
  // A card that stays: as it is, or written again without the versions it
  // carried.
  SyncedCard Kept(const FolderCard& c, const DirectoryRecord& entry) {
    return c.carried.empty() ? Synced(c, entry) : Write(c.uid, c.file, entry, c.bytes);
  }
  // The bytes of a card, read now when it was not read with the folder.
  static std::string BytesOf(const FolderCard& c) {
    std::string bytes, error;
    if (c.bytes.empty() && !c.path.empty()) ReadWholeFile(c.path, bytes, error);
    return c.bytes.empty() ? bytes : c.bytes;
  }
  void Append(const DirectoryRecord& entry, const SyncedCard& synced) {
    appended_.push_back({true, entry, synced});
  }

  const std::vector<SyncedCard>& base_;
  const std::vector<DirectoryRecord>& directory_;
  const std::vector<FolderCard>& cards_;
  const size_t most_;
  const PrefixTexts& prefixes_;

  DirectorySide side_;
  std::vector<int> cardOfState_;   // state card -> folder card, None when gone
  std::vector<bool> cardUsed_;
  std::vector<bool> duplicate_;     // a second card of a UID
  std::unordered_set<std::string_view> uids_;  // every UID in use
  std::deque<std::string> freshUids_;          // the UIDs made here
  std::unordered_set<std::string_view> files_;  // every card file's name, the folder's and the new ones
  std::deque<std::string> freshFiles_;
  std::unordered_map<std::string, int> sameName_;
  std::vector<Slot> slots_;         // one per directory entry
  std::vector<Slot> appended_;
  SyncPlan plan_;
};

void Merger::MatchCards() {
  cardOfState_.assign(base_.size(), None);
  cardUsed_.assign(cards_.size(), false);
  duplicate_.assign(cards_.size(), false);
  std::unordered_map<std::string_view, int> byUid, byFile;
  byUid.reserve(base_.size());
  byFile.reserve(base_.size());
  for (size_t i = 0; i < base_.size(); ++i) {
    byUid.emplace(base_[i].uid, static_cast<int>(i));
    byFile.emplace(base_[i].file, static_cast<int>(i));
    uids_.insert(base_[i].uid);
  }
  std::unordered_set<std::string_view> seen;
  seen.reserve(cards_.size());
  // Room for the UIDs and files of the state's cards, the folder's, and those
  // made for new entries.
  uids_.reserve(base_.size() + cards_.size() + directory_.size());
  files_.reserve(cards_.size() + directory_.size());
  sameName_.reserve(directory_.size());
  for (const FolderCard& c : cards_) files_.insert(c.file);
  for (size_t k = 0; k < cards_.size(); ++k) {
    const FolderCard& c = cards_[k];
    if (c.uid.empty()) {
      // A card that cannot be read is not a deleted one: its entry stays.
      const auto f = byFile.find(c.file);
      if (f != byFile.end() && cardOfState_[f->second] == None) {
        cardOfState_[f->second] = static_cast<int>(k);
        cardUsed_[k] = true;
      }
      continue;
    }
    if (!seen.insert(c.uid).second) {
      duplicate_[k] = true;
      continue;
    }
    uids_.insert(c.uid);
    const auto u = byUid.find(c.uid);
    if (u != byUid.end() && cardOfState_[u->second] == None) {
      cardOfState_[u->second] = static_cast<int>(k);
      cardUsed_[k] = true;
    }
  }
}

SyncedCard Merger::Write(const std::string& uid, const std::string& file, const DirectoryRecord& entry,
                         std::string bytes) {
  SyncedCard s{uid, file, CardHash(bytes), 0, FieldsOnly(entry)};
  plan_.writes.push_back({file, std::move(bytes)});
  return s;
}

std::string Merger::FreshUid(const DirectoryRecord& entry) {
  int& n = sameName_[std::string(TrimRightView(entry.Name))];
  std::string uid, file;
  do {
    uid = UidOf(entry, ++n);
    file = CardFileOf(uid);
  } while (uids_.count(uid) || files_.count(file));
  uids_.insert(freshUids_.emplace_back(uid));
  files_.insert(freshFiles_.emplace_back(std::move(file)));
  return uid;
}

DirectoryRecord ConflictCopyOf(const DirectoryRecord& version) {
  DirectoryRecord copy = version;
  copy.SetField(6, TrimRight(ConflictNote + TrimRight(version.Note)));
  return copy;
}

bool Merger::HasNewCardOf(const DirectoryRecord& entry) const {
  for (size_t k = 0; k < cards_.size(); ++k) {
    if (!cardUsed_[k] && !duplicate_[k] && cards_[k].fits && SameFields(cards_[k].record, entry)) return true;
  }
  return false;
}

void Merger::AppendConflictCopy(const DirectoryRecord& version, std::string_view bytes) {
  const DirectoryRecord copy = ConflictCopyOf(version);
  const std::string uid = FreshUid(copy);
  Append(copy, Write(uid, CardFileOf(uid), copy, UpdatedCard(bytes, copy, uid, prefixes_)));
}

void Merger::CopiesOfCarried(const FolderCard& c, const DirectoryRecord* kept) {
  std::vector<DirectoryRecord> made;
  for (const std::string& bytes : c.carried) {
    FolderCard version;
    version.file = c.file;
    version.bytes = bytes;
    version.hash = CardHash(bytes);
    ReadCard(version, prefixes_);
    if (!version.fits) {
      // Kept whole as a card of its own, which the next sync leaves as it is
      // and reports, as every card the directory cannot hold.
      const std::string uid = FreshUid(version.record);
      plan_.writes.push_back({CardFileOf(uid), CardWithUid(bytes, uid)});
      plan_.report.push_back(version.problem + "; a version of a conflict, kept as the card " + CardFileOf(uid));
      continue;
    }
    const bool known = (kept && SameFields(version.record, *kept)) ||
                       std::any_of(made.begin(), made.end(),
                                   [&](const DirectoryRecord& r) { return SameFields(r, version.record); });
    if (known) continue;
    made.push_back(version.record);
    if (!HasNewCardOf(ConflictCopyOf(version.record))) AppendConflictCopy(version.record, bytes);
    ++plan_.counts.conflicts;
    plan_.report.push_back("conflict: " + Quoted(version.record) + " was changed on two sides of the card " + c.file +
                           ": both kept, the other version as an entry whose note starts with \"" + ConflictNote +
                           "\"");
  }
}

void Merger::MergeCard(size_t i) {
  MergeSides(i);
  const int k = cardOfState_[i];
  if (k == None || cards_[k].carried.empty() || !cards_[k].fits) return;
  const int j = side_.entryOf[i];
  CopiesOfCarried(cards_[k], j != None && slots_[j].kept ? &slots_[j].record : &cards_[k].record);
}

void Merger::MergeSides(size_t i) {
  const SyncedCard& was = base_[i];
  const int j = side_.entryOf[i];
  const int k = cardOfState_[i];
  const bool entryGone = j == None, entryChanged = j != None && !side_.same[i];
  const FolderCard* card = k == None ? nullptr : &cards_[k];
  SyncCounts& n = plan_.counts;

  if (card && !card->fits) {
    // The folder's version cannot be held: both sides stay as they are, and
    // the state too, so the next sync looks again.
    plan_.report.push_back(card->problem + "; left as it is" +
                           (entryGone ? "" : ", and the entry " + Quoted(directory_[j]) + " too"));
    ++n.leftAlone;
    if (!entryGone) slots_[j] = {true, directory_[j], was};
    return;
  }
  const bool cardGone = card == nullptr;
  const bool cardChanged = card && !SameFields(card->record, was.record);

  if (entryGone) {
    if (cardGone) return;
    if (!cardChanged) {
      plan_.removals.push_back(card->file);
      ++n.toFolderDeleted;
      return;
    }
    Append(card->record, Kept(*card, card->record));
    ++n.toDirectoryAdded;
    plan_.report.push_back(Quoted(was.record) + " was deleted in the directory but changed in the folder: kept");
    return;
  }
  const DirectoryRecord& entry = directory_[j];
  if (cardGone) {
    if (!entryChanged) return;  // slot stays empty: the entry goes
    // Its file may hold another card by now.
    const std::string file = files_.count(was.file) ? CardFileOf(was.uid + "-" + std::to_string(j + 1)) : was.file;
    slots_[j] = {true, entry, Write(was.uid, file, entry, NewCard(entry, was.uid, j + 1, prefixes_))};
    ++n.toFolderAdded;
    plan_.report.push_back(Quoted(entry) + " was deleted in the folder but changed in the directory: kept");
    return;
  }
  if (!entryChanged && !cardChanged) {
    slots_[j] = {true, entry, Kept(*card, entry)};
  } else if (!cardChanged) {
    slots_[j] = {true, entry, Write(was.uid, card->file, entry, UpdatedCard(BytesOf(*card), entry, was.uid, prefixes_))};
    ++n.toFolderChanged;
  } else if (!entryChanged || SameFields(entry, card->record)) {
    if (!entryChanged) ++n.toDirectoryChanged;
    slots_[j] = {true, WithReserved(card->record, entry), Kept(*card, card->record)};
  } else {
    // Both changed, differently.
    slots_[j] = {true, entry, Write(was.uid, card->file, entry, UpdatedCard(BytesOf(*card), entry, was.uid, prefixes_))};
    AppendConflictCopy(card->record, BytesOf(*card));
    ++n.conflicts;
    plan_.report.push_back("conflict: " + Quoted(entry) + " changed in the directory and in the folder: both kept, " +
                           "the folder's version as an entry whose note starts with \"" + ConflictNote + "\"");
  }
}

void Merger::NewCards() {
  // New entries and new cards with the same fields are one.
  Places newEntries;
  size_t entries = 0;  // in the new directory so far, new entries counted
  for (size_t j = 0; j < directory_.size(); ++j) {
    if (side_.cardOf[j] == None) newEntries[FieldsOf(directory_[j])].places.push_back(static_cast<int>(j));
    entries += side_.cardOf[j] == None || slots_[j].kept;
  }
  entries += appended_.size();
  auto leave = [&](const std::string& why) {
    plan_.report.push_back(why + "; left as it is");
    ++plan_.counts.leftAlone;
  };
  // New cards in the order of the places they were written with (a folder
  // written from another directory), then by file name.
  std::vector<size_t> order(cards_.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  auto place = [&](size_t k) { return cards_[k].place > 0 ? cards_[k].place : INT_MAX; };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return place(a) < place(b); });
  for (const size_t k : order) {
    const FolderCard& c = cards_[k];
    if (cardUsed_[k]) continue;
    if (duplicate_[k]) {
      leave(c.file + ": a second card with the UID " + c.uid);
      continue;
    }
    if (!c.fits) {
      leave(c.problem);
      continue;
    }
    if (const int j = newEntries.Take(FieldsOf(c.record)); j != None) {
      slots_[j] = {true, directory_[j], Kept(c, c.record)};
      CopiesOfCarried(c, &c.record);
      continue;
    }
    if (entries >= most_) {
      leave(c.file + ": " + Quoted(c.record) + " does not fit: the directory holds at most " + std::to_string(most_) +
            " entries (--size)");
      continue;
    }
    Append(c.record, Kept(c, c.record));
    CopiesOfCarried(c, &c.record);
    ++entries;
    ++plan_.counts.toDirectoryAdded;
  }
  for (size_t j = 0; j < directory_.size(); ++j) {
    if (side_.cardOf[j] != None || slots_[j].kept) continue;
    const std::string uid = FreshUid(directory_[j]);
    slots_[j] = {true, directory_[j], Write(uid, CardFileOf(uid), directory_[j], NewCard(directory_[j], uid, static_cast<int>(j) + 1, prefixes_))};
    ++plan_.counts.toFolderAdded;
  }
}

SyncPlan Merger::Run() {
  side_ = FollowEntries(base_, directory_);
  MatchCards();
  // The UIDs of the rule count the entries of a name in directory order.
  slots_.assign(directory_.size(), Slot{});
  appended_.reserve(cards_.size());
  for (size_t i = 0; i < base_.size(); ++i) MergeCard(i);
  NewCards();

  plan_.directory.reserve(slots_.size() + appended_.size());
  plan_.state.cards.reserve(slots_.size() + appended_.size());
  for (size_t j = 0; j < slots_.size(); ++j) {
    if (!slots_[j].kept) {
      if (side_.cardOf[j] != None) ++plan_.counts.toDirectoryDeleted;
      continue;
    }
    plan_.directory.push_back(slots_[j].record);
    plan_.state.cards.push_back(std::move(slots_[j].synced));
  }
  for (Slot& s : appended_) {
    plan_.directory.push_back(s.record);
    plan_.state.cards.push_back(std::move(s.synced));
  }
  plan_.directoryChanged = plan_.directory != directory_;
  return std::move(plan_);
}

}  // namespace

SyncPlan Merge(const SyncState& state, const std::vector<DirectoryRecord>& directory,
               const std::vector<FolderCard>& cards, size_t mostEntries, const PrefixTexts& prefixes) {
  return Merger(state, directory, cards, mostEntries, prefixes).Run();
}

}  // namespace txport
