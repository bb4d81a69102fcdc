// The parallel AVR windows on the virtual programmer: the streams of their
// line and pin layers and entries, the buffer layout, the fuse boxes, the
// placement check, round trips through every handler on a data-sheet chip,
// and the mends of the frame.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/avr/pins/At90s.h"
#include "families/avr/lines/At90s2333.h"
#include "families/avr/lines/At90s8515.h"
#include "families/avr/pins/At90s8515Vela617.h"
#include "families/avr/lines/At90s8535.h"
#include "families/avr/lines/Atiny28.h"
#include "families/avr/AvrWindowSupport.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "link/LinkGlobals.h"
#include "platform/Modal.h"
#include "sim/avr/AvrChip.h"

namespace {

using namespace avrstream;

class AvrParallelTest : public test::AvrWindowTest {
 protected:
  // Erase, Blank, Program, Verify, Write Data, Read, Read Data, Write Fuse,
  // Read Fuse and Security on the chip, each leaving no supply on it.
  void RoundTrip(TAvrFrame& w, sim::AvrChip& chip, const std::string& name) {
    // Flash byte count from the row's last flash address. For example, a FlashLast of 0x1FFF gives
    // 0x2000 bytes.
    const int flash = w.Row().FlashLast + 1;
    // A row whose EepromLast is not above zero counts as having no EEPROM, so every EEPROM step
    // below is skipped for it.
    const int eeprom = w.Row().EepromLast > 0 ? w.Row().EepromLast + 1 : 0;
    // Zeroing the flash first means the later blank check can pass only if the erase really reset
    // the array.
    chip.flash.assign(chip.flash.size(), 0x00);
    w.EraseClick();
    EXPECT_EQ(chip.erases, 1) << name;
    EXPECT_TRUE(SuppliesOff()) << name << " erase";
    // OpAbort is preset to 1 so that the expected 0 shows the blank check cleared it itself,
    // rather than inheriting a 0.
    OpAbort = 1;
    w.BlankClick();
    EXPECT_EQ(OpAbort, 0) << name << ": " << w.Msg->text().toStdString();
    EXPECT_TRUE(SuppliesOff()) << name << " blank";

    // Different seeds for flash and EEPROM make the two regions differ, so a write that lands in
    // the wrong area fails the comparison.
    Pattern(0, flash, 3);
    Pattern(w.EepromOffset, eeprom, 11);
    w.WriteClick();
    // The whole simulated flash must match the start of the buffer byte for byte.
    EXPECT_TRUE(std::equal(chip.flash.begin(), chip.flash.end(), DataBuffer)) << name;
    EXPECT_TRUE(SuppliesOff()) << name << " program";
    OpAbort = 1;
    w.VerifyClick();
    EXPECT_EQ(OpAbort, 0) << name << ": " << w.Msg->text().toStdString();
    if (eeprom) {
      w.WrDataClick();
      EXPECT_TRUE(std::equal(chip.eeprom.begin(), chip.eeprom.end(), DataBuffer + w.EepromOffset)) << name;
    }
    // Both counters are checked once, after every programming step has run. A lost or refused
    // write in any of them fails here.
    EXPECT_EQ(chip.lostWrites, 0) << name;
    EXPECT_EQ(chip.refusedWrites, 0) << name;

    // 0x55 fills the read range so that any byte the read fails to store shows up as a mismatch.
    std::fill_n(DataBuffer, flash + eeprom, 0x55);
    w.ReadRom();
    EXPECT_TRUE(std::equal(chip.flash.begin(), chip.flash.end(), DataBuffer)) << name;
    EXPECT_TRUE(SuppliesOff()) << name << " read";
    if (eeprom) {
      w.RdDataClick();
      EXPECT_TRUE(std::equal(chip.eeprom.begin(), chip.eeprom.end(), DataBuffer + w.EepromOffset)) << name;
      // The viewer scrolls to the EEPROM offset rounded down to a multiple of 16. For example, an
      // offset of 0x2000 stays 0x2000.
      EXPECT_EQ(FileWin->ViewStart, w.EepromOffset & ~15) << name;
    }

    // Fuses: the first box programmed, the others not; read back into cleared boxes.
    for (QCheckBox* box : {w.CheckBox1, w.CheckBox2, w.CheckBox3, w.CheckBox4, w.CheckBox5, w.CheckBox6})
      if (box) box->setChecked(box == w.CheckBox1);
    w.WtFuseClick();
    // A programmed fuse reads as a cleared bit, so the checked first box must leave bit 0 at 0.
    EXPECT_EQ(chip.fuses & 1, 0) << name;
    // Every other bit inside the chip's fuse mask stays set, meaning unprogrammed.
    EXPECT_EQ(chip.fuses & chip.spec.fuseMask & ~1, chip.spec.fuseMask & ~1) << name;
    // The boxes are flipped to the opposite state so the read must overwrite both of them to pass.
    w.CheckBox1->setChecked(false);
    w.CheckBox2->setChecked(true);
    w.ReadFuseClick();
    EXPECT_TRUE(w.CheckBox1->isChecked()) << name;
    EXPECT_FALSE(w.CheckBox2->isChecked()) << name;
    EXPECT_TRUE(SuppliesOff()) << name << " read fuse";

    w.RadioGroup1->SetItemIndex(1);  // "No Write": LB1 programmed
    w.SecrityClick();
    EXPECT_EQ(chip.lock, 0x04) << name;
    EXPECT_TRUE(SuppliesOff()) << name << " security";
    // Button2Click reads the ID into ReadIdBytes; all three bytes must equal the chip's signature.
    w.Button2Click();
    EXPECT_EQ(ReadIdBytes[0], chip.spec.signature[0]) << name;
    EXPECT_EQ(ReadIdBytes[1], chip.spec.signature[1]) << name;
    EXPECT_EQ(ReadIdBytes[2], chip.spec.signature[2]) << name;
    EXPECT_TRUE(SuppliesOff()) << name << " ID";
    // Across the whole round trip the virtual programmer must have counted no unknown commands.
    EXPECT_EQ(vp->unknownCount, 0) << name;
  }
};

// Each key must build a family window, and that window must be a TAvrFrame. The windows are
// destroyed afterwards.
TEST_F(AvrParallelTest, WindowsRegisterUnderTheirKeys) {
  for (const char* key : {"AT90S8515", "AT90S8535", "AT90S2333", "ATTINY28", "AT90S8515S", "AT90S"}) {
    ASSERT_TRUE(FamilyWindowBuilt(key)) << key;
    EXPECT_NE(dynamic_cast<TAvrFrame*>(FamilyWindowFor(key)), nullptr) << key;
  }
  DestroyFamilyWindows();
}

// The line-layer windows' exact programmer streams for loading a command and for writing flash and
// EEPROM.
TEST_F(AvrParallelTest, LineLayerStreams) {
  TAt90s8515x w;
  Start(w, "AT90S8515 2", "ATMEL: AT90S8515");
  w.LoadCommand(0x02);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"34", C(5), S(6), "10 02", S(7), C(7)}));

  vp->ClearTrace();
  // The flash word address is halved into the address bytes: 0x102 gives 0x81 low and 0x00 high.
  // The data goes low byte 0xEF first, then 0xBE.
  w.WriteFlashWord(0x102, 0xBEEF);
  EXPECT_EQ(Trace(), Join({{C(1), S(2), C(4)}, Command(0x10), Address(0x81), {S(4)}, Address(0x00), {C(4)}, Data(0xEF),
                           {C(3), S(3), "1a", "1a"}, Data(0xBE), {S(4), C(3), S(3), "1a", "1a"}}));

  // "Slow" doubles the waits of a flash byte; an EEPROM byte keeps its 3 ms.
  vp->ClearTrace();
  w.Speed->setEditText("Slow");
  // An EEPROM address is sent whole, low byte 0x23 first and then high byte 0x01.
  w.WriteEepromByte(0x123, 0x5A);
  EXPECT_EQ(Trace(), Join({{C(1), S(2), C(4)}, Command(0x11), Address(0x23), {S(4)}, Address(0x01), {C(4)}, Data(0x5A),
                           {C(3), S(3), "1a", "1a", "1a"}}));
  vp->ClearTrace();
  // Under "Slow" the write-done wait gives four entries.
  w.WaitWriteDone();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"1a", "1a", "1a", "1a"}));

  // A 256-byte EEPROM takes one address byte.
  Start(w, "AT90S8515 1", "ATMEL: AT90S4414");
  w.WriteEepromByte(0x23, 0x5A);
  EXPECT_EQ(Trace(), Join({{C(1), S(2), C(4)}, Command(0x11), Address(0x23), Data(0x5A), {C(3), S(3), "1a", "1a", "1a"}}));
}

