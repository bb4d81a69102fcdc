// The 28C EEPROM windows (TAt28c256x, TP28cx, TP2816x) and the X28C window:
// their page and byte steps as streams, software data protection with the
// reload of page 0, chip clear, round trips on a chip wired from the window's
// own row, the per-byte delay against the chip's write time, and the rows and
// operations they refuse.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <memory>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "families/memory/parallel/pagewrite/At28c.h"
#include "families/memory/parallel/pagewrite/At28c256.h"
#include "families/memory/parallel/pagewrite/P2816.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "families/memory/parallel/pagewrite/Xicor28c.h"
#include "link/LinkGlobals.h"
#include "sim/memory/Parallel28.h"

namespace {

using test::Byte;
using test::Count;
using test::Find;
using test::Texts;

class Eeprom28Test : public test::ParallelWindowTest {
 protected:
  void TearDown() override {
    DestroyFamilyWindows();
    ParallelWindowTest::TearDown();
  }
  template <class W>
  W& Open(const std::string& params) {
    return OpenByKey<W>(params);
  }
  // An EEPROM wired as the window's chosen row drives it: VCC and WE# from
  // the row, address pins from the window's map for the row's package.
  std::shared_ptr<sim::ParallelEeprom> Insert(const TPageWriteFlashFrame& w, std::vector<int> addressPins, int legs,
                                              int page, long long writeUs, bool sdp = true) {
    sim::ParallelPinMap map;
    const int size = w.Record().LastAddress + 1;
    int bits = 0;
    while ((1 << (8 + bits)) < size) ++bits;
    addressPins.resize(static_cast<std::size_t>(bits));
    map.highAddressPins = addressPins;
    map.ce = w.CePin;
    map.oe = w.OePin;
    map.we = w.Chosen().WePin;
    map.vcc = w.Record().VccPin;
    map.pins = legs;
    auto chip = std::make_shared<sim::ParallelEeprom>(map, size, page, writeUs);
    chip->hasSdp = sdp;
    vp->Insert(chip);
    PlaceLegs(legs);
    return chip;
  }
  std::shared_ptr<sim::ParallelEeprom> InsertAt28(const TAt28c256x& w) {
    return Insert(w, {TAt28c256x::AddressPins28.begin(), TAt28c256x::AddressPins28.end()}, 28, 64, 10000);
  }
  std::shared_ptr<sim::ParallelEeprom> InsertP28(const TP28cx& w) {
    const bool small = w.Chosen().WePin == 33;
    std::vector<int> pins = small ? std::vector<int>(TP28cx::AddressPins28.begin(), TP28cx::AddressPins28.end())
                                  : w.AddressPins32;
    return Insert(w, pins, small ? 28 : 32, w.Page(), 10000);
  }
  std::shared_ptr<sim::ParallelEeprom> InsertP2816(const TP2816x& w, long long writeUs) {
    return Insert(w, {TP2816x::AddressPins28.begin(), TP2816x::AddressPins28.end()}, w.Record().VccPin == 32 ? 24 : 28,
                  1, writeUs, false);
  }
  static void Fill(int from, int count, int seed) {
    for (int i = 0; i < count; ++i) DataBuffer[from + i] = static_cast<unsigned char>((i * 7 + seed) ^ (i >> 8));
  }
};

// --- TAt28c256x ---------------------------------------------------------------------------------

// A page: address, CE# and OE# high, WE# held low around 64 page loads, then
// the wait the Delay item asks for; the first page at each 256 bytes is read back.
TEST_F(Eeprom28Test, At28c256PageLoadStream) {
  auto& w = Open<TAt28c256x>("AT28C256 2");
  auto chip = InsertAt28(w);
  Fill(0x100, 64, 3);
  w.BufferStart = w.DeviceStart = 0x100;
  w.DataLength = 0x3F;
  w.WriteClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK!");
  Texts load = {"09 21"};  // WE# (socket pin 33) low
  for (int k = 0; k < 64; ++k) load.push_back("53 " + Byte(DataBuffer[0x100 + k]));
  load.push_back("08 21");
  load.push_back("1b");
  load.push_back("1b");
  const Texts all = Trace();
  const long at = Find(all, load);
  ASSERT_GE(at, 0);
  EXPECT_EQ(all[static_cast<std::size_t>(at - 2)], "08 1a");  // CE# high
  EXPECT_EQ(all[static_cast<std::size_t>(at - 1)], "08 1c");  // OE# high
  EXPECT_EQ(Count(all, "1c"), 1);                            // the wait before the first page
  EXPECT_EQ(chip->pageStarts, std::vector<int>{0x100});
  EXPECT_EQ(chip->blockReads, std::vector<int>{0x100});
  EXPECT_TRUE(std::equal(DataBuffer + 0x100, DataBuffer + 0x140, chip->cells.begin() + 0x100));
  // "Slower": three waits.
  w.SpeedItems[1]->setChecked(true);
  vp->ClearTrace();
  w.WriteClick();
  EXPECT_GE(Find(Trace(), {"08 21", "1b", "1b", "1b"}), 0);
}

// Row 1 (AT28C64B): A13 and A14 (socket pins 32 and 7) stay high at every address.
TEST_F(Eeprom28Test, At28c64bKeepsTheUnusedAddressPinsHigh) {
  auto& w = Open<TAt28c256x>("AT28C256 1");
  for (int a : {0, 0x1555, 0x1FFF}) {
    vp->ClearTrace();
    w.SetAddress(a);
    const Texts all = Trace();
    EXPECT_GE(Find(all, {"08 20"}), 0) << a;
    EXPECT_GE(Find(all, {"08 07"}), 0) << a;
  }
}

TEST_F(Eeprom28Test, At28c256EditsAlignToThePage) {
  auto& w = Open<TAt28c256x>("AT28C256 2");
  auto chip = InsertAt28(w);
  Type(w.Edit1, "123", [&] { w.OnExit1(); });
  Type(w.Edit3, "200", [&] { w.OnExit3(); });
  EXPECT_EQ(w.BufferStart, 0x100);
  EXPECT_EQ(w.Edit1->text().toStdString(), "100");
  EXPECT_EQ(w.DataLength, 0x23F);
  EXPECT_EQ(w.Edit3->text().toStdString(), "23f");
  vp->keepCommands = false;
  w.WriteClick();
  EXPECT_EQ(chip->pagesWritten, 9);
}

// Unpro and Protect: the command cycles as write cycles strobed on WE# (0x2C
// for pin 33) and the whole of page 0 loaded again, its last byte included.
TEST_F(Eeprom28Test, At28c256SdpReloadsTheWholePage0) {
  auto& w = Open<TAt28c256x>("AT28C256 2");
  auto chip = InsertAt28(w);
  for (int i = 0; i < 0x400; ++i) chip->cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 5 + 1);
  const std::vector<std::uint8_t> before(chip->cells.begin(), chip->cells.begin() + 0x400);
  w.UnprotectClick();
  Texts all = Trace();
  EXPECT_EQ(w.Message->text().toStdString(), "OK!");
  EXPECT_EQ(Count(all, "2c"), 6 + 64);
  Texts last = {"12 " + Byte(before[63]), "2c", "28", "08 1a", "1b", "1b", "09 1c"};
  EXPECT_GE(Find(all, last), 0);
  EXPECT_FALSE(chip->sdp);
  vp->ClearTrace();
  w.ProtectClick();
  all = Trace();
  EXPECT_EQ(Count(all, "2c"), 3 + 64);
  EXPECT_EQ(Count(all, "1c"), 2);
  EXPECT_TRUE(chip->sdp);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), chip->cells.begin()));
  // Protected: a page loaded without the command is not written.
  Fill(0x400, 64, 9);
  w.BufferStart = w.DeviceStart = 0x400;
  w.DataLength = 0x3F;
  w.WriteClick();
  EXPECT_EQ(w.Message->text().toStdString(), "000400:Error (File=" + Byte(DataBuffer[0x400]) + ",Chip=ff)");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->refusedPages, 1);
  EXPECT_EQ(vp->VccPin(), 0);
}

