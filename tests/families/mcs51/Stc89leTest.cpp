// TStc516x2ad on the virtual programmer: the latched address, the byte read
// and program strobes, the 64-byte chunk read, Erase and Option as streams;
// the option bytes from the form and back from the chip, the ID check of
// Program, and round trips on the STC89LE5xAD/X2 model.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/PinTexts.h"
#include "families/mcs51/Stc89le516x2.h"
#include "link/Ep3.h"
#include "sim/SocketChips.h"
#include "sim/mcs51/Stc89Chip.h"

namespace {

using Texts = std::vector<std::string>;
using test::High;
using test::Low;

class Stc89leTest : public test::Mcs51WindowTest {
 protected:
  // The base set-up runs first; the window is built after it.
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    w = std::make_unique<TStc516x2ad>();
  }
  void TearDown() override {
    // The window goes before the base tear-down, in the reverse of SetUp's order.
    w.reset();
    Mcs51WindowTest::TearDown();
  }
  // An erased STC89LE52AD/X2 (or the row's size) and the window started on its row.
  std::shared_ptr<sim::Stc89leChip> Open(int row = 2, int size = 0x2000, const std::string& id = "") {
    // The model's title and its ID bytes {Stc89leIdByte0, 0x52} stay fixed; only the cell count
    // follows size. id is appended to the entry text, for example " #d2,53,00,00".
    chip = std::make_shared<sim::Stc89leChip>("STC89LE52AD/X2", size,
                                              std::array<std::uint8_t, 2>{sim::Stc89leIdByte0, 0x52});
    vp->ClearSocket();
    sim::Place(*vp, chip);
    Start(*w, "STC516X2 " + std::to_string(row) + id, "STC: STC89LE52AD/X2");
    return chip;
  }
  std::string Text() const { return w->Msg->text().toStdString(); }
  // Returns the index of part's first occurrence in all, or -1. An empty part matches at 0.
  static long Find(const Texts& all, const Texts& part) {
    const auto at = std::search(all.begin(), all.end(), part.begin(), part.end());
    return at == all.end() ? -1 : at - all.begin();
  }
  static long Count(const Texts& all, const std::string& text) { return std::count(all.begin(), all.end(), text); }
  // What follows the entry in a handler's trace.
  Texts AfterEntry(const Texts& all) const {
    // These are the last five texts of the entry stream shown in
    // EntryAddressReadAndProgramStreams. Without them, the whole trace is returned.
    const Texts tail{High(21), High(3), "0e 15 28 00", "1b", "08 28"};
    const long at = Find(all, tail);
    return at < 0 ? all : Texts(all.begin() + at + static_cast<long>(tail.size()), all.end());
  }
  // Eight pin texts put address bits 8 to 15 on socket pins 10 to 17. The low byte then goes out
  // as "21 xx" with a pulse on pin 8. For 0x1234, the high byte 0x12 sets pins 11 and 14 and
  // clears the rest, then "21 34" follows.
  static Texts Address(int a) {
    Texts t;
    for (int k = 0; k < 8; ++k) t.push_back(test::Pin(a & (0x100 << k), 10 + k));
    char data[8];
    std::snprintf(data, sizeof data, "21 %02x", a & 0xFF);
    t.insert(t.end(), {data, High(8), Low(8)});
    return t;
  }
  // The data byte goes on the bus, and pin 27 is raised for three "18" texts, then lowered.
  // ModelRefusesShortPulses shows that a single "18" is too short.
  static Texts Program(const char* data) { return {std::string("21 ") + data, High(27), "18", "18", "18", Low(27)}; }
  // Compares the first size cells with DataBuffer and stops at the first difference.
  bool ChipHoldsBuffer(int size) const {
    for (int a = 0; a < size; ++a)
      if (chip->cells[static_cast<std::size_t>(a)] != DataBuffer[a]) return false;
    return true;
  }

  std::unique_ptr<TStc516x2ad> w;
  std::shared_ptr<sim::Stc89leChip> chip;
};

TEST_F(Stc89leTest, RegisteredUnderItsKeyWithItsRowsAndForm) {
  ASSERT_TRUE(FamilyWindowBuilt("STC516X2"));
  TFamilyForm* form = FamilyWindowFor("STC516X2");
  ASSERT_NE(dynamic_cast<TStc516x2ad*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowCount(), 7);
  EXPECT_EQ(form->DeviceRowName(1), "1:STC89LE51AD/X2   4K");
  EXPECT_EQ(form->DeviceRowName(6), "6:STC89LE516X2   64K");
  DestroyFamilyWindows();
  // The ISP combo has 17 items and starts on index 0.
  EXPECT_EQ(w->ComboBox1->count(), 17);
  EXPECT_EQ(w->ComboBox1->currentIndex(), 0);
  EXPECT_EQ(w->ComboBox1->currentText().toStdString(), "No (0.0KB)");
  EXPECT_FALSE(w->CheckBox2->isChecked());
  EXPECT_EQ(w->Button2->text().toStdString(), "Read Opt");
  EXPECT_EQ(w->Button3->text().toStdString(), "ID");
  EXPECT_EQ(w->Secrity->text().toStdString(), "Option");
}

