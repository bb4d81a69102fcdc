// The page-mode AVR windows on the virtual programmer: the entry with its
// clocks, page writes of flash and EEPROM, the package table, the fuse and
// lock groups, the calibration row, round trips on data-sheet chips and the
// mends (Erase keeps the fuses, the whole calibration address, refused
// frequencies and packages, Program without a buffer window).
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <functional>
#include <memory>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "buffer/IntelHex.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/Selection.h"
#include "families/avr/lines/page/AtmegX.h"
#include "families/avr/lines/page/Atiny2313.h"
#include "families/avr/lines/page/page163/Atmega161.h"
#include "families/avr/lines/page/page163/Atmega162.h"
#include "families/avr/lines/page/page163/Atmega163.h"
#include "families/avr/lines/page/Atmega48.h"
#include "families/avr/AvrWindowSupport.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "link/LinkGlobals.h"
#include "platform/Modal.h"
#include "sim/avr/AvrChip.h"
#include "protocol/CommandBytes.h"
#include "support/Resend.h"

namespace {

using namespace avrstream;

// Fixture for the page-mode AVR windows. It adds a name-based Insert, a reader for the status
// label, box ticking by byte value and the round trip that several tests below run on different
// chips.
class AtmegaTest : public test::AvrWindowTest {
 protected:
  using AvrWindowTest::Insert;
  // The chip by its socket name, where the window's chosen row puts it.
  std::shared_ptr<sim::AvrChip> Insert(const std::string& name, const TAvrFrame& w) {
    // Looks up the chip's data-sheet spec by socket name through sim::PageModeSpec. Placed then
    // moves its reset, VCC, GND and data pins onto the chosen row's pins, so the model sits on the
    // contacts the window drives.
    return Insert(Placed(sim::PageModeSpec(name), w));
  }
  // Reads the window's status label, the text most tests compare to confirm how an operation
  // ended.
  static std::string Msg(const TAvrFrame& w) { return w.Msg->text().toStdString(); }

  // Ticks the boxes from `first` so that the byte of the group reads `value`.
  static void TickFor(TAvrPageFrame& w, int first, int count, int value) {
    // A box is checked when its bit of value is 0, so a checked box stands for a programmed (zero)
    // bit. Example: first 1, count 8, value 0xE4 (binary 11100100) checks boxes 1, 2, 4 and 5 and
    // clears the other four. Bits past count are ignored.
    for (int i = 0; i < count; ++i) w.Box(first + i)->setChecked((value >> i & 1) == 0);
  }

