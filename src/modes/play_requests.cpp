/*
 * Holds the one shared request slot, created on first use.
 */
#include "modes/play_requests.h"

cInstalled<cPlayRequests>& PlayRequests() {
  static cInstalled<cPlayRequests> requests;
  return requests;
}
