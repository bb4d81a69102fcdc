// The AT89 parts as a user meets them: the entry picked from the shipped list,
// the part put in the socket by its BURNIX_SOCKET name, the window the
// dispatcher opens, Program -> Verify -> Read, Erase -> Blank, and Run.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "devicelist/Dispatcher.h"
#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/DeviceList.h"
#include "devicelist/TypeDlg.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "buffer/IntelHex.h"
#include "sim/mcs51/Phi89Chip.h"
#include "sim/mcs51/Sst89Chip.h"
#include "sim/SocketChips.h"
#include "protocol/CommandBytes.h"
#include "support/Resend.h"

namespace {

class Mcs51EndToEndTest : public test::Mcs51WindowTest {
 protected:
  // The 3900 list's entry for a device name.
  static DeviceEntry Entry(const std::string& device) {
    const std::string path = std::string(BURNIX_LISTS_DIR) + "/device3900.lst";
    std::FILE* f = std::fopen(path.c_str(), "r");
    std::string line;
    DeviceEntry found;
    while (f && ReadDeviceListLine(f, line))
      if (auto e = ParseDeviceLine(line, "MPU"); e && e->device == device) found = *e;
    if (f) std::fclose(f);
    return found;
  }
  // Picks the list's entry for the device as the selection dialog leaves it,
  // puts the named part in the socket and opens the entry's window on it;
  // nullptr (with the test failed) when any of it is missing. With `keep`
  // the box keeps everything sent from the window's start on.
  template <typename Chip>
  TMcs51Frame* OpenOn(const std::string& device, const char* chipName, Chip*& chip, bool keep = false) {
    const DeviceEntry e = Entry(device);
    EXPECT_FALSE(e.params.empty());
    vp->ClearSocket();
    EXPECT_TRUE(sim::InsertSocketChip(*vp, chipName));
    chip = vp->socket.empty() ? nullptr : dynamic_cast<Chip*>(vp->socket.front().get());
    if (e.params.empty() || !chip) return nullptr;
    vp->ClearTrace();
    vp->KeepHistory(keep);
    settings.detectPins = true;
    const ParsedParams p = ParseDeviceParams(e.params.c_str());
    SetDeviceParams(e.params);
    SelectedDeviceIndex = p.row;
    SelectedDeviceName = e.device;
    std::memcpy(ExpectedIdBytes, p.id, sizeof ExpectedIdBytes);
    DeviceTitle = e.manufacturer + ": " + e.device;
    auto* w = dynamic_cast<TMcs51Frame*>(FamilyWindowFor(p.key));
    EXPECT_NE(w, nullptr);
    if (!w) return nullptr;
    w->StartSession();
    EXPECT_EQ(w->CurrentRow(), p.row);
    return w->CurrentRow() == p.row ? w : nullptr;
  }
};

TEST_F(Mcs51EndToEndTest, PickedFromTheListAndWorkedOnTheVirtualChip) {
  struct Case {
    const char* device;
    const char* chip;
    int size;
  } cases[] = {{"AT89C51", "at89c51", 0x1000},   {"AT89C52", "at89c52", 0x2000},
               {"AT89C52*P44", "at89c52p44", 0x2000}, {"AT89C55WD", "at89c55wd", 0x5000},
               {"AT89LS8252", "at89ls8252", 0x2800}, {"AT89S52", "at89s52", 0x2000}};
  new TMainForm;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    sim::Mcs51Chip* chip = nullptr;
    TMcs51Frame* w = OpenOn(c.device, c.chip, chip);
    ASSERT_NE(w, nullptr);
    Pattern(c.size, c.size + 1);
    w->WriteClick();
    EXPECT_TRUE(CellsMatchBuffer(*chip, c.size));
    w->VerifyClick();
    EXPECT_EQ(w->Msg->text().toStdString(), "OK");
    std::fill(DataBuffer, DataBuffer + c.size, 0);
    w->ReadRom();
    EXPECT_TRUE(CellsMatchBuffer(*chip, c.size));
    w->EraseClick();
    w->BlankClick();
    EXPECT_EQ(OpAbort, 0);
    EXPECT_EQ(chip->cells[0], 0xFF);
    // Run with auto-run: two chips, then the user leaves the wait.
    Pattern(c.size, 3);
    settings.autoRun = true;
    settings.answers = {1, 1, 0};
    settings.waits = 0;
    w->Button1Click();
    settings.autoRun = false;
    EXPECT_EQ(settings.waits, 3);
    EXPECT_TRUE(CellsMatchBuffer(*chip, c.size));
    EXPECT_NE(chip->locks, 0);
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
    EXPECT_EQ(vp->unknownCount, 0);
  }
  EXPECT_EQ(MainForm->Edit1->text(), "12");
}

