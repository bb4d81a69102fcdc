/*
 * Queues one program-word cycle for the 14-bit flash windows: a load at the current address, the
 * begin command, the caller's count of 1 ms pauses (none for zero or less), and an increment to
 * the next address.
 */
#include "families/pic/Pic14Words.h"

#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "protocol/CommandBytes.h"

void IcspProgramOnly(const PicCommandForm& form, int word, int waits1ms) {
  IcspLoadWord(form.LoadProgram, word);
  IcspCommand(Pic14::BeginProgramOnly);
  for (int n = waits1ms; n > 0; --n) Ep3->Pause1ms();
  IcspCommand(form.Increment);
}

void IcspEraseProgramF0(const PicCommandForm& form, int word, int waits1ms) {
  IcspLoadWord(form.LoadProgram, word);
  IcspCommand(PicBits::FormF0 | Pic14::BeginEraseProgram);
  for (int n = waits1ms; n > 0; --n) Ep3->Pause1ms();
  IcspCommand(PicBits::FormF0 | Pic14::EndProgramming);
  IcspCommand(form.Increment);
}
