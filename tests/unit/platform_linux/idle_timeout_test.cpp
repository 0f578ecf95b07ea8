// The terminal machine's idle wait: how long its poll() waits for a loop that
// has something due after a given time.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/linux/linux_machine.h"

namespace {

TEST(IdleTimeout, UntilTheTickAtWhichTheTimeIsDue) {
  struct {
    const char* name;
    double now, seconds;
    int ms;
  } const cases[] = {
      // At 10.01 s the clock shows tick 182 (10.000 s); a second later is
      // tick 200.2, so tick 201, at 11.044 s.
      {"a second", 10.01, 1, 1034},
      {"now: the next tick", 10.01, 0, 45},
      {"past: the next tick", 10.01, -5, 45},
      {"a hair: the next tick", 10.01, 1e-9, 45},
      {"not a number: the next tick", 10.01, std::nan(""), 45},
      {"the blanking time", 10.01, 300, 299990},
      {"half a second, counted from the tick shown", 36000.5, 0.5, 544},
      {"across midnight", 86399.99, 0.5, 505},
      {"nothing due", 10.01, Machine::NoDeadline, -1},
      {"a day or more", 10.01, 86400, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(LinuxMachine::IdleTimeout(c.now, c.seconds), c.ms) << c.name;
}

}  // namespace
