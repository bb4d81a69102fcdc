// The PIC18 windows (TP18fxx2, TP18f2xxx4xxx, TP18cxxx): the command layer's
// byte streams, the catalogue start, the ID check, the grid and ID text, the
// ".c48" file, the data EEPROM image and round trips on the PIC18 chip models
// from gpasm files (the user's road for the three keys is in UserRoadTest).
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cstring>
#include <fstream>
#include <sstream>

#include "buffer/FileWin.h"
#include "buffer/IntelHex.h"
#include "devicelist/RadioGroup.h"
#include "families/pic/catalogue/pic18/Pic18cxxx.h"
#include "families/pic/catalogue/pic18/Pic18f2xxx4xxx.h"
#include "families/pic/PicWindowSupport.h"
#include "families/pic/catalogue/pic18/Pic18fxx2.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "sim/pic/Pic18Chip.h"

namespace {

// Catalogue entries that the tests hand to Start. StartTakesTheEntry shows that fla=32768 gives
// CodeLast 0x7FFF and, with ee=256, an EEPROM image at 0x10000. k242, the 16 KB 28-pin entry, gets
// its EEPROM image at 0x4200 instead.
const char* const k452 = "P18FXX2 1 #20,04,00,00 fla=32768 ee=256 dly=1 pkg=40";
const char* const k242 = "P18FXX2 1 #80,04,00,00 fla=16384 ee=256 dly=1 pkg=28";
// Only this flash entry carries wbs=32; WriteBufferSizeErrors shows that Program in this window
// refuses to run without a usable value.
const char* const k4520 = "P18F4XXX 1 fla=32768 ee=256 dly=1 wbs=32 pkg=40";
// The one-time entry has no ee= field but has a pm= field; RowsWithoutPinsAndBadMasksAreRefused
// shows that pm=9 is refused.
const char* const kC452 = "P18CXXX 1 fla=32768 dly=1 pkg=40 pm=2";

// Reads a whole fixture in binary. If the file cannot be opened, nothing is streamed and the
// result is empty, which Load asserts against.
std::string Pic18Fixture(const std::string& name) {
  std::ifstream in(std::string(BURNIX_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Adds three things to the shared PIC window fixture: a simulated PIC18 in the socket, a gpasm
// file in the buffer, and access to the configuration grid bit by bit.
class Pic18Test : public test::PicWindowTest {
 protected:
  // The part in the DIP socket as the windows place it.
  std::shared_ptr<sim::Pic18Chip> Put(const std::string& name, void (*change)(sim::Pic18Part&) = nullptr) {
    sim::Pic18Part p;
    // If the name is unknown, the test is marked failed but goes on with a default part.
    EXPECT_TRUE(sim::FindPic18Part(name, p)) << name;
    // The change is made before insertion, so the simulated chip is built with the altered fields
    // (device ID, timing).
    if (change) change(p);
    // The socket is emptied first, so front() is always the chip just inserted.
    vp->ClearSocket();
    sim::InsertPic18(*vp, p);
    return std::dynamic_pointer_cast<sim::Pic18Chip>(vp->socket.front());
  }
  // The gpasm file in a buffer of 0xFF.
  static void Load(const std::string& name) {
    // 4 MB of 0xFF, so every address the hex file does not name reads as erased. An ASSERT here
    // returns only from Load, not from the calling test.
    std::fill(DataBuffer, DataBuffer + 0x400000, 0xFF);
    const std::string text = Pic18Fixture(name);
    ASSERT_FALSE(text.empty()) << name;
    ASSERT_EQ(ParseIntelHex(text.data(), text.size(), 0).status, HexReadStatus::Ok);
  }
  static std::vector<std::uint8_t> Image(int size) { return std::vector<std::uint8_t>(DataBuffer, DataBuffer + size); }
  // Flushes pending USB output first, so the trace holds every frame sent. As the name says, the
  // flag keeps the filler frames that the stream expectations count.
  std::vector<std::string> WithFillers() const {
    UsbFlush();
    return vp->CommandTexts(true);
  }
  static std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
  // Row index+1 holds configuration byte index, because row 0 is the header. Columns 1 to 8 hold
  // bit 7 down to bit 0, so 0x22 becomes "0","0","1","0","0","0","1","0".
  static void SetGridByte(TPic18Frame& w, int index, int value) {
    for (int j = 1; j <= 8; ++j) w.StringGrid1->item(index + 1, j)->setText(value >> (8 - j) & 1 ? "1" : "0");
  }
};

// --- the command layer ----------------------------------------------------------------------

TEST_F(Pic18Test, CommandAndReadFramesPerWindow) {
  // The operand 0x6EF8 shows up low byte first: "11 f8", then "13 6e".
  const std::vector<std::string> command = {"0a 12 01", "10 00", "11 f8", "13 6e", "0a 12 81"};
  const std::vector<std::string> read = {"0a 12 01", "10 09", "0a 12 81"};
  struct Case {
    TPic18Frame* w;
    const char* entry;
    int waits;
  };
  TP18fxx2 fxx2;
  TP18f2xxx4xxx f4xxx;
  TP18cxxx c;
  // All three entries have dly=1, yet the 2xxx/4xxx window sends two filler frames where the other
  // two windows send one.
  for (const Case& k : {Case{&fxx2, k452, 1}, Case{&f4xxx, k4520, 2}, Case{&c, kC452, 1}}) {
    SCOPED_TRACE(k.entry);
    Start(*k.w, k.entry);
    k.w->Pic18Command(0, 0x6EF8);
    auto expected = command;
    // The fillers sit between the frame and the closing "0a 12 01". The same count follows a read,
    // before its "03" reply frame.
    expected.insert(expected.end(), static_cast<std::size_t>(k.waits), "00");
    expected.push_back("0a 12 01");
    EXPECT_EQ(WithFillers(), expected);
    vp->ClearTrace();
    // The address argument 9 reappears as "10 09".
    k.w->Pic18ReadByte(9);
    expected = read;
    expected.insert(expected.end(), static_cast<std::size_t>(k.waits), "00");
    expected.push_back("03");
    expected.push_back("0a 12 01");
    EXPECT_EQ(WithFillers(), expected);
  }
}

TEST_F(Pic18Test, ProgrammingHoldAndPulse) {
  const std::vector<std::string> opening = {"0a 12 84", "0a 12 01", "10 00", "11 00", "13 00", "0a 12 81"};
  struct Case {
    bool otp;
    const char* entry;
    std::vector<std::string> closing;
    int waits;
  } cases[] = {
      {false, "P18FXX2 1 fla=16384 ee=256 pkg=40", {"0a 12 04", "1d", "0a 12 01"}, 0},
      {false, "P18FXX2 1 fla=16384 ee=256 dly=2 pkg=40", {"0a 12 04", "1d", "0a 12 01"}, 2},
      {true, "P18CXXX 1 fla=16384 dly=3 pkg=40", {"0a 12 04", "0a 12 01", "00"}, 3},
  };
  TP18fxx2 flash;
  TP18cxxx otp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The static_cast gives both branches of ?: the common type TPic18Frame&.
    TPic18Frame& w = c.otp ? static_cast<TPic18Frame&>(otp) : flash;
    Start(w, c.entry);
    w.Pic18ProgramHold();
    auto expected = opening;
    expected.insert(expected.end(), static_cast<std::size_t>(c.waits), "1a");
    expected.insert(expected.end(), c.closing.begin(), c.closing.end());
    EXPECT_EQ(WithFillers(), expected);
  }
}

TEST_F(Pic18Test, TablePointerAndPowerUp) {
  TP18fxx2 w;
  Start(w, k452);
  // For 0x3C0006, the upper and low address bytes each appear once as an "11" frame. Six command
  // frames start with "10 00".
  w.SetTablePointer(0x3C0006);
  const auto t = Trace();
  EXPECT_EQ(Count(t, "0a 12 83"), 1);
  EXPECT_EQ(Count(t, "11 3c"), 1);
  EXPECT_EQ(Count(t, "11 06"), 1);
  EXPECT_EQ(Count(t, "11 f8"), 1);
  EXPECT_EQ(Count(t, "10 00"), 6);
  vp->ClearTrace();
  // VDD before VPP, after the lines are put at rest.
  w.EnterProgramMode();
  const auto p = Trace();
  // Only the VPP frame is asserted to exist. If the VDD frame were missing, find would return
  // end(), which is not less than vpp, so the next check would fail.
  const auto vcc = std::find(p.begin(), p.end(), "0e 15 20 00");
  const auto vpp = std::find(p.begin(), p.end(), "0e 14 01 00");
  ASSERT_NE(vpp, p.end());
  EXPECT_LT(vcc, vpp);
  EXPECT_LT(std::find(p.begin(), p.end(), "0a 12 04"), vcc);
}

// --- start ------------------------------------------------------------------------------------

TEST_F(Pic18Test, StartTakesTheEntry) {
  struct Case {
    const char* entry;
    int codeLast, eeBase, vcc;
    const char* label;
    // FileWin's last address is reset to 0xFFFF before each start, so -1 can mean that the start
    // did not touch it.
    int lastAddress;  // -1: left as it was
  } cases[] = {
      {"P18F4XXX 1 fla=32768 ee=256 pkg=40", 0x7FFF, 0x10000, 3300, "EE buffer space:10000h to 100ffh", 0x10101},
      {"P18F4XXX 1 fla=131072 ee=1024 pkg=40", 0x1FFFF, 0x20000, 3300, "EE buffer space:20000h to 203ffh", 0x20401},
      {"P18F4XXX 1 fla=32768 pkg=40 vcc=5000", 0x7FFF, 0x10000, 5000, "", 0x10001},
      {"P18FXX2 1 fla=32768 ee=256 pkg=40", 0x7FFF, 0x10000, 5000, nullptr, 0x10101},
      {"P18FXX2 1 fla=16384 ee=256 pkg=28", 0x3FFF, 0x4200, 5000, nullptr, -1},
  };
  TP18fxx2 fxx2;
  TP18f2xxx4xxx f4xxx;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    if (FileWin) FileWin->SetLastAddress(0xFFFF);
    // A case with a label runs in the 2xxx/4xxx window; one with nullptr runs in the Fxx2 window,
    // whose label is not checked.
    TPic18Frame& w = c.label ? static_cast<TPic18Frame&>(f4xxx) : fxx2;
    Start(w, c.entry);
    EXPECT_EQ(w.CodeLast(), c.codeLast);
    EXPECT_EQ(w.EeImageBase, c.eeBase);
    EXPECT_EQ(vp->VccMv(), c.vcc);
    EXPECT_EQ(vp->VppMv(), 12000);
    if (c.label) { EXPECT_EQ(w.Label3->text().toStdString(), c.label); }
    EXPECT_EQ(FileWin->LastAddress, c.lastAddress < 0 ? 0xFFFF : c.lastAddress);
  }
  // Without an ee= field, the data read button and the data choice are disabled and the data write
  // box is unticked. This 28-pin package loads its own bitstream; the next start with k452 turns
  // all three back on.
  Start(fxx2, "P18FXX2 1 fla=16384 pkg=29");
  EXPECT_FALSE(fxx2.RdData->isEnabled());
  EXPECT_FALSE(fxx2.RadioGroup2->isEnabled());
  EXPECT_FALSE(fxx2.CheckBoxrWrData->isChecked());
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/pic18f2331dip28.bit");
  Start(fxx2, k452);
  EXPECT_TRUE(fxx2.RdData->isEnabled());
  EXPECT_TRUE(fxx2.CheckBoxrWrData->isChecked());
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/pic18dip40.bit");
}

// A row without supply pins would work an unpowered socket that reads all
// ones, and Blank would say "OK": such a start is refused after its message.
TEST_F(Pic18Test, RowsWithoutPinsAndBadMasksAreRefused) {
  struct Case {
    bool otp;
    const char* entry;
    const char* box;  // nullptr: none
  } cases[] = {
      {false, "P18FXX2 1 fla=16384 ee=256 pkg=0", "Bad Package! "},
      {false, "P18FXX2 1 fla=16384 ee=256 pkg=33", nullptr},
      {true, "P18CXXX 1 fla=16384 pkg=45", "暂时不能支持"},
      {true, "P18CXXX 1 fla=16384 pkg=40 pm=9", nullptr},
  };
  TP18fxx2 flash;
  TP18cxxx otp;
  // A real chip sits in the socket, so the failing Blank below comes from the refused start and
  // not from an empty socket.
  Put("18f442");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    TPic18Frame& w = c.otp ? static_cast<TPic18Frame&>(otp) : flash;
    dialogs.Clear();
    Start(w, c.entry);
    // The package error and the pkg=45 text are shown as a box. pkg=33 and pm=9 are refused with
    // no box at all.
    EXPECT_EQ(dialogs.Texts(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    EXPECT_EQ(w.CurrentRow(), -1);
    // For a pm= refusal, the message line names the offending value.
    if (std::string(c.entry).find("pm=") != std::string::npos) { EXPECT_NE(Text(w.Msg).find("pm=9"), std::string::npos); }
    w.BlankClick();
    EXPECT_EQ(OpAbort, 1);
    EXPECT_NE(Text(w.Msg), "OK");
  }
}

// --- ID check --------------------------------------------------------------------------------

TEST_F(Pic18Test, DeviceIdCheck) {
  struct Case {
    bool f4xxx;
    int devid1, devid2;
    int answer;    // to the question; 0: none asked
    bool proceeds;
  } cases[] = {
      {false, 0x45, 0x04, 0, true},                 // revision bits ignored
      {false, 0x45, 0x05, platform::mrYes, true},
      {false, 0x45, 0x05, platform::mrNo, false},
      {true, 0x06, 0x0C, 0, true},                  // never refused in the 2xxx/4xxx window
      {true, 0x65, 0x04, platform::mrNo, false},
  };
  TP18fxx2 fxx2;
  TP18f2xxx4xxx f4xxx;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.devid1 * 256 + c.devid2);
    TPic18Frame& w = c.f4xxx ? static_cast<TPic18Frame&>(f4xxx) : fxx2;
    Start(w, c.f4xxx ? "P18F4XXX 1 #40,04,00,00 fla=16384 ee=256 dly=1 wbs=32 pkg=40"
                     : "P18FXX2 1 #40,04,00,00 fla=16384 ee=256 dly=1 pkg=40");
    // The lambda must convert to a plain function pointer, so it cannot capture. It reads the IDs
    // through statics instead.
    static int d1, d2;
    d1 = c.devid1;
    d2 = c.devid2;
    Put(c.f4xxx ? "18f4520" : "18f442", [](sim::Pic18Part& p) {
      p.devid1 = static_cast<std::uint8_t>(d1);
      p.devid2 = static_cast<std::uint8_t>(d2);
    });
    dialogs.answers.clear();
    if (c.answer) dialogs.answers.push_back(c.answer);
    dialogs.Clear();
    w.BlankClick();
    EXPECT_EQ(dialogs.shown.size(), c.answer ? 1u : 0u);
    if (c.answer) { EXPECT_EQ(dialogs.LastText(), c.f4xxx ? "Not this type" : "Typr Error!\nContinue?"); }
    // When the user declines, the message shows both ID bytes in lowercase hex, for example
    // "Device ID: 45,05" for the refused Fxx2 case.
    EXPECT_EQ(Text(w.Msg), c.proceeds ? "OK" : QString::asprintf("Device ID: %02x,%02x", c.devid1, c.devid2).toStdString());
    EXPECT_EQ(OpAbort, c.proceeds ? 0 : 1);
  }
  // The levels are the last start's: the 18Fxx2 part wants its 5 V again.
  Start(fxx2, k452);
  // A part with its catalogue IDs, read back by the ID button as 27,04.
  Put("18f452");
  fxx2.IDClick();
  EXPECT_EQ(Text(fxx2.Msg), "Device ID: 27,04");
}

// --- configuration, ID text, option file ----------------------------------------------------------

TEST_F(Pic18Test, ReadCfgShowsTheGridAndTheIdText) {
  TP18fxx2 w;
  Start(w, k452);
  auto chip = Put("18f452");
  chip->config = {0x00, 0x22, 0x0F, 0x0E, 0x00, 0x01, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40, 0xFF, 0xFF, 0xFF, 0xFF};
  chip->ids = {0x31, 0x32, 0x00, 0x00, 0x33, 0x34, 0xFF, 0x20};
  w.RdConfigClick();
  // The ID bytes 0x00, 0xFF and 0x20 all show as '.', so 31 32 00 00 33 34 FF 20 reads "12..34..".
  EXPECT_EQ(Text(w.Edit1), "12..34..");
  // All 16 configuration bytes appear in two-digit lowercase hex, each followed by a comma, the
  // last one included.
  EXPECT_EQ(Text(w.Msg), "00,22,0f,0e,00,01,0f,c0,0f,e0,0f,40,ff,ff,ff,ff,");
  // Row 2 holds configuration byte 1, so its header is 300001. Row 0, column 1 is the header of
  // bit 7.
  EXPECT_EQ(w.StringGrid1->item(2, 0)->text().toStdString(), "300001");
  EXPECT_EQ(w.StringGrid1->item(0, 1)->text().toStdString(), "7");
  // 0x22: bits 5 and 1.
  std::string row;
  for (int j = 1; j <= 8; ++j) row += w.StringGrid1->item(2, j)->text().toStdString();
  EXPECT_EQ(row, "00100010");
}

TEST_F(Pic18Test, ConfigWritesTheGridAndTheIdText) {
  struct Case {
    const char* text;
    std::array<std::uint8_t, 8> ids;
  } cases[] = {
      {"18F452OK", {'1', '8', 'F', '4', '5', '2', 'O', 'K'}},
      // Missing characters stay unprogrammed; past the eighth nothing counts.
      {"AB", {'A', 'B', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"123456789", {'1', '2', '3', '4', '5', '6', '7', '8'}},
  };
  TP18fxx2 w;
  Start(w, k452);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto chip = Put("18f452");
    w.Edit1->setText(c.text);
    for (int i = 0; i < 16; ++i) SetGridByte(w, i, 0x50 + i);
    // Row 14, column 3 is bit 5 of byte 13. The grid gives 0x5D, which has bit 5 clear; the empty
    // cell sets that bit, so the chip gets 0x7D.
    w.StringGrid1->item(14, 3)->setText("");  // an empty cell counts as 1
    w.WtConfigClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_EQ(chip->ids, c.ids);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(chip->config[static_cast<std::size_t>(i)], i == 13 ? 0x7D : 0x50 + i) << i;
    // 0x30000E and 0x30000F are not written.
    EXPECT_EQ(chip->config[14], 0xFF);
    // No programming hold ended too early.
    EXPECT_EQ(chip->failedCycles, 0);
  }
  // One configuration byte a hold: 14 holds, and the ID row's hold.
  auto chip = Put("18f452");
  // The trace is cleared after Put, so only the frames of this Config are counted. The ID text is
  // still "123456789".
  vp->ClearTrace();
  w.WtConfigClick();
  EXPECT_EQ(Count(Trace(), "0a 12 84"), 15);
}

TEST_F(Pic18Test, OtpConfigWritesSixteenBytesAsEightWords) {
  TP18cxxx w;
  Start(w, kC452);
  auto chip = Put("18c452");
  for (int i = 0; i < 16; ++i) SetGridByte(w, i, 0xF0 - i);
  w.WtConfigClick();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(chip->config[static_cast<std::size_t>(i)], 0xF0 - i) << i;
  w.RdConfigClick();
  EXPECT_EQ(w.ConfigBytes[15], 0xE1);
  // The OTP window heads its bit columns "b7" and onward, where the Fxx2 window uses "7".
  EXPECT_EQ(w.StringGrid1->item(0, 1)->text().toStdString(), "b7");
}

TEST_F(Pic18Test, OptionFileKeepsTheSixteenBytes) {
  {
    TP18fxx2 w;
    // Each byte is set to index times 3, so byte 12 is 36, the value the first case below expects.
    for (int i = 0; i < 16; ++i) w.ConfigBytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i * 3);
    w.OnClose();
  }
  // Text mode, as the system opens the file: the name line ends in CR LF.
  std::string expected = "P18fxx2\r\n";
  for (int i = 0; i < 16; ++i) expected += static_cast<char>(i * 3);
  EXPECT_EQ(ReadFile(appDir + "noname.c48"), expected);
  struct Case {
    std::string file;
    int byte0, byte12;
  } cases[] = {
      {expected, 0, 36},
      {std::string("P18fxx2\n") + std::string(10, '\x11'), 0x11, 0xFF},   // missing bytes read 0xFF
      {std::string("P18cxxx\n") + std::string(16, '\x11'), 0xFF, 0xFF},   // another window's file
      {std::string("P18fxx2"), 0xFF, 0xFF},                               // no line end
  };
  for (const Case& c : cases) {
    WriteFile("noname.c48", c.file);
    TP18fxx2 w;
    EXPECT_EQ(w.ConfigBytes[0], c.byte0);
    EXPECT_EQ(w.ConfigBytes[12], c.byte12);
  }
}

