// The vocabularies of the family bitstreams whose commands the windows name
// in protocol/CommandBytes.h. A design's name is its file's name without
// ".bit", as its stand-in carries it after the opening 0xFF. Chip models add
// handlers to a design by registering it again (declarations add up).
#include "protocol/CommandBytes.h"
#include "sim/VirtualProgrammer.h"

namespace sim {
namespace {

void AvrParallel(Vocabulary& v) { v.Take(AvrBits::CommandLength, AvrBits::IsSample); }
void SerialEngine(Vocabulary& v) { v.Take(SerialBits::CommandLength, SerialBits::IsSample); }
void Lp76x(Vocabulary& v) { v.Take(Lp76xBits::CommandLength, Lp76xBits::IsSample); }
void I2cEngine(Vocabulary& v) { v.Take(I2cBits::CommandLength, I2cBits::IsSample); }

[[maybe_unused]] const bool declared = [] {
  for (const char* name : {"at90s8515dip40", "at90s8515plcc44", "at90s8535dip40", "at90s8535plcc44", "atmega8dip28",
                           "Atiny2313dip20"})
    RegisterDesign(name, AvrParallel);
  for (const char* name : {"at90s2323", "ATdip20spi", "Atiny12", "lpc901", "lpc910", "p89lpc932", "w79e82x", "at25spi",
                           "p93cxxx", "ak6420std", "ak6420af", "x5045dip08", "x5045dip14", "atf22v10b",
                           "stc12c5xdip20", "stc12c5xdip28", "stc12c5xPlcc32",
                           "sn8p2602a", "sn8p25pin14_16", "sn8p2604pin28"})
    RegisterDesign(name, SerialEngine);
  RegisterDesign("lp76x", Lp76x);
  RegisterDesign("i2c24c", I2cEngine);
  return true;
}();

}  // namespace
}  // namespace sim
