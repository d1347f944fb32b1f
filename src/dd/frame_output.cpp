/*
 * Owns the program's single output holder, built on first use.
 */
#include "dd/frame_output.h"

cInstalled<cFrameOutput>& FrameOutput() {
  static cInstalled<cFrameOutput> output;
  return output;
}
