// Running part of a test as an ordinary user (see unprivileged.h).
#include "support/unprivileged.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {
constexpr int kCannotDrop = 2;
}  // namespace

bool AsOrdinaryUser(const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return true;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0)
      ::_exit(kCannotDrop);
    body();
    std::fflush(stdout);
    // _exit: the child ends here, without the test program's own exit work.
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return false;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop)
    ADD_FAILURE() << "the child could not drop to user id " << kUnprivilegedId;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
