// The SPI windows on the virtual programmer: the 25xxx EEPROM window's
// address table, status byte, verify and page program; the SST and Actrans
// flash windows' byte program, erase wait, ID and blank check; round trips
// through their own handlers; and the faults the windows mend.
#include <QCheckBox>
#include <QPushButton>
#include <algorithm>
#include <string>
#include <vector>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "families/memory/serial/SerialWindowSupport.h"
#include "families/memory/serial/engine/Sst25.h"
#include "families/memory/serial/engine/Actrans25.h"
#include "families/memory/serial/engine/At25spi.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "sim/memory/SerialEngineChips.h"
#include "sim/SocketChips.h"

namespace {

using SpiWindowsTest = test::SerialWindowTestOf<TEngineMemoryFrame>;

// --- TAt25spi1 -------------------------------------------------------------------------

TEST_F(SpiWindowsTest, At25AddressesByTheChipsSize) {
  // 128- and 256-byte chips send one address byte. A 512-byte chip folds address bit A8 into the
  // opcode: WRITE 0x02 at 0x180 becomes 0x0a with low byte 0x80, while a read at 0x080 keeps 0x03.
  // An 8192-byte chip sends two address bytes, 1f and 80.
  struct Case {
    int size;
    std::uint8_t opcode;
    long long address;
    std::vector<std::string> bytes;
  };
  const Case cases[] = {
      {128, 0x03, 0x00, {"38 03", "38 00"}},
      {256, 0x02, 0xF8, {"38 02", "38 f8"}},
      {512, 0x02, 0x180, {"38 0a", "38 80"}},
      {512, 0x03, 0x080, {"38 03", "38 80"}},
      {8192, 0x02, 0x1F80, {"38 02", "38 1f", "38 80"}},
  };
  for (const Case& c : cases) {
    auto& at25 = StartOn<TAt25spi1>("1 len=" + std::to_string(c.size) + " pag=8 vcc=5000");
    at25.SendAddress(c.opcode, c.address);
    EXPECT_EQ(Trace(), c.bytes) << c.size << " at " << c.address;
  }
}

TEST_F(SpiWindowsTest, At25RefusesEntriesItCannotWork) {
  struct Case {
    const char* params;
    const char* named;
  };
  const Case cases[] = {
      {"1 len=384 pag=8 vcc=5000", "len="},  // between one address byte and A8 in the opcode
      {"1 pag=8 vcc=5000", "len="},          // a chip of no size
      {"1 len=1024 vcc=5000", "pag="},       // a page loop that would never advance
      {"1 len=1024 pag=32", "vcc="},         // a chip powered at 0 mV
      {"1 len=131072 pag=64 vcc=5000", "len="},
  };
  for (const Case& c : cases) {
    // A refused entry leaves no current row, and the message names the key at fault. A read
    // attempted afterwards must send no byte transfers ("39").
    auto& at25 = StartOn<TAt25spi1>(c.params);
    EXPECT_EQ(at25.CurrentRow(), -1) << c.params;
    EXPECT_NE(Msg().find(c.named), std::string::npos) << c.params << ": " << Msg();
    vp->ClearTrace();
    at25.ReadRom();
    EXPECT_EQ(Count(Trace(), "39"), 0) << "no operation after a refused start: " << c.params;
  }
}

// The window is started by hand because StartOn clears the trace after the start, and this test
// checks the start's own commands. With the design already loaded, the start opens with "4a 08"
// and "4b 08".
TEST_F(SpiWindowsTest, At25StartStreamAndTheWpenBox) {
  vp->UseDesign("at25spi");  // the engine's bitstream is in from an earlier start
  auto* at25 = new TAt25spi1;
  w.reset(at25);
  SetDeviceParams("KEY 1 len=1024 pag=32 vcc=5000");
  SelectedDeviceIndex = 1;
  vp->ClearTrace();
  at25->StartSession();
  const auto t = Trace();
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[0], "4a 08");
  EXPECT_EQ(t[1], "4b 08");
  EXPECT_EQ(vp->Design(), "at25spi");
  EXPECT_EQ(vp->GndPin(), 20);
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(Msg(), "OK ");
  ASSERT_NE(FileWin, nullptr);
  // The buffer window's last address is len - 1, which is 1023 here.
  EXPECT_EQ(FileWin->LastAddress, 1023);
  EXPECT_TRUE(at25->CheckBox4->isEnabled());
  StartOn<TAt25spi1>("1 len=1024 pag=32 vcc=5000 wep=1");
  // w is typed as the base frame, so CheckBox4 is reached through a cast. wep=1 disables the box.
  EXPECT_FALSE(static_cast<TAt25spi1&>(*w).CheckBox4->isEnabled());
}

