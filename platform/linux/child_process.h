#pragma once
// A command the program runs beside itself (a print command, the spooler):
// started without a shell, in a process group of its own, so that keys at the
// terminal do not reach it and everything it starts can be ended at once.
//
// Each command has a watcher, a small process of the program's that holds
// one end of a pipe from the program. When the program ends in any way, kill
// -9 among them, the pipe closes and the watcher ends the command's group:
// SIGTERM, then SIGKILL after a moment, so that neither a command that
// ignores signals nor what it started in the background outlives the
// program. A process that leaves the group for a session of its own
// (setsid) is beyond the program's reach.
#include <sys/types.h>

#include <string>
#include <vector>

class ChildProcess {
 public:
  // The command's standard streams: descriptors of the program, or -1 for
  // /dev/null.
  struct Streams {
    int input = -1;
    int output = -1;
    int errors = -1;
  };
  // How long a group asked to end is given before it is killed.
  static constexpr double kEndGrace = 0.3;

  ChildProcess() = default;
  // Ends the command's group when it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program args[0] (found on PATH) with its arguments: 0, or the
  // errno of what failed. A program that cannot be executed ends at once with
  // status 127. Any command started before by this object is ended first.
  int Start(const std::vector<std::string>& args, Streams streams);
  // True while a command has been started and not yet been seen to end.
  bool Running() const { return pid_ > 0; }
  // True once the command has ended (at once when none was started); its
  // wait status is then Status().
  bool Ended();
  // Waits at most `seconds` for the command to end; true when it has.
  bool WaitFor(double seconds);
  // Ends the whole group (SIGTERM; SIGKILL to what is left once the command
  // has ended or `grace` seconds have passed) and waits for the command.
  void End(double grace = kEndGrace);
  // The wait status (as waitpid gives it) of the command that ended; 0 when
  // it could not be known.
  int Status() const { return status_; }

  // Sends SIGTERM to the group of every command that runs. Safe in a signal
  // handler: the handlers of the signals that end the program call it, and
  // the watchers do the rest once the program has gone.
  static void SignalAllGroups();

 private:
  // True once the command has exited; it is not reaped yet.
  bool Exited() const;
  // Forgets the command that ended: its watcher is let go, the command
  // reaped.
  void Finish();

  pid_t pid_ = -1;         // the command, the leader of its process group
  pid_t watcher_ = -1;     // the watcher of the group
  int watcherPipe_ = -1;   // the program's end of the watcher's pipe
  int status_ = 0;
  int slot_ = -1;          // the command's place among those that run
};
