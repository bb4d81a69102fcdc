/*
 * Defines the link's shared state. NoteLinkRefusal counts each refusal and keeps its text, and
 * ResetLinkGlobals returns every value to its starting state.
 */
#include "link/LinkGlobals.h"

int OpAbort = 0;
int SocketVppPin = 0;
int SocketVccPin = 0;
int SocketGndPin = 0;
std::uint32_t ContactMaskLo = 0;
std::uint32_t ContactMaskHi = 0;
unsigned LinkRefusals = 0;
std::string LastLinkRefusal;

void NoteLinkRefusal(const std::string& text) {
  ++LinkRefusals;
  LastLinkRefusal = text;
}

void ResetLinkGlobals() {
  OpAbort = 0;
  SocketVppPin = 0;
  SocketVccPin = 0;
  SocketGndPin = 0;
  ContactMaskLo = 0;
  ContactMaskHi = 0;
  LinkRefusals = 0;
  LastLinkRefusal.clear();
}