TEST_F(SpiWindowsTest, At25StatusBytesAndTheChipsStatusRegister) {
  auto chip = sim::MakeSpi25Eeprom("at25080");
  sim::Place(*vp, chip);
  auto& at25 = StartOn<TAt25spi1>("1 len=1024 pag=32 dly=5 vcc=5000");
  // Checking both boxes gives status byte 0x88. WRSR (0x01) sends it three commands after WREN
  // (0x06), with a deselect and a fresh select between them.
  at25.CheckBox3->setChecked(true);
  at25.CheckBox4->setChecked(true);
  at25.Button2Click();
  const auto t = Trace();
  const auto wrsr = std::find(t.begin(), t.end(), "38 01");
  ASSERT_NE(wrsr, t.end());
  EXPECT_EQ(*(wrsr + 1), "38 88");
  EXPECT_EQ(*(wrsr - 3), "38 06") << "write enable before it";
  EXPECT_EQ(chip->status, 0x88);
  EXPECT_EQ(Msg(), "OK");
  at25.Button3Click();
  EXPECT_EQ(Msg(), "Status=88");
  EXPECT_EQ(vp->VccPin(), 0);
  // BP1 protects the upper half: a program leaves it as it was.
  FillRandom(1024, 5);
  at25.WriteClick();
  EXPECT_EQ(chip->cells[0], DataBuffer[0]);
  // Byte 600 lies in the upper half of the 1024 bytes, which the status protects. It keeps its
  // erased 0xFF while byte 0 takes the buffer's value.
  EXPECT_EQ(chip->cells[600], 0xFF);
  at25.Button4Click();
  EXPECT_EQ(chip->status, 0x00);
}

