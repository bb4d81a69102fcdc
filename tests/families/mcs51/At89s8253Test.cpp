// TAt89s8253x: its entry and handler streams, the code and data EEPROM round
// trips in both packages, the fuse and lock bytes, the page waits the chip
// needs, the signature questions, Run, and the sdcc program whose HEX carries
// EEPROM bytes.
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/IntelHex.h"
#include "families/mcs51/At89s8253.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/PinTexts.h"
#include "platform/Dialogs.h"
#include "sim/mcs51/At89s8253Chip.h"

namespace {

using test::High;
using test::Low;
using Texts = std::vector<std::string>;

// The entry carries the signature 1e,73 and an explicit 5000 mV VCC.
const char* const kEntry = "AT89S8253 1 #1e,73,ff,00 vcc=5000";
const char* const kDip40 = "ATMEL: AT89S8253";
const char* const kPlcc44 = "ATMEL: AT89S8253*P44";
// Code covers 0x0000–0x2FFF. The EEPROM follows in the buffer from kCodeEnd up to kImageEnd, which
// is 0x800 bytes.
constexpr int kCodeEnd = 0x3000, kImageEnd = 0x3800;

class At89s8253Test : public test::Mcs51WindowTest {
 protected:
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    w = std::make_unique<TAt89s8253x>();
  }
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }

  // An erased chip with every leg of its package on its contact.
  std::shared_ptr<sim::At89s8253Chip> InsertChip(bool plcc44 = false) {
    sim::Mcs51Spec spec = sim::At89s8253Spec();
    if (plcc44) sim::MoveToPlcc44(spec);
    auto chip = std::make_shared<sim::At89s8253Chip>(spec);
    vp->Insert(chip);
    socket = std::make_shared<sim::ContactSocket>();
    socket->Place(spec.legs);
    vp->Insert(socket);
    return chip;
  }

  static Texts ModeTexts(const Mcs51Mode& mode) {
    Texts out;
    // The five mode levels go out as pin commands on pins 13 to 17, in the order of mode.levels.
    for (int i = 0; i < 5; ++i) out.push_back(test::Pin(mode.levels[static_cast<std::size_t>(i)], 13 + i));
    return out;
  }
  static Texts AddressTexts(int a) {
    // The low address byte is one "10" command, and bits 8 to 15 then go to pins 21 to 28. Worked
    // example for 0x3020: "10 20", then bits 12 and 13 of 0x30 give pins 25 and 26 the set level
    // and the other six the clear one.
    Texts out{"10 " + test::Byte(a & 0xFF)};
    for (int bit = 0; bit < 8; ++bit) out.push_back(test::Pin(a & (0x100 << bit), 21 + bit));
    return out;
  }
  // The commands after the entry (the last run of them in the trace).
  static Texts AfterEntry(const Texts& all) {
    const Texts entry = Join({{"0e 15 00 00", "1b", "0e 15 28 00", "1b", High(40), Low(9), "1a", High(9), "1a"},
                                    AddressTexts(0)});
    long at = -1;
    // Find is restarted one past each hit, so at ends on the last occurrence of the entry. If
    // there is none, at stays at -1 and the result is empty.
    for (long from = 0; (from = test::Find(all, entry, from)) >= 0; ++from) at = from;
    return at < 0 ? Texts{} : Texts(all.begin() + at + static_cast<long>(entry.size()), all.end());
  }
  static bool ChipHoldsBuffer(const sim::At89s8253Chip& chip) {
    // Code cells are compared against the start of the buffer, and EEPROM bytes against the buffer
    // from kCodeEnd on.
    return std::equal(chip.cells.begin(), chip.cells.end(), DataBuffer) &&
           std::equal(chip.data.begin(), chip.data.end(), DataBuffer + kCodeEnd);
  }
  std::string Message() const { return w->Msg->text().toStdString(); }
  // Verify passes on the chip, and Read over a cleared buffer brings back
  // what the buffer held, code and EEPROM.
  bool VerifiesAndReadsBack() {
    w->VerifyClick();
    if (Message() != "OK") return false;
    // The image is copied before the buffer is cleared, so the read is compared with what the
    // buffer held.
    const std::vector<unsigned char> image(DataBuffer, DataBuffer + kImageEnd);
    std::fill(DataBuffer, DataBuffer + kImageEnd, 0);
    w->ReadRom();
    return Message() == "OK" && std::equal(image.begin(), image.end(), DataBuffer);
  }

  std::unique_ptr<TAt89s8253x> w;
};