// --- erase -----------------------------------------------------------------------------------------

TEST_F(Pic18Test, EraseCodes) {
  TP18f2xxx4xxx w;
  Start(w, k4520);
  auto chip = Put("18f4520");
  chip->code[0x10] = 0x00;
  chip->eeprom[3] = 0x00;
  // Choice 1 erases only the EEPROM; the programmed code byte at 0x10 survives.
  w.RadioGroup2->SetItemIndex(1);  // EEPROM
  w.EraseClick();
  EXPECT_EQ(Text(w.Msg), "Erase OK");
  EXPECT_EQ(chip->eeprom[3], 0xFF);
  EXPECT_EQ(chip->code[0x10], 0x00);
  w.RadioGroup2->SetItemIndex(0);  // Chip(all)
  vp->ClearTrace();
  w.EraseClick();
  EXPECT_EQ(chip->code[0x10], 0xFF);
  // Each byte of the code in both halves of the operand: 0x3F3F to 0x3C0005, 0x8F8F to 0x3C0004.
  const auto t = Trace();
  // Looks for an operand as two adjacent frames, "11" with the low byte and then "13" with the
  // high byte, in the order Pic18Command uses.
  const auto operand = [&t](const char* low, const char* high) {
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
      if (t[i] == low && t[i + 1] == high) return true;
    return false;
  };
  EXPECT_TRUE(operand("11 3f", "13 3f"));
  EXPECT_TRUE(operand("11 8f", "13 8f"));
  EXPECT_FALSE(operand("11 80", "13 00"));

  TP18fxx2 f;
  Start(f, k452);
  auto c452 = Put("18f452");
  c452->code[0x100] = 0;
  c452->code[0x2100] = 0;
  // Choice 4 erases only the block from 0x2000 to 0x3FFF, so a byte at 0x2100 is cleared and one
  // at 0x100 is kept.
  f.RadioGroup2->SetItemIndex(4);  // Panel2: 0x2000-0x3FFF
  f.EraseClick();
  EXPECT_EQ(c452->code[0x2100], 0xFF);
  EXPECT_EQ(c452->code[0x100], 0x00);
}

