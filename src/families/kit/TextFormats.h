#pragma once
// Family texts that are printf formats, checked against what the code passes.
// A frame or window lists its formatted texts with the kinds of the arguments
// its code hands them (TFamilyWindow::FormatTexts); a test walks every
// registered window and checks each text, so a window's text with a wrong or
// missing conversion fails before a user sees garbage or a crash.
//
// Argument kinds, one character each, in order: 'i' an int or unsigned (the
// conversions d i u x X o c, no length modifier but h/hh), 's' a C string,
// 'f' a double. A text uses either none of its arguments (a plain message) or
// all of them, each with a conversion of its kind.
#include <string>
#include <vector>

struct FormatText {
  const char* name;  // the table field, for the failure message
  const char* text;
  const char* args;  // argument kinds the code passes ("" for a plain text)
};

// Empty when the text suits its arguments; else what is wrong.
std::string CheckFormatText(const char* text, const char* args);