  // Erase, Blank, Program, Verify, Write Data, Read, Read Data, fuses, ID,
  // calibration and lock on the chip, each leaving no supply on it.
  void RoundTrip(TAvrPageFrame& w, sim::AvrChip& chip, const std::string& name, const char* lockDone = "OK") {
    // Both sizes come from the row's last addresses, so the same routine serves every row and chip
    // it is given.
    const int flash = w.Row().FlashLast + 1;
    const int eeprom = w.Row().EepromLast + 1;
    // Zeroing both memories first makes the erase visible: afterwards the EEPROM must read all
    // 0xFF, which a model already at 0xFF would pass without any erase.
    std::fill(chip.flash.begin(), chip.flash.end(), 0x00);
    std::fill(chip.eeprom.begin(), chip.eeprom.end(), 0x00);
    w.EraseClick();
    EXPECT_EQ(chip.erases, 1) << name;
    EXPECT_EQ(Msg(w), "Erase OK") << name;
    EXPECT_TRUE(std::all_of(chip.eeprom.begin(), chip.eeprom.end(), [](int b) { return b == 0xFF; })) << name;
    // OpAbort is preset to 1 so the check after the click proves Blank itself cleared it. Verify
    // is guarded the same way.
    OpAbort = 1;
    w.BlankClick();
    EXPECT_EQ(OpAbort, 0) << name << ": " << Msg(w);

    // Different seeds give flash and EEPROM different contents, so a write landing in the wrong
    // memory fails the compare. Seed 3 puts 0x03 at byte 0 and 0x28 at byte 1.
    Pattern(0, flash, 3);
    Pattern(w.EepromOffset, eeprom, 11);
    w.WriteClick();
    EXPECT_TRUE(std::equal(chip.flash.begin(), chip.flash.end(), DataBuffer)) << name;
    EXPECT_TRUE(SuppliesOff()) << name << " program";
    OpAbort = 1;
    w.VerifyClick();
    EXPECT_EQ(OpAbort, 0) << name << ": " << Msg(w);
    w.WrDataClick();
    EXPECT_TRUE(std::equal(chip.eeprom.begin(), chip.eeprom.end(), DataBuffer + w.EepromOffset)) << name;
    EXPECT_EQ(chip.lostWrites, 0) << name;
    EXPECT_EQ(chip.refusedWrites, 0) << name;

    // Filling both regions with 0x55 means each compare after a read passes only if the read
    // overwrote every byte.
    std::fill_n(DataBuffer, flash + eeprom, 0x55);
    w.ReadRom();
    EXPECT_TRUE(std::equal(chip.flash.begin(), chip.flash.end(), DataBuffer)) << name;
    w.RdDataClick();
    EXPECT_TRUE(std::equal(chip.eeprom.begin(), chip.eeprom.end(), DataBuffer + w.EepromOffset)) << name;
    // Reading EEPROM also scrolls the buffer view to the EEPROM offset rounded down to a 16-byte
    // row. For example, 0x2005 would give 0x2000.
    EXPECT_EQ(FileWin->ViewStart, w.EepromOffset & ~15) << name;
    EXPECT_TRUE(SuppliesOff()) << name << " read";

    // Fuses: written from the boxes, read back into cleared boxes.
    // The extended byte in CheckBox25.. (the ATmega162 keeps it elsewhere: its own test).
    const bool extended = !w.GroupBox4->isHidden() && w.CheckBox25->text() != "BODLVEVL2";
    // The high byte is checked only when its boxes are visible and the chip model keeps at least
    // one high-fuse bit.
    const bool high = !w.CheckBox9->isHidden() && chip.spec.highFuseMask != 0;
    // Bits outside the chip's mask read back as 1, so the expected byte keeps the ticked value
    // inside the mask and puts ones elsewhere. With mask 0x0F, 0xE4 becomes 0x04 | 0xF0 = 0xF4.
    const auto written = [](int value, int mask) { return (value & mask) | (~mask & 0xFF); };
    TickFor(w, 1, 8, 0xE4);
    TickFor(w, 9, 8, 0xC9);
    TickFor(w, 25, 3, 0x06);
    w.WtFuseClick();
    EXPECT_EQ(chip.fuses, written(0xE4, chip.spec.fuseMask)) << name;
    if (high) {
      EXPECT_EQ(chip.fuseHigh, written(0xC9, chip.spec.highFuseMask)) << name;
    }
    if (extended) {
      // Boxes 25 to 27 were ticked for 0x06, whose only zero bit among the three is bit 0, so the
      // byte reads 0xFE with every other bit at 1.
      EXPECT_EQ(chip.fuseExt, 0xFE) << name;
    }
    // Value 0xFFFFFF unchecks all 24 boxes, so the comparisons below pass only if Read Fuse set
    // the boxes from the chip.
    TickFor(w, 1, 24, 0xFFFFFF);
    w.ReadFuseClick();
    EXPECT_EQ(w.BoxByte(1, 8), chip.fuses) << name;
    if (high) {
      EXPECT_EQ(w.BoxByte(9, 8), chip.fuseHigh) << name;
    }
    if (extended) {
      EXPECT_EQ(w.FuseExt, 0xFE) << name;
    }
    EXPECT_TRUE(SuppliesOff()) << name << " fuses";

    // Button2 reads the signature, and all three ID bytes must equal the model's data-sheet
    // signature.
    w.Button2Click();
    EXPECT_EQ(ReadIdBytes[0], chip.spec.signature[0]) << name;
    EXPECT_EQ(ReadIdBytes[1], chip.spec.signature[1]) << name;
    EXPECT_EQ(ReadIdBytes[2], chip.spec.signature[2]) << name;

    // The frequency of the chip's last calibration byte (windows that read one).
    for (int i = 0; i < w.ComboBox1->count(); ++i)
      if (w.CalibrationIndex(w.ComboBox1->itemText(i)) == static_cast<int>(chip.spec.calibrations.size()) - 1)
        w.ComboBox1->setEditText(w.ComboBox1->itemText(i));
    // The calibration read runs only in windows that show its button. Edit1 "10" is taken as hex
    // address 0x10, where the byte of the frequency chosen above must land.
    if (!w.RdCalibrate->isHidden()) {
      w.Edit1->setText("10");
      w.RdCalibrateClick();
      EXPECT_EQ(DataBuffer[0x10], chip.spec.calibrations.back()) << name;
      EXPECT_EQ(OpAbort, 0) << name;
    }

    // LB1 alone: no further programming.
    TickFor(w, 17, 8, 0xFE);
    w.SecrityClick();
    // Box 17 alone checked clears bit 0, so the model's lock goes from 0x3F to 0x3E. lockDone lets
    // a window with its own wording, such as "OK!", reuse the routine.
    EXPECT_EQ(chip.lock, 0x3E) << name;
    EXPECT_EQ(Msg(w), lockDone) << name;
    EXPECT_TRUE(SuppliesOff()) << name << " lock";
    // A command text the virtual programmer did not recognise anywhere in the trip fails here.
    EXPECT_EQ(vp->unknownCount, 0) << name;
  }
};

// The 5.121 entry with its clocks.
std::vector<std::string> Entry(int gnd, int vcc, int reset) {
  char g[2][16], v[2][16], r[16];
  std::snprintf(g[0], 16, "0e 16 %02x 00", gnd);
  std::snprintf(g[1], 16, "09 %02x", gnd);
  std::snprintf(v[0], 16, "0e 15 %02x 00", vcc);
  std::snprintf(v[1], 16, "08 %02x", vcc);
  std::snprintf(r, 16, "0e 14 %02x 00", reset);
  const std::vector<std::string> pair{g[0], g[1], v[0], "1b", v[1]};
  std::vector<std::string> pulses;
  for (int i = 0; i < 10; ++i) pulses.insert(pulses.end(), {S(7), C(7)});
  return Join({pair, pair, {"19", C(1), "34", C(1), C(2), S(3), C(7), C(5), C(6), C(8), C(4), C(10), C(9)}, pulses,
               {"19", r, "34", S(8), "1c"}});
}

// The registry builds a window for the key ATMEGAX, and it must be a TAtmegax. The windows are
// destroyed afterwards so later tests start without them.
TEST_F(AtmegaTest, RegistersUnderItsKey) {
  ASSERT_TRUE(FamilyWindowBuilt("ATMEGAX"));
  EXPECT_NE(dynamic_cast<TAtmegax*>(FamilyWindowFor("ATMEGAX")), nullptr);
  DestroyFamilyWindows();
}

// The whole trace of EnterProgramMode must equal Entry with the row's pins, and the model must
// then report programming mode.
TEST_F(AtmegaTest, EntryStreamClocksTheChipBeforeVpp) {
  TAtmegax w;
  Start(w, "ATMEGAX 2 pkg=41", "ATMEL: ATMEGA16");
  auto chip = Insert("atmega16", w);
  ASSERT_EQ(w.EnterProgramMode(), 1);
  EXPECT_EQ(Trace(), Entry(31, 30, 29)) << vp->TraceText();
  EXPECT_TRUE(chip->ProgrammingMode(*vp));
}

// An entry without the clocks: the chip whose data sheet asks for them stays out.
class TNoClockAtmega : public TAtmegax {
 public:
  // Selects GND and VCC once and raises the reset lines, with neither the doubled selection nor
  // the ten line-7 pulses of Entry. It returns 1 either way, so the ID read still goes ahead.
  int EnterProgramMode() override {
    Ep3->SelectGndPin(Row().GndPin);
    Ep3->SelectVccPin(Row().VccPin);
    ResetLinesAndRaiseVpp();
    return 1;
  }
};

// With the clock-less entry the model never answers and the ID reads ff,ff,ff. A real TAtmegax
// started on the same row and socket reads 1e,93,07, so the entry is the only difference.
TEST_F(AtmegaTest, ChipNeedsTheEntryClocks) {
  TNoClockAtmega w;
  Start(w, "ATMEGAX 1 pkg=28", "ATMEL: ATMEGA8");
  auto chip = Insert("atmega8", w);
  w.Button2Click();
  EXPECT_EQ(Msg(w), "ID: ff,ff,ff");
  TAtmegax real;
  Start(real, "ATMEGAX 1 pkg=28", "ATMEL: ATMEGA8");
  real.Button2Click();
  EXPECT_EQ(Msg(real), "ID: 1e,93,07");
}

TEST_F(AtmegaTest, Atmega16FlashPagesOneWrAndTenWaitsEach) {
  TAtmegax w;
  Start(w, "ATMEGAX 2 pkg=41", "ATMEL: ATMEGA16");
  auto chip = Insert("atmega16", w);
  // 0x4000 bytes is the ATmega16's whole flash. At 128 bytes a page that makes 128 page writes,
  // matching flashWrites.
  Pattern(0, 0x4000, 7);
  w.WriteClick();
  EXPECT_EQ(Msg(w), "OK");
  EXPECT_TRUE(std::equal(chip->flash.begin(), chip->flash.end(), DataBuffer));
  EXPECT_EQ(chip->flashWrites, 128);
  const auto trace = Trace();
  std::vector<std::string> pages;
  // Each page starts with S(4) and the word address's high byte, a >> 9; page 0x3F80 gives 0x1F.
  // It ends with C(4), a line-3 pulse and ten "1a" texts.
  for (int a = 0; a < 0x4000; a += 128) {
    pages.push_back(S(4));
    for (const auto& t : Address(a >> 9)) pages.push_back(t);
    for (int i = 0; i < 128; i += 2) {
      // Each word takes its low address byte, the low data byte, S(4), the high data byte and a
      // line-9 pulse. For byte address 0x0102 the low address is 0x81.
      const auto word = Join({{C(4)}, Address(((a + i) >> 1) & 0xFF), Data(DataBuffer[a + i]), {S(4)},
                              Data(DataBuffer[a + i + 1]), {S(9), C(9)}});
      pages.insert(pages.end(), word.begin(), word.end());
    }
    pages.insert(pages.end(), {C(4), C(3), S(3)});
    pages.insert(pages.end(), 10, "1a");
  }
  // The write begins with C(1), S(2) and command 0x10, and the page stream must follow with
  // nothing in between.
  const auto expected = Join({{C(1), S(2)}, Command(0x10), pages});
  // The stream is located by its start because the entry sent before it is not part of this
  // comparison.
  const long at = test::Find(trace, Join({{C(1), S(2)}, Command(0x10)}));
  ASSERT_GE(at, 0);
  ASSERT_GE(trace.size(), static_cast<std::size_t>(at) + expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), trace.begin() + at));
  // Ten "1a" per page over 128 pages gives 1280 from the command on, so no other "1a" appears
  // later in the trace.
  EXPECT_EQ(test::Count(test::Texts(trace.begin() + at, trace.end()), "1a"), 1280);
}