// --- round trips -------------------------------------------------------------------------------------

TEST_F(Pic18Test, RoundTripsFromGpasmFiles) {
  struct Case {
    const char* entry;
    const char* part;
    const char* file;
    int size;
  } cases[] = {
      {k452, "18f452", "pic18f452_table.hex", 0x8000},
      {k4520, "18f4520", "pic18f4520_rows.hex", 0x8000},
      {kC452, "18c452", "pic18c452_otp.hex", 0x8000},
  };
  TP18fxx2 fxx2;
  TP18f2xxx4xxx f4xxx;
  TP18cxxx c;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    // The third character 'c' picks the OTP window; 18f452 picks the Fxx2 window; anything else
    // picks the 2xxx/4xxx window.
    TPic18Frame& w = k.part[2] == 'c' ? static_cast<TPic18Frame&>(c)
                     : std::string(k.part) == "18f452" ? static_cast<TPic18Frame&>(fxx2)
                                                        : f4xxx;
    Start(w, k.entry);
    auto chip = Put(k.part);
    chip->code[0x40] = 0x00;  // a programmed cell, taken by the erase where there is one
    if (w.Erase) w.EraseClick();
    else chip->code[0x40] = 0xFF;
    w.BlankClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    Load(k.file);
    const auto file = Image(k.size);
    vp->KeepHistory(false);
    w.WriteClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_EQ(chip->failedCycles, 0);
    // The chip's whole code array must equal the first size bytes of the loaded buffer, unwritten
    // 0xFF areas included.
    EXPECT_EQ(std::vector<std::uint8_t>(chip->code.begin(), chip->code.end()), file);
    w.VerifyClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    std::fill(DataBuffer, DataBuffer + k.size, 0);
    w.ReadToFileClick();
    EXPECT_EQ(Image(k.size), file);
    // Both supply pins are back at 0 after each operation, and no unrecognised frame reached the
    // model.
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
    EXPECT_EQ(vp->unknownCount, 0);
    vp->KeepHistory(true);
  }
  // A second Program of the OTP part that would set bits fails Verify.
  Load("pic18c452_otp.hex");
  // The chip already holds the file from the loop. Making this byte 0xFF would need bits set, so
  // Verify stops there and puts its address, 3ff0, in Edit6.
  DataBuffer[0x3FF0] = 0xFF;
  c.WriteClick();
  c.VerifyClick();
  EXPECT_EQ(Text(c.Msg), "Error!");
  EXPECT_EQ(Text(c.Edit6), "3ff0");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(Pic18Test, ProgramStreams) {
  TP18fxx2 w;
  Start(w, "P18FXX2 1 fla=16384 ee=256 dly=1 pkg=40");
  Put("18f442");
  w.WriteClick();
  auto t = Trace();
  // With 16384 bytes and 2048 holds, each hold programs 8 bytes. Each hold shows three "10 0d"
  // frames and one "10 0f". With dly=1 there is about one "1a" frame per hold; EXPECT_NEAR allows
  // four frames either way.
  EXPECT_EQ(Count(t, "10 0d"), 3 * 2048);
  EXPECT_EQ(Count(t, "10 0f"), 2048);
  EXPECT_EQ(Count(t, "0a 12 84"), 2048);
  EXPECT_NEAR(Count(t, "1a"), 2048, 4);
  // 0x00 to 0x3C0006 first: single-panel writes.
  const auto c = From("10 0c");
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c[1], "11 00");

  TP18f2xxx4xxx f;
  Start(f, "P18F4XXX 1 fla=32768 ee=256 dly=2 wbs=32 pkg=40");
  Put("18f4520");
  f.WriteClick();
  t = Trace();
  // With wbs=32, 32768 bytes make 1024 rows. Each row is 16 words, sent as 15 "10 0d" frames and
  // one "10 0f".
  EXPECT_EQ(Count(t, "10 0d"), 15 * 1024);
  EXPECT_EQ(Count(t, "10 0f"), 1024);
  EXPECT_NEAR(Count(t, "1a"), 32 * 1024, 4);
  // A Config after it holds 32 ms a byte, until the next start.
  vp->ClearTrace();
  f.WtConfigClick();
  EXPECT_NEAR(Count(Trace(), "1a"), 32 * 15, 4);
  // A new start with the same entry brings the Config hold back to dly=2, that is 2 "1a" frames
  // for each of the 15 holds.
  Start(f, "P18F4XXX 1 fla=32768 ee=256 dly=2 wbs=32 pkg=40");
  f.WtConfigClick();
  EXPECT_NEAR(Count(Trace(), "1a"), 2 * 15, 4);

  TP18cxxx o;
  Start(o, "P18CXXX 1 fla=16384 dly=1 pkg=40 pm=2");
  Put("18c442");
  std::fill(DataBuffer, DataBuffer + 0x4000, 0x00);
  o.WriteClick();
  t = Trace();
  // The OTP window sends each of the 8192 words as two "10 0d" frames and one "13 ff" frame.
  EXPECT_EQ(Count(t, "10 0d"), 2 * 8192);
  EXPECT_EQ(Count(t, "13 ff"), 8192);
}

