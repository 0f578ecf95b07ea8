// txport sync: the directory file and the folder of cards in step.
#include "txport/sync.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "formats/text.h"
#include "platform/errors.h"
#include "platform/temporaries.h"
#include "txport/conflict_card.h"
#include "txport/directory_io.h"
#include "txport/sync_merge.h"

namespace txport {
namespace {

const char* const StateExtension = ".SYN";
const char* const CardExtension = ".vcf";

// A sync that would delete more of a side than this share (and more than
// one) asks for --force first: a wrong file under the name, not a user's
// deletions.
constexpr size_t MostDeletedShareDenominator = 2;
constexpr size_t FewestDeletionsToAsk = 2;

std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string HostError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool IsCardName(const std::string& name) {
  const size_t ext = std::strlen(CardExtension);
  return !name.empty() && name[0] != '.' && name.size() > ext &&
         Upper(name.substr(name.size() - ext)) == Upper(CardExtension);
}

// The folder's absolute path, as the state keeps it.
std::string AbsoluteFolder(const std::string& folder) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
  std::string s = (ec ? std::filesystem::path(folder) : p).string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

uint64_t StampOf(const struct stat& st) {
  return FileStamp(st.st_dev, st.st_ino, static_cast<uint64_t>(st.st_size), st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
}

// The stamp of a file that changed more than a second ago, 0 for one that
// changed since: a second change within the same tick of the clock would
// leave the stamp as it was.
uint64_t SteadyStampOf(const struct stat& st) {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return st.st_ctim.tv_sec + 1 >= now.tv_sec ? 0 : StampOf(st);
}

// A card file of the folder as listed.
struct Listed {
  std::string name;
  uint64_t stamp = 0;
  bool recent = false;  // changed in the last second or later
  bool plain = true;    // a plain file (not a link, a FIFO ...)
  size_t size = 0;
  mode_t mode = 0;      // its permissions
};

// The writer of a temporary as an earlier sync named it (".UID.vcf.tmpPID"),
// 0 for any other name.
long OldSyncTemporaryWriter(std::string_view name) {
  const std::string_view marker = ".tmp";
  const size_t at = name.rfind(marker);
  if (name.size() < 2 || name[0] != '.' || at == std::string_view::npos || at < 5) return 0;
  if (Upper(name.substr(at - 4, 4)) != Upper(CardExtension)) return 0;
  const std::string_view digits = name.substr(at + marker.size());
  if (digits.empty() || digits.size() > 9) return 0;
  long pid = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// True when the entry is the temporary of a writer that died (a sync
// killed part way): it is removed.
bool DeadWritersTemporary(const char* name) {
  if (temporaries::DeadTemporary(name)) return true;
  const long pid = OldSyncTemporaryWriter(name);
  return pid > 0 && pid != ::getpid() && temporaries::WriterGone(pid);
}

// The cards are handled a share at a time, so that the threads handling
// them keep busy to the end.
constexpr size_t CardsAShare = 256;
// Fewer cards than this are handled by this thread alone: starting others
// would cost more than it gains.
constexpr size_t FewestCardsForThreads = 2 * CardsAShare;
constexpr unsigned MostThreads = 4;

// How many threads handle `cards` cards: the processors there are, up to
// MostThreads.
unsigned ThreadsFor(size_t cards) {
  if (cards < FewestCardsForThreads) return 1;
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<size_t>({processors, MostThreads, cards / CardsAShare}));
}

// Calls each(i, error) for every i below `count`, on a few threads at once
// (each card's work is its own; what they share they only read), and
// answers the first i (in that order) for which it answered false, with its
// error; `count` when none did. Each share started is finished, so that
// every card before the one answered has been handled.
size_t ForEachCard(size_t count, const std::function<bool(size_t, std::string&)>& each, std::string& error) {
  std::atomic<size_t> nextShare{0};
  std::atomic<bool> failed{false};
  struct Failure {
    size_t at = SIZE_MAX;
    std::string error;
  };
  auto run = [&](Failure& failure) {
    while (!failed.load(std::memory_order_relaxed)) {
      const size_t from = nextShare.fetch_add(CardsAShare, std::memory_order_relaxed);
      if (from >= count) return;
      const size_t to = std::min(count, from + CardsAShare);
      for (size_t i = from; i < to; ++i) {
        if (each(i, failure.error)) continue;
        failure.at = i;
        failed = true;
        return;
      }
    }
  };
  const unsigned threads = ThreadsFor(count);
  std::vector<Failure> failures(threads);
  {
    std::vector<std::jthread> others;
    others.reserve(threads - 1);
    try {
      for (unsigned t = 1; t < threads; ++t) others.emplace_back(run, std::ref(failures[t]));
    } catch (const std::system_error&) {
      // No thread to be had: those started, and this one, take every share.
    }
    run(failures[0]);
  }  // joined
  const auto first = std::min_element(failures.begin(), failures.end(),
                                      [](const Failure& a, const Failure& b) { return a.at < b.at; });
  if (first->at == SIZE_MAX) return count;
  error = std::move(first->error);
  return first->at;
}

// The card files of the folder open as `dirFd`, sorted by name, with their
// stamps; links and other files that are not plain are listed as such,
// never followed. The temporaries of dead writers are removed on the way.
bool ListFolder(int dirFd, const std::string& folder, std::vector<Listed>& listed, std::string& error) {
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = listFd < 0 ? nullptr : ::fdopendir(listFd);
  if (!d) {
    error = HostError(folder);
    if (listFd >= 0) ::close(listFd);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') {
      if ((e->d_type == DT_REG || e->d_type == DT_UNKNOWN) && DeadWritersTemporary(e->d_name)) {
        struct stat st;
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
          ::unlinkat(dirFd, e->d_name, 0);
        }
      }
      continue;
    }
    std::string name = e->d_name;
    if (IsCardName(name)) names.push_back(std::move(name));
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  // A file gone meanwhile is no error: it keeps no name, and is dropped.
  listed.assign(names.size(), Listed{});
  std::string unused;
  ForEachCard(names.size(), [&](size_t i, std::string&) {
    struct stat st;
    if (::fstatat(dirFd, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    listed[i] = {std::move(names[i]), StampOf(st), st.st_ctim.tv_sec + 1 >= now.tv_sec, S_ISREG(st.st_mode),
                 static_cast<size_t>(st.st_size), st.st_mode & 07777};
    return true;
  }, unused);
  std::erase_if(listed, [](const Listed& l) { return l.name.empty(); });
  return true;
}

// The bytes of a listed card: opened without following a link, without
// waiting on a FIFO put in its place, and read in one read of the size the
// listing gave (more when it grew meanwhile).
bool ReadCardFile(int dirFd, const std::string& folder, const Listed& l, std::string& bytes, std::string& error) {
  const int fd = ::openat(dirFd, l.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = HostError(folder + "/" + l.name);
    return false;
  }
  bytes.resize(l.size + 1);
  size_t done = 0;
  for (;;) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = HostError(folder + "/" + l.name);
      break;
    }
    done += static_cast<size_t>(n);
    if (done < bytes.size()) break;  // the end: the size listed, or less
    if (bytes.size() > MaxInputBytes) {
      error = folder + "/" + l.name + ": larger than " + std::to_string(MaxInputBytes >> 20) + " MiB";
      break;
    }
    bytes.resize(bytes.size() * 2);
  }
  ::close(fd);
  bytes.resize(done);
  return error.empty();
}

// A card file's name and stamp, for the folder's fingerprint.
struct NameStamp {
  std::string_view name;
  uint64_t stamp = 0;
  bool recent = false;  // changed too recently for its stamp to tell
};

// The fingerprint of the folder's names and stamps (in the order of the
// names); 0 when a file changed too recently for its stamp to tell (see
// ReadCards), unless a print made of stamps that could tell is what it is
// compared with. `Files` hold name, stamp and recent (Listed, NameStamp).
template <class Files>
uint64_t FolderPrint(const Files& files, bool comparing) {
  uint64_t hash = CardHash({});
  size_t length = 0;
  for (const auto& f : files) {
    if (f.recent && !comparing) return 0;
    const std::string_view name = f.name;
    hash = CardHashOn(CardHashOn(CardHashOn(hash, name), std::string_view("", 1)),  // the name, a NUL, the stamp
                      {reinterpret_cast<const char*>(&f.stamp), sizeof f.stamp});
    length += name.size() + 1 + sizeof f.stamp;
  }
  return FileStamp(length, hash, 0, 0, 0);
}

// The card of a listed file. A file whose stamp is the state's keeps the
// state's UID and entry and is not read; a file read whose bytes are the
// state's is not read as a card. The stamp of a file changed in the last
// second is not kept (0): a second change within the same tick of the clock
// would leave it as it was.
bool ReadListedCard(int dirFd, const std::string& folder, const Listed& l, const SyncedCard* known,
                    const PrefixTexts& prefixes, FolderCard& c, std::string& error) {
  c.file = l.name;
  c.path = folder + "/" + l.name;
  if (!l.plain) {
    // Never read, never replaced; its entry, when it had one, stays.
    c.problem = c.file + ": not a plain file (a symbolic link or the like)";
    return true;
  }
  if (known && known->stamp == l.stamp) {
    c.stamp = l.stamp;
    c.hash = known->hash;
  } else {
    c.stamp = l.recent ? 0 : l.stamp;
    if (!ReadCardFile(dirFd, folder, l, c.bytes, error)) return false;
    if (MayCarryConflict(c.bytes)) {
      CarriedCard split = SplitConflicts(c.bytes);
      c.bytes = std::move(split.card);
      c.carried = std::move(split.carried);
    }
    c.hash = CardHash(c.bytes);
  }
  if (known && known->hash == c.hash) {
    c.uid = known->uid;
    c.record = known->record;
    c.fits = true;
  } else {
    ReadCard(c, prefixes);
  }
  return true;
}

// The cards of the listed files (ReadListedCard), in the order listed, read
// and parsed on a few threads at once (ForEachCard). The first card that
// cannot be read (in the listing's order) is the one reported.
bool ReadCards(int dirFd, const std::string& folder, const std::vector<Listed>& listed, const SyncState& state,
               const PrefixTexts& prefixes, std::vector<FolderCard>& cards, std::string& error) {
  std::unordered_map<std::string_view, const SyncedCard*> byFile;
  byFile.reserve(state.cards.size());
  for (const SyncedCard& c : state.cards) byFile.emplace(c.file, &c);
  cards.clear();
  cards.resize(listed.size());
  const size_t failed = ForEachCard(listed.size(), [&](size_t i, std::string& why) {
    const auto found = byFile.find(listed[i].name);
    const SyncedCard* known = found == byFile.end() ? nullptr : found->second;
    return ReadListedCard(dirFd, folder, listed[i], known, prefixes, cards[i], why);
  }, error);
  return failed == listed.size();
}

// The temporary of the i-th card written, opened for writing with `mode`
// (never a file or link that is there already).
int OpenTemporary(int dirFd, const std::string& temp, mode_t mode) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dirFd, temp.c_str(), flags, mode);
  if (fd < 0 && errno == EEXIST && ::unlinkat(dirFd, temp.c_str(), 0) == 0) {
    // A dead writer's of the same process number as this one.
    fd = ::openat(dirFd, temp.c_str(), flags, mode);
  }
  return fd;
}