TEST_F(AtmegaTest, EepromPageWrite) {
  TAtmegax w;
  Start(w, "ATMEGAX 2 pkg=41", "ATMEL: ATMEGA16");
  auto chip = Insert("atmega16", w);
  // 0x200 EEPROM bytes at buffer offset 0x4000 make 128 pages of 4 bytes, matching eepromWrites.
  Pattern(0x4000, 0x200, 9);
  w.WrDataClick();
  EXPECT_TRUE(std::equal(chip->eeprom.begin(), chip->eeprom.end(), DataBuffer + 0x4000));
  EXPECT_EQ(chip->eepromWrites, 128);
  std::vector<std::string> pages;
  // EEPROM addresses are byte addresses, so the high byte is a >> 8. Each byte gets its own
  // address, data and line-9 pulse, and each page closes with a line-3 pulse and ten "1a".
  for (int a = 0; a < 0x200; a += 4) {
    const auto head = Join({{S(4)}, Address(a >> 8), {C(4)}});
    pages.insert(pages.end(), head.begin(), head.end());
    for (int i = 0; i < 4; ++i) {
      const auto b = Join({Address((a + i) & 0xFF), Data(DataBuffer[0x4000 + a + i]), {S(9), C(9)}});
      pages.insert(pages.end(), b.begin(), b.end());
    }
    pages.insert(pages.end(), {C(3), S(3)});
    pages.insert(pages.end(), 10, "1a");
  }
  const auto trace = Trace();
  const auto expected = Join({{C(1), S(2)}, Command(0x11), pages});
  const long at = test::Find(trace, Join({{C(1), S(2)}, Command(0x11)}));
  ASSERT_GE(at, 0);
  ASSERT_GE(trace.size(), static_cast<std::size_t>(at) + expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), trace.begin() + at));
}

// Each case starts the window on a new entry. It then checks the design loaded into the
// programmer, the row's reset, VCC and GND pins, its two pin masks and how many placement pictures
// the modal handler closed.
TEST_F(AtmegaTest, PackageChoosesBitstreamPinsMaskAndPictures) {
  struct Case {
    const char* params;
    const char* title;
    const char* design;
    int reset, vcc, gnd;
    std::uint32_t lo, hi;
    int pictures;
  } cases[] = {
      {"ATMEGAX 1 pkg=28", "ATMEL: ATMEGA8", "atmega8dip28", 7, 13, 14, 0xFFFFFFC0, 0x3, 0},
      {"ATMEGAX 6", "ATMEL: ATMEGA8515", "at90s8515dip40", 9, 40, 20, 0xFFFFFFFF, 0xFF, 0},
      {"ATMEGAX 6 pkg=40", "ATMEL: ATMEGA8515", "at90s8515dip40", 9, 40, 20, 0xFFFFFFFF, 0xFF, 0},
      {"ATMEGAX 2 pkg=41", "ATMEL: ATMEGA16", "at90s8535dip40", 29, 30, 31, 0xFFFFFFFF, 0xFF, 1},
      {"ATMEGAX 6 pkg=44", "ATMEL: ATMEGA8515*P44", "at90s8515plcc44", 8, 42, 20, 0x7FEFFDFF, 0x83FF, 1},
      {"ATMEGAX 2 pkg=50", "ATMEL: ATMEGA16*Q44", "at90s8535plcc44", 8, 42, 10, 0, 0, 1},
      {"ATMEGAX 5 pkg=41", "ATMEL: ATMEGA128(TQFP64)", "at90s8535dip40", 29, 30, 31, 0, 0, 1},
      // The next start gives the row its own pins again.
      {"ATMEGAX 6 pkg=40", "ATMEL: ATMEGA8515", "at90s8515dip40", 9, 40, 20, 0xFFFFFFFF, 0xFF, 0},
  };
  // One window serves all cases, so each Start must replace what the previous case set. The last
  // case repeats the third to show the row's pins return after the cases with zero masks.
  TAtmegax w;
  for (const Case& c : cases) {
    // pictures is reset so each case counts only the pictures of its own start.
    pictures = 0;
    Start(w, c.params, c.title);
    ASSERT_EQ(w.CurrentRow(), SelectedDeviceIndex) << c.params;
    EXPECT_EQ(vp->Design(), c.design) << c.params;
    EXPECT_EQ(w.Row().ResetPin, c.reset) << c.params;
    EXPECT_EQ(w.Row().VccPin, c.vcc) << c.params;
    EXPECT_EQ(w.Row().GndPin, c.gnd) << c.params;
    EXPECT_EQ(w.Row().PinMaskLo, c.lo) << c.params;
    EXPECT_EQ(w.Row().PinMaskHi, c.hi) << c.params;
    EXPECT_EQ(pictures, c.pictures) << c.params;
  }
}

// pkg=7 matches no package, so the row stays -1 and the message quotes the pkg= text. A later Read
// aborts with OpAbort 1 and sends nothing.
TEST_F(AtmegaTest, UnknownPackageIsRefusedAndNothingRuns) {
  TAtmegax w;
  Start(w, "ATMEGAX 2 pkg=7", "ATMEL: ATMEGA16");
  EXPECT_EQ(w.CurrentRow(), -1);
  EXPECT_NE(Msg(w).find("pkg="), std::string::npos) << Msg(w);
  w.ReadRom();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_TRUE(Trace().empty());
}