// Run: Erase (SDP off, then the clear with 12 V on OE#), Blank, Program,
// Verify; then Read gives the chip back.
TEST_F(Eeprom28Test, At28c256RunRoundTrip) {
  auto& w = Open<TAt28c256x>("AT28C256 2");
  vp->keepCommands = false;
  auto chip = InsertAt28(w);
  chip->sdp = true;
  std::fill(chip->cells.begin(), chip->cells.end(), 0x12);
  Fill(0, 0x8000, 1);
  w.Button1Click();
  EXPECT_EQ(w.Message->text().toStdString(), "Achieved");
  EXPECT_EQ(OpAbort, 0);
  EXPECT_EQ(chip->clears, 1);
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x8000, chip->cells.begin()));
  std::fill(DataBuffer, DataBuffer + 0x8000, 0);
  w.ReadClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK!");
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x8000, chip->cells.begin()));
  // A clear pulse that is too short clears nothing; Blank then finds it.
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  chip->clearPulseUs = 500000;
  w.EraseClick();
  w.BlankClick();
  EXPECT_EQ(w.Message->text().toStdString(), "000000:Not a blank chip!00");
  EXPECT_EQ(OpAbort, 1);
}

// --- TP28cx ----------------------------------------------------------------------------------

// Each byte: data on port 2, the strobe of the row's WE# pin, the address
// step; 28-pin rows end every address with WE# (33) high, 32-pin rows with 35.
TEST_F(Eeprom28Test, P28cxByteStrobeFollowsWePin) {
  struct Case {
    const char* entry;
    const char* strobe;
    const char* weHigh;
  };
  for (const Case& c : {Case{"AT28CX 1", "2c", "08 21"}, Case{"AT28CX 4", "2b", "08 23"}}) {
    auto& w = Open<TP28cx>(c.entry);
    auto chip = InsertP28(w);
    Fill(0, w.Page(), 5);
    w.DataLength = w.Page() - 1;
    w.WriteClick();
    EXPECT_EQ(w.Message->text().toStdString(), "OK!") << c.entry;
    const Texts all = Trace();
    Texts bytes = {"09 1a", "08 1c"};
    for (int k = 0; k < w.Page(); ++k) {
      bytes.push_back("12 " + Byte(DataBuffer[k]));
      bytes.push_back(c.strobe);
      bytes.push_back("28");
    }
    bytes.push_back("1b");
    bytes.push_back("1b");
    const long at = Find(all, bytes);
    ASSERT_GE(at, 0) << c.entry;
    EXPECT_EQ(all[static_cast<std::size_t>(at - 1)], c.weHigh) << c.entry;
    EXPECT_EQ(Count(all, "1c"), 0) << c.entry;
    EXPECT_EQ(chip->pagesWritten, 1) << c.entry;
    EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + w.Page(), chip->cells.begin())) << c.entry;
    vp->ClearSocket();
  }
}

