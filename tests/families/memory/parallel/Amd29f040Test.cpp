// TAMD29f040x on the virtual programmer: its start, its command streams, and
// Program -> Verify -> Read round trips through its handlers.
#include <QCheckBox>
#include <QListWidget>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <random>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "buffer/IntelHex.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/TypeDlg.h"
#include "families/memory/parallel/Amd29f040.h"
#include "link/LinkGlobals.h"
#include "sim/SocketChips.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "support/ParamName.h"

namespace {

class Amd29f040Test : public test::ParallelWindowTest {
 protected:
  void SetUp() override {
    ParallelWindowTest::SetUp();
    // SetUp of the base class runs first, so the virtual programmer `vp` and the shared globals
    // exist before the window is built; each test gets a fresh window.
    w = std::make_unique<TAMD29f040x>();
  }
  void TearDown() override {
    // The window is released before the base TearDown runs, which is the reverse of the order
    // SetUp used.
    w.reset();
    ParallelWindowTest::TearDown();
  }
  // Everything sent, after sending what is still queued.
  std::vector<std::string> Trace() const {
    UsbFlush();
    return vp->CommandTexts();
  }
  // The commands from the first occurrence of `from` on.
  std::vector<std::string> From(const std::string& from) const {
    const auto all = Trace();
    // If `from` is never sent, `find` returns `end` and the result is empty. Tests that index into
    // the result first check its size with ASSERT_GE.
    auto it = std::find(all.begin(), all.end(), from);
    return std::vector<std::string>(it, all.end());
  }
  std::unique_ptr<TAMD29f040x> w;
};

TEST_F(Amd29f040Test, TheDispatcherFindsTheWindowByItsKey) {
  // The key lookup is case sensitive: the same name in lower case builds no window.
  EXPECT_TRUE(FamilyWindowBuilt("AMD29f040"));
  EXPECT_FALSE(FamilyWindowBuilt("amd29f040"));
  TFamilyForm* form = FamilyWindowFor("AMD29f040");
  ASSERT_NE(dynamic_cast<TAMD29f040x*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowCount(), 12);
  // The global `AMD29f040x` pointer is the very window the dispatcher returned, not a second
  // instance.
  EXPECT_EQ(AMD29f040x, form);
  // The dispatcher's windows are destroyed here so they do not outlive this test.
  DestroyFamilyWindows();
}

TEST_F(Amd29f040Test, StartReadiesProgrammerBufferAndWindow) {
  // The entry text is the family key, then the row number, then optional `key=value` options such
  // as `vcc=` and `upr=` used below.
  Choose("AMD29f040 5");
  // Edit1 shows this offset in hex without leading zeros, so 0x10 appears as "10".
  w->BufferStart = 0x10;
  w->StartSession();
  EXPECT_EQ(w->Message->text().toStdString(), "OK ");
  EXPECT_EQ(w->windowTitle().toStdString(), "AMD 29F010/020/040");
  ASSERT_NE(FileWin, nullptr);
  // For row 5 both the file window's last address and DataLength become 0x7FFFF, one less than 512
  // KiB. Edit3 shows that value in lower-case hex.
  EXPECT_EQ(FileWin->LastAddress, 0x7FFFF);
  EXPECT_EQ(w->DataLength, 0x7FFFF);
  EXPECT_EQ(w->Edit1->text(), "10");
  EXPECT_EQ(w->Edit3->text(), "7ffff");
  // With no `upr=` option, UnprotectMode is 0, and both the unprotect button and Button2, the
  // protect handler, stay disabled.
  EXPECT_FALSE(w->UnProtectChip->isEnabled());
  EXPECT_FALSE(w->Button2->isEnabled());
  // StartSession only sets supply levels and the ground pin. The VCC and VPP pins are switched
  // later, by each operation.
  EXPECT_EQ(vp->GndPin(), 20);
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(vp->VppMv(), 12000);
  EXPECT_EQ(vp->VccPin(), 0);  // levels only: no pin carries a supply yet
  EXPECT_EQ(vp->VppPin(), 0);
  // The bitstream is loaded exactly once, from the BLib2 folder under appDir.
  EXPECT_EQ(vp->loads, 1);
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/vela3100.bit");
}

TEST_F(Amd29f040Test, VccAndUnprotectModeComeFromTheEntry) {
  // `vcc=3300` replaces the 5000 mV default, and `upr=2` enables both the unprotect and protect
  // buttons.
  Choose("AMD29f040 5 vcc=3300 upr=2");
  w->StartSession();
  EXPECT_EQ(vp->VccMv(), 3300);
  EXPECT_EQ(w->UnprotectMode, 2);
  EXPECT_TRUE(w->UnProtectChip->isEnabled());
  EXPECT_TRUE(w->Button2->isEnabled());
  // `vcc=0` falls back to 5000 mV rather than giving zero volts. Leaving out `upr=` resets
  // UnprotectMode to 0, so nothing from the previous session carries over.
  Choose("AMD29f040 5 vcc=0");
  w->StartSession();
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(w->UnprotectMode, 0);
  EXPECT_FALSE(w->UnProtectChip->isEnabled());
}

// Three JEDEC cycles, the address, the data on port 2, the strobe, three fillers.
TEST_F(Amd29f040Test, ProgramByteStepStream) {
  Start(*w, "AMD29f040 5");
  InsertFlash(*w);
  DataBuffer[0x10] = 0x5A;
  DataBuffer[0x11] = 0xC3;
  w->BufferStart = 0x10;
  w->DeviceStart = 0x10;
  // DataLength is the last offset, counted inclusively. So 1 writes two bytes, 0x10 and 0x11, and
  // 0 writes one byte.
  w->DataLength = 1;
  w->WriteClick();
  // The trace is cut at the first unlock cycle, which skips the session's fixed opening commands.
  const auto stream = From("29 aa");
  // One byte takes 18 commands: the data command "12 5a" sits at index 16 and the strobe "2b" at
  // index 17.
  const std::vector<std::string> step = {"29 aa", "2a 55", "29 a0", "11 08", "09 1f", "09 1e", "09 1b", "09 1d",
                                         "09 08", "09 20", "09 21", "09 07", "09 06", "09 22", "09 05", "08 23",
                                         "12 5a", "2b"};
  // Two full steps must be present before indexing, or the checks below would read past the end.
  ASSERT_GE(stream.size(), 2 * step.size());
  EXPECT_EQ(std::vector<std::string>(stream.begin(), stream.begin() + static_cast<long>(step.size())), step);
  // The second byte follows at once: only the two requested bytes are written.
  EXPECT_EQ(stream[step.size()], "29 aa");
  // The second byte's step starts at index 18, so its data command sits at 18 + 16 = 34 and
  // carries DataBuffer[0x11] = 0xC3.
  EXPECT_EQ(stream[step.size() + 16], "12 c3");
  // One strobe per byte gives exactly two, so nothing beyond DataLength is written.
  EXPECT_EQ(std::count(stream.begin(), stream.end(), "2b"), 2);
  // The fillers follow each strobe as they were sent.
  const auto& block = vp->transfers;
  bool found = false;
  for (const auto& t : block) {
    // The raw transfer bytes are searched as one hex string. "12c32b000000" matches only when the
    // data command, the strobe and three zero bytes lie next to each other in one transfer.
    const std::string hex = sim::Hex(t.data.data(), t.data.size());
    if (hex.find("12c32b000000") != std::string::npos) found = true;
  }
  EXPECT_TRUE(found);
  // Program reports success with "OK!", while Erase, Blank and Verify use "OK".
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
}

TEST_F(Amd29f040Test, ProgramOpensWithCurrentCheckAndEndsWithSuppliesOff) {
  Start(*w, "AMD29f040 5");
  InsertFlash(*w);
  w->DataLength = 0;  // the one byte at DeviceStart, as Verify compares it
  w->WriteClick();
  const auto all = Trace();
  // The first nine commands are a fixed opening, sent before any byte is programmed.
  const std::vector<std::string> head = {"0e 15 24 00", "1b", "08 24", "1a", "0e 1f 00 00", "07", "0e 19 0f 00",
                                         "09 1a", "08 1c"};
  // The last four commands close the session, and nothing is sent after them.
  const std::vector<std::string> tail = {"0e 15 00 00", "1b", "09 1c", "09 1a"};
  ASSERT_GE(all.size(), head.size() + tail.size());
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(head.size())), head);
  EXPECT_EQ(std::vector<std::string>(all.end() - static_cast<long>(tail.size()), all.end()), tail);
  // With DataLength 0, only one strobe is sent.
  EXPECT_EQ(std::count(all.begin(), all.end(), "2b"), 1);
}

