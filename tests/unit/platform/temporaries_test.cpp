// The names of writers' temporaries and the clearing away of dead writers'.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/temporaries.h"

namespace fs = std::filesystem;

namespace {

TEST(Temporaries, WriterOfName) {
  const struct {
    const char* entry;
    long writer;
  } cases[] = {
      {".HOME.DIR.tmp1234-0", 1234},
      {".Baker-Bob.vcf.tmp77-12", 77},
      {".out.pdf.tmp5-3", 5},
      {"HOME.DIR.tmp1234-0", 0},   // not hidden
      {".HOME.DIR.tmp1234", 0},    // no number of its own
      {".HOME.DIR.tmp-0", 0},      // no process
      {".HOME.DIR.tmp12a-0", 0},   // not a number
      {".HOME.DIR.tmp12-0x", 0},
      {".tmp12-0", 0},             // no file it would become
      {".HOME.DIR.tmp12345678901-0", 0},
      {".HOME.DIR", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(temporaries::WriterOf(c.entry), c.writer) << c.entry;
  const std::string mine = temporaries::NameFor("HOME.DIR", 3);
  EXPECT_EQ(temporaries::WriterOf(mine), static_cast<long>(::getpid()));
  EXPECT_EQ(mine.substr(0, 13), ".HOME.DIR.tmp");
}

TEST(Temporaries, RemovesOnlyDeadWritersPlainFiles) {
  char tmpl[] = "/tmp/telox-temps-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  // A process number that is surely gone: a child that has ended and been reaped.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child);
  const std::string live = std::to_string(::getpid());
  for (const std::string& name : std::vector<std::string>{".A.vcf.tmp" + dead + "-0", ".B.vcf.tmp" + live + "-0", "C.vcf", ".C.vcf.tmp" + dead})
    std::ofstream(dir / name) << "x";
  fs::create_symlink("C.vcf", dir / (".L.vcf.tmp" + dead + "-1"));

  const int dirFd = ::open(tmpl, O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dirFd, 0);
  EXPECT_EQ(temporaries::RemoveDead(dirFd), 1u);
  ::close(dirFd);
  EXPECT_FALSE(fs::exists(dir / (".A.vcf.tmp" + dead + "-0")));
  EXPECT_TRUE(fs::exists(dir / (".B.vcf.tmp" + live + "-0")));
  EXPECT_TRUE(fs::exists(dir / "C.vcf"));
  EXPECT_TRUE(fs::exists(dir / (".C.vcf.tmp" + dead)));
  EXPECT_TRUE(fs::is_symlink(dir / (".L.vcf.tmp" + dead + "-1")));
  fs::remove_all(dir);
}

}  // namespace