TEST_F(SpiWindowsTest, At25PageProgramWaitsDlyPlusTwoAndVerifyTakesTheSecondReply) {
  auto chip = sim::MakeSpi25Eeprom("at25010");
  sim::Place(*vp, chip);
  auto& at25 = StartOn<TAt25spi1>("1 len=128 pag=8 dly=5 vcc=5000");
  FillRandom(128, 1);
  at25.WriteClick();
  const auto writes = vp->WriteTexts();
  // One bulk write per page: enable, WRITE, address, 8 bytes, 7 pauses.
  const std::string firstPage =
      "0a 12 04 | 38 06 | 0a 12 84 | 0a 12 04 | 38 02 | 38 00 | ";
  int pages = 0;
  for (const std::string& s : writes) {
    // The first 30 characters cover only select, WREN, deselect and select. So the match catches
    // every page, whatever its address. 128 bytes at pag=8 make 16 pages.
    if (s.rfind(firstPage.substr(0, 30), 0) != 0) continue;
    ++pages;
    EXPECT_EQ(std::count(s.begin(), s.end(), '|'), 6 + 8 + 7) << s;
  }
  EXPECT_EQ(pages, 16);
  EXPECT_EQ(Msg(), "OK");
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 128, chip->cells.begin()));
  vp->ClearTrace();
  at25.VerifyClick();
  const auto t = Trace();
  // 128 bytes are two 64-byte blocks, and verify asks twice for each block's reply. The current
  // check adds one more.
  EXPECT_EQ(Count(t, "07"), 1 + 2 * 2) << "the current check, then two reply requests per block";
  EXPECT_EQ(Msg(), "OK!");
  EXPECT_EQ(OpAbort, 0);
  // Byte 77 is 0x4D, which lies in the second 64-byte block starting at 0x40. Verify reports that
  // block's start, "0040".
  chip->cells[77] ^= 0x10;
  at25.VerifyClick();
  EXPECT_EQ(Msg(), "Error!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(at25.Edit6->text().toStdString(), "0040");
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(SpiWindowsTest, At25WithoutDlyTwoPausesFollowEachPageAndTooShortAWaitLosesPages) {
  auto chip = sim::MakeSpi25Eeprom("at25010");
  sim::Place(*vp, chip);
  auto& at25 = StartOn<TAt25spi1>("1 len=128 pag=8 vcc=5000");
  FillRandom(128, 2);
  at25.WriteClick();
  UsbFlush();
  for (const std::string& s : vp->WriteTexts()) {
    if (s.find("38 02") == std::string::npos) continue;
    // Each page write ends with a deselect and two "1a" pauses; the last 20 characters hold
    // exactly that tail.
    EXPECT_EQ(s.substr(s.size() - 20), "| 0a 12 84 | 1a | 1a") << s;
  }
  EXPECT_EQ(Count(Trace(), "38 02"), 16);
  EXPECT_EQ(Count(Trace(), "1a"), 16 * 2 + 1) << "the current check's own pause, then two per page";
  // 2 ms is less than the chip's write cycle: the next page's commands come
  // while it is busy and are lost.
  EXPECT_GT(chip->ignoredCommands, 0);
  at25.VerifyClick();
  EXPECT_EQ(Msg(), "Error!");
}

TEST_F(SpiWindowsTest, At25RoundTripOfA25C080AndRun) {
  // The 25C080 starts with status 0x0C. Run must unprotect it, program and verify, and finish with
  // status 0 and "Achieved".
  auto chip = sim::MakeSpi25Eeprom("25c080");
  sim::Place(*vp, chip);
  chip->status = 0x0C;  // every block protected: Run's Unprotect clears it
  auto& at25 = StartOn<TAt25spi1>("1 len=1024 pag=16 dly=5 vcc=5000");
  FillRandom(1024, 3);
  const std::vector<unsigned char> image(DataBuffer, DataBuffer + 1024);
  at25.Button1Click();
  EXPECT_EQ(Msg(), "Achieved");
  EXPECT_EQ(OpAbort, 0);
  EXPECT_EQ(chip->status, 0x00);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  std::fill(DataBuffer, DataBuffer + 1024, 0);
  at25.ReadRom();
  EXPECT_EQ(Msg(), "OK");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
}

TEST_F(SpiWindowsTest, ProgramWithoutABufferWindowSaysSoAndStopsRun) {
  auto chip = sim::MakeSpi25Eeprom("at25010");
  sim::Place(*vp, chip);
  auto& at25 = StartOn<TAt25spi1>("1 len=128 pag=8 dly=5 vcc=5000");
  // With no buffer window open, Run shows its dialog text, sets OpAbort and writes no page.
  CloseBufferWindows();
  dialogs.Clear();
  at25.Button1Click();
  EXPECT_EQ(dialogs.LastText(), "必须打开文件才能执行写操作！");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_NE(Msg(), "Achieved");
  EXPECT_EQ(chip->pagesWritten, 0);
}

TEST_F(SpiWindowsTest, TheDip8RowChecksItsContactsAndTheDip14RowDoesNot) {
  // With pin detection on, row 1 measures the contacts ("0b 16") before reading, and row 2 skips
  // the measurement.
  settings.detectPins = true;
  auto chip = sim::MakeSpi25Eeprom("at25010");
  sim::Place(*vp, chip);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x5A);
  auto& at25 = StartOn<TAt25spi1>("1 len=128 pag=8 vcc=5000");
  at25.ReadRom();
  auto t = Trace();
  EXPECT_NE(std::find(t.begin(), t.end(), "0b 16"), t.end()) << "the pins were measured";
  EXPECT_EQ(Msg(), "OK");
  EXPECT_EQ(DataBuffer[100], 0x5A);
  StartOn<TAt25spi1>("2 len=128 pag=8 vcc=5000");
  w->ReadRom();
  t = Trace();
  EXPECT_EQ(std::find(t.begin(), t.end(), "0b 16"), t.end()) << "no contact mask, no measurement";
}

// --- TSst25xxx ---------------------------------------------------------------------------