// The note gives the EEPROM's place in the buffer, the buffer ends at flash plus EEPROM minus one,
// and Edit1 defaults to the last flash byte. ATmega8: 0x2000 + 0x200 - 1 = 0x21FF with "1fff".
// ATmega128: 0x20000 + 0x1000 - 1 = 0x20FFF with "1ffff".
TEST_F(AtmegaTest, BufferLayoutNoteAndCalibrationAddress) {
  struct Case {
    const char* params;
    const char* title;
    const char* note;
    int last;
    const char* edit1;
  } cases[] = {
      {"ATMEGAX 1 pkg=28", "ATMEL: ATMEGA8", "File Buffer 2000h=Data(EEPROM)0000h", 0x21FF, "1fff"},
      {"ATMEGAX 3 pkg=41", "ATMEL: ATMEGA32", "File Buffer 8000h=Data(EEPROM)0000h", 0x83FF, "7fff"},
      {"ATMEGAX 5 pkg=41", "ATMEL: ATMEGA128(TQFP64)", "File Buffer 20000h=Data(EEPROM)0000h", 0x20FFF, "1ffff"},
  };
  TAtmegax w;
  for (const Case& c : cases) {
    Start(w, c.params, c.title);
    EXPECT_EQ(w.Note->text().toStdString(), c.note) << c.title;
    EXPECT_EQ(FileWin->LastAddress, c.last) << c.title;
    EXPECT_EQ(w.Edit1->text().toStdString(), c.edit1) << c.title;
    // Edit7 shows the part name that Choose cut from the title after ": ".
    EXPECT_EQ(w.Edit7->text().toStdString(), SelectedDeviceName) << c.title;
  }
}

// Title and package stay fixed while the row runs from 1 to 7, so the captions of boxes 15 and 16
// depend on the row alone.
TEST_F(AtmegaTest, HighFuseCaptionsFollowTheRow) {
  const char* const expected[][2] = {{"WDTON", "RSTDISBL"}, {"JTAGEN", "OCDEN"},  {"JTAGEN", "OCDEN"},
                                     {"WDTON", "RSTDISBL"}, {"WDTON", "RSTDISBL"}, {"WDTON", "S8515C"},
                                     {"WDTON", "S8535C"}};
  TAtmegax w;
  for (int row = 1; row <= 7; ++row) {
    Start(w, "ATMEGAX " + std::to_string(row) + " pkg=41", "ATMEL: ATMEGA16");
    EXPECT_EQ(w.CheckBox15->text().toStdString(), expected[row - 1][0]) << row;
    EXPECT_EQ(w.CheckBox16->text().toStdString(), expected[row - 1][1]) << row;
  }
}

TEST_F(AtmegaTest, FuseReadStreamMessageAndTheTwentyFourBoxes) {
  TAtmegax w;
  Start(w, "ATMEGAX 2 pkg=41", "ATMEL: ATMEGA16");
  auto chip = Insert("atmega16", w);
  chip->lock = 0x3C;  // LB1 and LB2 programmed
  TickFor(w, 1, 24, 0x000000);
  w.ReadFuseClick();
  EXPECT_EQ(Msg(w), "Fuse low=e1,  Fuse Hi=99,  Lock=fc");
  // The message's three bytes are packed low, high, lock. Box n is checked exactly when bit n - 1
  // is 0. For 0xE1, box 1 (bit 0 is 1) stays clear and box 2 (bit 1 is 0) is checked.
  const std::uint32_t read = 0xE1 | 0x99 << 8 | 0xFCu << 16;
  for (int n = 1; n <= 24; ++n) EXPECT_EQ(w.Box(n)->isChecked(), (read >> (n - 1) & 1) == 0) << "CheckBox" << n;
  const auto samples = Join({{C(1), S(2), C(4), C(10)}, Command(0x04), {C(4), C(2), S(1), "01", S(4), S(10), "01",
                                                                         S(4), C(10), "01", S(2)}});
  EXPECT_GE(test::Find(Trace(), samples), 0) << vp->TraceText();
  EXPECT_TRUE(SuppliesOff());
}

// Frequencies 1, 2, 4 and 8 MH map to indices 0 to 3 of the model's calibration bytes. Each read
// sends command 0x08 with the index as address and stores the byte at Edit1's hex address 0x1FFF.
TEST_F(AtmegaTest, CalibrationByteOfEachFrequency) {
  TAtmegax w;
  Start(w, "ATMEGAX 1 pkg=28", "ATMEL: ATMEGA8");
  auto chip = Insert("atmega8", w);
  struct Case {
    const char* text;
    int index;
  } cases[] = {{"1MH", 0}, {"2MH", 1}, {"4MH", 2}, {"8MH", 3}};
  w.Edit1->setText("1fff");
  for (const Case& c : cases) {
    vp->ClearTrace();
    w.ComboBox1->setEditText(c.text);
    w.RdCalibrateClick();
    const int byte = chip->spec.calibrations[static_cast<std::size_t>(c.index)];
    EXPECT_EQ(DataBuffer[0x1FFF], byte) << c.text;
    char text[64];
    // The message quotes the combo text and the byte in two hex digits.
    std::snprintf(text, sizeof text, "Calibration(%s): %02x", c.text, byte);
    EXPECT_EQ(Msg(w), text);
    EXPECT_GE(test::Find(Trace(), Join({Command(0x08), Address(c.index), {S(1), S(4), C(2), "01"}})), 0) << c.text;
    EXPECT_TRUE(SuppliesOff());
  }
  // Address 0 stores nothing and stops Run.
  DataBuffer[0] = 0x11;
  // Address 0 is refused before anything is stored, as the message, OpAbort 1 and DataBuffer[0]
  // keeping 0x11 show.
  w.Edit1->setText("0");
  w.RdCalibrateClick();
  EXPECT_EQ(Msg(w), "Can't be 0000");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(DataBuffer[0], 0x11);
}

// Texts naming no calibration byte of the chip, including empty and non-numeric ones, abort before
// any command is sent. 0x1FFF keeps its 0x5A.
TEST_F(AtmegaTest, FrequencyTheChipHasNoByteForIsRefused) {
  TAtmegax w;
  Start(w, "ATMEGAX 1 pkg=28", "ATMEL: ATMEGA8");
  Insert("atmega8", w);
  DataBuffer[0x1FFF] = 0x5A;
  for (const char* text : {"3MH", "", "x"}) {
    vp->ClearTrace();
    OpAbort = 0;
    w.ComboBox1->setEditText(text);
    w.RdCalibrateClick();
    EXPECT_EQ(OpAbort, 1) << text;
    EXPECT_TRUE(Trace().empty()) << text;
    EXPECT_EQ(DataBuffer[0x1FFF], 0x5A) << text;
  }
}

// Preset fuses must survive the erase. The trace holds no command 0x40, which the ATmega48 test
// shows carrying fuse data. It does hold command 0x80 with its line-3 pulse and "1c".
TEST_F(AtmegaTest, EraseKeepsTheFuses) {
  TAtmegax w;
  Start(w, "ATMEGAX 1 pkg=28", "ATMEL: ATMEGA8");
  auto chip = Insert("atmega8", w);
  chip->fuses = 0x24;
  chip->fuseHigh = 0xC9;
  w.EraseClick();
  EXPECT_EQ(Msg(w), "Erase OK");
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->fuses, 0x24);
  EXPECT_EQ(chip->fuseHigh, 0xC9);
  EXPECT_EQ(chip->fuseWrites, 0);
  const auto trace = Trace();
  EXPECT_LT(test::Find(trace, Command(0x40)), 0);
  EXPECT_GE(test::Find(trace, Join({{C(1), S(2)}, Command(0x80), {C(3), S(3), "1c"}})), 0);
  EXPECT_TRUE(SuppliesOff());
}