// Writes and removes the plan's cards in the folder open as `dirFd`: every
// new card to a temporary file beside its place, all of them made durable
// at once, then each renamed into place; the removals; the folder synced.
// A card takes `newMode` (the folder's permissions for new files), and no
// more than the card it replaces had (`modes`). Nothing changes in the
// folder when a temporary file cannot be written. `stamps` get the stamp of
// each card written (0 where it is not known).
bool ChangeFolder(int dirFd, const std::string& folder, SyncPlan& plan,
                  const std::unordered_map<std::string_view, mode_t>& modes, mode_t newMode,
                  std::vector<uint64_t>& stamps, std::string& error) {
  stamps.assign(plan.writes.size(), 0);
  if (plan.writes.empty() && plan.removals.empty()) return true;
  // The temporaries are written on a few threads at once (ForEachCard).
  std::vector<std::string> temps(plan.writes.size());
  std::vector<char> made(plan.writes.size(), false);
  const size_t failed = ForEachCard(plan.writes.size(), [&](size_t i, std::string& why) {
    const CardWrite& w = plan.writes[i];
    temps[i] = temporaries::NameFor(w.file, static_cast<int>(i));
    const auto old = modes.find(w.file);
    const int fd = OpenTemporary(dirFd, temps[i], old == modes.end() ? newMode : newMode & old->second);
    if (fd < 0) {
      why = HostError(folder + "/" + temps[i]);
      return false;
    }
    made[i] = true;
    bool ok = true;
    size_t done = 0;
    while (ok && done < w.bytes.size()) {
      const ssize_t n = ::write(fd, w.bytes.data() + done, w.bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        why = HostError(folder + "/" + temps[i]);
        ok = false;
      } else {
        done += static_cast<size_t>(n);
      }
    }
    if (::close(fd) != 0 && ok) {
      why = HostError(folder + "/" + temps[i]);
      ok = false;
    }
    return ok;
  }, error);
  bool ok = failed == plan.writes.size();
  auto removeTemporaries = [&](size_t from) {
    for (size_t k = from; k < temps.size(); ++k) {
      if (made[k]) ::unlinkat(dirFd, temps[k].c_str(), 0);
    }
  };
  // One sync of the file system makes every temporary file durable before
  // any takes the place of a card.
  if (ok && !temps.empty() && ::syncfs(dirFd) != 0) {
    error = HostError(folder);
    ok = false;
  }
  if (!ok) {
    removeTemporaries(0);
    error += "; the folder is unchanged";
    return false;
  }
  for (size_t i = 0; i < temps.size() && ok; ++i) {
    if (::renameat(dirFd, temps[i].c_str(), dirFd, plan.writes[i].file.c_str()) != 0) {
      error = HostError(folder + "/" + plan.writes[i].file);
      ok = false;
      removeTemporaries(i);
    }
  }
  for (size_t i = 0; i < plan.removals.size() && ok; ++i) {
    if (::unlinkat(dirFd, plan.removals[i].c_str(), 0) != 0 && errno != ENOENT) {
      error = HostError(folder + "/" + plan.removals[i]);
      ok = false;
    }
  }
  if (::fsync(dirFd) != 0 && ok) {
    error = HostError(folder);
    ok = false;
  }
  // The stamps of the cards written, so that the next sync need not read them.
  if (ok) {
    std::string unused;  // a card whose stamp cannot be had is read by the next sync
    ForEachCard(plan.writes.size(), [&](size_t i, std::string&) {
      struct stat st;
      if (::fstatat(dirFd, plan.writes[i].file.c_str(), &st, 0) == 0) stamps[i] = StampOf(st);
      return true;
    }, unused);
  }
  std::unordered_map<std::string_view, uint64_t> byFile;
  byFile.reserve(plan.writes.size());
  for (size_t i = 0; i < plan.writes.size(); ++i) {
    if (stamps[i] != 0) byFile[plan.writes[i].file] = stamps[i];
  }
  for (SyncedCard& c : plan.state.cards) {
    const auto it = byFile.find(c.file);
    if (it != byFile.end() && c.stamp == 0) c.stamp = it->second;
  }
  if (!ok) error += "; the folder is changed in part (every card whole), the directory not; sync again";
  return ok;
}

