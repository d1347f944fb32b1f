// qm-inspect: record files of a project and of the user's files.
//   qm-inspect resave KIND IN OUT   load IN as KIND and save it in the current version to OUT
//   qm-inspect record KIND FILE     print the loaded record as JSON
//   qm-inspect bmp FILE OUT.ppm     write the decoded picture as a binary PPM
//   qm-inspect midi FILE / wave FILE  (inspect_media.h)
//   qm-inspect play PROJECT-FOLDER STAGE-FILE [--frames N] [--input FILE] [--seed S]  (inspect_play.h)
//   qm-inspect eval FILE.json       run one code text on a character (inspect_eval.h)
#include <cstdio>
#include <optional>
#include <string>
#include "data/record.h"
#include "inspect_eval.h"
#include "inspect_kinds.h"
#include "inspect_media.h"
#include "inspect_play.h"
#include "platform/fs/files.h"
#include "platform/gfx/bmp_reader.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qm-inspect resave KIND IN OUT\n"
               "       qm-inspect record KIND FILE\n"
               "       qm-inspect bmp FILE OUT.ppm\n"
               "       qm-inspect midi FILE\n"
               "       qm-inspect wave FILE\n"
               "       qm-inspect play PROJECT-FOLDER STAGE-FILE [--frames N] [--input FILE] [--seed S]\n"
               "       qm-inspect eval FILE.json\n"
               "KIND: %s\n",
               InspectKindNames().c_str());
  return 2;
}

// The program path (Shift-JIS, backslashes) of a path given on the command line.
std::optional<std::string> ProgramPath(const char* szArg) { return plat::FromOsPath(szArg); }

// 8-bit pictures are expanded through their colour table.
int ConvertBmp(const char* szIn, const char* szOut) {
  if (const std::string strRefusal = NonFileRefusal(szIn); !strRefusal.empty()) {
    std::fprintf(stderr, "qm-inspect: %s: %s\n", szIn, strRefusal.c_str());
    return 1;
  }
  plat::BmpError error{};
  const std::optional<plat::BmpImage> image = plat::ReadBmpOsFile(szIn, &error);
  if (!image) {
    std::fprintf(stderr, "qm-inspect: %s: %s\n", szIn, plat::BmpErrorText(error));
    return 1;
  }
  if (!plat::WritePpm(*image, szOut)) {
    std::fprintf(stderr, "qm-inspect: %s: the file cannot be written\n", szOut);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string strCommand = argv[1];
  if (strCommand == "bmp") return argc == 4 ? ConvertBmp(argv[2], argv[3]) : Usage();
  if (strCommand == "play") return InspectPlay(argc, argv);
  if (strCommand == "eval") return InspectEval(argc, argv);
  if (strCommand == "midi" || strCommand == "wave") return argc == 3 ? InspectMedia(strCommand, argv[2]) : Usage();
  const bool bResave = strCommand == "resave" && argc == 5;
  const bool bRecord = strCommand == "record" && argc == 4;
  if (!bResave && !bRecord) return Usage();

  const InspectKind* pKind = FindInspectKind(argv[2]);
  if (!pKind) {
    std::fprintf(stderr, "qm-inspect: unknown kind %s\n", argv[2]);
    return Usage();
  }
  if (const std::string strRefusal = NonFileRefusal(argv[3]); !strRefusal.empty()) {
    std::fprintf(stderr, "qm-inspect: %s: %s\n", argv[3], strRefusal.c_str());
    return 1;
  }
  const std::optional<std::string> in = ProgramPath(argv[3]);
  if (!in) {
    std::fprintf(stderr, "qm-inspect: %s: the path cannot be used\n", argv[3]);
    return 1;
  }

  // As the player reads its files.
  g_nDataVersion = CURRENT_DATA_VERSION;
  g_bStripCR = 1;

  std::unique_ptr<cInspected> file = pKind->pMake();
  std::string strFailure;
  if (!file->Load(in->c_str(), strFailure)) {
    std::fprintf(stderr, "qm-inspect: %s: %s\n", argv[3], strFailure.c_str());
    return 1;
  }
  if (bRecord) {
    std::printf("%s\n", file->Json().c_str());
    return 0;
  }
  const std::optional<std::string> out = ProgramPath(argv[4]);
  if (!out || !file->Save(out->c_str())) {
    std::fprintf(stderr, "qm-inspect: %s: the file cannot be written\n", argv[4]);
    return 1;
  }
  return 0;
}