// Row 4 (28C010, 32 pins): Run (Unprotect, Program, Verify) on a protected
// chip, Read back, then Protect.
TEST_F(Eeprom28Test, P28cxRunRoundTripOn28c010) {
  new TMainForm;
  auto& w = Open<TP28cx>("AT28CX 4");
  vp->keepCommands = false;
  auto chip = InsertP28(w);
  chip->sdp = true;
  Fill(0, 0x20000, 2);
  w.Button1Click();
  EXPECT_EQ(w.Message->text().toStdString(), "All right");
  EXPECT_FALSE(chip->sdp);
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x20000, chip->cells.begin()));
  std::fill(DataBuffer, DataBuffer + 0x20000, 0);
  w.ReadClick();
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x20000, chip->cells.begin()));
  w.ProtectClick();
  EXPECT_EQ(w.Message->text(), QString::fromUtf8("已加保护!"));
  EXPECT_TRUE(chip->sdp);
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x20000, chip->cells.begin()));
}

// --- TP2816x ---------------------------------------------------------------------------------

// Each byte is written by WE# on its pin and followed by the delay of the
// Speed item (in 1 ms pauses); each page of 64 by item + 2 pauses of 10 ms.
TEST_F(Eeprom28Test, P2816DelayPerByteFollowsSpeed) {
  auto& w = Open<TP2816x>("P2816 3");
  EXPECT_TRUE(w.SpeedItems[2]->isChecked());  // the row's default, 5 ms
  InsertP2816(w, 5000);
  w.SpeedItems[4]->setChecked(true);
  Fill(0, 64, 4);
  w.DataLength = 0x3F;
  w.WriteClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK!");
  const Texts all = Trace();
  Texts byte = {"12 " + Byte(DataBuffer[0]), "08 1c", "09 1a", "09 1d", "08 1d", "08 1a", "09 1c"};
  for (int i = 0; i < 20; ++i) byte.push_back("1a");
  byte.push_back("28");
  const long first = Find(all, byte);
  ASSERT_GE(first, 0);
  EXPECT_EQ(Count(Texts(all.begin() + first, all.end()), "1a"), 64 * 20);
  const long page = Find(all, {"28", "1b", "1b", "1b", "1b", "1b", "1b"});
  ASSERT_GE(page, 0);
  EXPECT_NE(all[static_cast<std::size_t>(page + 7)], "1b");
}