TEST_F(AvrParallelTest, At90s8515EntryStream) {
  TAt90s8515x w;
  Start(w, "AT90S8515 2", "ATMEL: AT90S8515");
  // Insert places a simulated chip, built for this window, in the socket and returns it.
  Insert(Placed(sim::At90s8515Spec(), w));
  // EnterProgramMode returns 1 when the entry succeeds.
  ASSERT_EQ(w.EnterProgramMode(), 1);
  // The gnd and vcc groups each appear twice in the expected stream, before and after the middle
  // step.
  const std::vector<std::string> gnd{"0e 16 14 00", "09 14"}, vcc{"0e 15 28 00", "1b", "08 28"};
  EXPECT_EQ(Trace(), Join({gnd, vcc, {"0e 13 32 00", "1b"},
                           {"34", C(7), "02", "34", S(7), "02", "07"},
                           gnd, vcc,
                           {C(1), "34", C(1), C(2), S(3), C(7), C(5), C(6), C(8), C(4), "19"},
                           {"0e 14 09 00", "34", S(8), "1c"}}))
      << vp->TraceText();
}

// Without a chip the placement check must abort with the dialog, leave the supplies off and never
// load command 0x02.
TEST_F(AvrParallelTest, PlacementCheckStopsBeforeAnyFlashCommand) {
  TAt90s8515x w;
  Start(w, "AT90S8515 2", "ATMEL: AT90S8515");
  w.ReadRom();  // no chip: the status does not follow XTAL1
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Error of device placed!"});
  EXPECT_EQ(OpAbort, 1);
  EXPECT_TRUE(SuppliesOff());
  // Port0(0x02) is the load of the command value that LoadCommand sent earlier; no entry may carry
  // it.
  for (const auto& c : Trace()) EXPECT_NE(c, Port0(0x02));
}

