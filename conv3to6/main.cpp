// The converter of old directory files into the current format.
#include <cstdio>

int main() {
  std::puts("conv3to6: the converter is not built yet.");
  return 1;
}