// A hold shorter than the part's programming time leaves the cells.
TEST_F(Pic18Test, ShortHoldLeavesTheCells) {
  TP18fxx2 w;
  // This entry has no dly= field, so the hold falls short of the part's programming time.
  Start(w, "P18FXX2 1 fla=16384 ee=256 pkg=40");
  auto chip = Put("18f442");
  std::fill(DataBuffer, DataBuffer + 0x4000, 0x5A);
  w.WriteClick();
  EXPECT_EQ(chip->code[0], 0xFF);
  // One failed cycle per hold, 2048 in all; every cell stays at 0xFF.
  EXPECT_EQ(chip->failedCycles, 2048);
  w.VerifyClick();
  EXPECT_EQ(Text(w.Msg), "Error!");
}

// An odd "wbs=" would put the data index out of step with the row address.
TEST_F(Pic18Test, WriteBufferSizeErrors) {
  TP18f2xxx4xxx w;
  // A missing field, zero, 65 and the odd 31 are all refused before any power is applied. The same
  // window is restarted for each value.
  for (const char* wbs : {"", " wbs=0", " wbs=65", " wbs=31"}) {
    SCOPED_TRACE(wbs);
    Start(w, std::string("P18F4XXX 1 fla=32768 ee=256 dly=1 pkg=40") + wbs);
    auto chip = Put("18f4520");
    std::fill(DataBuffer, DataBuffer + 0x8000, 0x00);
    w.WriteClick();
    EXPECT_EQ(Text(w.Msg), "Write buffer size error!");
    EXPECT_EQ(chip->code[0], 0xFF);
    EXPECT_EQ(chip->programCycles, 0);
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
  }
}

