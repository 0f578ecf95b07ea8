#pragma once
// The temporary files that writers write beside a file before renaming them
// into its place. Every writer of the programs names them the same way,
// ".NAME.tmpPID-N" (NAME the file it will become, PID the writing process, N
// telling apart several of one process), so that any later run can tell the
// temporaries of a writer that died (a crash, kill -9) and remove them.
#include <string>
#include <string_view>

namespace temporaries {

// The hidden name ".LEAF.tmpPID-N" of this process's temporary number `n` for
// the file `leaf` (long leaves are cut so that the name stays a valid name).
std::string NameFor(const std::string& leaf, int n = 0);
// The beginning ".LEAF.tmp" that every temporary of `leaf` shares.
std::string StemOf(const std::string& leaf);
// The process number a temporary's name carries; 0 when `entry` is not the
// name of a temporary.
long WriterOf(std::string_view entry);
// True when the process numbered `pid` no longer runs (a process of this
// machine that runs, also one of another user, counts as running).
bool WriterGone(long pid);
// True when `entry` is a temporary whose writer no longer runs.
bool DeadTemporary(std::string_view entry);
// Removes from the folder open as `dirFd` every plain file that is a dead
// writer's temporary; answers how many went. Links and other kinds of file
// under such a name are left alone.
size_t RemoveDead(int dirFd);

}  // namespace temporaries