TEST_F(Amd29f040Test, EraseStreamWithoutUnprotect) {
  Start(*w, "AMD29f040 5");
  auto chip = InsertFlash(*w);
  // One cell is cleared so the erase has a visible effect: afterwards it must read 0xFF.
  chip->cells[0x1234] = 0x00;
  // `elapsedUs` is the programmer's simulated clock. The erase must advance it by at least
  // 3,000,000 µs.
  const long long before = vp->elapsedUs;
  w->EraseClick();
  const auto all = Trace();
  // Mode 0: only the closing steps of the unprotect, then the erase.
  const std::vector<std::string> head = {"0e 14 00 00", "0e 15 00 00", "1b", "09 24", "0e 15 00 00", "1b"};
  ASSERT_GE(all.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(head.size())), head);
  EXPECT_EQ(std::count(all.begin(), all.end(), "09 01"), 1);  // all pins low once
  EXPECT_EQ(std::count(all.begin(), all.end(), "08 28"), 1);  // and high once
  // This tail runs from the opening that Program also uses to the six-cycle erase command: aa, 55,
  // 80, aa, 55, 10 at the addresses shown.
  std::vector<std::string> tail = {"0e 15 24 00", "1b",    "08 24", "1a",    "0e 1f 00 00", "07",
                                   "08 23",       "0e 19 0f 00",    "11 00", "09 1f", "09 1e", "09 1b",
                                   "09 1d",       "09 08", "09 20", "09 21", "09 07", "09 06", "09 22",
                                   "09 05",       "08 23", "0e 19 0f 00",    "08 1c", "09 1a", "29 aa",
                                   "2a 55",       "29 80", "29 aa", "2a 55", "29 10"};
  // Thirty "1c" commands follow the erase command, one for each progress step checked below.
  for (int i = 0; i < 30; ++i) tail.push_back("1c");
  tail.insert(tail.end(), {"0e 15 00 00", "1b"});
  EXPECT_EQ(From("0e 15 24 00"), tail);
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->cells[0x1234], 0xFF);
  EXPECT_GE(vp->elapsedUs - before, 3'000'000);
  // The bar's maximum is 30 and it ends at 29, one less than the number of "1c" commands.
  EXPECT_EQ(w->RdBar->maximum(), 30);
  EXPECT_EQ(w->RdBar->value(), 29);
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
}

