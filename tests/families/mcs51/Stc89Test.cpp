// TStc89x on the virtual programmer: the entry, byte, erase and option
// streams, the AP and ISP walks with the gap between them left alone, the
// option bytes and captions, the signature question, and the supplies that
// every read takes off again.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/IntelHex.h"
#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/PinTexts.h"
#include "families/mcs51/Stc89.h"
#include "link/Ep3.h"
#include "platform/Dialogs.h"
#include "sim/SocketChips.h"
#include "sim/mcs51/Stc89Chip.h"

namespace {

using Texts = std::vector<std::string>;
using test::High;
using test::Low;

struct Part {
  int row;
  const char* title;
  int apEnd, ispStart, ispEnd;
  std::uint8_t signature;
};
const Part kC51{1, "STC: STC89C51RC", 0x1000, 0x2C00, 0x3BFF, 0x51};
const Part kC52{2, "STC: STC89C52RC", 0x2000, 0x2C00, 0x3BFF, 0x52};
const Part kC53{3, "STC: STC89C53RC", 0x2C00, 0x2C00, 0x3BFF, 0x53};
const Part kC54{4, "STC: STC89C54RC+", 0x4000, 0xEC00, 0xFBFF, 0x54};
const Part kC516{6, "STC: STC89C516RC+", 0xEC00, 0xEC00, 0xFBFF, 0x5F};

class Stc89Test : public test::Mcs51WindowTest {
 protected:
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    w = std::make_unique<TStc89x>();
  }
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }
  // An erased part in the socket and the window started on its row.
  std::shared_ptr<sim::Stc89Chip> Open(const Part& p, const std::string& extra = "") {
    chip = std::make_shared<sim::Stc89Chip>(p.title, p.apEnd, p.ispStart, p.ispEnd,
                                            std::array<std::uint8_t, 2>{sim::Stc89SignatureByte0, p.signature});
    vp->ClearSocket();
    sim::Place(*vp, chip);
    Start(*w, "STC89 " + std::to_string(p.row) + extra, p.title);
    return chip;
  }
  std::string Text() const { return w->Msg->text().toStdString(); }
  static bool InAreas(const Part& p, int a) { return a < p.apEnd || (a >= p.ispStart && a <= p.ispEnd); }
  bool ChipHoldsBuffer(const Part& p) const {
    for (int a = 0; a <= p.ispEnd; ++a)
      if (chip->cells[static_cast<std::size_t>(a)] != (InAreas(p, a) ? DataBuffer[a] : 0xFF)) return false;
    return true;
  }
  static long Find(const Texts& all, const Texts& part) {
    const auto at = std::search(all.begin(), all.end(), part.begin(), part.end());
    return at == all.end() ? -1 : at - all.begin();
  }
  static Texts ProgramByteStream(const char* data) {
    return {std::string("21 ") + data, Low(11), High(12), "1d", Low(12), High(11)};
  }
  // Socket pins 21 to 28 (A8 to A15) at the high byte's bits.
  static Texts HighAddress(int high) {
    Texts t;
    for (int k = 0; k < 8; ++k) t.push_back(test::Pin(high & (1 << k), 21 + k));
    return t;
  }
  std::unique_ptr<TStc89x> w;
  std::shared_ptr<sim::Stc89Chip> chip;
};

TEST_F(Stc89Test, RegisteredUnderItsKeyWithItsRowsAndForm) {
  ASSERT_TRUE(FamilyWindowBuilt("STC89"));
  TFamilyForm* form = FamilyWindowFor("STC89");
  ASSERT_NE(dynamic_cast<TStc89x*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowCount(), 7);
  EXPECT_EQ(form->DeviceRowName(1), "1: STC89C51RC (4K+4K)");
  EXPECT_EQ(form->DeviceRowName(6), "6: STC89C516RC+ (60K+4K)");
  DestroyFamilyWindows();
  EXPECT_TRUE(w->Read1->isHidden());
  EXPECT_EQ(w->Secrity->text().toStdString(), "Option");
  EXPECT_EQ(w->ID->text().toStdString(), "Read Opt");
  EXPECT_EQ(w->CheckBox5->text().toStdString(), "Option");
  EXPECT_EQ(w->ComboBox1->currentText().toStdString(), "1K");
  Open(kC52);
  EXPECT_EQ(w->Label1->text().toStdString(), " AP的地址:0000-1fff");
  EXPECT_EQ(w->Label2->text().toStdString(), "ISP的地址:2c00-3bff");
  EXPECT_EQ(FileWin->LastAddress, 0x3BFF);
  EXPECT_TRUE(w->Erase->isEnabled());
}

