// A message object of the stage: a text window, an invisible timer, a rising graphic popup or a
// rising 16 x 16 icon, placed on the screen, at a character or at a stage position.
#pragma once
#include <list>
#include <string>

struct DDSURFACEDATA;
struct SYSBITMAPDATA;

enum eMessageKind : int { MESSAGE_TIMER = 0, MESSAGE_TEXT = 1, MESSAGE_POPUP = 2, MESSAGE_ICON = 3 };
enum eMessageDisplay : int { MESSAGE_UNTIL_KEY = 0, MESSAGE_UNTIL_END = 1, MESSAGE_TIMED = 2 };
// Position modes: 0 screen centre; above, below and on the owner (1-3) or the hero (4-6); a cell
// of the screen (7) or of the stage (8). Other modes place as 0.
enum eMessagePos : int {
  MESSAGE_POS_CENTRE = 0,
  MESSAGE_POS_ABOVE = 1,
  MESSAGE_POS_BELOW = 2,
  MESSAGE_POS_ON = 3,
  MESSAGE_POS_HERO_ABOVE = 4,
  MESSAGE_POS_HERO_BELOW = 5,
  MESSAGE_POS_HERO_ON = 6,
  MESSAGE_POS_SCREEN_CELL = 7,
  MESSAGE_POS_STAGE_CELL = 8,
};

// The font of message windows.
inline constexpr int kMessageFont = 1;

class cMessage {
 public:
  cMessage() = default;
  // A text window measures its text (plus 2 each way) and gets its own surface in the stage's
  // message surface list with the text drawn in it; the other kinds are 16 x 16. A window that
  // waits for a key opens with a growing box unless bNoGrow.
  cMessage(int nKind, const std::string& strText, int nGraphicKind, int nGraphicNo, int nGraphicRow, int nPosMode,
           int nColumn, int nRow, int nOffsetX, int nOffsetY, int bKeepOnScreen, int nDisplayMode, int nTime, int bWait,
           int nOwnerSerial, int bNoGrow, int bSubstitute);
  // Every member, the surface pointers included (the stage releases the surface at the end).
  cMessage(const cMessage&) = default;
  cMessage& operator=(const cMessage&) = default;

  // The text with each variable reference "#" [digits] [C|S] ["_" [digit] [P] [Z]] ["."]
  // replaced by the variable's value.
  void SetText(const std::string& strText);
  // The window frame and the text into the message's own surface.
  void Draw(DDSURFACEDATA* lpSD);
  // One frame: count down, place and draw onto lpSD; 1 when the message has ended (a text window
  // has then removed its surface).
  int Update(DDSURFACEDATA* lpSD, int bFreeze);
  // The screen position of this frame (kept on screen when asked); false when the character it
  // belongs to is gone.
  bool Place(int& x, int& y) const;

  DDSURFACEDATA* m_pSurface = nullptr;       // the text surface (text kind only), in the stage's list
  SYSBITMAPDATA* m_pSurfaceEntry = nullptr;  // that list's parallel bitmap entry
  int m_nKind = MESSAGE_TIMER;
  std::string m_strText;
  int m_nGraphicKind = 0, m_nGraphicNo = 0, m_nGraphicRow = 0;
  int m_nPosMode = MESSAGE_POS_CENTRE;
  int m_nColumn = 0, m_nRow = 0;
  int m_nOffsetX = 0, m_nOffsetY = 0;
  int m_nWidth = 0, m_nHeight = 0;
  int m_bKeepOnScreen = 0;
  int m_nDisplayMode = MESSAGE_UNTIL_KEY;
  int m_nOwnerSerial = 0;
  int m_nTime = 0;  // frames left (timed display)
  int m_bWait = 0;  // its command waits for it in a sub-loop
  int m_bGrow = 0;
  double m_dGrowCount = 0;

 private:
  void RemoveSurface();
  void DrawWindow(DDSURFACEDATA* lpSD, int x, int y);
};

// Every text window's text drawn again into its surface (after the surfaces lost their content).
void RedrawMessageTexts(std::list<cMessage>& messages);