// With every buffer window closed, Program shows a dialog, sets OpAbort, writes no flash and
// leaves the trace empty.
TEST_F(AtmegaTest, ProgramWithoutABufferWindowIsRefused) {
  TAtmegax w;
  Start(w, "ATMEGAX 1 pkg=28", "ATMEL: ATMEGA8");
  auto chip = Insert("atmega8", w);
  CloseBufferWindows();
  w.WriteClick();
  EXPECT_EQ(dialogs.LastText(), "必须打开文件才能执行写操作！");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->flashWrites, 0);
  EXPECT_TRUE(Trace().empty());
}

TEST_F(AtmegaTest, RoundTrips) {
  struct Case {
    const char* params;
    const char* title;
    const char* chip;
  } cases[] = {
      {"ATMEGAX 1 pkg=28", "ATMEL: ATMEGA8", "atmega8"},
      {"ATMEGAX 2 pkg=41", "ATMEL: ATMEGA16", "atmega16"},
      {"ATMEGAX 6 pkg=40", "ATMEL: ATMEGA8515", "atmega8515"},
  };
  // Each chip gets a fresh window, and the socket is emptied after it, so no state carries from
  // one chip to the next.
  for (const Case& c : cases) {
    TAtmegax w;
    Start(w, c.params, c.title);
    auto chip = Insert(c.chip, w);
    RoundTrip(w, *chip, c.chip);
    vp->ClearSocket();
  }
}

// The parts hold a window to the entry waits of their data sheets. The
// window's Program stream, sent again to a fresh part, programs it as it did;
// the same stream with the entry's waits dropped leaves the flash blank (the
// part never enters programming mode, or loses the commands it latched too
// early).
TEST_F(AtmegaTest, AnEntryWithoutItsDataSheetWaitsProgramsNothing) {
  // Each case names the window to build, the waits to drop from its recorded stream and whether
  // the part still enters programming mode without them.
  struct Case {
    std::function<TAvrPageFrame*()> make;
    const char* params;
    const char* title;
    const char* chip;
    std::vector<std::uint8_t> pauses;  // the waits dropped
    bool entered;  // whether the part still enters programming mode
  } cases[] = {
      // VCC at least 100 us before 12 V on RESET.
      {[] { return new TAtmegax; }, "ATMEGAX 1 pkg=28", "ATMEL: ATMEGA8", "atmega8", {Cmd::Pause100us, Cmd::Pause10ms},
       false},
      // At least 50 us after 12 V before the first command (the entry's wait
      // and the current check's after it).
      {[] { return new TAtmegax; }, "ATMEGAX 1 pkg=28", "ATMEL: ATMEGA8", "atmega8", {Cmd::Pause100ms, Cmd::Pause1ms},
       true},
      // At least 300 us after 12 V before the first command.
      {[] { return new TAtmega48x; }, "ATMEGA48 3 pkg=28", "ATMEL: ATMEGA168", "atmega168",
       {Cmd::Pause100ms, Cmd::Pause1ms}, true},
      {[] { return new TAtiny2313x; }, "ATTINY2313 1", "ATMEL: ATTINY2313", "attiny2313", {Cmd::Pause1ms}, true},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE labels each failure with the chip and which entry wait was removed.
    SCOPED_TRACE(std::string(c.chip) + (c.entered ? " after 12 V" : " before 12 V"));
    std::unique_ptr<TAvrPageFrame> w(c.make());
    Choose(c.params, c.title);
    vp->ClearTrace();
    // History is kept from before StartSession, so the recorded stream holds everything the window
    // sent, the design load included.
    vp->KeepHistory(true);
    w->StartSession();
    auto chip = Insert(c.chip, *w);
    const int flash = w->Row().FlashLast + 1;
    Pattern(0, flash, 5);
    // A 0xFF byte 0 could not tell programmed flash from blank. Seed 5 puts 0x05 there.
    ASSERT_NE(DataBuffer[0], 0xFF);
    w->WriteClick();
    UsbFlush();
    ASSERT_TRUE(std::equal(chip->flash.begin(), chip->flash.end(), DataBuffer));
    for (const bool shortened : {false, true}) {
      // A second virtual programmer on the same model receives the replay, with the recorded
      // design already in use.
      sim::VirtualProgrammer box(vp->model);
      // A window that finds its bitstream loaded already sends none.
      box.UseDesign(vp->Design());
      auto again = std::make_shared<sim::AvrChip>(chip->spec);
      box.Insert(again);
      // The first pass hands c.pauses.front() to Resend and must reproduce the flash with no early
      // entries or latches. The second pass hands Cmd::Reply64 and must leave byte 0 blank.
      test::Resend(*vp, box, c.pauses, shortened ? Cmd::Reply64 : c.pauses.front());
      if (!shortened) {
        EXPECT_EQ(again->flash, chip->flash) << "the stream as it was";
        EXPECT_EQ(again->earlyEntries + again->earlyLatches, 0);
        continue;
      }
      EXPECT_EQ(again->flash[0], 0xFF) << "waits dropped";
      EXPECT_NE(again->flash, chip->flash) << "waits dropped";
      // Which counter rises tells the two failures apart: early latches for parts that still
      // enter, early entries for the ATmega8 without its VCC wait.
      if (c.entered)
        EXPECT_GT(again->earlyLatches, 0);
      else
        EXPECT_GT(again->earlyEntries, 0);
    }
    vp->ClearSocket();
  }
}

// After the shared round trip, the calibration read must use all five hex digits of Edit1. The
// byte lands at 0x1FFFF while 0x1FFF keeps 0x5A.
TEST_F(AtmegaTest, RoundTripAtmega128AndItsWholeCalibrationAddress) {
  TAtmegax w;
  Start(w, "ATMEGAX 5 pkg=41", "ATMEL: ATMEGA128(TQFP64)");
  auto chip = Insert("atmega128", w);
  RoundTrip(w, *chip, "atmega128");
  // "1ffff" is the last flash byte, not 0x1fff.
  w.Edit1->setText("1ffff");
  w.ComboBox1->setEditText("1MH");
  DataBuffer[0x1FFF] = 0x5A;
  w.RdCalibrateClick();
  EXPECT_EQ(DataBuffer[0x1FFFF], chip->spec.calibrations[0]);
  EXPECT_EQ(DataBuffer[0x1FFF], 0x5A);
}

// The pattern covers flash and EEPROM (0x2000 + 0x200). The calibration byte lands at 0x1FFF
// before Program, so the flash compare includes it.
TEST_F(AtmegaTest, RunWithEveryStep) {
  TAtmegax w;
  Start(w, "ATMEGAX 1 pkg=28", "ATMEL: ATMEGA8");
  auto chip = Insert("atmega8", w);
  Pattern(0, 0x2200, 5);
  w.Button1Click();
  EXPECT_EQ(Msg(w), "Achieved");
  // The calibration step put the 1 MHz byte at the address of Edit1 first.
  EXPECT_EQ(DataBuffer[0x1FFF], chip->spec.calibrations[0]);
  EXPECT_TRUE(std::equal(chip->flash.begin(), chip->flash.end(), DataBuffer));
  EXPECT_TRUE(std::equal(chip->eeprom.begin(), chip->eeprom.end(), DataBuffer + 0x2000));
  // The boxes as the form starts: every fuse and lock bit unprogrammed.
  EXPECT_EQ(chip->fuses, 0xFF);
  EXPECT_EQ(chip->fuseHigh, 0xFF);
  EXPECT_EQ(chip->lock, 0x3F);
  EXPECT_TRUE(SuppliesOff());
}

