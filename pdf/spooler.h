#pragma once
// Where a PDF job's paper comes from and how it reaches the print spooler:
// the queue's default paper (asked of `lpoptions`), the locale's paper
// (LC_PAPER), and `lp` taking the PDF as it is written.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "pdf/page_layout.h"

// The paper of the locale's LC_PAPER; nothing when the locale is not there.
std::optional<page::Paper> LocalePaper();
// The default paper of the spooler's queue (empty: its default queue), as
// `lpoptions -l` and `lpoptions` tell it; nothing when they do not.
std::optional<page::Paper> QueuePaper(const std::string& queue);

// A run of `lp` for one job: the queue (empty: the spooler's default), the
// media when the pages are not on the queue's own paper. Its errors go where
// ours go, so the spooler's reason for refusing a job reaches whoever reads
// them.
class SpoolerJob {
 public:
  SpoolerJob(const std::string& queue, const std::string& media);
  ~SpoolerJob();
  SpoolerJob(const SpoolerJob&) = delete;
  SpoolerJob& operator=(const SpoolerJob&) = delete;

  // False when `lp` could not be started.
  bool Started() const { return pid_ > 0; }
  // Hands bytes of the PDF to `lp`: false when it takes no more.
  bool Write(std::string_view bytes);
  // Ends its input and waits for it: true when it took the job (status 0).
  bool Finish();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};