// The time of last modification of a file, nanoseconds; 0 when it has none.
uint64_t ModifiedOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec);
}

// True when the directory is the one the state was made with: its bytes are
// the state's, or it is not older than the file the last sync left and at
// least half of the state's entries are still there (an entry edited in
// tx66 keeps some of its fields: one of them, not blank, is found in the
// same field of an entry). Another directory file put under the name, or an
// old backup put back, is not.
bool KnownDirectory(const SyncState& state, const DirectoryContents& contents, uint64_t print, uint64_t modified) {
  if (state.cards.empty() || print == state.directoryPrint) return true;
  if (state.directoryModified != 0 && modified < state.directoryModified) return false;
  std::unordered_set<std::string_view> fields[DirectoryRecord::FieldCount];
  for (const DirectoryRecord& e : contents.entries) {
    for (int f = 1; f <= DirectoryRecord::FieldCount; ++f) {
      if (!TrimRightView(e.Field(f)).empty()) fields[f - 1].insert(e.Field(f));
    }
  }
  size_t found = 0;
  for (const SyncedCard& c : state.cards) {
    for (int f = 1; f <= DirectoryRecord::FieldCount; ++f) {
      if (!TrimRightView(c.record.Field(f)).empty() && fields[f - 1].count(c.record.Field(f))) {
        ++found;
        break;
      }
    }
  }
  return found * MostDeletedShareDenominator >= state.cards.size();
}

