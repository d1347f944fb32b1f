// Message boxes: the service that shows them, and what they ask of a full-screen display.
// ShowMessageBox and the error boxes are declared in base/logs.h.
//
// The boxes depend on nothing else of the program (not on the report), so a start-up box can be
// shown when the report could not be created.
#pragma once
#include <mutex>
#include <string>
#include <vector>
#include "base/installed.h"

// Box types (the low four bits choose the buttons) and results.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_TYPEMASK = 0xF;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The answer of a box nobody is asked about: IDYES for MB_YESNO, IDOK otherwise.
int DefaultBoxAnswer(unsigned type);

// Shows one box on the calling thread and returns when it is closed, with the button's id.
// text and caption are Shift-JIS.
class cBoxService {
 public:
  virtual ~cBoxService() = default;
  virtual int Show(const char* text, const char* caption, unsigned type) = 0;
};

// Without a dialog toolkit: writes "caption: text" (UTF-8) to stderr and gives the default answer.
class cStderrBoxService : public cBoxService {
 public:
  int Show(const char* text, const char* caption, unsigned type) override;
};

// The program's boxes: through the dialog toolkit once it runs GTK (from any thread); before that,
// and without a display, on stderr.
class cToolkitBoxService : public cStderrBoxService {
 public:
  int Show(const char* text, const char* caption, unsigned type) override;
};

// For tests: keeps every box and answers with a set result (0 = the default answer).
class cRecordingBoxService : public cBoxService {
 public:
  struct Box {
    std::string strText;
    std::string strCaption;
    unsigned nType = 0;
  };

  int Show(const char* text, const char* caption, unsigned type) override;
  void SetAnswer(int nAnswer);
  std::vector<Box> Boxes() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<Box> m_boxes;
  int m_nAnswer = 0;
};

// The service ShowMessageBox uses; null restores the toolkit service. The service must outlive
// its use.
void SetBoxService(cBoxService* pService);
cBoxService& GetBoxService();

// Installs a service for the lifetime of the object, then restores the previous one.
class cScopedBoxService {
 public:
  explicit cScopedBoxService(cBoxService& service);
  ~cScopedBoxService();
  cScopedBoxService(const cScopedBoxService&) = delete;
  cScopedBoxService& operator=(const cScopedBoxService&) = delete;

 private:
  cBoxService* m_pPrevious;
};

// What the boxes ask of the display, installed by the game (base/installed.h).
class cBoxDisplay {
 public:
  virtual ~cBoxDisplay() = default;
  // True while the display runs full screen: boxes are then shown with ShowOverDisplay.
  virtual bool IsFullScreen() { return false; }
  // Switches the display so that the box can be seen, shows it modally and switches back;
  // non-zero when the box was shown, 0 when the display could not be switched (no box appeared).
  virtual int ShowOverDisplay(const char* /*text*/, const char* /*caption*/, unsigned /*type*/) { return 0; }
};
cInstalled<cBoxDisplay>& BoxDisplay();