// The entry, the latched address, one byte read and one byte programmed.
TEST_F(Stc89leTest, EntryAddressReadAndProgramStreams) {
  Open();
  EXPECT_EQ(Queued([this] { w->EnterProgramMode(); }),
            (Texts{"0e 16 14 00", "09 14", "0e 1a 28 00", "0e 15 00 00", "1b", "0e 17 00 00", "0e 1a 12 00",
                   "0e 1b 13 00", "10 ff", Low(19), Low(31), Low(29), High(30), High(9), High(28), High(27), High(26),
                   Low(24), Low(23), Low(22), High(21), High(3), "0e 15 28 00", "1b", "08 28"}));
  EXPECT_EQ(Queued([this] { w->SetAddress(0x1234); }),
            (Texts{Low(10), High(11), Low(12), Low(13), High(14), Low(15), Low(16), Low(17), "21 34", High(8), Low(8)}));
  // A single read raises pin 25, latches the address, then brackets the "22" reply text with pin
  // 25 low and high, between two bus-mode texts.
  EXPECT_EQ(Queued([this] { w->ReadByteAt(0x1234); }),
            test::Mcs51WindowTest::Join(
                {{"0e 19 0f 00", High(25)}, Address(0x1234), {"0e 19 07 00", Low(25), "22", High(25)}}));
  EXPECT_EQ(Queued([this] { w->ProgramByte(0x5A); }), Program("5a"));
}

// One 64-byte chunk: the chunk's address, then every byte latched and
// strobed on its own, the two filler bytes, one reply.
TEST_F(Stc89leTest, OneChunkRead) {
  Open();
  // Each cell in the chunk holds i * 3, so a byte read at the wrong place shows up.
  for (int i = 0; i < 64; ++i) chip->cells[static_cast<std::size_t>(0x40 + i)] = static_cast<std::uint8_t>(i * 3);
  std::fill(DataBuffer, DataBuffer + 0x2000, 0xFF);
  // With the window ending at 0x40, Read covers the chunks at 0 and 0x40: 2 chunks of 64 bytes
  // give 128 "22" texts.
  FileWin->SetLastAddress(0x40);
  vp->ClearTrace();
  w->ReadRom();
  EXPECT_EQ(Text(), "OK");
  Texts chunk = test::Mcs51WindowTest::Join({{"0e 19 0f 00", High(25)}, Address(0x40)});
  for (int i = 0; i < 64; ++i) {
    char data[8];
    std::snprintf(data, sizeof data, "21 %02x", 0x40 + i);
    // Per byte, only the low address byte is latched again; the high pins keep the chunk's value.
    chunk.insert(chunk.end(), {"0e 19 0f 00", data, High(8), Low(8), "0e 19 07 00", Low(25), "22", High(25)});
  }
  chunk.push_back("07");
  const Texts all = vp->CommandTexts();
  EXPECT_GE(Find(all, chunk), 0);
  EXPECT_EQ(Count(all, "22"), 128);  // the chunks at 0 and 40h, no further
  // The two "00" fillers appear only in the trace that includes fillers, after the last strobe and
  // before "07".
  const Texts withFillers = vp->CommandTexts(true);
  EXPECT_GE(Find(withFillers, {"22", High(25), "00", "00", "07"}), 0);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(DataBuffer[0x40 + i], i * 3) << i;
}

TEST_F(Stc89leTest, EraseAndOptionStreams) {
  Open();
  chip->cells[5] = 0x00;
  chip->options = {0x00, 0x00};
  vp->ClearTrace();
  w->EraseClick();
  Texts erase = test::Mcs51WindowTest::Join(
      {CurrentCheck(),
       {"0e 19 ff 00", High(28), Low(27), Low(26), High(25), Low(24), High(23), High(22), High(21), High(3), High(7),
        Low(21)}});
  // The erase holds pin 21 low for 30 waits; ModelRefusesShortPulses shows that 20 do not erase.
  erase.insert(erase.end(), 30, "1b");
  erase.insert(erase.end(), {Low(23), "19", High(21), "0e 15 00 00", "1b"});
  EXPECT_EQ(AfterEntry(Trace()), erase);
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->cells[5], 0xFF);

  vp->ClearTrace();
  w->SecrityClick();
  // Option writes the form's defaults, 0xFC at address 0 and 0xFF at address 1, each as Address
  // plus Program.
  EXPECT_EQ(AfterEntry(Trace()),
            test::Mcs51WindowTest::Join({CurrentCheck(),
                                         {"0e 19 0f 00", High(28), Low(27), Low(26), High(25), High(24), Low(23),
                                          Low(22), Low(21), High(3), High(7)},
                                         Address(0),
                                         Program("fc"),
                                         Address(1),
                                         Program("ff"),
                                         {"0e 15 00 00", "1b"}}));
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(chip->options, (std::array<std::uint8_t, 2>{0xFC, 0xFF}));
}

