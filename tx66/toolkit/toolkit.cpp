/*
 * Sorts error numbers by the trap in force: caught ones land in ErrorNumber, others are thrown as
 * FatalError.
 */
#include "tx66/toolkit/toolkit.h"

ErrorTrap ErrorTrap::General() {
  ErrorTrap t;
  t.numbers_.insert(24);
  for (int n = 52; n <= 76; ++n) t.numbers_.insert(n);
  return t;
}

ErrorTrap ErrorTrap::Only(std::initializer_list<int> numbers) {
  ErrorTrap t;
  t.numbers_.insert(numbers.begin(), numbers.end());
  return t;
}

bool ErrorTrap::Catches(int number) const { return numbers_.count(number) != 0; }

void Trap(Toolkit& tk, int number) {
  if (number == 0) return;
  if (!tk.trap.Catches(number)) throw FatalError{static_cast<int16_t>(number)};
  tk.ErrorNumber = static_cast<int16_t>(number);
}

int16_t Trapped(Toolkit& tk, int number) {
  // Trap leaves ErrorNumber alone on 0, so without this an earlier 53 would be answered for a
  // success.
  tk.ErrorNumber = 0;
  Trap(tk, number);
  return tk.ErrorNumber;
}