bool TooManyDeleted(size_t deleted, size_t of) {
  return deleted >= FewestDeletionsToAsk && deleted * MostDeletedShareDenominator > of;
}

// Closes the folder at the end of the sync, however it ends.
struct FolderHandle {
  int fd;
  ~FolderHandle() { ::close(fd); }
};

std::string Summary(const std::string& dir, const std::string& folder, const SyncCounts& n, size_t entries) {
  const size_t toFolder = n.toFolderAdded + n.toFolderChanged + n.toFolderDeleted;
  const size_t toDirectory = n.toDirectoryAdded + n.toDirectoryChanged + n.toDirectoryDeleted;
  std::string s = dir + " and " + folder + ": ";
  if (toFolder + toDirectory + n.conflicts == 0) {
    s += "in step";
  } else {
    s += "to the folder " + std::to_string(n.toFolderAdded) + " added, " + std::to_string(n.toFolderChanged) +
         " changed, " + std::to_string(n.toFolderDeleted) + " deleted; to the directory " +
         std::to_string(n.toDirectoryAdded) + " added, " + std::to_string(n.toDirectoryChanged) + " changed, " +
         std::to_string(n.toDirectoryDeleted) + " deleted";
    if (n.conflicts) s += "; " + Plural(n.conflicts, "conflict", "conflicts");
  }
  if (n.leftAlone) s += "; " + Plural(n.leftAlone, "card", "cards") + " left as they are";
  return s + "; " + Plural(entries, "entry", "entries");
}

}  // namespace

