// TStc12c5x1 on the virtual programmer: the byte, address, read and write
// primitives as streams, the entry, Erase and Option, the package set-up by
// "pkg=", the size by "len=", and the STC12C5x model answering only to its
// entry code.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/Stc12c5x.h"
#include "link/Ep3.h"
#include "protocol/EntryCodes.h"
#include "sim/SocketChips.h"
#include "sim/mcs51/Stc12Chip.h"

namespace {

using Texts = std::vector<std::string>;

class Stc12c5xTest : public test::Mcs51WindowTest {
 protected:
  // Each test gets a fresh TStc12c5x1 window on top of the shared MCS-51 set-up, and at most one
  // simulated chip, the one InsertChip placed last.
  void SetUp() override {
    // The base set-up runs first, so the window is built on an already prepared virtual
    // programmer.
    Mcs51WindowTest::SetUp();
    w = std::make_unique<TStc12c5x1>();
  }
  void TearDown() override {
    // The window is released before the base tear-down, in the reverse of SetUp's order.
    w.reset();
    Mcs51WindowTest::TearDown();
  }
  // Replaces the fixture's chip handle with a new model of the given flash size and pin count and
  // places it in the socket. Tests that need a second chip call ClearSocket first, so only one
  // chip is in the socket.
  std::shared_ptr<sim::Stc12Chip> InsertChip(int flash, int pins) {
    chip = std::make_shared<sim::Stc12Chip>(flash, pins);
    sim::Place(*vp, chip);
    return chip;
  }
  // The window's status message, which most checks compare against.
  std::string Text() const { return w->Msg->text().toStdString(); }
  // The expected trace of SendByte: three texts per byte, "11 xx" with the byte as two lowercase
  // hex digits, then two fixed texts. For example, Sent({0x5A}) gives "11 5a", "0a 12 87", "0a 12
  // 07".
  static Texts Sent(std::initializer_list<std::uint8_t> bytes) {
    Texts t;
    for (std::uint8_t b : bytes) {
      char port[8];
      std::snprintf(port, sizeof port, "11 %02x", b);
      t.insert(t.end(), {port, "0a 12 87", "0a 12 07"});
    }
    return t;
  }
  // What follows `head` in the trace (the whole trace when it is not there).
  static Texts After(const Texts& trace, const Texts& head) {
    auto at = std::search(trace.begin(), trace.end(), head.begin(), head.end());
    // The offset is cast because head.size() is unsigned. If head is missing, the whole trace
    // comes back, so a later comparison fails with everything shown instead of comparing an empty
    // tail.
    return at == trace.end() ? trace : Texts(at + static_cast<std::ptrdiff_t>(head.size()), trace.end());
  }
  // The expected end of the programming-mode entry: six fixed texts, then each entry-code byte as
  // Sent would queue it, so a code of n bytes adds 3n texts.
  static Texts EntryTail(const std::vector<std::uint8_t>& code) {
    Texts t{"1b", "08 1e", "0a 12 09", "0a 12 89", "0a 12 8a", "1b"};
    for (std::uint8_t b : code) {
      const Texts one = Sent({b});
      t.insert(t.end(), one.begin(), one.end());
    }
    return t;
  }
  // Copies the built-in entry code into a vector so it can go to EntryTail. The model is entered
  // with it unless a test changes chip->entryCode.
  static std::vector<std::uint8_t> DefaultCode() {
    return {EntryCodes::Stc12c5xDefault.begin(), EntryCodes::Stc12c5xDefault.end()};
  }
  // Compares the model's first length flash cells with DataBuffer and stops at the first
  // difference.
  bool ChipHolds(int length) const {
    for (int i = 0; i < length; ++i)
      if (chip->flash[static_cast<std::size_t>(i)] != DataBuffer[i]) return false;
    return true;
  }

