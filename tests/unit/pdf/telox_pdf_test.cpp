// telox-pdf as a filter: the job read in pieces, envelopes placed where their
// window is, options refused, and pages written while the job still comes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "pdf/filter.h"
#include "pdf/page_layout.h"
#include "support/command.h"
#include "support/pdf_words.h"
#include "support/temp_dir.h"

namespace {

constexpr double Mm = 72 / 25.4;
constexpr double In = 72;
// pdftotext rounds the boxes it gives.
constexpr double Rounding = 0.01;

pdffilter::Environment NoVariables() {
  return [](const std::string&) { return std::string(); };
}

// The filter run on the job in a file; the PDF in another.
int RunOn(const TempDir& dir, const std::string& job, const std::vector<std::string>& args) {
  dir.Write("job.prn", job);
  const int in = ::open(dir.File("job.prn").c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(dir.File("job.pdf").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int status = pdffilter::Run(args, NoVariables(), in, out);
  ::close(in);
  ::close(out);
  return status;
}

TEST(JobReaderTest, AJobInPiecesReadsAsTheWholeJob) {
  const std::string job = "\x1b@\x0f" "wide\r\n\x0c\x0c\x1b@narrow\x07\r\nlast\x0c\x1b@tail";
  for (size_t piece : {1u, 2u, 3u, 7u}) {
    SCOPED_TRACE(piece);
    page::JobReader reader;
    std::vector<page::JobPage> pages;
    for (size_t at = 0; at < job.size(); at += piece)
      for (auto& p : reader.Feed(std::string_view(job).substr(at, piece))) pages.push_back(p);
    if (auto last = reader.End()) pages.push_back(*last);
    const auto whole = page::ReadJob(job);
    ASSERT_EQ(pages.size(), whole.size());
    for (size_t i = 0; i < pages.size(); ++i) {
      ASSERT_EQ(pages[i].size(), whole[i].size());
      for (size_t j = 0; j < pages[i].size(); ++j) {
        EXPECT_EQ(pages[i][j].text, whole[i][j].text);
        EXPECT_EQ(pages[i][j].condensed, whole[i][j].condensed);
      }
    }
  }
}

TEST(EnvelopeTest, TheAddressInTheWindowAndTheReturnAddressAboveIt) {
  if (CommandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  // Five lines of return address, then the address indented, as tx66 prints.
  const std::string job =
      "Me Sender\r\n3 Oak Rd\r\nCity\r\n\r\n\r\n\r\n\r\n"
      "                    Ann Reader\r\n                    1 Main St\r\n                    Springfield IL\r\n";
  struct Area {
    double left, top, right, bottom;  // from the top left corner, in points
  };
  const struct Case {
    const char* envelope;
    Area address;
    Area returnAddress;
  } cases[] = {
      // 220 x 110 mm; window 20 mm from the left, 15 mm from the bottom, 90 x 45 mm
      {"DL-window", {20 * Mm, 50 * Mm, 110 * Mm, 95 * Mm}, {20 * Mm, 0, 110 * Mm, 50 * Mm}},
      // 229 x 162 mm; the same window
      {"C5-window", {20 * Mm, 102 * Mm, 110 * Mm, 147 * Mm}, {20 * Mm, 0, 110 * Mm, 102 * Mm}},
      // 9.5 x 4.125 in; window 7/8 in from the left, 1/2 in from the bottom, 4.5 x 1.125 in
      {"10-window", {0.875 * In, 2.5 * In, 5.375 * In, 3.625 * In}, {0.875 * In, 0, 5.375 * In, 2.5 * In}},
      // plain: the address in the lower right, the return address at the top left
      {"DL", {99 * Mm, 55 * Mm, 208 * Mm, 98 * Mm}, {12 * Mm, 12 * Mm, 99 * Mm, 55 * Mm}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.envelope);
    TempDir dir;
    ASSERT_EQ(RunOn(dir, job, {"--job", "envelope:5", "--envelope", c.envelope}), 0);
    const std::vector<PdfWord> words = PdfWords(CommandOutput("pdftotext -bbox " + dir.File("job.pdf") + " -"));
    ASSERT_EQ(words.size(), 13u);
    for (const PdfWord& w : words) {
      SCOPED_TRACE(w.text);
      const bool sender = w.text == "Me" || w.text == "Sender" || w.text == "3" || w.text == "Oak" ||
                          w.text == "Rd" || w.text == "City";
      const Area& a = sender ? c.returnAddress : c.address;
      EXPECT_GE(w.xMin, a.left - Rounding);
      EXPECT_GE(w.yMin, a.top - Rounding);
      EXPECT_LE(w.xMax, a.right + Rounding);
      EXPECT_LE(w.yMax, a.bottom + Rounding);
    }
  }
}

TEST(FilterOptionsTest, OptionsThatSayNothingKnownAreRefused) {
  TempDir dir;
  const std::vector<std::vector<std::string>> refused = {
      {"--job", "labels"},          {"--job", "cards:3"},      {"--job", "labels:-1"},
      {"--job"},                    {"--envelope", "C6"},      {"--labels", "L9999"},
      {"--paper", "B9"},            {"--colour"},
  };
  for (const auto& args : refused) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
    EXPECT_EQ(RunOn(dir, "Ann\r\n", args), 2);
    EXPECT_EQ(dir.Read("job.pdf"), "");
  }
  EXPECT_EQ(RunOn(dir, "Ann\r\n", {"--paper", "letter", "--envelope", "dl-WINDOW"}), 0);
  EXPECT_EQ(CommandOutput("pdfinfo " + dir.File("job.pdf") + " | grep 'Page size'"),
            "Page size:       612 x 792 pts (letter)\n");
}

TEST(FilterStreamTest, PagesGoOutWhileTheJobStillComes) {
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  int status = -1;
  std::thread filter([&] {
    status = pdffilter::Run({}, NoVariables(), in[0], out[1]);
    ::close(out[1]);
  });
  std::string page;
  for (int i = 0; i < 60; ++i) page += "Line " + std::to_string(i) + " of a page that fills a listing\r\n";
  page += "\x0c";
  for (int i = 0; i < 100; ++i) ASSERT_EQ(write(in[1], page.data(), page.size()), static_cast<ssize_t>(page.size()));
  // A hundred pages in and the job not ended: the document has begun to come.
  std::string pdf;
  char buffer[65536];
  struct pollfd p = {out[0], POLLIN, 0};
  while (pdf.size() < 20000 && poll(&p, 1, 5000) > 0) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    pdf.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_GE(pdf.size(), 20000u);
  ::close(in[1]);
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) pdf.append(buffer, static_cast<size_t>(n));
  filter.join();
  ::close(in[0]);
  ::close(out[0]);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(pdf.starts_with("%PDF-"));
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
}

}  // namespace
