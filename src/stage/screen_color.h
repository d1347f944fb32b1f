// The tint of the whole picture that the screen-colour command starts: through the 8-bit palette
// under DirectDraw, through a coloured overlay of the back buffer under Direct3D.
#pragma once

struct SCREENCOLOR {
  int bChanged = 0;  // a colour was set in this stage (the 8-bit DirectDraw return test)
  unsigned char byRed = 0, byGreen = 0, byBlue = 0;  // target colour
  int nStrength = 0;    // percent
  int nMode = 0;        // 0 change to the colour, else return to the normal picture
  int nFrames = 0;      // duration
  int bRepeat = 0;      // flash: grow, snap back, repeat
  int nRepeat = 0;      // flashes
  int bRunning = 0;     // an update is due each frame
  int nCount = 0;       // frames done
  int nRepeatCount = 0; // flashes done
  int nValue = 0;       // current value 0..255 (255 the normal picture)
  unsigned char bySavedRed = 0, bySavedGreen = 0, bySavedBlue = 0;  // the colour before the last command
  int nSavedStrength = 0;
  int nSavedValue = 255;
};