// The EPROM/OTP parts and the IS89C52A: picked from the list, the part put in
// the socket by its name, blank check, Program -> Verify -> Read and the
// lock bits through Run; the IS89C52A erased again.
TEST_F(Mcs51EndToEndTest, EpromPartsAndTheIs89c52aRoundTrip) {
  struct Case {
    const char* device;
    const char* chip;
    int size;
    int locks;  // after Run with Security ticked and the form's lock choices
  } cases[] = {{"87C52", "87c52", 0x2000, 7},
               {"87C54X2", "87c54x2", 0x4000, 3},
               {"97C51", "97c51", 0x1000, 3},
               {"87C591", "87c591", 0x4000, 3},
               {"V87C58", "v87c58", 0x8000, 1},
               {"IS89C52A", "is89c52a", 0x2000, 0}};
  new TMainForm;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    sim::Mcs51Chip* chip = nullptr;
    TMcs51Frame* w = OpenOn(c.device, c.chip, chip);
    ASSERT_NE(w, nullptr);
    w->BlankClick();
    EXPECT_EQ(OpAbort, 0);
    Pattern(c.size, c.size + 1);
    w->WriteClick();
    EXPECT_TRUE(CellsMatchBuffer(*chip, c.size));
    w->VerifyClick();
    EXPECT_EQ(w->Msg->text().toStdString(), "OK");
    std::fill(DataBuffer, DataBuffer + c.size, 0);
    w->ReadRom();
    EXPECT_TRUE(CellsMatchBuffer(*chip, c.size));
    // Run on the programmed chip with only Security ticked: the lock bits.
    for (QCheckBox* box : w->GroupBox1->findChildren<QCheckBox*>()) box->setChecked(false);
    for (QCheckBox* box : w->GroupBox1->findChildren<QCheckBox*>())
      if (box->text() == "Security") box->setChecked(true);
    w->Button1Click();
    EXPECT_EQ(OpAbort, 0);
    EXPECT_EQ(chip->locks, c.locks);
    if (std::string(c.chip) == "is89c52a") {
      w->EraseClick();
      w->BlankClick();
      EXPECT_EQ(w->Msg->text().toStdString(), "Blank OK");
      EXPECT_EQ(chip->cells[0], 0xFF);
    }
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
    EXPECT_EQ(vp->unknownCount, 0);
  }
}

