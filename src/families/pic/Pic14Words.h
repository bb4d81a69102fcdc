#pragma once
// The program-word cycles the 14-bit flash windows share; each window says
// which one its parts take and how many 1 ms waits its pulse is.
#include "families/pic/PicFrame.h"

// Load, begin programming only, the waits, increment: the parts end the
// cycle themselves.
void IcspProgramOnly(const PicCommandForm& form, int word, int waits1ms);
// Load, the F0 form's begin erase-and-program, the waits, its end, increment.
void IcspEraseProgramF0(const PicCommandForm& form, int word, int waits1ms);