  std::unique_ptr<TStc12c5x1> w;
  // Null until a test calls InsertChip.
  std::shared_ptr<sim::Stc12Chip> chip;
};

// Checks the registration under its key and its six rows. It then destroys the registry's windows
// and checks the fixture's own window: the captions, the OR1 edit's default "ff", and that each
// option box is enabled exactly when its caption is not "-".
TEST_F(Stc12c5xTest, RegisteredUnderItsKeyWithItsRows) {
  ASSERT_TRUE(FamilyWindowBuilt("STC12CX"));
  TFamilyForm* form = FamilyWindowFor("STC12CX");
  ASSERT_NE(dynamic_cast<TStc12c5x1*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowCount(), 6);
  EXPECT_EQ(form->DeviceRowName(1), "STC12C1052");
  EXPECT_EQ(form->DeviceRowName(5), "STC12C5052");
  DestroyFamilyWindows();
  EXPECT_EQ(w->Secrity->text().toStdString(), "Option");
  EXPECT_EQ(w->Button2->text().toStdString(), "Read Opt");
  EXPECT_EQ(w->Edit1->text().toStdString(), "ff");
  for (QCheckBox* b : w->OptionBoxes) EXPECT_EQ(b->isEnabled(), b->text() != "-") << b->text().toStdString();
}

TEST_F(Stc12c5xTest, PrimitivesQueueTheirStreams) {
  // The static primitives run through Queued, which captures what they queue, so no chip is needed
  // here.
  EXPECT_EQ(Queued([] { TStc12c5x1::SendByte(0x5A); }), Sent({0x5A}));
  // SetAddress sends the high byte, then the low byte, each framed by its own control texts:
  // 0x1234 gives Sent({0x12}), then Sent({0x34}).
  const Texts address = Join({{"0a 12 85"}, Sent({0x12}), {"0a 12 05", "0a 12 82"}, Sent({0x34}), {"0a 12 02"}});
  EXPECT_EQ(Queued([] { TStc12c5x1::SetAddress(0x1234); }), address);
  // BeginRead uses the same address stream, with a data byte of 0xF0 between fixed texts.
  EXPECT_EQ(Queued([] { TStc12c5x1::BeginRead(0x1234); }),
            Join({{"0a 12 88", "0a 12 06", "0a 12 0a", "1a", "0a 12 08"},
                  address,
                  {"0a 12 86"},
                  Sent({0xF0}),
                  {"0a 12 06", "0a 12 88", "0a 12 01", "19", "19", "0a 12 80"}}));
  // WriteByteAt sends the address, then the data byte, then six fixed bytes. The 0xC9 among them
  // is what ProgramGoesOutInGroupsOf256 looks for.
  EXPECT_EQ(Queued([] { TStc12c5x1::WriteByteAt(0x1234, 0xA7); }),
            Join({{"0a 12 08", "0a 12 06"},
                  address,
                  Sent({0xA7}),
                  {"0a 12 86"},
                  Sent({0x88, 0x89, 0xC9, 0x89, 0x81, 0x00}),
                  {"0a 12 88"}}));
}

TEST_F(Stc12c5xTest, EntryEraseAndOptionStreams) {
  InsertChip(0x800, 20);
  Start(*w, "STC12CX 2 pkg=20 len=2048", "STC: STC12C2052");
  // The entry flushes nothing itself: what follows VCC waits for the operation's next flush.
  ASSERT_EQ(w->EnterProgramMode(), 1);
  // lines is the fixed run of the entry up to VCC. After cuts the trace at its end, so only what
  // follows it is compared.
  const Texts sent = vp->CommandTexts();
  const Texts lines{"0a 12 00", "11 00",    "0a 12 81", "0a 12 02", "0a 12 83",
                    "0a 12 04", "0a 12 05", "0a 12 86", "0a 12 07", "0a 12 08"};
  EXPECT_EQ(After(sent, lines), (Texts{"0e 15 1e 00"}));
  EXPECT_FALSE(chip->entered);
  // The flush sends the queued rest, the VCC text followed by the default code's tail, and only
  // then does the model report that it was entered.
  UsbFlush();
  EXPECT_EQ(After(vp->CommandTexts(), lines), Join({{"0e 15 1e 00"}, EntryTail(DefaultCode())}));
  EXPECT_TRUE(chip->entered);

  vp->ClearTrace();
  // A flash cell and an option byte are cleared first, so the erase has something to set back to
  // 0xFF.
  chip->flash[3] = 0x00;
  chip->options[1] = 0x12;
  w->EraseClick();
  const Texts entry = EntryTail(DefaultCode());
  // Twenty "1b" texts sit between the erase bytes; ModelErasesOnlyAfterItsWait shows that the
  // model needs 20 of them and refuses 19.
  Texts waits(20, "1b");
  EXPECT_EQ(After(vp->CommandTexts(), entry),
            Join({{"0a 12 88", "0a 12 06", "0a 12 0a", "1a", "0a 12 08", "0a 12 85"},
                  Sent({0xFF}),
                  {"0a 12 05", "0a 12 86"},
                  Sent({0x86, 0x87}),
                  waits,
                  Sent({0x83, 0x00}),
                  {"0a 12 06", "0a 12 88", "1d", "0a 12 86", "0a 12 08", "0a 12 07", "0a 12 87", "0a 12 06",
                   "0a 12 88", "0e 15 00 00", "1b"}}));
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->flash[3], 0xFF);
  EXPECT_EQ(chip->options[1], 0xFF);