// --- data EEPROM --------------------------------------------------------------------------------------

// The 32 KB part's program image covers 0x4200: its EEPROM image lies above it.
TEST_F(Pic18Test, EepromWriteAndReadKeepTheProgramImage) {
  struct Case {
    bool f4xxx;
    const char* entry;
    const char* part;
    int base;
    const char* done;
  } cases[] = {
      {false, k452, "18f452", 0x10000, "OK,Data buffer at 10000h"},
      {false, k242, "18f242", 0x4200, "OK,Data buffer at 4200h"},
      {true, k4520, "18f4520", 0x10000, "OK,EE Data saved to 010000"},
  };
  TP18fxx2 fxx2;
  TP18f2xxx4xxx f4xxx;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    TPic18Frame& w = c.f4xxx ? static_cast<TPic18Frame&>(f4xxx) : fxx2;
    Start(w, c.entry);
    auto chip = Put(c.part);
    // Everything outside the 256 EEPROM bytes is 0x77, so a transfer that strayed onto 0x4200
    // would show up.
    std::fill(DataBuffer, DataBuffer + 0x20000, 0x77);
    for (int k = 0; k < 256; ++k) DataBuffer[c.base + k] = static_cast<unsigned char>(k ^ 0xA5);
    vp->KeepHistory(false);
    w.WrDataClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    for (int k = 0; k < 256; ++k) ASSERT_EQ(chip->eeprom[static_cast<std::size_t>(k)], k ^ 0xA5) << k;
    // On parts with code beyond 0x4200, the EEPROM write leaves that program cell erased.
    if (chip->code.size() > 0x4200) { EXPECT_EQ(chip->code[0x4200], 0xFF); }
    std::fill(DataBuffer + c.base, DataBuffer + c.base + 256, 0);
    w.RdDataClick();
    vp->KeepHistory(true);
    EXPECT_EQ(Text(w.Msg), c.done);
    for (int k = 0; k < 256; ++k) ASSERT_EQ(DataBuffer[c.base + k], k ^ 0xA5) << k;
    // When the EEPROM image lies elsewhere, the program image byte at 0x4200 keeps its 0x77.
    if (c.base != 0x4200) { EXPECT_EQ(DataBuffer[0x4200], 0x77); }
    // After Read Data, the file view starts at the EEPROM image base.
    EXPECT_EQ(FileWin->ViewStart, c.base);
  }
}