// --- ATmega48/88/168 -------------------------------------------------------------------------------

TEST_F(AtmegaTest, Atmega48ExtendedCaptionsByRow) {
  // Row 1 captions the extended boxes SELFPRGEN and two unused. Rows 2 and 3 caption them BOOTRST,
  // BOOTSZ0 and BOOTSZ1. The note is the same for all three rows.
  TAtmega48x w;
  for (int row = 1; row <= 3; ++row) {
    Start(w, "ATMEGA48 " + std::to_string(row) + " pkg=28", "ATMEL: ATMEGA48");
    const bool m48 = row == 1;
    EXPECT_EQ(w.CheckBox25->text().toStdString(), m48 ? "SELFPRGEN" : "BOOTRST") << row;
    EXPECT_EQ(w.CheckBox26->text().toStdString(), m48 ? "-(no used)" : "BOOTSZ0") << row;
    EXPECT_EQ(w.CheckBox27->text().toStdString(), m48 ? "-(no used)" : "BOOTSZ1") << row;
  }
  EXPECT_EQ(w.Note->text().toStdString(), "File buffer4000h=EEPROM=0000h");
}

TEST_F(AtmegaTest, Atmega48LoadsItsBitstreamWhateverThePackageSays) {
  // Whatever pkg says, or with none at all, this window loads atmega8dip28. The other window loads
  // at90s8515dip40 first, so the check proves a fresh load.
  for (const char* params : {"ATMEGA48 2", "ATMEGA48 2 pkg=40", "ATMEGA48 2 pkg=28"}) {
    // Another window's bitstream in the box first.
    TAtmegax other;
    Start(other, "ATMEGAX 6 pkg=40", "ATMEL: ATMEGA8515");
    ASSERT_EQ(vp->Design(), "at90s8515dip40");
    TAtmega48x w;
    Start(w, params, "ATMEL: ATMEGA88");
    EXPECT_EQ(vp->Design(), "atmega8dip28") << params;
    Insert("atmega88", w);
    w.Button2Click();
    EXPECT_EQ(Msg(w), "ID: 1e,93,0a") << params;
    vp->ClearSocket();
  }
}

TEST_F(AtmegaTest, Atmega48ThreeFuseBytesInOneEntry) {
  TAtmega48x w;
  Start(w, "ATMEGA48 3 pkg=28", "ATMEL: ATMEGA168");
  auto chip = Insert("atmega168", w);
  TickFor(w, 1, 8, 0xE2);
  TickFor(w, 9, 8, 0xD7);
  TickFor(w, 25, 3, 0x01);
  w.WtFuseClick();
  EXPECT_EQ(Msg(w), "Fuse OK!");
  EXPECT_EQ(chip->fuses, 0xE2);
  EXPECT_EQ(chip->fuseHigh, 0xD7);
  // Boxes 25 to 27 ticked for 0x01 give 0xF9: 001 in the low three bits and 1 in bits 3 to 7.
  EXPECT_EQ(chip->fuseExt, 0xF9);
  const std::vector<std::string> wait4{"1a", "1a", "1a", "1a"};
  const auto expected = Join({{S(2)}, Command(0x40), Data(0xE2), {C(10), C(4), C(3), S(3)}, wait4, {"1c", S(2)},
                              Command(0x40), Data(0xD7), {C(10), S(4), C(3), S(3)}, wait4, {C(4), "1c"},
                              Command(0x40), Data(0x01), {S(10), C(4), C(3), S(3)}, wait4});
  const auto trace = Trace();
  EXPECT_GE(test::Find(trace, expected), 0) << vp->TraceText();
  // "0e 14 07 00" is the reset selection for pin 7 in the form Entry builds, so counting it counts
  // entries.
  EXPECT_EQ(test::Count(trace, "0e 14 07 00"), 1) << "one entry";
  EXPECT_TRUE(SuppliesOff());

  // The read shows the extended byte in the message only.
  TickFor(w, 25, 3, 0x07);
  w.ReadFuseClick();
  EXPECT_EQ(Msg(w), "Fuse low=e2,Fuse Hi=d7,Fuse Ext=f9,Lock=ff");
  // The extended boxes still read 0x07 after the read, so it leaves them as ticked, while the high
  // boxes take the chip's 0xD7.
  EXPECT_EQ(w.BoxByte(25, 3), 0x07);
  EXPECT_EQ(w.BoxByte(9, 8), 0xD7);
}

// As with the ATmega8, the erase must leave every fuse byte as it was and write none.
TEST_F(AtmegaTest, Atmega48EraseKeepsAllThreeFuses) {
  TAtmega48x w;
  Start(w, "ATMEGA48 1 pkg=28", "ATMEL: ATMEGA48");
  auto chip = Insert("atmega48", w);
  chip->fuses = 0xE2;
  chip->fuseHigh = 0xD5;
  chip->fuseExt = 0xFE;
  w.EraseClick();
  EXPECT_EQ(Msg(w), "Erase OK");
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->fuses, 0xE2);
  EXPECT_EQ(chip->fuseHigh, 0xD5);
  EXPECT_EQ(chip->fuseExt, 0xFE);
  EXPECT_EQ(chip->fuseWrites, 0);
}

TEST_F(AtmegaTest, RoundTripAtmega168) {
  TAtmega48x w;
  Start(w, "ATMEGA48 3 pkg=28", "ATMEL: ATMEGA168");
  auto chip = Insert("atmega168", w);
  RoundTrip(w, *chip, "atmega168");
}

// --- ATtiny2313 ---------------------------------------------------------------------------------------

TEST_F(AtmegaTest, Attiny2313EntryWithoutClocksAndAShortWait) {
  // Design and note are those of the 20-pin part. The entry has no line-7 pulses: after the reset
  // selection for pin 11 come S(8), a single "1a" and S(3).
  TAtiny2313x w;
  Start(w, "ATTINY2313 1", "ATMEL: ATTINY2313");
  EXPECT_EQ(vp->Design(), "Atiny2313dip20");
  EXPECT_EQ(w.Note->text().toStdString(), "File buffer addr800h=EEPROM 0000h");
  auto chip = Insert("attiny2313", w);
  ASSERT_EQ(w.EnterProgramMode(), 1);
  const std::vector<std::string> pair{"0e 16 14 00", "09 14", "0e 15 1e 00", "1b", "08 1e"};
  EXPECT_EQ(Trace(), Join({pair, pair, {"19", C(1), "34", C(1), C(2), C(3), C(7), C(5), C(6), C(8), C(4), C(6), C(4)},
                           {"19", "0e 14 0b 00", "34", S(8), "1a", S(3)}}))
      << vp->TraceText();
  EXPECT_TRUE(chip->ProgrammingMode(*vp));
}