  // Option with no box ticked and "ff": OR0, OR2, OR3, then OR1, all 0xFF.
  const auto write = [this](int a, std::uint8_t v) { return Queued([a, v] { TStc12c5x1::WriteByteAt(a, v); }); };
  vp->ClearTrace();
  w->SecrityClick();
  // Option enters programming mode again, so its own stream is taken from after the entry tail.
  const Texts option = After(vp->CommandTexts(), entry);
  EXPECT_EQ(option,
            Join({{"0a 12 0a", "0a 12 88", "0a 12 06", "1b"}, write(0xF000, 0xFF), write(0xF002, 0xFF),
                  write(0xF003, 0xFF), write(0xF001, 0xFF), {"0e 15 00 00", "1b"}}));
  EXPECT_EQ(Text(), "Config OK");
}

TEST_F(Stc12c5xTest, OptionBytesFromTheBoxesAndBackFromTheChip) {
  InsertChip(0x800, 20);
  Start(*w, "STC12CX 2 pkg=20 len=2048", "STC: STC12C2052");
  // Lock (OR0 bit 0), ENROSC (OR2 bit 1) and HWPS2 (OR3 bit 2) ticked, OR1 typed.
  w->OptionBoxes[0]->setChecked(true);
  w->OptionBoxes[9]->setChecked(true);
  w->OptionBoxes[18]->setChecked(true);
  w->Edit1->setText("1c7");
  w->SecrityClick();
  // A ticked box clears its bit: OR0 bit 0 gives 0xFE, OR2 bit 1 gives 0xFD, and OR3 bit 2 gives
  // 0xFB. OR1 is typed as "1c7", and only its low byte, 0xC7, is written.
  EXPECT_EQ(chip->options, (std::array<std::uint8_t, 4>{0xFE, 0xC7, 0xFD, 0xFB}));

  // What the chip holds, the "-" bits included, comes back to the boxes and goes out again.
  chip->options = {0x7B, 0x3C, 0x5E, 0xE6};
  // Read Opt shows the four bytes in chip order, puts OR1 into the edit and sets every box, the
  // disabled ones included. Box 2 is checked because bit 2 of 0x7B is 0.
  w->Button2Click();
  EXPECT_EQ(Text(), "7b,3c,5e,e6");
  EXPECT_EQ(w->Edit1->text().toStdString(), "3c");
  EXPECT_TRUE(w->OptionBoxes[2]->isChecked());  // OR0 bit 2, a "-" box
  EXPECT_FALSE(w->OptionBoxes[2]->isEnabled());
  vp->ClearTrace();
  w->SecrityClick();
  const Texts t = vp->CommandTexts();
  // Each byte's write stream must appear somewhere in the trace. Their order is not checked here.
  for (auto [a, v] : {std::pair{0xF000, 0x7B}, std::pair{0xF002, 0x5E}, std::pair{0xF003, 0xE6}, std::pair{0xF001, 0x3C}}) {
    const Texts one = Queued([a, v] { TStc12c5x1::WriteByteAt(a, static_cast<std::uint8_t>(v)); });
    EXPECT_NE(std::search(t.begin(), t.end(), one.begin(), one.end()), t.end()) << std::hex << a;
  }

  // OR1 text that is no hexadecimal number writes nothing.
  for (const char* typed : {"zz", "", "g1"}) {
    vp->ClearTrace();
    // OpAbort is reset so that each case shows its own abort.
    OpAbort = 0;
    w->Edit1->setText(typed);
    w->SecrityClick();
    // The text is rejected before anything is queued, so the trace stays empty.
    EXPECT_TRUE(vp->CommandTexts().empty()) << typed;
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(Text(), BadHexText);
  }
}