// Without the EECON2 unlock the 18Fxx2 part keeps its EEPROM.
TEST_F(Pic18Test, EepromWriteNeedsTheUnlockOnTheFxx2) {
  TP18f2xxx4xxx w;
  // The entry is for the 2xxx/4xxx window, but the chip in the socket is an 18F452.
  Start(w, "P18F4XXX 1 fla=32768 ee=256 dly=1 wbs=32 pkg=40 vcc=5000");
  auto chip = Put("18f452");
  std::fill(DataBuffer + 0x10000, DataBuffer + 0x10100, 0x12);
  w.WrDataClick();
  EXPECT_EQ(chip->eeprom[0], 0xFF);
  // No EEPROM write cycle took place at all, not just a write of the wrong value.
  EXPECT_EQ(chip->eeWrites, 0);
}

// --- Run --------------------------------------------------------------------------------------------

TEST_F(Pic18Test, RunEveryStep) {
  TP18fxx2 w;
  Start(w, k452);
  auto chip = Put("18f452");
  Load("pic18f452_table.hex");
  w.Edit1->setText("18F452OK");
  vp->KeepHistory(false);
  w.Button1Click();
  EXPECT_EQ(Text(w.Msg), "Achieved");
  EXPECT_EQ(OpAbort, 0);
  // The byte at 0x4200 comes from the loaded gpasm file, so Run's Program step reached code above
  // 16 KB.
  EXPECT_EQ(chip->code[0x4200], 0x99);
  EXPECT_EQ(chip->ids[7], 'K');
  // The EEPROM step takes its data from the image at 0x10000, the base that k452 sets.
  EXPECT_EQ(chip->eeprom[0], DataBuffer[0x10000]);
}

}  // namespace
