// Family texts that are printf formats: the checker, and every registered
// family window's text table checked against what its code passes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/kit/FamilyWindow.h"
#include "families/kit/TextFormats.h"
#include "support/Fixture.h"

namespace {

struct FormatCase {
  const char* text;
  const char* args;
  bool good;
};

TEST(FormatTextCheck, TakesConversionsThatSuitTheArgumentsAndRefusesTheRest) {
  const FormatCase cases[] = {
      {"OK!", "", true},
      {"Not blank!", "iii", true},                         // a plain text may drop every argument
      {"%06x:Not blank! (%02x)", "ii", true},
      {"%04X %u %d %c %o %hx %hhx", "iiiiiii", true},
      {"100%% done", "", true},
      {"%-8s=%5.2f", "sf", true},
      {"%06x:出错! 器件不空=%02x", "ii", true},            // UTF-8 around conversions
      {"%06x:Error! (file=%02x)", "iii", false},           // one conversion missing
      {"%06x %02x %02x %02x", "iii", false},               // one argument too many read
      {"%s:Error", "i", false},                            // a string read from an int
      {"%06lx:Error", "i", false},                         // a long read from an int
      {"%lld", "i", false},
      {"%f", "i", false},
      {"%n", "i", false},
      {"%*d", "ii", false},
      {"50% off", "", false},                              // a stray percent is a conversion
      {"ends in %", "", false},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(CheckFormatText(c.text, c.args).empty(), c.good) << c.text << " with " << c.args << ": "
                                                               << CheckFormatText(c.text, c.args);
}

class FamilyTextFormatsTest : public test::BurnixTest {};

TEST_F(FamilyTextFormatsTest, EveryRegisteredWindowsFormattedTextsSuitTheirArguments) {
  UseShippedData();
  std::set<std::string> classesSeen, declared;
  for (const FamilyKeyRow& row : FamilyKeyTable()) {
    if (!FamilyWindowBuilt(row.key) || !classesSeen.insert(row.windowClass).second) continue;
    auto* w = dynamic_cast<TFamilyWindow*>(FamilyWindowFor(row.key));
    if (!w) continue;
    for (const FormatText& t : w->FormatTexts()) {
      declared.insert(row.windowClass);
      EXPECT_EQ(CheckFormatText(t.text, t.args), "") << row.windowClass << "." << t.name << " \"" << t.text << "\"";
    }
  }
  // The frames that hold text tables declare them (a frame that stopped would
  // pass this test with nothing checked).
  for (const char* cls :
       {"TAMD29f040x", "TAt89c5x", "TAt89c5xwd", "TAt89x8252x", "TAt89s5x1", "TAt89s8253x", "TP93cxx", "TSt93sxx", "TAt25spi1",
        "TSst25xxx", "TActrans25x", "TAk6420x", "TBr9016x", "TX5045x", "TSst49lf008x", "TI82802ax",
        "TAtmegax", "TAtmega48x", "TAtiny2313x", "TAtmega161x", "TAtmega162x", "TAtmega163x",
        "TAt90s2323x", "TAtiny1x", "TAtiny2x", "TAt90s2323Hix", "TStc89x", "TStc516x2ad", "TT89c51rd2x",
        "TT89c51rc2x", "TAt89c51rd2x"})
    EXPECT_EQ(declared.count(cls), 1u) << cls;
  DestroyFamilyWindows();
}

}  // namespace