// The entry, the byte strobe on P3.1 and P3.2, Erase and Option as the chip sees them.
TEST_F(Stc89Test, EntryByteEraseAndOptionStreams) {
  Open(kC52);
  const Texts entry{"0e 13 2c 00", "1b", "0e 15 28 00", "1b", "08 28", "0e 17 00 00", "0e 1b 12 00", "0e 1b 13 00",
                    "0e 19 07 00", Low(19), Low(29), High(30), Low(31), High(10), High(11), High(12), Low(13),
                    Low(14), High(15), High(16), High(17), High(9), "0e 19 07 00"};
  EXPECT_EQ(Queued([this] { w->EnterProgramMode(); }), entry);
  EXPECT_EQ(Queued([this] { w->ProgramByte(0x5A); }), ProgramByteStream("5a"));

  chip->writeMv.clear();  // the byte strobed above, at the read level
  chip->cells[0x10] = 0x00;
  chip->options = {0x12, 0x34};
  vp->ClearTrace();
  w->EraseClick();
  const Texts erase = test::Mcs51WindowTest::Join(
      {entry,
       {"0e 13 32 00", "1b"},
       CurrentCheck(),
       {"0e 19 0f 00", High(17), Low(16), Low(15), Low(14), Low(13), Low(12), High(11), High(10), "10 ff"},
       HighAddress(0xFF),
       {"21 ff", High(13), Low(11), "1c", "1c", Low(13), High(11), "0e 15 00 00", "1b"}});
  const Texts sent = Trace();
  const long at = Find(sent, {entry.front()});
  ASSERT_GE(at, 0);
  EXPECT_EQ(Texts(sent.begin() + at, sent.end()), erase);
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->cells[0x10], 0xFF);
  EXPECT_EQ(chip->options, (std::array<std::uint8_t, 2>{0xFF, 0xFF}));
  EXPECT_EQ(chip->eraseMv, std::vector<int>{5000});

  // Option needs no contact check and writes the form's defaults.
  vp->ClearTrace();
  w->SecrityClick();
  const Texts option = test::Mcs51WindowTest::Join(
      {entry,
       {"0e 13 32 00", "1b", "0e 19 0f 00", Low(17), High(16), Low(15), High(14), Low(13), Low(12), High(11),
        High(10), "10 00"},
       HighAddress(0),
       ProgramByteStream("e8"),
       {"10 01"},
       ProgramByteStream("bf"),
       {"0e 15 00 00", "1b"}});
  EXPECT_EQ(Trace(), option);
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(chip->options, (std::array<std::uint8_t, 2>{0xE8, 0xBF}));
  EXPECT_EQ(chip->writeMv, (std::vector<int>{5000, 5000}));
}