TEST_F(AvrParallelTest, PinLayerEntryAndReadyWait) {
  // The _vela617 window is run with programmer 617 connected.
  ConnectProgrammer(617);
  TAt90s8515x_vela617 w;
  Start(w, "AT90S8515S 2", "ATMEL: AT90S8515");
  ASSERT_EQ(w.EnterProgramMode(), 1);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"0e 16 14 00", "09 14", "0e 13 37 00", "1b", "0e 12 00 00", "1b",
                                               "0e 12 78 00", "1b", "0e 19 00 00", "0e 15 28 00", "1b", "08 28",
                                               "09 0c", "08 0d", "08 0b", "0e 1a 0b 00", "09 13", "09 0f", "09 10",
                                               "09 09", "09 0e", "19", "0e 14 09 00", "08 09", "1c"}))
      << vp->TraceText();
  vp->ClearTrace();
  // The ready wait is one programmer entry.
  w.PinWaitReady();
  EXPECT_EQ(Trace(), std::vector<std::string>{"0e 1d 0b 14"});
  // The pin windows load a command on their own pins.
  vp->ClearTrace();
  w.LoadCommand(0x02);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"09 0f", "08 10", "10 02", "08 13", "09 13"}));
}

// Each case gives the buffer's last address as flash size plus EEPROM size minus one. For example,
// 0x2000 flash plus 0x200 EEPROM gives 0x21FF, and 0x800 plus 0x80 gives 0x87F.
TEST_F(AvrParallelTest, BufferLayoutAndNote) {
  struct Case {
    std::function<TAvrFrame*()> make;
    const char* params;
    const char* title;
    const char* note;
    int last;
  } cases[] = {
      {[] { return new TAt90s8515x; }, "AT90S8515 2", "ATMEL: AT90S8515", "File buffer2000h=EEPROM 0000h", 0x21FF},
      {[] { return new TAt90s2333x; }, "AT90S2333 1", "ATMEL: AT90S2333", "File buffer800h=EEPROM 0000h", 0x87F},
      {[] { return new TAT90sx; }, "AT90S 1", "ATMEL: AT90S1200", "File buffer400h=EEPROM 0000h", 0x43F},
      {[] { return new TAt90s8515x_vela617; }, "AT90S8515S 2", "ATMEL: AT90S8515", "File2000h=EEPROM 0000h", 0x21FF},
      {[] { return new TAtiny28x; }, "ATTINY28 1", "ATMEL: ATTINY28", nullptr, 0x7FF},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TAvrFrame> w(c.make());
    Start(*w, c.params, c.title);
    // Start must leave the window on the selected row.
    ASSERT_EQ(w->CurrentRow(), SelectedDeviceIndex) << c.title;
    EXPECT_EQ(FileWin->LastAddress, c.last) << c.title;
    if (c.note) {
      EXPECT_EQ(w->Note->text().toStdString(), c.note) << c.title;
    }
    // Edit7 shows the selected device name.
    EXPECT_EQ(w->Edit7->text().toStdString(), SelectedDeviceName) << c.title;
  }
  TAtiny28x tiny;
  Start(tiny, "ATTINY28 1", "ATMEL: ATTINY28");
  // The calibration address defaults to the last flash byte, 0x7FF, where the calibration read
  // later stores its byte.
  EXPECT_EQ(tiny.Edit1->text().toStdString(), "07ff");
  // The ATtiny28 row has no EEPROM, so the data read button is hidden.
  EXPECT_TRUE(tiny.RdData->isHidden());
}