TEST_F(At89s8253Test, EntryStream) {
  Start(*w, kEntry, kDip40);
  ASSERT_EQ(w->EnterProgramMode(), 1);
  // Entry: the VCC supply comes up after the ReadCode mode pins. Pin 9 is toggled with "1a" waits
  // on either side, and the address is left at 0.
  EXPECT_EQ(Trace(), Join({{"0e 17 13 00", "1b", "0e 19 07 00", "0e 1a 12 00", High(9), High(30), Low(31), Low(29)},
                           ModeTexts(TAt89s8253x::ReadCode),
                           {"0e 15 00 00", "1b", "0e 15 28 00", "1b", High(40), Low(9), "1a", High(9), "1a"},
                           AddressTexts(0)}));
}

TEST_F(At89s8253Test, ACodePageAndAnEepromPageEachEndWithTheirTenMilliseconds) {
  InsertChip();
  Start(*w, "AT89S8253 1", kDip40);
  Pattern(kImageEnd);
  // A last address of 0x3000 reaches just the first EEPROM byte, so one 32-byte EEPROM page is
  // written in full and address 0x3020 is never set.
  FileWin->SetLastAddress(0x3000);
  w->WriteClick();
  const Texts all = Trace();
  auto page = [](int p, int size) {
    Texts out = AddressTexts(p);
    for (int i = 0; i < size; ++i) {
      // For each byte: the data command, a low-then-high strobe on pin 30, and the next low
      // address byte.
      out.insert(out.end(), {"21 " + test::Byte(DataBuffer[p + i]), Low(30), High(30), "10 " + test::Byte((p + i + 1) & 0xFF)});
    }
    out.push_back("1b");
    return out;
  };
  // The first code page is 64 bytes, preceded by "0e 19 0f 00" and the WriteCode mode. The EEPROM
  // page must come after it.
  const long code = test::Find(all, Join({{"0e 19 0f 00"}, ModeTexts(TAt89s8253x::WriteCode), page(0, 64)}));
  EXPECT_GE(code, 0);
  const long data = test::Find(all, Join({ModeTexts(TAt89s8253x::WriteData), page(0x3000, 32)}));
  EXPECT_GT(data, code);
  // 192 code pages and the one data page the buffer window reaches, each with its wait.
  EXPECT_EQ(test::Count(Texts(all.begin() + code, all.end()), "1b"), 192 + 1 + 1);  // and the supplies off
  EXPECT_EQ(test::Find(all, AddressTexts(0x3020)), -1);
}