TEST_F(Amd29f040Test, EraseUnprotectsFirstInTheEntrysMode) {
  Start(*w, "AMD29f040 5 upr=1");
  InsertFlash(*w);
  w->EraseClick();
  const auto all = Trace();
  // Every command of the mode 1 sequence must come before the erase command. The prefix check
  // below compares it from the very start of the trace.
  const auto erase = std::find(all.begin(), all.end(), "29 80");
  ASSERT_NE(erase, all.end());
  // Mode 1: address 0x20, VCC pin low then VCC on, 12 V routed to WE# and OE#,
  // two CE# pulses of one 100 ms pause each, then supplies off.
  const std::vector<std::string> mode1 = {"11 04", "09 1f", "09 1e", "09 1b", "09 1d", "09 08", "09 20", "09 21",
                                          "09 07", "09 06", "09 22", "09 05", "08 23", "09 24", "0e 15 24 00", "1b",
                                          "08 24", "1a", "0e 1f 00 00", "07", "09 1c", "08 1a", "0e 14 23 00", "1a",
                                          "0e 14 1c 00", "09 1a", "1c", "08 1a", "1c", "09 1a", "1c", "08 1a", "1c",
                                          "0e 14 00 00", "0e 15 00 00", "1b", "09 24"};
  ASSERT_GE(all.size(), mode1.size());
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(mode1.size())), mode1);
}