TEST_F(SpiWindowsTest, SstByteProgramEnablesEachByteAndFlushesEvery256) {
  // SST byte program: each byte gets its own WREN and a three-byte address. Buffer byte 0x100 is
  // set to 0xA5, so the write that starts at 0x100 can be found by its exact group.
  auto& sst = StartOn<TSst25xxx>("1 len=512 vcc=3300");
  FillRandom(512, 4);
  DataBuffer[0x100] = 0xA5;
  sst.WriteClick();
  const auto writes = vp->WriteTexts();
  // The write that begins at 0x100 (the flush before it) opens with its group.
  const std::string group0x100 =
      "0a 12 04 | 38 06 | 0a 12 84 | 0a 12 04 | 38 02 | 38 00 | 38 01 | 38 00 | 38 a5 | 0a 12 84";
  EXPECT_EQ(std::count_if(writes.begin(), writes.end(),
                          [&](const std::string& s) { return s.rfind(group0x100, 0) == 0; }),
            1);
  // In the full command list, two "00" entries follow the byte's deselect.
  const auto all = vp->CommandTexts(true);
  const std::vector<std::string> written{"38 a5", "0a 12 84"};
  const auto at = std::search(all.begin(), all.end(), written.begin(), written.end());
  ASSERT_NE(at, all.end());
  EXPECT_EQ(*(at + 2), "00");
  EXPECT_EQ(*(at + 3), "00");
  // Before the bytes: the status cleared through EWSR and WRSR 0.
  const auto t = vp->CommandTexts();
  // The status is cleared before programming: EWSR (0x50) comes first, and WRSR with 0x00 follows
  // three commands later.
  const auto ewsr = std::find(t.begin(), t.end(), "38 50");
  ASSERT_NE(ewsr, t.end());
  EXPECT_EQ(*(ewsr + 3), "38 01");
  EXPECT_EQ(*(ewsr + 4), "38 00");
}

TEST_F(SpiWindowsTest, SstRoundTripOfA2MbitFlashWithEraseBlankAndId) {
  auto chip = sim::MakeSpi25Flash("sst25vf020");
  sim::Place(*vp, chip);
  auto& sst = StartOn<TSst25xxx>("1 len=262144 vcc=3300");
  vp->KeepHistory(false);
  // Zeroing the first 4096 cells makes the blank check fail and sets OpAbort.
  std::fill(chip->cells.begin(), chip->cells.begin() + 4096, 0x00);
  sst.BlankClick();
  EXPECT_EQ(Msg(), "Not blank chip!");
  EXPECT_EQ(OpAbort, 1) << "a failed blank check stops Run";
  FillRandom(262144, 6);
  const std::vector<unsigned char> image(DataBuffer, DataBuffer + 262144);
  auto* tsst = static_cast<TSst25xxx*>(w.get());
  tsst->Button1Click();  // Erase, Blank, Program, Verify
  EXPECT_EQ(Msg(), "OK!");
  EXPECT_EQ(chip->erases, 1);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  std::fill(DataBuffer, DataBuffer + 262144, 0);
  sst.ReadRom();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
  sst.Button5Click();
  EXPECT_EQ(Msg(), "ID=bf,43,bf,43");
}

TEST_F(SpiWindowsTest, SstEraseWaitsForTheBusyBit) {
  auto chip = sim::MakeSpi25Flash("sst25vf010");
  // The erase takes longer than the window's fixed pause. "OK" must wait until the chip is no
  // longer busy. A 60-second erase must end in a timeout instead.
  chip->eraseUs = 450000;  // longer than the window's own pause
  sim::Place(*vp, chip);
  auto& sst = StartOn<TSst25xxx>("1 len=131072 vcc=3300");
  sst.EraseClick();
  EXPECT_EQ(Msg(), "OK");
  EXPECT_EQ(chip->erases, 1);
  EXPECT_FALSE(chip->cycle.Busy(*vp)) << "reported only when the chip is done";
  chip->eraseUs = 60LL * 1000 * 1000;
  chip->status = 0;
  sst.EraseClick();
  EXPECT_EQ(Msg(), "Erase timeout!");
  EXPECT_EQ(OpAbort, 1);
}

// --- TActrans25x -----------------------------------------------------------------------------