// Option byte 0 takes the low four bits of the selected item's index.
TEST_F(Stc89leTest, OptionBytesFromTheBoxesAndTheIspItem) {
  struct Case {
    int item;
    bool lock, encrypt, movc, hwIsp, sixClock;
    std::uint8_t first, second;
  } cases[] = {{0, true, true, false, false, false, 0xFC, 0xFF},    // "No (0.0KB)": 1111
               {16, true, true, false, false, false, 0xFC, 0xFF},   // " ": 1111 as well
               {15, true, true, false, false, false, 0x0C, 0xFF},   // "0E000 to 0FFFF(9.0K)": 0000
               {1, false, false, true, true, true, 0xE3, 0xFB}};
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Each case sets the item and all five boxes, and resets the model's bytes to 0xFF, so the
    // written pair comes from this case alone.
    w->ComboBox1->setCurrentIndex(c.item);
    w->CheckBox6->setChecked(c.lock);
    w->CheckBox7->setChecked(c.encrypt);
    w->CheckBox8->setChecked(c.movc);
    w->CheckBox9->setChecked(c.hwIsp);
    w->CheckBox10->setChecked(c.sixClock);
    chip->options = {0xFF, 0xFF};
    w->SecrityClick();
    EXPECT_EQ(chip->options, (std::array<std::uint8_t, 2>{c.first, c.second}));
  }
}

// Read Opt shows what the chip holds and selects it, so that Option writes it back.
TEST_F(Stc89leTest, ReadOptSelectsWhatItShows) {
  Open();
  chip->options = {0x5A, 0xFB};
  // Index 3 is selected first, so the check shows that Read Opt moves the selection to the item
  // that matches the chip's byte.
  w->ComboBox1->setCurrentIndex(3);
  w->Button2Click();
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(w->ComboBox1->currentIndex(), 10);
  EXPECT_EQ(w->ComboBox1->currentText().toStdString(), "0EA00 to 0FFFF(5.5K)");
  EXPECT_TRUE(w->CheckBox6->isChecked());
  EXPECT_FALSE(w->CheckBox7->isChecked());
  EXPECT_TRUE(w->CheckBox8->isChecked());
  EXPECT_FALSE(w->CheckBox9->isChecked());
  EXPECT_TRUE(w->CheckBox10->isChecked());
  // VCC is off once the read ends.
  EXPECT_EQ(vp->VccPin(), 0);
  chip->options = {0xFF, 0xFF};
  w->SecrityClick();
  // What Read Opt selected goes back unchanged as {0x5A, 0xFB}.
  EXPECT_EQ(chip->options, (std::array<std::uint8_t, 2>{0x5A, 0xFB}));
}

// Program → Verify → Read; Program writes the whole row whatever the buffer
// window's end, Read and Verify stop there.
TEST_F(Stc89leTest, RoundTripAndTheBounds) {
  Open();
  w->EraseClick();
  w->BlankClick();
  EXPECT_EQ(Text(), "OK!");
  Pattern(0x2000);
  // Program ignores this end and writes all 0x2000 bytes.
  FileWin->SetLastAddress(0x100);
  w->WriteClick();
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(chip->programmed, 0x2000);
  EXPECT_EQ(chip->shortPulses, 0);
  EXPECT_TRUE(ChipHoldsBuffer(0x2000));
  vp->ClearTrace();
  w->VerifyClick();
  EXPECT_EQ(Text(), "OK!");
  EXPECT_EQ(OpAbort, 0);
  // Verify stops at the chunk that holds 0x100. The chunks at 0, 0x40, 0x80, 0xC0 and 0x100 give 5
  // * 64 reply texts.
  EXPECT_EQ(Count(vp->CommandTexts(), "22"), 5 * 64);

  // The window's end goes back to the full row, so Read restores the whole zeroed image.
  FileWin->SetLastAddress(0x1FFF);
  std::vector<unsigned char> image(DataBuffer, DataBuffer + 0x2000);
  std::fill(DataBuffer, DataBuffer + 0x2000, 0x00);
  w->ReadRom();
  EXPECT_EQ(Text(), "OK");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));

  chip->cells[0x1ABC] ^= 0x10;
  w->VerifyClick();
  EXPECT_EQ(Text(), "Verify error！");
  EXPECT_EQ(OpAbort, 1);
  // The failing address goes into Edit6 as four lowercase hex digits, and VCC is off afterwards.
  EXPECT_EQ(w->Edit6->text().toStdString(), "1abc");
  EXPECT_EQ(vp->VccPin(), 0);
  w->BlankClick();
  EXPECT_EQ(Text(), "Error!");
  // Blank stops at the first byte that is not erased, here address 0 of the written pattern.
  EXPECT_EQ(w->Edit6->text().toStdString(), "0000");
}

