// Lines read in pieces from a file: the same lines as from memory, whatever
// falls on the border of two pieces, and the errors that end them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "txport/input.h"

namespace {

// Must equal the reader's own piece size. With another value the tests would still pass, but the
// CR and LF of the first case would no longer fall on two sides of a border.
constexpr size_t Piece = size_t{1} << 18;  // what the reader reads at a time

// Writes each line as "number:text", so that one comparison covers both. A line over the limit
// shows only as a mark, whatever text it carries.
std::vector<std::string> LinesOf(txport::LineReader& r) {
  std::vector<std::string> lines;
  txport::Line l;
  while (r.Next(l)) lines.push_back(std::to_string(l.number) + ":" + (l.tooLong ? "(too long)" : std::string(l.text)));
  return lines;
}

TEST(LineReader, FileInPiecesGivesTheLinesOfMemory) {
  TempDir dir;
  struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"CR LF split by the border", std::string(Piece - 1, 'a') + "\r\nb\r\n"},
      {"a CR alone at the border", std::string(Piece - 1, 'a') + "\rb"},
      {"a line across two borders", "x\n" + std::string(2 * Piece + 5, 'c') + "\nlast"},
      {"a byte-order mark and LF", "\xEF\xBB\xBFone\n\ntwo\n"},
      {"a line past the limit, then more", "ok\n" + std::string(txport::MaxLineBytes + 1, 'x') + "\r\nnext\n"},
      {"a line past the limit at the end", "ok\n" + std::string(2 * txport::MaxLineBytes, 'x')},
      {"a line of just the limit", std::string(txport::MaxLineBytes, 'x') + "\nnext"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("in.txt", c.text);
    const int fd = ::open(dir.File("in.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    txport::LineReader fromFile(fd, "in.txt");
    const std::vector<std::string> got = LinesOf(fromFile);
    ::close(fd);
    // A line past the limit is marked and reading goes on; it is not an error.
    EXPECT_EQ(fromFile.Error(), "");
    txport::LineReader fromMemory(c.text);
    EXPECT_EQ(got, LinesOf(fromMemory));
  }
  // Checked against literals once: the memory reader's lines.
  txport::LineReader r("\xEF\xBB\xBFone\r\n\rtwo");
  EXPECT_EQ(LinesOf(r), (std::vector<std::string>{"1:one", "2:", "3:two"}));
  const std::string withLongLine = "ok\n" + std::string(txport::MaxLineBytes + 1, 'x') + "\r\nnext";
  txport::LineReader longLine(withLongLine);
  EXPECT_EQ(LinesOf(longLine), (std::vector<std::string>{"1:ok", "2:(too long)", "3:next"}));
}

TEST(LineReader, ErrorsEndTheLines) {
  TempDir dir;
  // The length is given because a plain literal would end at its NUL; the 12 bytes include it.
  dir.Write("nul.txt", std::string("ok\nA\0B\nmore\n", 12));
  // Here the NUL stands beyond the limit, so the reader has to check even the part of a line that
  // it does not hand out.
  dir.Write("longnul.txt", "ok\n" + std::string(txport::MaxLineBytes + 1, 'x') + std::string(1, '\0') + "\n");
  for (const auto& [file, error] : {std::pair<std::string, std::string>{"nul.txt", "nul.txt:2: a NUL byte; this is not a text file"},
                                    {"longnul.txt", "longnul.txt:2: a NUL byte; this is not a text file"}}) {
    const int fd = ::open(dir.File(file).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    txport::LineReader r(fd, file);
    // Nothing of the line with the NUL comes out, not even the "A" before it, and nothing after
    // it.
    EXPECT_EQ(LinesOf(r), std::vector<std::string>{"1:ok"});
    EXPECT_EQ(r.Error(), error);
    ::close(fd);
  }
}

}  // namespace