TEST_F(Stc12c5xTest, PackageAndSizeFromTheEntry) {
  struct Case {
    const char* params;
    const char* bitstream;
    int vccPin;
    std::uint32_t maskLo, maskHi;
    int last;  // the row's last address in use, and the buffer window's
  } cases[] = {
      {"STC12CX 1 pkg=20", "stc12c5xdip20.bit", 30, 0x3ffffc00, 0, 0xFFF},
      {"STC12CX 1 pkg=20 len=0", "stc12c5xdip20.bit", 30, 0x3ffffc00, 0, 0xFFF},
      {"STC12CX 3 pkg=28 len=3072", "stc12c5xdip28.bit", 34, 0xffffffc0, 3, 0xBFF},
      {"STC12CX 1 pkg=32 len=20480", "stc12c5xPlcc32.bit", 36, 0xfffffff0, 0xf, 0x4FFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Start(*w, c.params, "STC: STC12C1052");
    EXPECT_EQ(LoadedBitstream, c.bitstream);
    EXPECT_EQ(SocketGndPin, 20);
    EXPECT_EQ(SocketVccPin, c.vccPin);
    EXPECT_EQ(ContactMaskLo, c.maskLo);
    EXPECT_EQ(ContactMaskHi, c.maskHi);
    EXPECT_EQ(w->RowLastAddress(), c.last);
    ASSERT_NE(FileWin, nullptr);
    EXPECT_EQ(FileWin->LastAddress, c.last);
  }
  // A missing or unsupported package leaves a message naming pkg=, and a later ReadRom sends
  // nothing.
  for (const char* params : {"STC12CX 1", "STC12CX 1 pkg=24", "STC12CX 1 pkg=40"}) {
    SCOPED_TRACE(params);
    Start(*w, params, "STC: STC12C1052");
    EXPECT_NE(Text().find("pkg="), std::string::npos) << Text();
    vp->ClearTrace();
    w->ReadRom();
    EXPECT_TRUE(vp->CommandTexts().empty());
  }
  // This len= value is refused with a message naming len=.
  Start(*w, "STC12CX 1 pkg=20 len=61441", "STC: STC12C1052");
  EXPECT_NE(Text().find("len="), std::string::npos) << Text();
}

// Program flushes and moves the bar every 256 bytes: a 4 KB part goes out in
// 16 writes of byte sequences.
TEST_F(Stc12c5xTest, ProgramGoesOutInGroupsOf256) {
  InsertChip(0x1000, 20);
  Start(*w, "STC12CX 1 pkg=20", "STC: STC12C1052");
  // 0x1000 bytes in groups of 256 make 16 writes.
  Pattern(0x1000);
  vp->ClearTrace();
  w->WriteClick();
  int groups = 0;
  for (const std::string& write : vp->WriteTexts()) {
    const auto n = std::count(write.begin(), write.end(), '|');
    // Only writes that carry WriteByteAt's fixed 0xC9 byte count as groups, and each must hold at
    // least 256 bytes' worth of separated texts.
    if (write.find("11 c9") == std::string::npos) continue;
    ++groups;
    EXPECT_GE(n, 256 * 28);
  }
  EXPECT_EQ(groups, 16);
  EXPECT_TRUE(ChipHolds(0x1000));
}

TEST_F(Stc12c5xTest, RoundTripsInEachPackage) {
  struct Case {
    const char* params;
    int flash, pins;
  } cases[] = {
      {"STC12CX 2 pkg=20 len=2048", 0x800, 20},
      {"STC12CX 4 pkg=28 len=4096", 0x1000, 28},
      {"STC12CX 5 pkg=32 len=5120", 0x1400, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    // The socket is cleared first, so only this case's chip is in it.
    vp->ClearSocket();
    InsertChip(c.flash, c.pins);
    Start(*w, c.params, "STC: STC12C5052");
    w->BlankClick();
    EXPECT_EQ(Text(), "OK!");
    Pattern(c.flash, c.pins);
    w->WriteClick();
    EXPECT_EQ(Text(), "OK");
    EXPECT_TRUE(ChipHolds(c.flash));
    w->VerifyClick();
    EXPECT_EQ(Text(), "正确!");
    EXPECT_EQ(OpAbort, 0);
    // The written image is kept and the buffer zeroed, so Read must put back every byte.
    const std::vector<unsigned char> written(DataBuffer, DataBuffer + c.flash);
    std::fill_n(DataBuffer, c.flash, 0x00);
    w->ReadRom();
    EXPECT_EQ(Text(), "OK");
    EXPECT_TRUE(std::equal(written.begin(), written.end(), DataBuffer));
    w->BlankClick();
    EXPECT_EQ(Text(), "Not blank chip!");
    EXPECT_EQ(OpAbort, 1);
    // Flipping bit 4 at 0x345 makes Verify report the address as four hex digits and both bytes as
    // two lowercase digits. VCC is off again afterwards.
    chip->flash[0x345] ^= 0x10;
    w->VerifyClick();
    char expected[64];
    std::snprintf(expected, sizeof expected, "0345:Error! (Buffer=%02x,Chip=%02x)", DataBuffer[0x345],
                  chip->flash[0x345]);
    EXPECT_EQ(Text(), expected);
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

// The package's own pins power the chip: the 20-pin design's VCC pin does
// nothing for a chip in the 28-pin place, whose cells stay erased.
TEST_F(Stc12c5xTest, WrongPackageOrEntryCodeWorksNothing) {
  // A 28-pin chip under the 20-pin set-up is never entered and never written.
  InsertChip(0x800, 28);
  Start(*w, "STC12CX 2 pkg=20 len=2048", "STC: STC12C2052");
  Pattern(0x800);
  w->WriteClick();
  EXPECT_EQ(chip->writes, 0);
  EXPECT_EQ(chip->entries, 0);

  vp->ClearSocket();
  InsertChip(0x800, 20);
  // With a changed code, the model refuses the entry, and the following Verify aborts.
  chip->entryCode = {1, 2, 3, 4, 5, 6, 7, 8};
  Start(*w, "STC12CX 2 pkg=20 len=2048", "STC: STC12C2052");
  w->WriteClick();
  EXPECT_EQ(chip->writes, 0);
  EXPECT_GE(chip->refusedEntries, 1);
  w->VerifyClick();
  EXPECT_EQ(OpAbort, 1);

  // The same code in the window's file: the chip takes it.
  WriteFile(EntryCodes::File, "STC12CX 01 02 03 04 05 06 07 08\n");
  // Start runs again after the file is written, and the window then enters with the file's code
  // for its key.
  Start(*w, "STC12CX 2 pkg=20 len=2048", "STC: STC12C2052");
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(Text(), "正确!");
  EXPECT_TRUE(ChipHolds(0x800));
}

// The erase takes the flash and the option bytes only after its 200 ms.
TEST_F(Stc12c5xTest, ModelErasesOnlyAfterItsWait) {
  InsertChip(0x800, 20);
  Start(*w, "STC12CX 2 pkg=20 len=2048", "STC: STC12C2052");
  // The loop tries 19 waits, then 20: only the second erases, so each counter ends at 1.
  for (int waits : {19, 20}) {
    chip->flash[7] = 0x00;
    chip->options[2] = 0x00;
    ASSERT_EQ(w->EnterProgramMode(), 1);
    SetReg12Flag(6);
    TStc12c5x1::SendByte(0x86);
    TStc12c5x1::SendByte(0x87);
    for (int i = 0; i < waits; ++i) Ep3->Pause10ms();
    TStc12c5x1::SendByte(0x83);
    TStc12c5x1::SendByte(0x00);
    Ep3->SelectVccPin(0);
    EXPECT_EQ(chip->flash[7], waits == 20 ? 0xFF : 0x00) << waits;
    EXPECT_EQ(chip->options[2], waits == 20 ? 0xFF : 0x00) << waits;
  }
  EXPECT_EQ(chip->shortErases, 1);
  EXPECT_EQ(chip->erases, 1);
}

// Run with auto run and answers {1, 1, 0} makes three waits. The wait's ground pin and mask are
// those of the 20-pin package, and option box 0 gives OR0 0xFE.
TEST_F(Stc12c5xTest, RunWithAutoRun) {
  InsertChip(0x800, 20);
  Start(*w, "STC12CX 2 pkg=20 len=2048", "STC: STC12C2052");
  Pattern(0x800);
  w->OptionBoxes[0]->setChecked(true);
  settings.autoRun = true;
  settings.answers = {1, 1, 0};
  // At the second wait the chip is swapped for a new one, so the final checks see the chip from
  // the later pass.
  settings.onWait = [&] {
    if (settings.waits != 2) return;
    vp->ClearSocket();
    InsertChip(0x800, 20);
  };
  w->Button1Click();
  settings.autoRun = false;
  EXPECT_EQ(settings.waits, 3);
  EXPECT_EQ(settings.waitGndPin, 20);
  EXPECT_EQ(settings.waitMask, 0x3ffffc00ull);
  EXPECT_EQ(Text(), "Complete");
  EXPECT_TRUE(ChipHolds(0x800));
  EXPECT_EQ(chip->options[0], 0xFE);
}

TEST_F(Stc12c5xTest, ProgramAndVerifyNeedTheBufferWindow) {
  InsertChip(0x800, 20);
  Start(*w, "STC12CX 2 pkg=20 len=2048", "STC: STC12C2052");
  // With the buffer windows closed, Program and Verify each show only this dialog and send
  // nothing.
  CloseBufferWindows();
  for (auto handler : {&TStc12c5x1::WriteClick, &TStc12c5x1::VerifyClick}) {
    dialogs.Clear();
    vp->ClearTrace();
    (w.get()->*handler)();
    EXPECT_EQ(dialogs.Texts(), Texts{"必须打开文件才能执行写操作！"});
    EXPECT_TRUE(vp->CommandTexts().empty());
  }
}

}  // namespace