// The chip's write time against the delay: too short a delay loses bytes and
// the read-back says so; the row's own delay writes them all.
TEST_F(Eeprom28Test, P2816TooShortDelayFailsTheReadBack) {
  auto& w = Open<TP2816x>("P2816 2");
  EXPECT_TRUE(w.SpeedItems[3]->isChecked());  // 10 ms
  vp->keepCommands = false;
  auto chip = InsertP2816(w, 10000);
  Fill(0, 0x800, 6);
  w.SpeedItems[0]->setChecked(true);
  w.WriteClick();
  EXPECT_EQ(w.Message->text().toStdString(), "Error!!!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_GT(chip->lostWrites, 0);
  w.SpeedItems[3]->setChecked(true);
  w.WriteClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK!");
  w.VerifyClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK");
}

// Program takes the bytes Verify compares: from the typed offsets, unrounded.
TEST_F(Eeprom28Test, P2816ProgramAndVerifyCoverTheSameBytes) {
  auto& w = Open<TP2816x>("P2816 7");
  vp->keepCommands = false;
  auto chip = InsertP2816(w, 1000);
  Fill(0, 0x2000, 8);
  Type(w.Edit1, "123", [&] { w.OnExit1(); });
  Type(w.Edit2, "45", [&] { w.OnExit2(); });
  Type(w.Edit3, "fe", [&] { w.OnExit3(); });
  EXPECT_EQ(w.BufferStart, 0x123);
  EXPECT_EQ(w.DeviceStart, 0x45);
  w.WriteClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK!");
  EXPECT_EQ(chip->cells[0x45], DataBuffer[0x123]);
  EXPECT_EQ(chip->cells[0x45 + 0xFE], DataBuffer[0x123 + 0xFE]);
  EXPECT_EQ(chip->cells[0x44], 0xFF);
  EXPECT_EQ(chip->cells[0x45 + 0xFF], 0xFF);
  w.VerifyClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK");
  EXPECT_EQ(OpAbort, 0);
}

// Row 1 (the 21 V 2816) names no write-enable pin: the start refuses it.
TEST_F(Eeprom28Test, P2816RefusesThe21VoltRow) {
  auto* w = dynamic_cast<TP2816x*>(FamilyWindowFor("P2816"));
  ASSERT_NE(w, nullptr);
  Choose("P2816 1");
  w->StartSession();
  EXPECT_EQ(w->CurrentRow(), -1);
  EXPECT_NE(w->Message->text().indexOf("21 V"), -1);
  vp->ClearTrace();
  w->WriteClick();
  EXPECT_EQ(Count(Trace(), "1a"), 0);
}

// Erase: 12 V on OE#, WE# low for 100 ms; the chip is clear and no supply is
// left on the socket afterwards.
TEST_F(Eeprom28Test, P2816EraseClearsAndSwitchesVccOff) {
  auto& w = Open<TP2816x>("P2816 6");
  auto chip = InsertP2816(w, 5000);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w.EraseClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK");
  EXPECT_EQ(chip->clears, 1);
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
  w.BlankClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK!");
}

// --- TX28cx1 ---------------------------------------------------------------------------------

// The window opens for its devices, but has no data path: its data
// operations say so, send nothing and leave the buffer alone.
TEST_F(Eeprom28Test, X28cRefusesItsDataOperations) {
  auto& w = Open<TX28cx1>("X28C 4");
  EXPECT_EQ(w.CurrentRow(), 4);
  EXPECT_EQ(w.DataLength, 0x1FFFF);
  EXPECT_EQ(w.windowTitle().toStdString(), "0 to 1ffff");
  std::fill(DataBuffer, DataBuffer + 0x100, 0x5A);
  for (auto [name, click] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
           {"Read", [&] { w.ReadClick(); }},
           {"Program", [&] { w.WriteClick(); }},
           {"Verify", [&] { w.VerifyClick(); }},
           {"Blank", [&] { w.BlankClick(); }},
           {"Sum", [&] { w.Button2Click(); }}}) {
    OpAbort = 0;
    vp->ClearTrace();
    click();
    EXPECT_TRUE(Trace().empty()) << name;
    EXPECT_EQ(OpAbort, 1) << name;
    EXPECT_TRUE(w.Message->text().startsWith(QString(name) + " is not supported")) << name;
  }
  EXPECT_TRUE(std::all_of(DataBuffer, DataBuffer + 0x100, [](unsigned char b) { return b == 0x5A; }));
}

// The address of 0x12345 on an X28C010 (SizeMask sets bits 17 and 18).
TEST_F(Eeprom28Test, X28cAddressPorts) {
  auto& w = Open<TX28cx1>("X28C 4");
  w.SetAddress(0x12345);
  EXPECT_EQ(w.Port1, 0xA2);
  EXPECT_EQ(w.Port3, 0x71);
  EXPECT_EQ(w.Port0, 0x3F);
  EXPECT_EQ(w.Port4, 0x03);
  EXPECT_EQ(Trace(), (Texts{"11 a2", "13 71", "10 3f", "14 03"}));
}

}  // namespace