// Program reads the ID and refuses a part that does not match without asking;
// the refusal stops Run.
TEST_F(Stc89leTest, ProgramRefusesAWrongIdWithoutAQuestion) {
  // Run's count is read from MainForm->Edit1, so a main form is created first.
  new TMainForm;
  // The entry expects 0x53 as the second ID byte, while the model answers 0x52. IDClick shows both
  // bytes as read.
  Open(2, 0x2000, " #d2,53,00,00");
  w->IDClick();
  EXPECT_EQ(Text(), "ID: d2,52");
  EXPECT_EQ(ReadIdBytes[2], 0);
  Pattern(0x2000);
  dialogs.Clear();
  const QString counted = MainForm->Edit1->text();
  w->Button1Click();
  EXPECT_EQ(Text(), "Bad ID!");
  EXPECT_EQ(OpAbort, 1);
  // The refusal shows no dialog, programs nothing, leaves the option bytes erased and the counter
  // unchanged.
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(chip->programmed, 0);
  EXPECT_EQ(chip->options, (std::array<std::uint8_t, 2>{0xFF, 0xFF}));
  EXPECT_EQ(MainForm->Edit1->text(), counted);

  // The same part under an entry that expects 0x52 is programmed.
  Open(2, 0x2000, " #d2,52,00,00");
  w->WriteClick();
  EXPECT_EQ(Text(), "OK");
  EXPECT_TRUE(ChipHoldsBuffer(0x2000));
}

// Run with "Auto run": every pass waits for a chip with the package's mask.
TEST_F(Stc89leTest, RunWithAutoRunProgramsAndCounts) {
  new TMainForm;
  Open();
  // Cell 0x10 starts at 0, so the pass ends holding the buffer only if Run erases before
  // programming.
  chip->cells[0x10] = 0x00;
  Pattern(0x2000);
  settings.autoRun = true;
  // The answers {1, 0} give two waits. The option bytes end at the form's defaults, as in
  // EraseAndOptionStreams.
  settings.answers = {1, 0};
  settings.waits = 0;
  const QString counted = MainForm->Edit1->text();
  w->Button1Click();
  settings.autoRun = false;
  EXPECT_EQ(Text(), "OK");
  EXPECT_NE(MainForm->Edit1->text(), counted);
  EXPECT_EQ(settings.waits, 2);
  EXPECT_EQ(settings.waitMask, 0xFFFFFFFFFFull);
  EXPECT_TRUE(ChipHoldsBuffer(0x2000));
  EXPECT_EQ(chip->options, (std::array<std::uint8_t, 2>{0xFC, 0xFF}));
}

// Too short an erase or program pulse leaves the part as it was.
TEST_F(Stc89leTest, ModelRefusesShortPulses) {
  Open();
  chip->cells[0] = 0x00;
  w->EnterProgramMode();
  Ep3->SetBusMode(255);
  w->SetModePins(TStc516x2ad::ChipErase);
  Ep3->PinLow(21);
  // Only 20 waits with pin 21 low, against the 30 of Erase, so the cell keeps its 0.
  for (int i = 0; i < 20; ++i) Ep3->Pause10ms();
  Ep3->PinHigh(21);
  UsbFlush();
  EXPECT_EQ(chip->cells[0], 0x00);
  EXPECT_EQ(chip->erases, 0);

  Ep3->SetBusMode(15);
  w->SetModePins(TStc516x2ad::ProgramCode);
  w->SetAddress(0x10);
  UsbPut2(0x21, 0x00);
  Ep3->PinHigh(27);
  // A single "18" instead of Program's three. Together the two refused pulses leave shortPulses at
  // 2.
  UsbPut1(0x18);
  Ep3->PinLow(27);
  UsbFlush();
  EXPECT_EQ(chip->cells[0x10], 0xFF);
  EXPECT_EQ(chip->shortPulses, 2);
}

}  // namespace
