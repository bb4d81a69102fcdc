#pragma once
// The readable sources of the IC-test vector libraries (data/ictest/*.txt) and
// their translation into the library record format. The shipped .LIB files are
// this translation; a test keeps them in step with their sources.
#include <string>
#include <vector>

namespace test {

struct IcSourcePart {
  int type = 0;       // type number ("00", "138", "11")
  int pins = 0;       // DIP pin count
  int vectors = 0;    // vectors in the record, loop vectors included
  int line = 0;       // line of its "ic" line in the source
};

struct IcLibraryBuild {
  std::string bytes;                // the library, 'E' record included
  std::vector<IcSourcePart> parts;  // in library order
  std::string error;                // empty when the source is sound
};

// Translates a source text. Syntax (one statement per line, '#' starts a comment):
//   ic <type> <pins>     starts an IC: type number and DIP pin count
//   v <symbols>          a vector, one symbol per chip pin from pin 1 (blanks ignored):
//                        0/1 driven low/high, L/H an output expected low/high,
//                        Z an output expected off (reads back the port's high),
//                        G the ground pin, V the supply pin
//   d <symbols>          a vector that is only driven, never compared; X marks an
//                        output whose level does not matter there
//   loop <count>         repeats the two vectors before it count times
IcLibraryBuild BuildIcLibrary(const std::string& source);

// The socket pin of chip pin p of an n-pin DIP seated with its ground on pin 20.
inline int IcSocketPin(int pins, int p) { return p + 20 - pins / 2; }

}  // namespace test