// The Philips flash parts with a program built by sdcc (tests/fixtures/
// p89c5x_count.c, and the same placed at 8000h for the 64 KB parts): picked
// from the list, the part put in the socket by its name, the HEX file loaded,
// Program -> Verify -> Read, then Run with auto-run on the next chip.
TEST_F(Mcs51EndToEndTest, PhilipsFlashPartsTakeAnSdccProgram) {
  struct Case {
    const char* device;
    const char* chip;
    const char* hex;
    int size;
  } cases[] = {{"P89C58Uxx", "p89c58u", "p89c5x_count.hex", 0x8000},
               {"P89C51RD2*P44", "p89c51rd2p44", "p89c5x_count_8000.hex", 0x10000},
               {"P89C52BP", "p89c52bp", "p89c5x_count.hex", 0x2000},
               {"P89C51RD2(4.5V)", "p89c51rd2", "p89c5x_count_8000.hex", 0x10000},
               {"P89C51RD2(Rx2H)", "p89c51rd2", "p89c5x_count_8000.hex", 0x10000},
               {"P89C51RD2*P44(RX2XX)", "p89c51rd2xxp44", "p89c5x_count_8000.hex", 0x10000}};
  new TMainForm;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    sim::Phi89Chip* chip = nullptr;
    TMcs51Frame* w = OpenOn(c.device, c.chip, chip);
    ASSERT_NE(w, nullptr);
    std::ifstream in(std::string(BURNIX_SOURCE_DIR) + "/tests/fixtures/" + c.hex, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::fill(DataBuffer, DataBuffer + c.size, 0xFF);
    ASSERT_EQ(ParseIntelHex(text.str().data(), text.str().size(), 0).status, HexReadStatus::Ok);
    const int start = c.size > 0x8000 ? 0x8000 : 0;
    // The start-up jump of the program: ljmp past the vectors.
    ASSERT_EQ(DataBuffer[start], 0x02);
    w->WriteClick();
    EXPECT_TRUE(std::equal(chip->cells.begin(), chip->cells.end(), DataBuffer));
    EXPECT_EQ(chip->cells[start + 1], (start >> 8));
    w->VerifyClick();
    EXPECT_EQ(w->Msg->text().toStdString(), "OK");
    std::vector<unsigned char> file(DataBuffer, DataBuffer + c.size);
    std::fill(DataBuffer, DataBuffer + c.size, 0);
    w->ReadRom();
    EXPECT_TRUE(std::equal(file.begin(), file.end(), DataBuffer));
    // The next chip, erased, through Run with auto-run.
    vp->ClearSocket();
    ASSERT_TRUE(sim::InsertSocketChip(*vp, c.chip));
    chip = dynamic_cast<sim::Phi89Chip*>(vp->socket.front().get());
    settings.autoRun = true;
    settings.answers = {1, 0};
    settings.waits = 0;
    w->Button1Click();
    settings.autoRun = false;
    EXPECT_EQ(settings.waits, 2);
    EXPECT_TRUE(std::equal(chip->cells.begin(), chip->cells.end(), file.begin()));
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
    EXPECT_EQ(vp->unknownCount, 0);
  }
  EXPECT_EQ(MainForm->Edit1->text(), "6");
}

// The SST89 host-mode parts with a program built by sdcc (tests/fixtures/
// sst89_table.c, once from 0000h and once placed in the SST89E554RC's second
// block at E000h): picked from the list, the HEX file loaded, Program ->
// Verify -> Read along the walk that skips the gap.
TEST_F(Mcs51EndToEndTest, Sst89PartsTakeAnSdccProgramInEitherBlock) {
  struct Case {
    const char* device;
    const char* chip;
    const char* hex;
    int start;
  } cases[] = {{"SST89E554RC(E554)", "sst89e554rc", "sst89_table.hex", 0x0000},
               {"SST89E554RC(E554)", "sst89e554rc", "sst89_table_e000.hex", 0xE000},
               {"SST89E554RC*P44", "sst89e554rcp44", "sst89_table_e000.hex", 0xE000},
               {"SST89C58(C5X)", "sst89c58", "sst89_table.hex", 0x0000}};
  new TMainForm;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + c.hex);
    sim::Sst89Chip* chip = nullptr;
    TMcs51Frame* w = OpenOn(c.device, c.chip, chip);
    ASSERT_NE(w, nullptr);
    std::ifstream in(std::string(BURNIX_SOURCE_DIR) + "/tests/fixtures/" + c.hex, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::fill(DataBuffer, DataBuffer + 0x10000, 0xFF);
    ASSERT_EQ(ParseIntelHex(text.str().data(), text.str().size(), 0).status, HexReadStatus::Ok);
    // The start-up jump of the program: ljmp past the vectors, in its own block.
    ASSERT_EQ(DataBuffer[c.start], 0x02);
    ASSERT_EQ(DataBuffer[c.start + 1], c.start >> 8);
    w->WriteClick();
    EXPECT_TRUE(std::equal(chip->cells.begin(), chip->cells.begin() + 0x10000, DataBuffer));
    w->VerifyClick();
    EXPECT_EQ(w->Msg->text().toStdString(), "OK");
    const std::vector<unsigned char> file(DataBuffer, DataBuffer + 0x10000);
    std::fill(DataBuffer, DataBuffer + 0x10000, 0xFF);
    w->ReadRom();
    EXPECT_TRUE(std::equal(file.begin(), file.end(), DataBuffer));
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->unknownCount, 0);
  }
}