TEST_F(AvrParallelTest, FuseBoxesAndFuseBytes) {
  TAt90s2333x w;
  Start(w, "AT90S2333 1", "ATMEL: AT90S2333");
  w.ShowFuseLock(0xDF);  // only bit 5 programmed
  QCheckBox* boxes[] = {w.CheckBox1, w.CheckBox2, w.CheckBox3, w.CheckBox4, w.CheckBox5, w.CheckBox6};
  // The boxes follow bits 0 to 5 in order, so the one cleared bit 5 of 0xDF checks only CheckBox6.
  for (QCheckBox* box : boxes) EXPECT_EQ(box->isChecked(), box == w.CheckBox6) << box->text().toStdString();
  // Unchecked boxes give set bits and the upper two bits stay 0. Only bit 5 is cleared, which
  // gives 0x1F.
  EXPECT_EQ(w.FuseByteFromBoxes(), 0x1F);
  for (QCheckBox* box : boxes) box->setChecked(true);
  EXPECT_EQ(w.FuseByteFromBoxes(), 0x00);
  // A disabled box keeps its safe value: not programmed.
  w.CheckBox1->setEnabled(false);
  // The disabled first box yields a set bit 0 even though it is checked, giving 0x01.
  EXPECT_EQ(w.FuseByteFromBoxes(), 0x01);

  TAt90s8515x m;
  Start(m, "AT90S8515 2", "ATMEL: AT90S8515");
  struct Case {
    int byte;
    bool rcen, spi;
    int item;
  } cases[] = {{0xDF, false, true, 1}, {0x1E, true, true, 0}, {0x7F, false, false, 1}, {0xA1, false, false, 1}};
  for (const Case& c : cases) {
    m.ShowFuseLock(static_cast<std::uint8_t>(c.byte));
    EXPECT_EQ(m.CheckBox1->isChecked(), c.rcen) << c.byte;
    EXPECT_EQ(m.CheckBox2->isChecked(), c.spi) << c.byte;
    EXPECT_EQ(m.RadioGroup1->ItemIndex(), c.item) << c.byte;
  }
  m.CheckBox1->setChecked(false);
  m.CheckBox2->setChecked(true);
  // An unchecked first box sets bit 0 and a checked second box clears bit 5. All other bits are 0,
  // giving 0x01.
  EXPECT_EQ(m.FuseByteFromBoxes(), 0x01);
}