TEST_F(SpiWindowsTest, ActransEraseOpcodeByRowAndTheWaitFromEra) {
  struct Case {
    const char* params;
    const char* opcode;
    long long pauses;
  };
  // Row 1 erases with 0xc7 and row 2 with 0x62. Between the erase opcode and the first status poll
  // (0x05), the test counts the "1c" pauses: one without era, three with era=250.
  const Case cases[] = {
      {"1 len=65536 pag=256 vcc=3300", "38 c7", 1},
      {"1 len=65536 pag=256 vcc=3300 era=250", "38 c7", 3},
      {"2 len=65536 pag=128 vcc=3300 era=250", "38 62", 3},
  };
  for (const Case& c : cases) {
    vp->ClearSocket();
    // The first character of params is the row, and it picks the chip that matches the row's
    // opcode.
    sim::Place(*vp, sim::MakeSpi25Flash(c.params[0] == '1' ? "ac25lv512" : "at25f512"));
    auto& ac = StartOn<TActrans25x>(c.params);
    ac.EraseClick();
    const auto t = Trace();
    const auto erase = std::find(t.begin(), t.end(), c.opcode);
    ASSERT_NE(erase, t.end()) << c.params;
    const auto poll = std::find(erase, t.end(), "38 05");
    EXPECT_EQ(std::count(erase, poll, "1c"), c.pauses) << c.params;
    EXPECT_EQ(Msg(), "OK") << c.params;
  }
}

TEST_F(SpiWindowsTest, ActransRowsWithoutEraseOrIdCommandsHaveNone) {
  // Row 3 has no erase or ID command, so its controls are disabled. Clicking them anyway must not
  // send 0x00 as an opcode.
  auto& ac = StartOn<TActrans25x>("3 len=65536 pag=256 vcc=3300");
  EXPECT_FALSE(ac.Erase->isEnabled());
  EXPECT_FALSE(ac.CheckBox6->isEnabled());
  EXPECT_FALSE(ac.Button5->isEnabled());
  ac.EraseClick();
  ac.Button5Click();
  EXPECT_EQ(Count(Trace(), "38 00"), 0) << "0x00 never goes out as a command";
  StartOn<TActrans25x>("1 len=65536 pag=256 vcc=3300");
  EXPECT_TRUE(w->Erase->isEnabled());
}

TEST_F(SpiWindowsTest, ActransLenIsBoundedByTheBuffer) {
  // A len of 16777216 is more than the buffer can hold, so the start refuses it and names len=.
  auto& ac = StartOn<TActrans25x>("1 len=16777216 pag=256 vcc=3300");
  EXPECT_EQ(ac.CurrentRow(), -1);
  EXPECT_NE(Msg().find("len="), std::string::npos);
}

TEST_F(SpiWindowsTest, ActransRunStopsAtAFailedBlankCheckAndRoundTripsAnAt25f2048) {
  auto chip = sim::MakeSpi25Flash("at25f2048");
  sim::Place(*vp, chip);
  auto& ac = StartOn<TActrans25x>("2 len=262144 pag=256 dly=3 era=1000 vcc=3300");
  vp->KeepHistory(false);
  // Cell 5 is zero, so with CheckBox6 cleared, Run stops at the blank check before any page. With
  // it checked, Run erases first (one erase) and the same chip programs.
  chip->cells[5] = 0x00;
  FillRandom(262144, 7);
  const std::vector<unsigned char> image(DataBuffer, DataBuffer + 262144);
  ac.CheckBox6->setChecked(false);
  ac.Button1Click();
  EXPECT_EQ(Msg(), "Not blank device!");
  EXPECT_EQ(chip->pagesWritten, 0) << "nothing programmed over a chip that is not blank";
  ac.CheckBox6->setChecked(true);
  ac.Button1Click();
  EXPECT_EQ(Msg(), "OK");
  EXPECT_EQ(chip->erases, 1);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  std::fill(DataBuffer, DataBuffer + 262144, 0);
  ac.ReadRom();
  EXPECT_EQ(Msg(), "OK");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
  // CheckBox2 makes Button2 write status 0x04, and Button3 reads it back as "Status=04".
  ac.CheckBox2->setChecked(true);
  ac.Button2Click();
  EXPECT_EQ(chip->status, 0x04);
  ac.Button3Click();
  EXPECT_EQ(Msg(), "Status=04");
}

}  // namespace
