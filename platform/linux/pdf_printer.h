#pragma once
// The printers whose jobs become PDF documents. The pages are laid out and
// drawn by the program telox-pdf, which each job runs as a print command runs
// (printer.h: its own process group, the job in blocks, canceled with the job,
// the time-outs, the first line of its errors as the reason of a failure):
//  * a file: each job is a PDF file at the path, written beside it (under a
//    temporary's name, temporaries.h) and renamed into place, so the file is
//    the last job or the one before, never half of one. "%n" in the path
//    numbers the jobs (the first number, from 1 and from the last job's on,
//    whose file does not exist yet: no job replaces another's file); "%%" is
//    a "%".
//  * the print spooler: telox-pdf hands each job to `lp` (on the queue named,
//    or the spooler's default) on the queue's default paper.
// telox-pdf is told what the job holds (`--job labels:LINES`,
// `--job envelope:LINES`, else pages) and the sheet and envelope that
// TELOXLABELS and TELOXENVELOPE name (`--labels`, `--envelope`). A job of
// nothing but control codes prints nothing. Failures: a full disk is 27,
// everything else 25.
#include <functional>
#include <string>

#include "platform/devices.h"
#include "platform/linux/printer.h"

// What TELOXLABELS and TELOXENVELOPE chose, passed on to telox-pdf; and the
// telox-pdf to run (empty: FilterProgram's).
struct PageSetup {
  std::string labels;    // a sheet's name; empty or "continuous": labels one after another
  std::string envelope;  // an envelope's name; empty: the envelope as lines of text
  std::string filter;
};

class PdfPrinter : public Printer {
 public:
  enum class Target { File, Spooler };
  // `where` is the file's path, or the spooler's queue (empty: its default).
  PdfPrinter(Target target, std::string where, PageSetup setup, double timeoutSeconds = 10.0);
  ~PdfPrinter() override;
  PdfPrinter(const PdfPrinter&) = delete;
  PdfPrinter& operator=(const PdfPrinter&) = delete;

  int Write(const std::string& bytes) override;
  int EndJob() override;
  size_t Queued() const override { return filter_.Queued(); }
  int Send(double seconds) override;
  int EndJobFor(double seconds) override;
  void CancelJob() override;
  void SetJobKind(const PrintJobKind& kind) override { kind_ = kind; }
  std::string FailureReason() const override { return reason_.empty() ? filter_.FailureReason() : reason_; }

 private:
  // Readies the job at its first byte: telox-pdf's arguments and, for a file,
  // the temporary its output goes to. 0 or 25.
  int BeginJob();
  // The end of a job that telox-pdf has ended with `e`: for a file, the
  // temporary put in place or removed. 0, 25 or 27.
  int FinishJob(int e);
  // The file of the job: its path, and whether it is numbered.
  std::string JobFile(bool& numbered) const;
  // Puts the written temporary in the place of the job's file: 0 or the errno.
  int PutInPlace(const std::string& target, bool numbered);
  // Forgets the job's temporary (removed when `remove`).
  void DropTemporary(bool remove);
  int Fail(int error, std::string reason);

  Target target_;
  std::string where_;
  PageSetup setup_;
  LinuxPrinter filter_;
  bool inJob_ = false;
  PrintJobKind kind_;
  std::string temp_;  // the job's temporary file, beside the job's file
  int tempFd_ = -1;
  std::string reason_;  // why the last job failed, when telox-pdf did not say
  int nextNumber_ = 1;  // the first number a "%n" job may take
};

// The path of job n for a path with "%n" ("%%" a "%").
std::string NumberedPath(const std::string& path, int n);
// The telox-pdf to run: the program TELOXPDF names, else the one beside this
// program's own binary, else the one on PATH; empty when there is none.
std::string FilterProgram(const std::function<std::string(const std::string&)>& env);