TEST_F(AvrParallelTest, RoundTripAt90s8515Dip40AndPlcc44) {
  // "ATMEL: AT90S8515" is 16 characters long, so title[16] is '\0' for the DIP title and '*' for
  // the PLCC44 title.
  for (const char* title : {"ATMEL: AT90S8515", "ATMEL: AT90S8515*P44"}) {
    ConnectProgrammer(3900);
    TAt90s8515x w;
    Start(w, "AT90S8515 2", title);
    auto chip = Insert(Placed(sim::At90s8515Spec(title[16] == '*'), w));
    // The package picks the loaded design.
    EXPECT_EQ(vp->Design(), title[16] == '*' ? "at90s8515plcc44" : "at90s8515dip40");
    RoundTrip(w, *chip, title);
  }
}

TEST_F(AvrParallelTest, RoundTripAt90s8535) {
  TAt90s8535x w;
  Start(w, "AT90S8535 4", "ATMEL: AT90S8535");
  // Start shows one picture and loads the at90s8535dip40 bitstream from BLib2 under the
  // application directory.
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/at90s8535dip40.bit");
  auto chip = Insert(Placed(sim::At90s8535Spec(), w));
  RoundTrip(w, *chip, "AT90S8535");
}

TEST_F(AvrParallelTest, RoundTripAt90s2333) {
  TAt90s2333x w;
  Start(w, "AT90S2333 1", "ATMEL: AT90S2333");
  auto chip = Insert(Placed(sim::At90s2333Spec(), w));
  RoundTrip(w, *chip, "AT90S2333");
}

TEST_F(AvrParallelTest, RoundTripAttiny28WithCalibration) {
  TAtiny28x w;
  Start(w, "ATTINY28 1", "ATMEL: ATTINY28");
  auto chip = Insert(Placed(sim::Attiny28Spec(), w));
  RoundTrip(w, *chip, "ATtiny28");
  w.RdCalibrateClick();
  // The calibration byte lands at 0x7FF, the default address in Edit1.
  EXPECT_EQ(DataBuffer[0x7FF], chip->spec.calibration);
  EXPECT_EQ(w.Msg->text().toStdString(), "Calibration: 9c");
  EXPECT_TRUE(SuppliesOff());
}

TEST_F(AvrParallelTest, RoundTripAt90s1200OnTheBaseBitstream) {
  TAT90sx w;
  Start(w, "AT90S 1", "ATMEL: AT90S1200");
  auto chip = Insert(Placed(sim::At90s1200Spec(), w));
  // This window runs on the vela3100 design.
  EXPECT_EQ(vp->Design(), "vela3100");
  RoundTrip(w, *chip, "AT90S1200");
  // The run must use holds, and none of them may time out.
  EXPECT_GT(vp->holds, 0);
  EXPECT_EQ(vp->holdTimeouts, 0);
}

TEST_F(AvrParallelTest, RoundTripAt90s8515On617) {
  ConnectProgrammer(617);
  TAt90s8515x_vela617 w;
  Start(w, "AT90S8515S 2", "ATMEL: AT90S8515");
  auto chip = Insert(Placed(sim::At90s8515Spec(), w));
  RoundTrip(w, *chip, "AT90S8515 on the 617");
  EXPECT_EQ(vp->holdTimeouts, 0);
}