TEST_F(Amd29f040Test, UnprotectModeTwoPulsesOnceWithVppOnA9) {
  Start(*w, "AMD29f040 5 upr=2");
  w->UnProtectChipClick();
  // No chip is inserted. The mode 2 sequence is taken from its first data command "12 00" and
  // compared all the way to the end of the trace.
  const auto all = From("12 00");
  const std::vector<std::string> expected = {"12 00", "09 1a", "0e 15 24 00", "1b", "08 24", "08 1e", "0e 14 1e 00",
                                             "09 1c", "09 1a", "1b", "08 1a", "1b", "0e 14 00 00", "0e 15 00 00",
                                             "1b", "09 24"};
  EXPECT_EQ(all, expected);
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
}

TEST_F(Amd29f040Test, UnprotectModeThreeStrobesWeWithVppOnA9OeAndCe) {
  Start(*w, "AMD29f040 5 upr=3");
  w->UnProtectChipClick();
  // Mode 3 starts from "12 ff" instead of "12 00". Its sequence differs from mode 2 after "0e 14
  // 1e 00".
  EXPECT_EQ(From("12 ff"), (std::vector<std::string>{"12 ff", "09 1a", "0e 15 24 00", "1b", "08 24", "08 1e",
                                                     "0e 14 1e 00", "0e 14 1c 00", "09 1a", "0e 14 1a 00", "09 23",
                                                     "1b", "08 23", "1b", "0e 14 00 00", "0e 15 00 00", "1b",
                                                     "09 24"}));
}

TEST_F(Amd29f040Test, ProtectPulsesWeInModeOneOnlyAndWritesNoText) {
  Start(*w, "AMD29f040 5 upr=1");
  w->Message->setText("before");
  // In mode 1 Button2 sends its pulse sequence but leaves Message untouched, so the text set just
  // before survives.
  w->Button2Click();
  EXPECT_EQ(From("0e 15 24 00"),
            (std::vector<std::string>{"0e 15 24 00", "1b", "08 24", "1a", "0e 1f 00 00", "07", "08 23", "09 1a",
                                      "0e 14 1e 00", "0e 14 1c 00", "09 23", "08 23", "1b", "0e 14 00 00",
                                      "0e 15 00 00", "1b"}));
  EXPECT_EQ(w->Message->text().toStdString(), "before");
  Start(*w, "AMD29f040 5 upr=2");
  w->Button2Click();
  // In mode 2 the whole trace is only these four closing commands: Button2 drives no pulse in this
  // mode.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"1b", "0e 14 00 00", "0e 15 00 00", "1b"}));
}

TEST_F(Amd29f040Test, OverCurrentDuringUnprotectStopsTheErase) {
  Start(*w, "AMD29f040 5 upr=1");
  auto chip = InsertFlash(*w);
  chip->cells[0] = 0;
  // Over-current is injected before the erase. The unprotect stage stops the operation with a
  // dialog and OpAbort = 1, sends no unlock cycle and no "1c", and leaves the chip unerased.
  vp->faults.overCurrent = true;
  w->EraseClick();
  EXPECT_EQ(dialogs.LastText(), "Out of current!");
  EXPECT_EQ(OpAbort, 1);
  const auto all = vp->CommandTexts();
  EXPECT_EQ(std::count(all.begin(), all.end(), "29 aa"), 0);
  EXPECT_EQ(std::count(all.begin(), all.end(), "1c"), 0);
  EXPECT_EQ(chip->erases, 0);
  // Message must not be left showing the erase-in-progress text.
  EXPECT_NE(w->Message->text().toStdString(), "Erase...");
}