// The walks cover the AP area and the ISP area and leave the gap alone; a
// part whose AP area ends where its ISP area starts runs straight through.
TEST_F(Stc89Test, WalksJumpFromTheApEndToTheIspStart) {
  struct Case {
    const Part* part;
    std::vector<std::pair<int, int>> spans;  // first and last block read
  } cases[] = {{&kC51, {{0, 0x0F00}, {0x2C00, 0x3B00}}},
               {&kC53, {{0, 0x3B00}}},
               {&kC54, {{0, 0x3F00}, {0xEC00, 0xFB00}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part->title);
    Open(*c.part);
    std::vector<int> want;
    for (auto [first, last] : c.spans)
      for (int a = first; a <= last; a += 0x100) want.push_back(a);

    Pattern(0x10000);
    std::fill(DataBuffer + c.part->apEnd, DataBuffer + c.part->ispStart, 0x5A);
    w->WriteClick();
    EXPECT_EQ(Text(), "OK");
    EXPECT_EQ(chip->programmed, c.part->apEnd + c.part->ispEnd + 1 - c.part->ispStart);
    EXPECT_TRUE(ChipHoldsBuffer(*c.part));

    chip->blockReads.clear();
    w->VerifyClick();
    EXPECT_EQ(Text(), "OK");
    EXPECT_EQ(OpAbort, 0);
    EXPECT_EQ(chip->blockReads, want);

    // Read leaves the buffer between the areas as it was.
    std::fill(DataBuffer, DataBuffer + 0x10000, 0x00);
    std::fill(DataBuffer + c.part->apEnd, DataBuffer + c.part->ispStart, 0x5A);
    chip->blockReads.clear();
    w->ReadRom();
    EXPECT_EQ(Text(), "OK");
    EXPECT_EQ(chip->blockReads, want);
    EXPECT_TRUE(ChipHoldsBuffer(*c.part));
    EXPECT_TRUE(std::all_of(DataBuffer + c.part->apEnd, DataBuffer + c.part->ispStart,
                            [](unsigned char b) { return b == 0x5A; }));
  }
}

// Program → Verify → Read on both areas, erasing and writing at 5 V, reading at 4.4 V.
TEST_F(Stc89Test, RoundTripsOnApAndIspAreas) {
  for (const Part* p : {&kC52, &kC516}) {
    SCOPED_TRACE(p->title);
    Open(*p);
    w->EraseClick();
    w->BlankClick();
    EXPECT_EQ(Text(), "Blank OK");
    Pattern(0x10000, p->row);
    w->WriteClick();
    w->VerifyClick();
    EXPECT_EQ(Text(), "OK");
    EXPECT_EQ(OpAbort, 0);
    EXPECT_TRUE(ChipHoldsBuffer(*p));
    std::vector<unsigned char> image(DataBuffer, DataBuffer + p->ispEnd + 1);
    std::fill(DataBuffer, DataBuffer + p->ispEnd + 1, 0x00);
    w->ReadRom();
    for (int a = 0; a <= p->ispEnd; ++a) {
      if (InAreas(*p, a)) {
        ASSERT_EQ(DataBuffer[a], image[static_cast<std::size_t>(a)]) << std::hex << a;
      }
    }
    EXPECT_FALSE(chip->writeMv.empty());
    EXPECT_TRUE(std::all_of(chip->writeMv.begin(), chip->writeMv.end(), [](int mv) { return mv == 5000; }));
    EXPECT_EQ(chip->eraseMv, std::vector<int>{5000});
    EXPECT_FALSE(chip->readMv.empty());
    EXPECT_TRUE(std::all_of(chip->readMv.begin(), chip->readMv.end(), [](int mv) { return mv == 4400; }));
    EXPECT_EQ(chip->refused, 0);
  }
}

// Blank and Verify report the first byte that is not as expected.
TEST_F(Stc89Test, BlankAndVerifyFailAtTheFirstDifference) {
  Open(kC52);
  chip->cells[0x2C10] = 0x7E;
  w->BlankClick();
  EXPECT_EQ(Text(), "Error!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w->Edit6->text().toStdString(), "2c10");

  std::fill(DataBuffer, DataBuffer + 0x10000, 0xFF);
  DataBuffer[0x2C10] = 0x7E;
  chip->cells[0x1234] = 0x00;
  w->VerifyClick();
  EXPECT_EQ(Text(), "1234:Error! (Buffer=ff,Chip=00)");
  EXPECT_EQ(OpAbort, 1);
}

// "cfg=" picks the captions at every start: 3 leaves the boxes unnamed, an
// absent or unknown set gives set 0.
TEST_F(Stc89Test, CaptionSetsByTheEntry) {
  struct Case {
    const char* extra;
    const char* first;
    const char* last;
  } cases[] = {{" cfg=3", "", ""}, {"", "Lock ", "Power down stop wtd"}, {" cfg=12", "Lock ", "Power down stop wtd"},
               {" cfg=0", "Lock ", "Power down stop wtd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    w->OptionBoxes[0]->setText("mine");
    Open(kC52, c.extra);
    EXPECT_EQ(w->OptionBoxes[0]->text().toStdString(), c.first);
    EXPECT_EQ(w->OptionBoxes[7]->text().toStdString(), c.last);
  }
}

// The ISP size goes into bits 4 and 5 of option byte 1; "0K" leaves them at 1.
TEST_F(Stc89Test, OptionBytesFromTheBoxesAndTheIspSize) {
  struct Case {
    const char* isp;
    std::vector<int> ticked;  // boxes 1 to 8
    std::uint8_t first, second;
  } cases[] = {{"1K", {1, 2, 3, 7}, 0xE8, 0xBF},
               {"0K", {1, 2, 3, 7}, 0xF8, 0xBF},
               {"2K", {}, 0xDF, 0xFF},
               {"4K", {4, 5, 6, 8}, 0xCF, 0x6C}};
  Open(kC52);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.isp);
    w->ComboBox1->setCurrentText(c.isp);
    for (std::size_t i = 0; i < 8; ++i)
      w->OptionBoxes[i]->setChecked(std::find(c.ticked.begin(), c.ticked.end(), static_cast<int>(i + 1)) != c.ticked.end());
    chip->options = {0xFF, 0xFF};
    w->SecrityClick();
    EXPECT_EQ(chip->options, (std::array<std::uint8_t, 2>{c.first, c.second}));
  }
}

// Read Opt shows the two signature bytes; Program asks before a part that
// does not match and, on No, ends Run without counting the chip.
TEST_F(Stc89Test, SignatureQuestionAndRefusal) {
  new TMainForm;
  struct Case {
    std::uint8_t read0;
    const char* question;
    int answer;
    bool programmed;
  } cases[] = {{sim::Stc89SignatureByte0, "Bad type，Continue?", platform::mrNo, false},
               {0xFF, "Bad ID，\nContinue?", platform::mrNo, false},
               {sim::Stc89SignatureByte0, "Bad type，Continue?", platform::mrYes, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    Open(kC52, " #d1,99,00,00");
    chip->spec.signature[0] = c.read0;
    w->IDClick();
    char shown[16];
    std::snprintf(shown, sizeof shown, "%02x,52", c.read0);
    EXPECT_EQ(Text(), shown);

    Pattern(0x3C00);
    dialogs.Clear();
    dialogs.answers = {c.answer};
    const QString counted = MainForm->Edit1->text();
    w->Button1Click();
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().text, c.question);
    EXPECT_EQ(ChipHoldsBuffer(kC52), c.programmed);
    // Option runs only after a pass that went on.
    EXPECT_EQ(chip->options[0] != 0xFF, c.programmed);
    EXPECT_EQ(MainForm->Edit1->text() != counted, c.programmed);
    EXPECT_EQ(Text() == "OK", c.programmed) << Text();
  }
}

// Read, Blank, Verify and Read Opt put the auxiliary supply on EA; each takes
// it off again with VCC, whether it passed or failed.
TEST_F(Stc89Test, ReadsTakeBothSuppliesOff) {
  Open(kC52);
  std::fill(DataBuffer, DataBuffer + 0x10000, 0xFF);
  struct Case {
    const char* name;
    void (TStc89x::*handler)();
    bool fail;
  } cases[] = {{"Read", &TStc89x::ReadRom, false},     {"Blank", &TStc89x::BlankClick, false},
               {"Verify", &TStc89x::VerifyClick, false}, {"Read Opt", &TStc89x::IDClick, false},
               {"Blank", &TStc89x::BlankClick, true},  {"Verify", &TStc89x::VerifyClick, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.fail ? " failing" : ""));
    chip->cells[0x20] = c.fail ? 0x00 : 0xFF;
    DataBuffer[0x20] = 0xFF;
    vp->ClearTrace();
    (w.get()->*c.handler)();
    EXPECT_EQ(OpAbort, c.fail ? 1 : 0);
    EXPECT_GE(Find(Trace(), {"0e 14 1f 00"}), 0);
    EXPECT_EQ(vp->VppPin(), 0);
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

// Run with "Auto run": every pass waits for a chip with the package's mask.
TEST_F(Stc89Test, RunWithAutoRunProgramsAndCounts) {
  new TMainForm;
  Open(kC52);
  chip->cells[0x2C00] = 0x00;
  Pattern(0x3C00);
  settings.autoRun = true;
  settings.answers = {1, 0};
  settings.waits = 0;
  const QString counted = MainForm->Edit1->text();
  w->Button1Click();
  settings.autoRun = false;
  EXPECT_EQ(Text(), "OK");
  EXPECT_NE(MainForm->Edit1->text(), counted);
  EXPECT_EQ(settings.waits, 2);
  EXPECT_EQ(settings.waitMask, 0xFFFFFFFFFFull);
  EXPECT_TRUE(ChipHoldsBuffer(kC52));
  EXPECT_EQ(chip->options, (std::array<std::uint8_t, 2>{0xE8, 0xBF}));
}

// The sdcc program: its application part at 0 and its ISP part at 2C00h.
TEST_F(Stc89Test, SdccProgramWithItsIspPart) {
  Open(kC52);
  std::fill(DataBuffer, DataBuffer + 0x10000, 0xFF);
  LoadFixture("stc89_ap_isp.hex");
  ASSERT_EQ(DataBuffer[0x2C00], 0x02);
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(Text(), "OK");
  EXPECT_TRUE(ChipHoldsBuffer(kC52));
  // The ISP part's first instruction jumps inside the ISP area.
  EXPECT_EQ(chip->cells[0x2C00], 0x02);
  EXPECT_EQ(chip->cells[0x2C01], 0x2C);
  EXPECT_EQ(chip->cells[0x1000], 0xFF);
}

// A pulse shorter than the part takes, or a write at the read level, leaves it unchanged.
TEST_F(Stc89Test, ModelRefusesShortPulsesAndTheReadLevel) {
  Open(kC52);
  w->EnterProgramMode();
  Ep3->SetBusMode(15);
  w->SetMode(TStc89x::ProgramCode);
  w->SetAddress(0x0040);
  UsbPut2(0x21, 0x00);
  Ep3->PinLow(11);
  Ep3->PinHigh(12);
  Ep3->PinLow(12);
  Ep3->PinHigh(11);
  w->ProgramByte(0x00);  // at 4.4 V
  UsbFlush();
  EXPECT_EQ(chip->cells[0x40], 0xFF);
  EXPECT_EQ(chip->shortPulses, 1);
  EXPECT_EQ(chip->refused, 1);

  Ep3->SetVcc(5000);
  w->SetMode(TStc89x::ChipErase);
  chip->cells[0x40] = 0x00;
  Ep3->PinHigh(13);
  Ep3->PinLow(11);
  Ep3->Pause100ms();
  Ep3->PinLow(13);
  UsbFlush();
  EXPECT_EQ(chip->cells[0x40], 0x00);
  EXPECT_EQ(chip->erases, 0);
}

}  // namespace

namespace {

// On the 44-pin adapter the chip takes VCC on socket pin 42 and the reads'
// auxiliary supply on its EA, socket pin 33.
TEST_F(Stc89Test, Plcc44PartOnTheAdapter) {
  chip = std::make_shared<sim::Stc89Chip>("STC89C52RC", 0x2000, 0x2C00, 0x3BFF,
                                          std::array<std::uint8_t, 2>{sim::Stc89SignatureByte0, 0x52});
  sim::MoveToPlcc44(chip->spec);
  vp->ClearSocket();
  sim::Place(*vp, chip);
  Start(*w, "STC89 2", "STC: STC89C52RC*P44");
  EXPECT_EQ(w->OwnBitstream, "vela3100at51plcc44.bit");
  Pattern(0x3C00);
  w->WriteClick();
  vp->ClearTrace();
  w->VerifyClick();
  EXPECT_EQ(Text(), "OK");
  EXPECT_TRUE(ChipHoldsBuffer(kC52));
  const Texts sent = Trace();
  EXPECT_GE(Find(sent, {"0e 15 2a 00", "1b", "08 2a"}), 0);
  EXPECT_GE(Find(sent, {"0e 14 21 00"}), 0);
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

}  // namespace