// The 44-pin parts on the adapter, with "Detect pin status" ticked: every
// operation's contact check and the auto-run wait look at the pins the chip
// has there (socket pins 10, 21 and 32 stay free), so the chip is taken and
// the wait sees it come back. The chip's areas round-trip.
TEST_F(Mcs51EndToEndTest, Plcc44PartsOnTheAdapterPassTheContactCheck) {
  struct Case {
    const char* device;
    const char* chip;
    std::vector<std::pair<int, int>> areas;  // [from, to) of the chip's memory
    const char* runDone;
  } cases[] = {{"T89C51RD2*P44", "t89c51rd2p44", {{0, 0x10000}}, "Achieved!"},
               {"STC89C52RC*P44", "stc89c52rcp44", {{0, 0x2000}, {0x2C00, 0x3C00}}, "OK"}};
  new TMainForm;
  // What the auto-run dialog finds in the socket: every pin of the mask touching.
  const auto chipAnswers = [this](std::uint64_t mask) {
    for (int pin = 1; pin <= 48; ++pin) {
      if (!(mask >> (pin - 1) & 1)) continue;
      bool touching = false;
      for (const auto& part : vp->socket) touching = touching || part->Contacts(pin);
      if (!touching) return false;
    }
    return mask != 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    sim::Mcs51Chip* chip = nullptr;
    TMcs51Frame* w = OpenOn(c.device, c.chip, chip);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->OwnBitstream, "vela3100at51plcc44.bit");
    ASSERT_TRUE(settings.detectPins);
    const auto holds = [&](const sim::Mcs51Chip& part) {
      for (const auto& [from, to] : c.areas)
        for (int a = from; a < to; ++a)
          if (part.cells[static_cast<std::size_t>(a)] != DataBuffer[a]) return false;
      return true;
    };
    Pattern(c.areas.back().second, 11);
    w->EraseClick();
    w->WriteClick();
    EXPECT_TRUE(holds(*chip));
    w->VerifyClick();
    EXPECT_EQ(w->Msg->text().toStdString(), "OK");
    EXPECT_EQ(OpAbort, 0);
    const std::vector<unsigned char> file(DataBuffer, DataBuffer + c.areas.back().second);
    std::fill(DataBuffer, DataBuffer + c.areas.back().second, 0);
    w->ReadRom();
    EXPECT_TRUE(holds(*chip));
    for (const auto& [from, to] : c.areas) EXPECT_TRUE(std::equal(file.begin() + from, file.begin() + to, DataBuffer + from));

    // Auto run on the next chip: the wait's mask is the one the chip answers to.
    vp->ClearSocket();
    ASSERT_TRUE(sim::InsertSocketChip(*vp, c.chip));
    chip = dynamic_cast<sim::Mcs51Chip*>(vp->socket.front().get());
    std::vector<bool> seen;
    settings.onWait = [&] { seen.push_back(chipAnswers(settings.waitMask)); };
    settings.autoRun = true;
    settings.answers = {1, 0};
    settings.waits = 0;
    w->Button1Click();
    settings.autoRun = false;
    settings.onWait = nullptr;
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    EXPECT_EQ(w->Msg->text().toStdString(), c.runDone);
    EXPECT_TRUE(holds(*chip));
    EXPECT_TRUE(dialogs.Texts().empty());
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->unknownCount, 0);
  }
  EXPECT_EQ(MainForm->Edit1->text(), "2");
}