// Each chip BURNIX_SOCKET places answers its own codes: a 29F010 does not
// pass for a 29F040 until Verify.
TEST_F(Amd29f040Test, EachPlacedChipAnswersItsOwnDeviceCode) {
  // Each case pairs a socket chip with the row it is chosen under and the identification text
  // expected.
  const struct {
    const char* chip;
    int row;
    const char* text;
  } cases[] = {{"29f010", 3, "MFG:01, Device:20, Protect:00"},
               {"29f040", 5, "MFG:01, Device:a4, Protect:00"},
               {"29f002t", 8, "MFG:01, Device:b0, Protect:01"},
               {"29f002b", 9, "MFG:01, Device:34, Protect:01"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    Start(*w, "AMD29f040 " + std::to_string(c.row));
    // The socket is emptied first, so only this case's chip answers.
    vp->ClearSocket();
    ASSERT_TRUE(sim::InsertSocketChip(*vp, c.chip));
    w->MFGClick();
    // The codes are shown as two lower-case hex digits each, and the protect code follows the
    // device code.
    EXPECT_EQ(w->Message->text().toStdString(), c.text);
  }
}

TEST_F(Amd29f040Test, IdTextFromTheVirtualChip) {
  Start(*w, "AMD29f040 5");
  auto chip = InsertFlash(*w);
  // The identification codes are set directly on the virtual chip, independent of its cells.
  chip->mfrCode = 0x01;
  chip->deviceCode = 0xA4;
  chip->protectCode = 0x00;
  w->MFGClick();
  EXPECT_EQ(w->Message->text().toStdString(), "MFG:01, Device:a4, Protect:00");
  // After reading the codes, both supply pins are switched off again.
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
  // Without 12 V on A9 the chip would answer its cells instead.
  const auto all = vp->CommandTexts();
  EXPECT_NE(std::find(all.begin(), all.end(), "0e 14 1e 00"), all.end());
}

TEST_F(Amd29f040Test, VerifyMismatchUsesTheWindowsText) {
  Start(*w, "AMD29f040 5");
  InsertFlash(*w);
  // The whole 512 KiB buffer is set to 0xFF, and one byte at 0x10 is changed. Verify stops at that
  // first mismatch: a six-digit hex address, then the file byte and the device byte.
  std::memset(DataBuffer, 0xFF, 0x80000);
  DataBuffer[0x10] = 0x55;
  w->VerifyClick();
  EXPECT_EQ(w->Message->text().toStdString(), "000010:Error of (file=55,device=ff)");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(Amd29f040Test, ContactCheckRunsOnlyForRowsWithAMask) {
  // `detectPins` turns on the contact check. Row 1 sends no "0b 16" command, while row 5 sends it
  // once.
  settings.detectPins = true;
  Start(*w, "AMD29f040 1");
  InsertFlash(*w);
  w->BlankClick();
  auto all = vp->CommandTexts();
  EXPECT_EQ(std::count(all.begin(), all.end(), "0b 16"), 0);
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
  Start(*w, "AMD29f040 5");
  // The socket is emptied so the chip inserted for row 1 does not stay in place.
  vp->ClearSocket();
  InsertFlash(*w);
  w->BlankClick();
  all = vp->CommandTexts();
  EXPECT_EQ(std::count(all.begin(), all.end(), "0b 16"), 1);
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
}

TEST_F(Amd29f040Test, NoChipInTheSocketStopsAtTheContactCheck) {
  // No chip is inserted, so the contact check stops Write with a dialog whose text ends in a
  // newline. It sets OpAbort and sends no unlock cycle.
  settings.detectPins = true;
  Start(*w, "AMD29f040 5");
  w->WriteClick();
  EXPECT_EQ(dialogs.LastText(), "No chip placed!\n");
  EXPECT_EQ(OpAbort, 1);
  const auto all = vp->CommandTexts();
  EXPECT_EQ(std::count(all.begin(), all.end(), "29 aa"), 0);
}

// What a user does: choose the device in the device list, load a HEX file,
// then Erase, Blank, Program, Verify and Read in the window that the choice
// opened.
TEST_F(Amd29f040Test, ChosenInTheDeviceListAndWorkedEndToEnd) {
  new TMainForm;
  TTypeDlg dlg(nullptr, TMainMirror{});
  dlg.RadioGroup1->SetItemIndex(1);  // "FLASH/EE"
  dlg.Radio1OnClick();
  const auto amd = dlg.ListBox1->findItems("AMD", Qt::MatchExactly);
  ASSERT_FALSE(amd.isEmpty());
  dlg.ListBox1->setCurrentItem(amd.first());
  // The mouse-up on the maker list is what fills ListBox2, so the device search below depends on
  // it.
  dlg.OnMouseUp();
  const auto device = dlg.ListBox2->findItems("AM29F040", Qt::MatchExactly);
  ASSERT_FALSE(device.isEmpty());
  dlg.ListBox2->setCurrentItem(device.first());
  dlg.OKBtnClick();
  auto* win = dynamic_cast<TAMD29f040x*>(ExistingFamilyWindow("AMD29f040"));
  ASSERT_NE(win, nullptr);
  EXPECT_TRUE(win->isVisible());
  // AM29F040 in the list maps to row 5, the row the other tests choose by hand.
  EXPECT_EQ(SelectedDeviceIndex, 5);
  EXPECT_EQ(win->Record().Name, std::string("AM29f040"));
  EXPECT_EQ(win->Message->text().toStdString(), "OK ");

  std::vector<unsigned char> image(0x80000);
  // Bytes vary both within and across 512-byte blocks. For example, i = 0x200 gives 0xE00 + 1,
  // whose low byte is 0x01, not the 0x00 at i = 0.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
  // The HEX text covers addresses 0 through 0x7FFFF, the whole image.
  MainForm->FileName = WriteFile("image.hex", FormatIntelHex(image.data(), 0x7FFFF));
  MainForm->LoadHexFile();
  ASSERT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));

  // A full-chip run sends too many commands to keep them, so only the transfers are recorded.
  vp->keepCommands = false;
  auto chip = InsertFlash(*win);
  // All cells start at 0x00, so Blank can only pass if the erase really cleared the chip.
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  win->EraseClick();
  EXPECT_EQ(chip->erases, 1);
  win->BlankClick();
  EXPECT_EQ(win->Message->text().toStdString(), "OK");
  win->WriteClick();
  EXPECT_EQ(win->Message->text().toStdString(), "OK!");
  win->VerifyClick();
  EXPECT_EQ(win->Message->text().toStdString(), "OK");
  // The buffer is reset to 0xFF, so only Read can bring the image back into it.
  std::memset(DataBuffer, 0xFF, 0x80000);
  win->ReadClick();
  EXPECT_EQ(win->Message->text().toStdString(), "OK!");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  EXPECT_EQ(OpAbort, 0);
  DestroyFamilyWindows();
}