// The buffer range 0x2200 covers flash 0x2000 plus EEPROM 0x200, so Button1Click's full run must
// program both regions.
TEST_F(AvrParallelTest, RunPassesEveryStepAndCountsOnce) {
  TAt90s8515x w;
  Start(w, "AT90S8515 2", "ATMEL: AT90S8515");
  auto chip = Insert(Placed(sim::At90s8515Spec(), w));
  Pattern(0, 0x2200, 5);
  w.Button1Click();
  EXPECT_EQ(w.Msg->text().toStdString(), "Achieved!");
  EXPECT_TRUE(std::equal(chip->flash.begin(), chip->flash.end(), DataBuffer));
  EXPECT_TRUE(std::equal(chip->eeprom.begin(), chip->eeprom.end(), DataBuffer + 0x2000));
  EXPECT_EQ(chip->lock, 0x00);  // the form's "Security " item
  EXPECT_TRUE(SuppliesOff());
}

// --- mends ----------------------------------------------------------------------------------

TEST_F(AvrParallelTest, SecurityWithARefusedSecondEntryReportsTheFailure) {
  TAt90s8515x w;
  Start(w, "AT90S8515 2", "ATMEL: AT90S8515");
  auto chip = Insert(Placed(sim::At90s8515Spec(), w));
  // The chip is taken out after the first entry's placement check.
  int captures = 0;
  // The hook on command 0x02 empties the socket on the third capture.
  vp->DefineCommand(0x02, 1, [&](sim::VirtualProgrammer& box, const sim::Command&) {
    if (++captures == 3) box.ClearSocket();
  }, true);
  w.SecrityClick();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Error of device placed!"});
  EXPECT_NE(w.Msg->text().toStdString(), "OK");
  EXPECT_EQ(OpAbort, 1);
  // After the failed second entry no lock write may reach the chip.
  EXPECT_EQ(chip->lockWrites, 0);
  EXPECT_TRUE(SuppliesOff());
}

TEST_F(AvrParallelTest, ReadFuseWithARefusedEntryLeavesTheBoxes) {
  TAt90s8515x w;
  Start(w, "AT90S8515 2", "ATMEL: AT90S8515");
  w.CheckBox1->setChecked(false);
  w.CheckBox2->setChecked(true);
  // A refused entry must leave both boxes as the user set them.
  w.ReadFuseClick();  // no chip
  EXPECT_FALSE(w.CheckBox1->isChecked());
  EXPECT_TRUE(w.CheckBox2->isChecked());
  EXPECT_NE(w.Msg->text().toStdString(), "Fuse=01");
  EXPECT_EQ(OpAbort, 1);
  // With a chip the read ends with VCC off too.
  auto chip = Insert(Placed(sim::At90s8515Spec(), w));
  w.ReadFuseClick();
  // With a chip placed, the read reports that chip's fuse byte, df.
  EXPECT_EQ(w.Msg->text().toStdString(), "Fuse=df");
  EXPECT_TRUE(SuppliesOff());
}

TEST_F(AvrParallelTest, At90s2333EraseReportsARefusedEntry) {
  TAt90s2333x w;
  Start(w, "AT90S2333 1", "ATMEL: AT90S2333");
  w.EraseClick();  // no chip
  // This window reports a missing chip with a different text from the AT90S8515 window.
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"No device placed!"});
  EXPECT_NE(w.Msg->text().toStdString(), "OK");
  EXPECT_EQ(OpAbort, 1);
  // With the overcurrent fault set, the entry fails even with a chip placed.
  vp->faults.overCurrent = true;
  Insert(Placed(sim::At90s2333Spec(), w));
  // OpAbort is reset so that the 1 checked below comes from this erase.
  OpAbort = 0;
  w.EraseClick();
  EXPECT_NE(w.Msg->text().toStdString(), "OK");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_TRUE(SuppliesOff());
}

