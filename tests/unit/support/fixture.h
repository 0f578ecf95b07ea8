#pragma once
// Shared test fixtures: a fresh temporary folder mapped as drive C: and made the
// current directory, a simulated machine, and a program on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/sim/sim_machine.h"
#include "tx66/program.h"

// A fresh temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Host path of a file in the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

// A simulated machine whose drive C: is a temporary folder, which is also the
// current directory, and a program on it with the colour defaults.
class SimTest : public ::testing::Test {
 protected:
  SimTest();
  TempDir dir;
  SimMachine sim;
  std::unique_ptr<Program> p;
  Toolkit& tk() { return p->tk; }
};