// The parameter is the device row, and each row runs the whole round trip.
class RoundTripTest : public Amd29f040Test, public ::testing::WithParamInterface<int> {};

// A HEX image through the window's own handlers: Erase, Blank, Program, Verify,
// then Read into a cleared buffer gives the image back.
TEST_P(RoundTripTest, ProgramVerifyReadThroughTheHandlers) {
  new TMainForm;
  settings.detectPins = true;
  vp->keepCommands = false;  // millions of commands: keep the transfers only
  Start(*w, "AMD29f040 " + std::to_string(GetParam()));
  auto chip = InsertFlash(*w);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);  // a used chip
  // The image size comes from the chosen row's record, so rows 1 and 5 test different chip sizes.
  const int size = w->Record().LastAddress + 1;
  // The generator is seeded with the row number, so each row gets a different image that repeats
  // from run to run.
  std::mt19937 random(static_cast<unsigned>(GetParam()));
  std::vector<unsigned char> image(static_cast<std::size_t>(size));
  for (auto& b : image) b = static_cast<unsigned char>(random());
  std::copy(image.begin(), image.end(), DataBuffer);
  w->Button1Click();  // Erase, Blank, Programe, Verify
  EXPECT_EQ(w->Message->text().toStdString(), "Achieved");
  EXPECT_EQ(OpAbort, 0);
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  std::memset(DataBuffer, 0xFF, static_cast<std::size_t>(size));
  w->ReadClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
  // A changed chip byte is what Verify finds.
  chip->cells[0x2345] ^= 0x01;
  w->VerifyClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w->Message->text(), QString::asprintf("002345:Error of (file=%02x,device=%02x)", image[0x2345],
                                                  image[0x2345] ^ 0x01));
}

// Rows 1 and 5 are run, and ParamName gives the instances readable names.
INSTANTIATE_TEST_SUITE_P(Rows, RoundTripTest, ::testing::Values(1, 5), test::ParamName());

}  // namespace