TEST_F(AvrParallelTest, Attiny28EntryRestoresFiveVoltsAfterALowVerify) {
  TAtiny28x w;
  Start(w, "ATTINY28 1", "ATMEL: ATTINY28");
  auto chip = Insert(Placed(sim::Attiny28Spec(), w));
  struct Case {
    const char* text;
    int mv;
  } cases[] = {{"Verify2.5V", 2500}, {"Verify3.3V", 3300}, {"Verify4.2V", 4200}, {"Verify5.0V", 5000}};
  // Each verify voltage must hold during Verify, and the next entry, a fuse write, must bring VCC
  // back to 5000 mV.
  for (const Case& c : cases) {
    w.VeriyVolt->setEditText(c.text);
    w.VerifyClick();
    EXPECT_EQ(vp->VccMv(), c.mv) << c.text;
    w.WtFuseClick();
    EXPECT_EQ(vp->VccMv(), 5000) << c.text;
  }
}

TEST_F(AvrParallelTest, At90sxVccPin30OnlyFor20PinRowsAndTheMaskOfThePackage) {
  TAT90sx w;
  // Row 1 is the 20-pin AT90S1200 and row 4 the AT90S8515. The test checks the pin 30 entry and
  // the package masks for each.
  for (int row : {1, 4}) {
    Start(w, "AT90S " + std::to_string(row), row == 1 ? "ATMEL: AT90S1200" : "ATMEL: AT90S8515");
    auto chip = Insert(Placed(row == 1 ? sim::At90s1200Spec() : sim::At90s8515Spec(), w));
    ASSERT_EQ(w.EnterProgramMode(), 1) << row;
    const auto trace = Trace();
    const bool pin30 = std::find(trace.begin(), trace.end(), "0e 15 1e 00") != trace.end();
    EXPECT_EQ(pin30, row == 1) << row;
    EXPECT_EQ(w.Row().PinMaskLo, row == 1 ? 0x3ffffc00u : 0xffffffffu) << row;
    EXPECT_EQ(w.Row().PinMaskHi, row == 1 ? 0u : 0xffu) << row;
    // The socket is emptied and the power is turned off so the next row starts clean.
    vp->ClearSocket();
    Ep3->PowerOff();
  }
}

TEST_F(AvrParallelTest, CalibrationAddressThatIsNoHexNumberIsRefused) {
  TAtiny28x w;
  Start(w, "ATTINY28 1", "ATMEL: ATTINY28");
  Insert(Placed(sim::Attiny28Spec(), w));
  DataBuffer[0] = 0x11;
  // A non-hex text and an empty text are both refused before any programmer traffic.
  for (const char* text : {"zz", ""}) {
    vp->ClearTrace();
    w.Edit1->setText(text);
    w.RdCalibrateClick();
    EXPECT_EQ(OpAbort, 1) << text;
    EXPECT_EQ(w.Msg->text().toStdString(), BadHexText) << text;
    EXPECT_TRUE(Trace().empty()) << text;
  }
  // Address 0 is accepted but the read fails with "Error!", and DataBuffer[0] keeps its 0x11.
  w.Edit1->setText("0");
  w.RdCalibrateClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "Error!");
  EXPECT_EQ(DataBuffer[0], 0x11);
  EXPECT_TRUE(SuppliesOff());
}

// A "#" parameter entry shows the conversion table. The second Start on the same window shows no
// dialog.
TEST_F(AvrParallelTest, ConversionTableOnceForTheAdapterEntries) {
  ConnectProgrammer(617);
  TAt90s8515x_vela617 w;
  Start(w, "AT90S8515S 4 #02,93,03,00", "ATMEL: AT90S8535");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{TAt90s8515x_vela617::ConvertTable});
  dialogs.Clear();
  Start(w, "AT90S8515S 2 #1e,93,01,00", "ATMEL: AT90S8515");
  EXPECT_TRUE(dialogs.Texts().empty());
}

}  // namespace