TEST_F(At89s8253Test, EraseFuseSecurityAndReadFuseStreams) {
  struct Case {
    const char* step;
    void (TAt89s8253x::*handler)();
    Texts tail;
  } cases[] = {
      {"Erase", &TAt89s8253x::EraseClick,
       Join({AddressTexts(0), {"0e 14 1f 00"}, CurrentCheck(), ModeTexts(TAt89s8253x::ChipErase),
             {"21 ff", Low(30), High(30), "1b"}, SupplyPinsOff()})},
      {"Pro Fuse", &TAt89s8253x::ConfigClick,
       Join({{"0e 19 0f 00", "0e 14 1f 00"}, ModeTexts(TAt89s8253x::WriteFuse), {"21 f0", Low(30), High(30), "1b"},
             SupplyPinsOff()})},
      {"Security", &TAt89s8253x::SecrityClick,
       Join({{"0e 14 1f 00"}, ModeTexts(TAt89s8253x::WriteLockBits), {"0e 19 0f 00", "21 f8", Low(30), High(30), "1b"},
             SupplyPinsOff()})},
      {"Read fuse", &TAt89s8253x::Button2Click,
       Join({{"0e 14 1f 00"}, AddressTexts(0), ModeTexts(TAt89s8253x::ReadFuse), {"20"}, SupplyPinsOff()})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    vp->ClearSocket();
    InsertChip();
    Start(*w, kEntry, kDip40);
    (w.get()->*c.handler)();
    EXPECT_EQ(AfterEntry(Trace()), c.tail);
    EXPECT_EQ(OpAbort, 0);
  }
}

// Fuse boxes CheckBox4 to CheckBox7 stand for bits 0 to 3, and lock boxes CheckBox1 to CheckBox3
// for bits 0 to 2. A ticked box clears its bit, and the bits above stay 1. Worked example: fuse
// boxes two and four ticked clear bits 1 and 3 (0xFF ^ 0x0A = 0xF5); only the first lock box
// ticked clears bit 0 (0xFE).
TEST_F(At89s8253Test, FuseAndLockBytesFromTheBoxes) {
  struct Case {
    std::vector<bool> fuse, lock;  // ticked boxes, bit 0 first
    std::uint8_t fuseByte, lockByte;
  } cases[] = {{{true, true, true, true}, {true, true, true}, 0xF0, 0xF8},  // as the form starts
               {{false, false, false, false}, {false, false, false}, 0xFF, 0xFF},
               {{false, true, false, true}, {true, false, false}, 0xF5, 0xFE}};
  for (const Case& c : cases) {
    const std::array<QCheckBox*, 4> fuse{w->CheckBox4, w->CheckBox5, w->CheckBox6, w->CheckBox7};
    const std::array<QCheckBox*, 3> lock{w->CheckBox1, w->CheckBox2, w->CheckBox3};
    for (std::size_t i = 0; i < fuse.size(); ++i) fuse[i]->setChecked(c.fuse[i]);
    for (std::size_t i = 0; i < lock.size(); ++i) lock[i]->setChecked(c.lock[i]);
    EXPECT_EQ(w->FuseByte(), c.fuseByte);
    EXPECT_EQ(w->LockByte(), c.lockByte);
  }
}

TEST_F(At89s8253Test, ReadFuseThenProFuseWritesTheSameBitsBack) {
  auto chip = InsertChip();
  chip->fuse = 0x05;
  Start(*w, kEntry, kDip40);
  w->Button2Click();
  // The chip's fuse 0x05 reads as f5, with the upper bits as ones. Bits 0 and 2 are set, so
  // CheckBox4 and CheckBox6 are left unticked.
  EXPECT_EQ(Message(), "Fuse = f5");
  EXPECT_FALSE(w->CheckBox4->isChecked());
  EXPECT_TRUE(w->CheckBox5->isChecked());
  EXPECT_FALSE(w->CheckBox6->isChecked());
  EXPECT_TRUE(w->CheckBox7->isChecked());
  vp->ClearTrace();
  w->ConfigClick();
  // Pro Fuse writes back the same f5 once, and the chip's fuse stays 0x05.
  EXPECT_EQ(test::Count(Trace(), "21 f5"), 1);
  EXPECT_EQ(chip->fuseWrites, 1);
  EXPECT_EQ(chip->fuse, 0x05);
  // A changed box reaches the chip.
  w->CheckBox4->setChecked(true);
  w->ConfigClick();
  EXPECT_EQ(chip->fuse, 0x04);
  EXPECT_EQ(Message(), "OK");
}

TEST_F(At89s8253Test, SecurityLocksTheCodeReads) {
  auto chip = InsertChip();
  Start(*w, kEntry, kDip40);
  // With CheckBox1 unticked, only bits 1 and 2 are cleared in the lock byte, and the chip records
  // them as locks 6.
  w->CheckBox1->setChecked(false);  // LB2 and LB3 only
  w->SecrityClick();
  EXPECT_EQ(chip->locks, 6);
  Pattern(kImageEnd);
  w->ReadRom();
  // Locked code reads come back as the chip's LockedRead value, while the EEPROM still reads its
  // real FF. A later erase clears the locks.
  EXPECT_EQ(DataBuffer[0], sim::At89s8253Chip::LockedRead);
  EXPECT_EQ(DataBuffer[kCodeEnd], 0xFF);  // the EEPROM reads as it is
  w->EraseClick();
  EXPECT_EQ(chip->locks, 0);
}

TEST_F(At89s8253Test, RoundTripsCodeAndEepromInBothPackages) {
  struct Case {
    const char* title;
    bool plcc44;
    const char* vppPin;
  } cases[] = {{kDip40, false, "0e 14 1f 00"}, {kPlcc44, true, "0e 14 21 00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    vp->ClearSocket();
    auto chip = InsertChip(c.plcc44);
    Start(*w, kEntry, c.title);
    // The buffer window covers code and EEPROM together, up to 0x37FF.
    EXPECT_EQ(FileWin->LastAddress, kImageEnd - 1);
    // Different pattern arguments per package, so the two round trips do not write identical data.
    Pattern(kImageEnd, c.plcc44 ? 3 : 5);
    w->WriteClick();
    EXPECT_EQ(Message(), "OK");
    EXPECT_TRUE(ChipHoldsBuffer(*chip));
    EXPECT_EQ(chip->refused, 0);
    EXPECT_EQ(chip->lostWrites, 0);
    // 12 V on the package's own EA/VPP pin (pin 31 on the adapter is another signal).
    const Texts all = Trace();
    EXPECT_GT(test::Count(all, c.vppPin), 0);
    // Only the package's own VPP select is ever sent, never the other one.
    EXPECT_EQ(test::Count(all, c.plcc44 ? "0e 14 1f 00" : "0e 14 21 00"), 0);
    EXPECT_TRUE(VerifiesAndReadsBack());
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
    // VPP was never on while VCC was off, and every command was known to the simulator.
    EXPECT_EQ(chip->vppWithoutVcc, 0);
    EXPECT_EQ(vp->unknownCount, 0);
  }
}

TEST_F(At89s8253Test, AShorterWaitThanTenMillisecondsLeavesThePageUnwritten) {
  struct Case {
    int waits1ms;
    bool written;
  } cases[] = {{9, false}, {10, true}};
  for (const Case& c : cases) {
    vp->ClearSocket();
    auto chip = InsertChip();
    Start(*w, kEntry, kDip40);
    // One page is written by hand: 0x10 to 0x13 go to addresses 0x40 to 0x43. A number of 1 ms
    // pauses follows, and then VPP is switched off before VCC.
    w->EnterProgramMode();
    w->VppOn();
    w->SetMode(TAt89s8253x::WriteCode);
    w->SetAddress(0x40);
    for (int i = 0; i < 4; ++i) {
      UsbPut2(Mcs51Bits::DataOut, static_cast<std::uint8_t>(0x10 + i));
      Ep3->PinLow(30);
      Ep3->PinHigh(30);
      w->NextAddress();
    }
    for (int i = 0; i < c.waits1ms; ++i) Ep3->Pause1ms();
    Ep3->SelectVppPin(0);
    Ep3->SelectVccPin(0);
    UsbFlush();
    // A wait of 9 ms loses the page and counts one lost write, while a wait of 10 ms stores it,
    // with 0x13 at 0x43.
    EXPECT_EQ(chip->cells[0x43] == 0x13, c.written) << c.waits1ms << " ms";
    EXPECT_EQ(chip->lostWrites, c.written ? 0 : 1);
  }
}

TEST_F(At89s8253Test, BlankSkipsTheEepromWhileVerifyComparesAllOfIt) {
  auto chip = InsertChip();
  Start(*w, kEntry, kDip40);
  // A non-FF EEPROM byte does not fail the blank check, because the last block read is 0x2F00,
  // inside the code.
  chip->data[0x7FF] = 0x00;
  w->BlankClick();
  EXPECT_EQ(Message(), "Blank OK");
  EXPECT_EQ(chip->blockReads.back(), 0x2F00);

  // A buffer window that ends inside the code: Verify stops there in the code
  // and still compares every EEPROM byte.
  std::fill(DataBuffer, DataBuffer + kImageEnd, 0xFF);
  FileWin->SetLastAddress(0x0FFF);
  chip->blockReads.clear();
  w->VerifyClick();
  EXPECT_EQ(Message(), "37ff:Error! (file=ff,chip=00)");
  EXPECT_EQ(OpAbort, 1);
  // Code blocks stop at 0xF00, the block that holds 0x0FFF. After that, all eight EEPROM blocks
  // from 0x3000 are read. The failing byte data[0x7FF] is reported at 0x3000 + 0x7FF = 37ff, with
  // lowercase file/chip.
  EXPECT_EQ(chip->blockReads,
            (std::vector<int>{0x000, 0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700, 0x800, 0x900, 0xA00, 0xB00,
                              0xC00, 0xD00, 0xE00, 0xF00, 0x3000, 0x3100, 0x3200, 0x3300, 0x3400, 0x3500, 0x3600,
                              0x3700}));
  EXPECT_EQ(w->Edit6->text(), "37ff");

  // A code byte that differs shows the code text.
  DataBuffer[0x123] = 0x00;
  w->VerifyClick();
  // A code mismatch is reported first and with capitalised File/Chip.
  EXPECT_EQ(Message(), "0123:Error! (File=00,Chip=ff)");
  // A non-FF code byte fails the blank check.
  FileWin->SetLastAddress(kImageEnd - 1);
  // With the window back at the full image, a non-FF code byte at 0x2FFF fails the blank check,
  // and its address appears in Edit6.
  chip->cells[0x2FFF] = 0x7F;
  w->BlankClick();
  EXPECT_EQ(Message(), "不空!");
  EXPECT_EQ(w->Edit6->text(), "2fff");
}

TEST_F(At89s8253Test, AFailedVerifyTakesTwelveVoltsOffBeforeVcc) {
  // Both exits: a code byte and an EEPROM byte that differ.
  for (int at : {0x0010, 0x3010}) {
    vp->ClearSocket();
    auto chip = InsertChip();
    Start(*w, kEntry, kDip40);
    std::fill(DataBuffer, DataBuffer + kImageEnd, 0xFF);
    DataBuffer[at] = 0x00;
    w->VerifyClick();
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(chip->vppWithoutVcc, 0) << std::hex << at;
    const Texts tail = AfterEntry(Trace());
    // Whichever byte fails, the supplies-off sequence must appear after the entry. VPP is never
    // left on without VCC, and both pins end at 0.
    const long off = test::Find(tail, SupplyPinsOff());
    EXPECT_GE(off, 0) << std::hex << at;
    EXPECT_EQ(vp->VppPin(), 0);
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

TEST_F(At89s8253Test, ProgramStopsAtTheFirstPageAboveTheBufferWindow) {
  struct Case {
    int bufferLast;
    int highestCode;  // -1: none
    int eepromPages;
  } cases[] = {{0x103F, 0x103F, 0}, {0x1040, 0x107F, 0}, {0x301F, 0x2FFF, 1}, {0x37FF, 0x2FFF, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bufferLast);
    vp->ClearSocket();
    auto chip = InsertChip();
    Start(*w, kEntry, kDip40);
    vp->keepCommands = false;
    std::fill(DataBuffer, DataBuffer + kImageEnd, 0x55);
    FileWin->SetLastAddress(c.bufferLast);
    w->WriteClick();
    EXPECT_EQ(chip->highestProgrammed, c.highestCode);
    // pageWrites counts both areas. Subtracting the code pages, (0x107F + 1) / 64 = 66 for
    // example, leaves the EEPROM pages.
    EXPECT_EQ(chip->pageWrites - (c.highestCode + 1) / 64, c.eepromPages);
    // Each written EEPROM page contributes 32 bytes of 0x55 to the chip's data.
    EXPECT_EQ(std::count(chip->data.begin(), chip->data.end(), 0x55), c.eepromPages * 32);
  }
}

TEST_F(At89s8253Test, SignatureAndItsTexts) {
  InsertChip();
  Start(*w, kEntry, kDip40);
  w->IDClick();
  // The ID shows two signature bytes and stores them in ReadIdBytes. CheckSignature then returns
  // 1, shows read and expected bytes side by side, and asks nothing.
  EXPECT_EQ(Message(), "Sig = 1e,73");
  EXPECT_EQ(ReadIdBytes[0], 0x1E);
  EXPECT_EQ(ReadIdBytes[1], 0x73);
  EXPECT_EQ(w->CheckSignature(), 1);
  EXPECT_EQ(Message(), "R=(1e,73)  S=(1e,73)");
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(At89s8253Test, ANoToEitherSignatureQuestionEndsTheRunPassUncounted) {
  struct Case {
    std::array<std::uint8_t, 3> signature;
    const char* question;
  } cases[] = {{{0xFF, 0xFF, 0xFF}, "Error，\nContinue?"}, {{0x1E, 0x72, 0xFF}, "Bad type，continue?"}};
  new TMainForm;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    vp->ClearSocket();
    auto chip = InsertChip();
    chip->spec.signature = c.signature;
    Start(*w, kEntry, kDip40);
    vp->keepCommands = false;
    FileWin->SetLastAddress(0xFF);
    dialogs.Clear();
    dialogs.answers = {platform::mrNo};
    w->Button1Click();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.question});
    // The No comes in the program step. The erase before it has already run, but nothing is
    // programmed, no fuse or lock is written, OpAbort stays 0, and the chip is not counted.
    EXPECT_EQ(chip->erases, 1);  // the steps before Programme ran
    EXPECT_EQ(chip->programmed, 0);
    EXPECT_EQ(chip->fuseWrites, 0);
    EXPECT_EQ(chip->lockWrites, 0);
    EXPECT_EQ(OpAbort, 0);
    EXPECT_EQ(MainForm->Edit1->text(), "0");
  }
  // Yes goes on with the chip.
  vp->ClearSocket();
  auto chip = InsertChip();
  chip->spec.signature = {0x1E, 0x72, 0xFF};
  Start(*w, kEntry, kDip40);
  vp->keepCommands = false;
  std::fill(DataBuffer, DataBuffer + kImageEnd, 0xFF);
  FileWin->SetLastAddress(0xFF);
  // Answering Yes to the wrong-type question lets the pass go on to the lock write and count the
  // chip.
  dialogs.answers = {platform::mrYes};
  w->Button1Click();
  EXPECT_EQ(chip->lockWrites, 1);
  EXPECT_EQ(MainForm->Edit1->text(), "1");
}

TEST_F(At89s8253Test, RunWithAutoRunWorksChipAfterChip) {
  new TMainForm;
  auto chip = InsertChip();
  Start(*w, kEntry, kDip40);
  vp->keepCommands = false;
  std::fill(DataBuffer, DataBuffer + kImageEnd, 0xFF);
  Pattern(0x100);
  FileWin->SetLastAddress(0xFF);
  settings.autoRun = true;
  // The answers {1, 1, 0} give three waits and two full passes. Each pass erases and writes fuse
  // and lock bytes, so the counter ends at 2 with all three lock bits set.
  settings.answers = {1, 1, 0};
  w->Button1Click();
  EXPECT_EQ(settings.waits, 3);
  EXPECT_EQ(settings.waitMask, 0xFFFFFFFFFFull);
  EXPECT_EQ(chip->erases, 2);
  EXPECT_EQ(chip->fuseWrites, 2);
  EXPECT_EQ(chip->lockWrites, 2);
  EXPECT_EQ(chip->locks, 7);
  EXPECT_EQ(MainForm->Edit1->text(), "2");
  EXPECT_EQ(Message(), "OK");
}

TEST_F(At89s8253Test, VccFromTheEntry) {
  struct Case {
    const char* params;
    // Without vcc=, the supply defaults to 5000 mV, and vcc=3300 is taken as given. vcc=12000 is
    // refused and no row is chosen. VPP is 12000 mV in every accepted case.
    int vccMv;  // 0: the start is refused
  } cases[] = {{"AT89S8253 1", 5000}, {"AT89S8253 1 vcc=3300", 3300}, {"AT89S8253 1 vcc=12000", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Start(*w, c.params, kDip40);
    if (c.vccMv == 0) {
      EXPECT_LT(w->CurrentRow(), 0);
      continue;
    }
    EXPECT_EQ(w->CurrentRow(), 1);
    EXPECT_EQ(vp->VccMv(), c.vccMv);
    EXPECT_EQ(vp->VppMv(), 12000);
  }
}

TEST_F(At89s8253Test, AnSdccProgramWithEepromBytesProgramsBothAreas) {
  auto chip = InsertChip();
  Start(*w, kEntry, kDip40);
  std::fill(DataBuffer, DataBuffer + kImageEnd, 0xFF);
  // The HEX fixture fills both code and EEPROM bytes in the buffer.
  LoadFixture("at89s8253_eeprom.hex");
  ASSERT_EQ(DataBuffer[0], 0x02);  // ljmp past the vectors
  w->WriteClick();
  EXPECT_TRUE(ChipHoldsBuffer(*chip));
  // EEPROM bytes 0 and 3 come from the HEX, while byte 7 is not in it and stays FF.
  EXPECT_EQ(chip->data[0], 0x01);
  EXPECT_EQ(chip->data[7], 0xFF);
  EXPECT_EQ(chip->data[3], 0x0F);
  EXPECT_TRUE(VerifiesAndReadsBack());
}

}  // namespace