TEST_F(AtmegaTest, RoundTripAttiny2313WithSharedLines) {
  TAtiny2313x w;
  Start(w, "ATTINY2313 1", "ATMEL: ATTINY2313");
  auto chip = Insert("attiny2313", w);
  RoundTrip(w, *chip, "attiny2313", "OK!");
  // The page latch rides on BS1's line: line 9 is never touched.
  EXPECT_LT(test::Find(Trace(), {S(9)}), 0);
}

// Only 4MH and 8MH are offered, storing 0x5C and 0x61 at 0x7FF. 1MH and 2MH abort and leave 0x33
// in place.
TEST_F(AtmegaTest, Attiny2313OffersOnlyTheFrequenciesItHas) {
  TAtiny2313x w;
  Start(w, "ATTINY2313 1", "ATMEL: ATTINY2313");
  Insert("attiny2313", w);
  EXPECT_EQ(w.ComboBox1->count(), 2);
  struct Case {
    const char* text;
    int byte;  // -1: refused
  } cases[] = {{"4MH", 0x5C}, {"8MH", 0x61}, {"1MH", -1}, {"2MH", -1}};
  for (const Case& c : cases) {
    DataBuffer[0x7FF] = 0x33;
    OpAbort = 0;
    w.ComboBox1->setEditText(c.text);
    w.RdCalibrateClick();
    EXPECT_EQ(DataBuffer[0x7FF], c.byte < 0 ? 0x33 : c.byte) << c.text;
    EXPECT_EQ(OpAbort, c.byte < 0 ? 1 : 0) << c.text;
  }
  w.Edit1->setText("0");
  w.ComboBox1->setEditText("8MH");
  w.RdCalibrateClick();
  // Address 0 gets this window's own wording.
  EXPECT_EQ(Msg(w), "Calibration=0 !!!");
}

// With the default boxes, Run locks the chip to 0x3C. With boxes 17 and 18 unchecked, the lock
// step shows a dialog and writes nothing, leaving the erase's 0x3F, yet Run still reports
// Achieved.
TEST_F(AtmegaTest, Attiny2313RunLocksWithTheDefaultBoxesAndRefusesWithoutThem) {
  TAtiny2313x w;
  Start(w, "ATTINY2313 1", "ATMEL: ATTINY2313");
  auto chip = Insert("attiny2313", w);
  Pattern(0, 0x880, 1);
  w.Button1Click();
  EXPECT_EQ(Msg(w), "Achieved");
  EXPECT_EQ(chip->lock, 0x3C);
  EXPECT_TRUE(std::equal(chip->flash.begin(), chip->flash.end(), DataBuffer));

  w.CheckBox17->setChecked(false);
  w.CheckBox18->setChecked(false);
  chip->lockWrites = 0;
  w.Button1Click();
  EXPECT_EQ(dialogs.LastText(), "LB0,LB1 ???");
  EXPECT_EQ(chip->lockWrites, 0);
  EXPECT_EQ(chip->lock, 0x3F);  // the erase of the pass cleared it
  EXPECT_EQ(Msg(w), "Achieved");
}

TEST_F(AtmegaTest, Attiny2313EraseKeepsTheFuses) {
  TAtiny2313x w;
  Start(w, "ATTINY2313 1", "ATMEL: ATTINY2313");
  auto chip = Insert("attiny2313", w);
  chip->fuses = 0xE4;
  w.EraseClick();
  EXPECT_EQ(Msg(w), "Erase OK");
  EXPECT_EQ(chip->fuses, 0xE4);
  EXPECT_EQ(chip->erases, 1);
}

// Both windows start before the buffer windows close. Each Program then shows the dialog, sends no
// command 0x10 and leaves VCC off.
TEST_F(AtmegaTest, ProgramWithoutABufferWindowIsRefusedInEveryPageWindow) {
  TAtmega48x m48;
  Start(m48, "ATMEGA48 1 pkg=28", "ATMEL: ATMEGA48");
  TAtiny2313x tiny;
  Start(tiny, "ATTINY2313 1", "ATMEL: ATTINY2313");
  CloseBufferWindows();
  for (TAvrPageFrame* w : std::initializer_list<TAvrPageFrame*>{&m48, &tiny}) {
    dialogs.Clear();
    vp->ClearTrace();
    w->WriteClick();
    EXPECT_EQ(dialogs.LastText(), "必须打开文件才能执行写操作！");
    EXPECT_LT(test::Find(Trace(), Command(0x10)), 0);
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

// --- ATmega161, ATmega162 and ATmega163 ------------------------------------------------------------------

TEST_F(AtmegaTest, RoundTripsOfThe161162And163Windows) {
  // Windows are built through make, so one loop covers the 161, 162 and 163. The last case is the
  // 44-pin ATmega162 with its own design.
  struct Case {
    std::function<TAvrPageFrame*()> make;
    const char* params;
    const char* title;
    const char* chip;
    const char* design;
  } cases[] = {
      {[] { return new TAtmega163x; }, "ATMEGA163 3", "ATMEL: ATMEGA163", "atmega163", "at90s8535dip40"},
      {[] { return new TAtmega161x; }, "ATMEGA161 1", "ATMEL: ATMEGA161", "atmega161", "at90s8515dip40"},
      {[] { return new TAtmega162x; }, "ATMEGA162 2", "ATMEL: ATMEGA162", "atmega162", "at90s8515dip40"},
      {[] { return new TAtmega162x; }, "ATMEGA162 2", "ATMEL: ATMEGA162*Q44", "atmega162", "at90s8515plcc44"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TAvrPageFrame> w(c.make());
    Start(*w, c.params, c.title);
    EXPECT_EQ(vp->Design(), c.design) << c.title;
    auto chip = Insert(c.chip, *w);
    RoundTrip(*w, *chip, c.title);
    vp->ClearSocket();
  }
}

TEST_F(AtmegaTest, Atmega163WindowStepsBeforeEveryLine) {
  TAtmega163x w;
  Start(w, "ATMEGA163 3", "ATMEL: ATMEGA163");
  EXPECT_EQ(pictures, 1);
  w.LoadCommand(0x02);
  // This window sends "34" before each line text, though not before the data byte.
  // LoadCommand(0x02) therefore doubles the leading "34" of Command(0x02).
  EXPECT_EQ(Trace(), (std::vector<std::string>{"34", "34", C(5), "34", S(6), "10 02", "34", S(7), "34", C(7)}));
  vp->ClearTrace();
  w.SetBusRead(1);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"34", "34", S(1)}));
  // No clocks at the entry, lines 9 and 10 untouched.
  Insert("atmega163", w);
  vp->ClearTrace();
  ASSERT_EQ(w.EnterProgramMode(), 1);
  const auto entry = Trace();
  EXPECT_EQ(test::Count(entry, S(7)), 0);
  EXPECT_EQ(test::Count(entry, C(9)) + test::Count(entry, C(10)), 0);
  // VCC pin 30 ("0e 15 1e 00") selected twice matches the doubled pair of the other entries.
  EXPECT_EQ(test::Count(entry, "0e 15 1e 00"), 2);
}