// The parts hold a window to the times of their data sheets. The window's
// own stream, sent again to a fresh part, writes it as it did; the same
// stream with one kind of wait made shorter (as a wrong Speed mapping would
// send it) leaves the cells it should have written as they were.
TEST_F(Mcs51EndToEndTest, AWaitShorterThanTheDataSheetsLeavesTheCells) {
  enum Step { Program, Erase };
  struct Case {
    const char* device;
    const char* chip;
    Step step;
    std::uint8_t pause;    // the wait made shorter
    std::uint8_t shorter;  // what is sent instead (a reply request takes no time)
  } cases[] = {
      {"AT89C51", "at89c51", Program, Cmd::Pause1ms, Cmd::Pause100us},      // the 2 ms byte write
      {"AT89C51", "at89c51", Erase, Cmd::Pause10ms, Cmd::Pause1ms},         // the 10 ms erase strobe
      {"AT89C55WD", "at89c55wd", Program, Cmd::Pause100us, Cmd::Reply64},   // the 50 us byte write
      {"AT89S52", "at89s52", Program, Cmd::Pause100us, Cmd::Filler},        // the 50 us byte write
      {"AT89LS8252", "at89ls8252", Program, Cmd::Pause1ms, Cmd::Pause100us},  // the 2 ms byte write
      {"AT89LS8252", "at89ls8252", Erase, Cmd::Pause10ms, Cmd::Pause1ms},     // the 10 ms erase strobe
      {"87C52", "87c52", Program, Cmd::Pause100us, Cmd::Pause50us},         // the 100 us program pulses
  };
  new TMainForm;
  constexpr int kBytes = 0x300;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + (c.step == Program ? " program" : " erase"));
    sim::Mcs51Chip* chip = nullptr;
    TMcs51Frame* w = OpenOn(c.device, c.chip, chip, true);
    ASSERT_NE(w, nullptr);
    const std::uint8_t before = c.step == Program ? 0xFF : 0x00;
    std::fill(chip->cells.begin(), chip->cells.end(), before);
    std::fill(DataBuffer, DataBuffer + chip->spec.size, 0xFF);
    Pattern(kBytes, 0x40);
    FileWin->SetLastAddress(kBytes - 1);
    ASSERT_NE(DataBuffer[1], 0xFF);
    if (c.step == Program)
      w->WriteClick();
    else
      w->EraseClick();
    UsbFlush();
    if (c.step == Program)
      ASSERT_TRUE(CellsMatchBuffer(*chip, kBytes));
    else
      ASSERT_EQ(chip->cells[1], 0xFF);
    for (const std::uint8_t sent : {c.pause, c.shorter}) {
      sim::VirtualProgrammer box(vp->model);
      ASSERT_TRUE(sim::InsertSocketChip(box, c.chip));
      auto* again = dynamic_cast<sim::Mcs51Chip*>(box.socket.front().get());
      ASSERT_NE(again, nullptr);
      std::fill(again->cells.begin(), again->cells.end(), before);
      test::Resend(*vp, box, {c.pause}, sent);
      if (sent == c.pause) {
        EXPECT_EQ(again->cells, chip->cells) << "the stream as it was";
      } else {
        EXPECT_EQ(again->cells[1], before) << "a shorter wait";
        EXPECT_NE(again->cells, chip->cells) << "a shorter wait";
      }
    }
  }
}

}  // namespace
