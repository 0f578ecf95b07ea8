#pragma once
// The printers that lay out their own pages and print them as PDF:
//  * a file: each job is a PDF file at the path, written whole beside it and
//    renamed into place, so the file is the last job or the one before, never
//    half of one. "%n" in the path numbers the jobs (the first number, from 1
//    and from the last job's on, whose file does not exist yet: no job replaces
//    another's file); "%%" is a "%".
//  * the print spooler: each job goes to `lp` (on the queue named, or the
//    spooler's default) as a PDF on the queue's default paper, which the
//    spooler is asked for (`lpoptions -l`, then `lpoptions`), else the paper of
//    the locale (LC_PAPER), else A4.
// Listings and the log are pages of the job; labels go on the sheet, and an
// envelope on a page of the envelope's size, when the setup names them, else
// they are pages too (labels kept whole). A job of nothing but control codes
// prints nothing. Failures: a full disk is 27, everything else 25.
#include <optional>
#include <string>

#include "platform/devices.h"
#include "platform/linux/page_layout.h"

// What TELOXLABELS and TELOXENVELOPE chose.
struct PageSetup {
  std::optional<page::LabelSheet> sheet;  // none: labels one after another
  std::optional<page::Paper> envelope;    // none: the envelope as lines of text
};

class PdfPrinter : public Printer {
 public:
  enum class Target { File, Spooler };
  // `where` is the file's path, or the spooler's queue (empty: its default).
  PdfPrinter(Target target, std::string where, PageSetup setup, double timeoutSeconds = 10.0);

  int Write(const std::string& bytes) override;
  int EndJob() override;
  void SetJobKind(const PrintJobKind& kind) override { kind_ = kind; }
  std::string FailureReason() const override { return reason_; }

  // The paper of pages that are not labels or an envelope.
  page::Paper TextPaper();

 private:
  // The job as the PDF file, or to the spooler; 0, 25 or 27.
  int ToFile(const std::string& pdf);
  int ToSpooler(const std::string& pdf, const std::string& media);

  Target target_;
  std::string where_;
  PageSetup setup_;
  double timeout_;
  std::string job_;
  std::string reason_;  // why the last job failed, in a few words
  PrintJobKind kind_;
  std::optional<page::Paper> paper_;  // TextPaper, once found
  int nextNumber_ = 1;                // the first number a "%n" job may take
};

// The path of job n for a path with "%n" ("%%" a "%").
std::string NumberedPath(const std::string& path, int n);
// The paper of the locale's LC_PAPER; nothing when the locale is not there.
std::optional<page::Paper> LocalePaper();
