// Driver of the end-to-end tests: the job file as one print job of the PDF
// printer to the PDF file named (as TELOXPRN=pdf:PATH prints it), through the
// telox-pdf that TELOXPDF names. Exit status 0, or 1 with the reason.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/linux/pdf_printer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s JOB PDF-FILE\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PdfPrinter printer(PdfPrinter::Target::File, argv[2], {});
  int e = printer.Write(job);
  if (e == 0) e = printer.EndJob();
  if (e != 0) std::fprintf(stderr, "%s\n", printer.FailureReason().c_str());
  return e == 0 ? 0 : 1;
}