// Row 3 belongs to the ATmega163, so both windows leave the row at -1 and name ATmega163 in the
// message. A later Read aborts with no traffic.
TEST_F(AtmegaTest, Atmega161And162RefuseTheAtmega163Row) {
  TAtmega161x a;
  TAtmega162x b;
  for (TAvrPageFrame* w : std::initializer_list<TAvrPageFrame*>{&a, &b}) {
    Start(*w, w == &a ? "ATMEGA161 3" : "ATMEGA162 3", "ATMEL: ATMEGA163");
    EXPECT_EQ(w->CurrentRow(), -1);
    EXPECT_NE(Msg(*w).find("ATmega163"), std::string::npos) << Msg(*w);
    w->ReadRom();
    EXPECT_EQ(OpAbort, 1);
    EXPECT_TRUE(Trace().empty());
  }
}

TEST_F(AtmegaTest, Atmega162DisabledFuseBoxesKeepTheChipsBits) {
  TAtmega162x w;
  Start(w, "ATMEGA162 2", "ATMEL: ATMEGA162");
  auto chip = Insert("atmega162", w);
  // Untouched boxes: the disabled ones stand as shipped, so SPIEN, JTAGEN and SUT0 stay programmed.
  w.WtFuseClick();
  EXPECT_EQ(Msg(w), "OK!");
  EXPECT_EQ(chip->fuses & 0x10, 0);
  EXPECT_EQ(chip->fuseHigh & 0x60, 0);
  EXPECT_EQ(chip->fuseWrites, 3);
  // One entry per byte: the reset selection for pin 9 appears three times, once for each of the
  // three fuse writes.
  EXPECT_EQ(test::Count(Trace(), "0e 14 09 00"), 3) << "an entry a byte";
  // After a read they stand as the chip has them.
  chip->fuseHigh = 0xD9;  // JTAGEN unprogrammed
  w.ReadFuseClick();
  EXPECT_FALSE(w.CheckBox15->isChecked());
  EXPECT_TRUE(w.CheckBox14->isChecked());
  w.WtFuseClick();
  // Box 15 is bit 6 of the high byte, which is 1 in 0xD9, so it is clear. Box 14 is bit 5, which
  // is 0, so it is checked. Writing them back gives 0xD8 in the top five bits.
  EXPECT_EQ(chip->fuseHigh & 0xF8, 0xD8);
}

TEST_F(AtmegaTest, Atmega162ExtendedFuseInItsFourBoxes) {
  TAtmega162x w;
  Start(w, "ATMEGA162 2", "ATMEL: ATMEGA162");
  auto chip = Insert("atmega162", w);
  TickFor(w, 23, 4, 0x07);  // M161C programmed
  w.WtFuseClick();
  // Value 0x07 checks only the fourth box, and the extended byte becomes 0xEF, whose only zero is
  // bit 4. So boxes 23 to 26 cover bits 1 to 4.
  EXPECT_EQ(chip->fuseExt, 0xEF);
  TickFor(w, 23, 4, 0x00);
  w.ReadFuseClick();
  // Low and high from their boxes as they stood: the disabled ones as shipped.
  EXPECT_EQ(Msg(w), "Fuse low=ef,Fuse Hi=9f,Lock=ff,Ext Fuse=ef");
  // The read puts bits 1 to 4 of 0xEF back into boxes 23 to 26: (0xEF >> 1) & 0x0F = 0x07.
  EXPECT_EQ(w.BoxByte(23, 4), 0x07);
}

TEST_F(AtmegaTest, FastSpeedTextShortensThePageWait) {
  struct Case {
    std::function<TAvrPageFrame*()> make;
    const char* params;
    const char* chip;
    const char* speed;
    int waits;
  } cases[] = {
      {[] { return new TAtmega161x; }, "ATMEGA161 1", "atmega161", "Quick", 30},
      {[] { return new TAtmega161x; }, "ATMEGA161 1", "atmega161", "快速写", 20},
      {[] { return new TAtmega162x; }, "ATMEGA162 2", "atmega162", "Quick", 10},
      {[] { return new TAtmega162x; }, "ATMEGA162 2", "atmega162", "快速写", 5},
      {[] { return new TAtmega163x; }, "ATMEGA163 3", "atmega163", "快速写", 30},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TAvrPageFrame> w(c.make());
    Start(*w, c.params, "ATMEL: ATMEGA16x");
    auto chip = Insert(c.chip, *w);
    w->Speed->setEditText(QString::fromUtf8(c.speed));
    vp->ClearTrace();
    Pattern(0, 0x4000, 2);
    w->WriteClick();
    const auto trace = Trace();
    const long at = test::Find(trace, {Port0(0x10)});  // the write-flash command
    ASSERT_GE(at, 0);
    // Waits are counted from the write-flash command over 128 pages, at the table's count per
    // page. For example, the ATmega162 with the second speed text gives 128 × 5 = 640.
    EXPECT_EQ(test::Count(test::Texts(trace.begin() + at, trace.end()), "1a"), 128 * c.waits)
        << c.params << " " << c.speed;
    EXPECT_TRUE(std::equal(chip->flash.begin(), chip->flash.end(), DataBuffer)) << c.params;
    vp->ClearSocket();
  }
}

// --- a real program --------------------------------------------------------------------------------

// tests/fixtures/atmega8_blink.c built by gcc-avr: its code and its EEPROM data
// (moved to 0x2000) go into an ATmega8 by Run.
TEST_F(AtmegaTest, GccAvrHexFileGoesIntoAnAtmega8) {
  std::ifstream in(std::string(BURNIX_SOURCE_DIR) + "/tests/fixtures/atmega8_blink.hex", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The hex file is read whole from the source tree, and an empty read fails at once.
  ASSERT_FALSE(text.str().empty());
  TAtmegax w;
  Start(w, "ATMEGAX 1 pkg=28", "ATMEL: ATMEGA8");
  // Flash and EEPROM are set to 0xFF before parsing, so bytes the file leaves out read as blank.
  std::fill(DataBuffer, DataBuffer + 0x2200, 0xFF);
  ASSERT_EQ(ParseIntelHex(text.str().data(), text.str().size(), 0).status, HexReadStatus::Ok);
  EXPECT_EQ(DataBuffer[0], 0x12);  // rjmp to the start-up code
  EXPECT_EQ(DataBuffer[1], 0xC0);
  auto chip = Insert("atmega8", w);
  // Unchecking calibration keeps Run from storing a byte at 0x1FFF, so the flash matches the
  // parsed file.
  w.CheckBoxCalibrate->setChecked(false);
  w.Button1Click();
  EXPECT_EQ(Msg(w), "Achieved");
  EXPECT_TRUE(std::equal(chip->flash.begin(), chip->flash.end(), DataBuffer));
  EXPECT_EQ(chip->flash[0x80], 0xFF);  // the last word of the program: rjmp to itself
  EXPECT_EQ(chip->flash[0x81], 0xCF);
  const std::uint8_t steps[] = {0x12, 0x34, 0x56, 0x78};
  // The EEPROM section, parsed to 0x2000, must arrive at the start of the chip's EEPROM, and byte
  // 4 must stay blank.
  EXPECT_TRUE(std::equal(steps, steps + 4, chip->eeprom.begin()));
  EXPECT_EQ(chip->eeprom[4], 0xFF);
}

}  // namespace