SyncResult Sync(const SyncOptions& options) {
  SyncResult r;
  auto fail = [&](const std::string& message) {
    r.status = 1;
    r.summary = message;
    return r;
  };
  DirectoryFiles dir(options.directory);
  std::string error;
  if (!dir.Lock(error)) {
    r.status = ExitInUse;
    r.summary = error + "; nothing was done, try again later";
    return r;
  }
  const std::string folder = AbsoluteFolder(options.folder);
  const std::string stateFile = dir.Sibling(StateExtension);
  SyncState state;
  std::string stateBefore;
  struct stat st;
  // The state's cards are only checked at first: a sync that finds both
  // sides unchanged needs none of them. KeepCards reads them when it does.
  bool cardsKept = true;
  auto keepCards = [&] {
    if (cardsKept) return;
    std::string unused;  // checked already: it reads as it did
    ParseState(stateBefore, stateFile, state, unused);
    cardsKept = true;
  };
  if (::stat(stateFile.c_str(), &st) == 0) {
    std::string& text = stateBefore;
    if (!ReadWholeFile(stateFile, text, error) || !ParseState(text, stateFile, state, error, StateCards::Checked)) {
      return fail(error);
    }
    cardsKept = false;
    if (state.folder != folder) {
      return fail(stateFile + " is the state of a sync with " + state.folder + ", not " + folder +
                  "; nothing was done (sync with that folder, or remove " + stateFile + " to start anew)");
    }
  } else {
    state.folder = folder;
  }
  if (::stat(folder.c_str(), &st) != 0) {
    // A first sync makes the folder; a later one must find it, or it would
    // take every card for deleted.
    keepCards();
    if (!state.cards.empty()) return fail(HostError(folder) + "; nothing was done");
    if (::mkdir(folder.c_str(), 0777) != 0) return fail(HostError(folder));
  } else if (!S_ISDIR(st.st_mode)) {
    return fail(folder + ": not a folder");
  }
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0 || ::fstat(dirFd, &st) != 0) {
    if (dirFd >= 0) ::close(dirFd);
    return fail(HostError(folder) + "; nothing was done");
  }
  const FolderHandle folderHandle{dirFd};
  // A card written anew gets the folder's read and write permissions: a
  // private folder has private cards.
  const mode_t newMode = st.st_mode & (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);

  PrefixTexts prefixes;
  dir.PrefixesBeside(prefixes);
  std::vector<Listed> listed;
  if (!ListFolder(dirFd, folder, listed, error)) return fail(error + "; nothing was done");
  // Neither side changed since the last sync, which left nothing aside: the
  // folder's names and stamps are the state's, and so is the directory
  // file's stamp (then it is not read) or its bytes.
  const bool folderSame = state.folderPrint != 0 && FolderPrint(listed, true) == state.folderPrint;
  struct stat dirStat;
  const uint64_t dirStamp = ::stat(dir.Path().c_str(), &dirStat) == 0 ? SteadyStampOf(dirStat) : 0;
  if (folderSame && dirStamp != 0 && dirStamp == state.directoryStamp) {
    const size_t records = static_cast<size_t>(dirStat.st_size) / DirectoryRecord::RecordLength;
    r.summary = Summary(dir.Path(), folder, SyncCounts{}, records > 0 ? records - 1 : 0);
    return r;
  }
  keepCards();
  DirectoryContents contents;
  if (!dir.Read(contents, true, error)) return fail(error);
  const uint64_t directoryPrint = CardHash(contents.bytes);
  if (folderSame && state.directoryPrint == directoryPrint) {
    if (dirStamp != state.directoryStamp) {
      // Its stamp, for the next sync to see it unchanged without reading it.
      state.directoryStamp = dirStamp;
      DosFiles files;
      files.ReplaceFile(stateFile, StateText(state));
    }
    r.summary = Summary(dir.Path(), folder, SyncCounts{}, contents.entries.size());
    return r;
  }
  if (!options.force && !KnownDirectory(state, contents, directoryPrint, ModifiedOf(dir.Path()))) {
    r.report.push_back(dir.Path() + " is not the directory file of the last sync (" + stateFile +
                       "): synced as a first sync, nothing deleted (--force takes it for that file and deletes what "
                       "it lacks)");
    state.cards.clear();
  }
  std::vector<FolderCard> cards;
  if (!ReadCards(dirFd, folder, listed, state, prefixes, cards, error)) return fail(error + "; nothing was done");

  SyncPlan plan = Merge(state, contents.entries, cards, options.mostEntries, prefixes);
  plan.state.folder = folder;
  if (!options.force) {
    const SyncCounts& n = plan.counts;
    if (TooManyDeleted(n.toFolderDeleted, cards.size())) {
      return fail("the sync would delete " + std::to_string(n.toFolderDeleted) + " of the " +
                  Plural(cards.size(), "card", "cards") + " in " + folder +
                  "; nothing was done (--force deletes them)");
    }
    if (TooManyDeleted(n.toDirectoryDeleted, contents.entries.size())) {
      return fail("the sync would delete " + std::to_string(n.toDirectoryDeleted) + " of the " +
                  Plural(contents.entries.size(), "entry", "entries") + " of " + dir.Path() +
                  "; nothing was done (--force deletes them)");
    }
  }
  r.report.insert(r.report.end(), plan.report.begin(), plan.report.end());
  std::vector<uint64_t> written;  // the stamp of each card written, 0 when not known
  std::unordered_map<std::string_view, mode_t> modes;
  modes.reserve(listed.size());
  for (const Listed& l : listed) modes.emplace(l.name, l.mode);
  if (!ChangeFolder(dirFd, folder, plan, modes, newMode, written, error)) return fail(error);
  plan.state.directoryPrint = directoryPrint;
  if (plan.directoryChanged || !contents.exists) {
    std::string bytes = contents.exists ? contents.bytes.substr(0, DirectoryRecord::RecordLength)
                                        : NewDirectoryHeader().Encode();
    bytes.reserve(bytes.size() + plan.directory.size() * DirectoryRecord::RecordLength);
    for (const DirectoryRecord& e : plan.directory) bytes += e.Encode();
    std::string warning;
    if (!dir.Rewrite(contents, bytes, error, warning)) {
      return fail(error + "; the folder is written already: sync again");
    }
    if (!warning.empty()) r.report.push_back("warning: " + warning);
    plan.state.directoryPrint = CardHash(bytes);
  }
  plan.state.directoryModified = ModifiedOf(dir.Path());
  if (::stat(dir.Path().c_str(), &dirStat) == 0) plan.state.directoryStamp = SteadyStampOf(dirStat);
  // The folder as it is now, for the next sync to see that nothing changed.
  if (plan.counts.leftAlone == 0) {
    // The cards listed, but those removed, with the stamps of those written
    // (0 when not known); then the cards written anew.
    std::unordered_map<std::string_view, uint64_t> writes;
    writes.reserve(plan.writes.size());
    for (size_t i = 0; i < plan.writes.size(); ++i) writes[plan.writes[i].file] = written[i];
    const std::unordered_set<std::string_view> removed(plan.removals.begin(), plan.removals.end());
    std::vector<NameStamp> now;
    now.reserve(cards.size() + writes.size());
    for (const FolderCard& c : cards) {
      if (const auto w = writes.find(c.file); w != writes.end()) {
        now.push_back({c.file, w->second, w->second == 0});
        writes.erase(w);
      } else if (!removed.count(c.file)) {
        now.push_back({c.file, c.stamp, c.stamp == 0});
      }
    }
    if (!writes.empty()) {
      for (const auto& [name, stamp] : writes) now.push_back({name, stamp, stamp == 0});
      std::sort(now.begin(), now.end(), [](const NameStamp& a, const NameStamp& b) { return a.name < b.name; });
    }
    plan.state.folderPrint = FolderPrint(now, false);
  }
  const std::string stateText = StateText(plan.state);
  DosFiles files;
  if (stateText == stateBefore) {
    // Nothing to write.
  } else if (const int e = files.ReplaceFile(stateFile, stateText)) {
    return fail(stateFile + ": cannot write: " + err::Name(e) + "; both sides are written: sync again");
  }
  r.summary = Summary(dir.Path(), folder, plan.counts, plan.directory.size());
  return r;
}

}  // namespace txport
