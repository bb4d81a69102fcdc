// The page-write flash windows (TP29cx, TSst29eex, TW29cx, TEmtc29sf00x,
// TP29c256): their page steps and erases as streams, the software data
// protection with the reload of page 0, round trips through Run, the edits'
// page alignment, and the rows and faults they refuse.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <memory>
#include <random>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/memory/parallel/pagewrite/At29c.h"
#include "families/memory/parallel/pagewrite/At29c256.h"
#include "families/memory/parallel/pagewrite/Emtc29sf002.h"
#include "families/memory/parallel/JedecCommands.h"
#include "families/memory/parallel/pagewrite/Sst29ee.h"
#include "families/memory/parallel/pagewrite/W29c.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "link/LinkGlobals.h"

namespace {

using test::Byte;
using test::Find;
using test::Texts;

// Renders each JEDEC cycle as the trace's text form, command byte then data byte separated by a
// space, so sequences such as SdpOnCycles or SdpOffCycles can be searched for with Find in a
// recorded trace.
Texts TextsOf(std::span<const jedec::Cycle> cycles) {
  Texts t;
  for (const auto& c : cycles) t.push_back(Byte(c.command) + " " + Byte(c.data));
  return t;
}

// Fixture for the page-write windows: Open takes a family key and row such as "AT29CX 2", and
// InsertPageFlash puts a simulated chip and a socket into vp wired the way that row drives it.
class PageWindowTest : public test::ParallelWindowTest {
 protected:
  void TearDown() override {
    DestroyFamilyWindows();
    ParallelWindowTest::TearDown();
  }
  TPageWriteFlashFrame& Open(const std::string& params) { return OpenByKey<TPageWriteFlashFrame>(params); }
  // A page-write chip wired as the window's row drives it.
  std::shared_ptr<sim::PageWriteFlash> InsertPageFlash(const TPageWriteFlashFrame& w) {
    sim::ParallelPinMap map;
    // 28-pin parts take their upper address pins from jedec::AddressPins28; every other row uses
    // the window's own AddressPins32.
    const bool small = w.TwentyEightPins();
    map.highAddressPins = small ? std::vector<int>(jedec::AddressPins28.begin(), jedec::AddressPins28.end())
                                : w.AddressPins32;
    map.ce = w.CePin;
    map.oe = w.OePin;
    map.we = w.Chosen().WePin;
    map.vcc = w.Record().VccPin;
    map.pins = small ? 28 : 32;
    // The chip holds LastAddress + 1 bytes and uses the window's page size, so its page boundaries
    // match the ones the window steps over.
    auto chip = std::make_shared<sim::PageWriteFlash>(map, w.Record().LastAddress + 1, w.Page());
    vp->Insert(chip);
    auto socket = std::make_shared<sim::ContactSocket>();
    std::uint64_t legs = 0;
    // Legs are the socket pins centred on the 40-pin layout: pins 5 to 36 for a 32-pin part, 7 to
    // 34 for a 28-pin part, each set as one bit of the mask.
    for (int pin = 21 - map.pins / 2; pin <= 20 + map.pins / 2; ++pin) legs |= sim::ContactSocket::Pin(pin);
    socket->Place(legs);
    vp->Insert(socket);
    return chip;
  }
};

// --- the page step ----------------------------------------------------------------------------

struct PageCase {
  const char* entry;
  const char* loadStyle;  // "53": page-load commands; "2b"/"2e": port 2 and a strobe per byte
  bool sdpPrefix;         // the SDP write command before every page
  int waits;              // 0x1B after the page
};

class PageStepTest : public PageWindowTest, public ::testing::WithParamInterface<PageCase> {};

// Writes exactly one page at 0x400 and checks the load sequence, the WE# edges around it, the
// count of "1b" waits after it and whether SDP-on cycles come before it.
TEST_P(PageStepTest, OnePageLoadedThenTheWait) {
  const PageCase& c = GetParam();
  auto& w = Open(c.entry);
  auto chip = InsertPageFlash(w);
  const int page = w.Page();
  // Byte k holds k*3+1, so k=2 gives 0x07; the cast wraps values above 255.
  for (int k = 0; k < page; ++k) DataBuffer[0x400 + k] = static_cast<unsigned char>(k * 3 + 1);
  w.BufferStart = w.DeviceStart = 0x400;
  // DataLength is one less than the byte count, so page - 1 covers exactly one page.
  w.DataLength = page - 1;
  w.WriteClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK!");
  Texts load;
  for (int k = 0; k < page; ++k) {
    const std::string d = Byte(k * 3 + 1);
    // "53" style expects one "53 dd" entry per byte; the other styles expect "12 dd", the style's
    // own strobe, then "28", so byte 0 gives "12 01", "2b", "28" for W29C.
    if (std::string(c.loadStyle) == "53") {
      load.push_back("53 " + d);
    } else {
      load.push_back("12 " + d);
      load.push_back(c.loadStyle);
      load.push_back("28");
    }
  }
  const Texts all = Trace();
  const long at = Find(all, load);
  ASSERT_GE(at, 0) << c.entry;
  long after = at + static_cast<long>(load.size());
  // Only the "53" style is framed by WE#: the entry just before the loads must be "09" plus the
  // pin and the one after must be "08" plus the pin; after++ skips that raise so the wait check
  // starts past it.
  if (std::string(c.loadStyle) == "53") {
    // WE# held low around the loads, raised after them.
    const std::string we = Byte(w.Chosen().WePin);
    EXPECT_EQ(all[static_cast<std::size_t>(at - 1)], "09 " + we);
    EXPECT_EQ(all[static_cast<std::size_t>(after++)], "08 " + we);
  }
  // Exactly c.waits "1b" entries must follow; the entry after them must be something else.
  for (int i = 0; i < c.waits; ++i) EXPECT_EQ(all[static_cast<std::size_t>(after + i)], "1b") << i;
  EXPECT_NE(all[static_cast<std::size_t>(after + c.waits)], "1b");
  EXPECT_EQ(Find(all, TextsOf(jedec::SdpOnCycles)) >= 0, c.sdpPrefix);
  if (c.sdpPrefix) {
    EXPECT_LT(Find(all, TextsOf(jedec::SdpOnCycles)), at);
  }
  EXPECT_EQ(chip->pagesWritten, 1);
  EXPECT_EQ(chip->pageStarts, std::vector<int>{0x400});
  // The page's last byte is checked too, so a load that stopped one byte short would fail here.
  EXPECT_EQ(chip->cells[0x400 + page - 1], DataBuffer[0x400 + page - 1]);
}

// Only the EMTC29SF002 row prefixes the SDP command, and only AT29C256 uses "2e" strobes with a
// single wait.
INSTANTIATE_TEST_SUITE_P(Windows, PageStepTest,
                         ::testing::Values(PageCase{"AT29CX 2", "53", false, 2}, PageCase{"AT29CX 5", "53", false, 2},
                                           PageCase{"SST29EE 4", "53", false, 2}, PageCase{"W29C 4", "2b", false, 2},
                                           PageCase{"EMTC29SF002 4", "53", true, 2},
                                           PageCase{"AT29C256 1", "2e", false, 1}));

// "Slow" waits four pauses of 10 ms after each page.
TEST_F(PageWindowTest, SpeedSetsTheWaitAfterEachPage) {
  auto& w = Open("AT29CX 2");
  InsertPageFlash(w);
  w.SpeedItems[2]->setChecked(true);
  w.DataLength = 0x3F;
  w.WriteClick();
  const Texts all = Trace();
  // The search anchors on "08 23" followed by four "1b"; index at + 5 is the first entry past them
  // and must not be a fifth wait.
  const long at = Find(all, {"08 23", "1b", "1b", "1b", "1b"});
  ASSERT_GE(at, 0);
  EXPECT_NE(all[static_cast<std::size_t>(at) + 5], "1b");
}

// Row 1: 512 pages of 64 bytes; one page in every 1 KB is read back.
TEST_F(PageWindowTest, At29cReadsBackOnePagePerKilobyte) {
  auto& w = Open("AT29CX 1");
  vp->keepCommands = false;
  auto chip = InsertPageFlash(w);
  w.WriteClick();
  // 512 pages of 64 bytes cover 32 KB, so one read-back per KB gives 32, the last at 0x7C00 (31 *
  // 1024).
  EXPECT_EQ(chip->pagesWritten, 512);
  EXPECT_EQ(chip->blockReads.size(), 32u);
  EXPECT_EQ(chip->blockReads.back(), 0x7C00);
  // From 0x7FC0 only the last page, and no read-back.
  chip->blockReads.clear();
  // 0x7FC0 is the start of the last 64-byte page; pagesWritten keeps counting from the first
  // write, hence 513.
  w.DeviceStart = 0x7FC0;
  w.WriteClick();
  EXPECT_EQ(chip->pagesWritten, 513);
  EXPECT_TRUE(chip->blockReads.empty());
}

// With the chip's SDP on and no unprotect, the page is refused and the read-back finds 0xFF where
// the buffer holds 0x30; the message leads with the buffer offset as six hex digits, then both
// bytes.
TEST_F(PageWindowTest, ReadBackDifferenceNamesBufferOffsetAndBytes) {
  auto& w = Open("AT29CX 2");
  auto chip = InsertPageFlash(w);
  chip->sdp = true;  // the chip refuses unprotected page writes
  for (int k = 0; k < 64; ++k) DataBuffer[0x1000 + k] = 0x30;
  w.BufferStart = 0x1000;
  w.DeviceStart = 0;
  w.WriteClick();
  EXPECT_EQ(w.Message->text().toStdString(), "001000:Error: (File=30,Device=ff)");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->refusedPages, 1);
  // After the failure the window still switches VCC off.
  EXPECT_EQ(vp->VccPin(), 0);
}

// --- software data protection -----------------------------------------------------------------

// The SDP command opens a page write at page 0: the whole page is loaded
// again, its last byte included, so page 0 comes through off and on intact.
TEST_F(PageWindowTest, SdpOffAndOnReloadTheWholePage0) {
  for (const char* entry : {"AT29CX 5", "SST29EE 4", "W29C 4", "EMTC29SF002 4"}) {
    auto& w = Open(entry);
    auto chip = InsertPageFlash(w);
    // The first 1 KB gets a known pattern (i ^ 0x5A, so cell 1 holds 0x5B) that must survive both
    // SDP commands unchanged.
    for (int i = 0; i < 1024; ++i) chip->cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i ^ 0x5A);
    const std::vector<std::uint8_t> before(chip->cells.begin(), chip->cells.begin() + 1024);
    vp->ClearTrace();
    w.UnprotectClick();
    Texts all = Trace();
    EXPECT_GE(Find(all, TextsOf(jedec::SdpOffCycles)), 0) << entry;
    // One "2b" strobe per byte of page 0, so the reload covers the whole page and nothing more.
    EXPECT_EQ(std::count(all.begin(), all.end(), "2b"), w.Page()) << entry;
    EXPECT_FALSE(chip->sdp);
    vp->ClearTrace();
    w.ProtectClick();
    all = Trace();
    EXPECT_GE(Find(all, TextsOf(jedec::SdpOnCycles)), 0) << entry;
    EXPECT_EQ(std::count(all.begin(), all.end(), "2b"), w.Page()) << entry;
    EXPECT_TRUE(chip->sdp) << entry;
    // pagesWritten is 2: one page for Unprotect and one for Protect.
    EXPECT_EQ(chip->pagesWritten, 2) << entry;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), chip->cells.begin())) << entry;
    // The socket is cleared so the next entry gets a fresh chip.
    vp->ClearSocket();
  }
}

TEST_F(PageWindowTest, SdpTextsAndWaits) {
  auto& at = Open("AT29CX 5");
  InsertPageFlash(at);
  at.UnprotectClick();
  // The two messages read "Protection removed!" and "Protection added!".
  EXPECT_EQ(at.Message->text(), QString::fromUtf8("已解除保护!"));
  at.ProtectClick();
  EXPECT_EQ(at.Message->text(), QString::fromUtf8("已加保护!"));
  // W29C: the long wait right before the command cycles.
  vp->ClearSocket();
  auto& w = Open("W29C 4");
  InsertPageFlash(w);
  vp->ClearTrace();
  w.UnprotectClick();
  Texts all = Trace();
  // The single "1c" wait must sit directly before the SDP-off cycles, and no other "1c" may
  // appear.
  Texts waitThenCycles{"1c"};
  for (const auto& t : TextsOf(jedec::SdpOffCycles)) waitThenCycles.push_back(t);
  EXPECT_GE(Find(all, waitThenCycles), 0);
  EXPECT_EQ(std::count(all.begin(), all.end(), "1c"), 1);
}

// A chip whose SDP is on takes a page only after AA 55 A0: Run's Unprotect
// comes first, so Program then writes.
TEST_F(PageWindowTest, ProtectedChipIsProgrammedAfterRunsUnprotect) {
  new TMainForm;
  auto& w = Open("AT29CX 4");
  vp->keepCommands = false;
  auto chip = InsertPageFlash(w);
  chip->sdp = true;
  // 0x1000 bytes are written; each byte is i * 13 truncated to 8 bits.
  w.DataLength = 0xFFF;
  for (int i = 0; i < 0x1000; ++i) DataBuffer[i] = static_cast<unsigned char>(i * 13);
  w.CheckBox6->setChecked(true);
  w.Button1Click();
  // Run ends with "Achieved!", no abort, the chip's SDP on again and its first 4 KB equal to the
  // buffer.
  EXPECT_EQ(w.Message->text().toStdString(), "Achieved!");
  EXPECT_EQ(OpAbort, 0);
  EXPECT_TRUE(chip->sdp);
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x1000, chip->cells.begin()));
}

// --- erase ---------------------------------------------------------------------------------------

struct PageEraseCase {
  const char* entry;
  // unprotectFirst says whether SDP-off cycles appear in the erase trace; pauses100ms is the
  // expected count of "1c" entries.
  bool unprotectFirst;
  int pauses100ms;
};

class PageEraseTest : public PageWindowTest, public ::testing::WithParamInterface<PageEraseCase> {};

TEST_P(PageEraseTest, TheFamilysErase) {
  auto& w = Open(GetParam().entry);
  auto chip = InsertPageFlash(w);
  // The simulated chip erases through pin 7; cell 0x400 is cleared so the test can see the erase
  // turn it back to 0xFF.
  chip->hvErasePin = 7;
  chip->cells[0x400] = 0x00;
  w.EraseClick();
  const Texts all = Trace();
  EXPECT_EQ(Find(all, TextsOf(jedec::SdpOffCycles)) >= 0, GetParam().unprotectFirst);
  EXPECT_EQ(std::count(all.begin(), all.end(), "1c"), GetParam().pauses100ms);
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->cells[0x400], 0xFF);
  EXPECT_EQ(w.Message->text().toStdString(), "OK");
  // Both VCC and VPP must be off once the erase finishes.
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
}

// W29C takes the longest erase, twelve "1c" pauses, and needs no SDP-off; AT29C256 takes two and
// no SDP-off either.
INSTANTIATE_TEST_SUITE_P(Windows, PageEraseTest,
                         ::testing::Values(PageEraseCase{"AT29CX 5", true, 3}, PageEraseCase{"SST29EE 4", true, 1},
                                           PageEraseCase{"W29C 4", false, 12}, PageEraseCase{"EMTC29SF002 4", true, 1},
                                           PageEraseCase{"AT29C256 1", false, 2}));

// AT29C256: 12 V on OE# and the current checked while it is there.
TEST_F(PageWindowTest, At29c256EraseChecksTheCurrentWithTwelveVoltsOnOe) {
  auto& w = Open("AT29C256 1");
  auto chip = InsertPageFlash(w);
  chip->hvErasePin = 7;
  // Opening the AT29C256 row already sets VPP to 12000 mV.
  EXPECT_EQ(vp->VppMv(), 12000);
  // With an over-current fault the erase aborts before pulsing pin 7, so erases stays 0 and VPP is
  // turned off.
  vp->faults.overCurrent = true;
  chip->cells[0] = 0;
  w.EraseClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->erases, 0);
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(Find(Trace(), {"09 07"}), -1);  // no erase pulse on a chip at fault
}

// --- rows refused at start, edits ------------------------------------------------------------------

TEST_F(PageWindowTest, RowsThatCannotProgramAreRefused) {
  for (const char* entry : {"SST29EE 1", "P29EEX 1", "EMTC29SF002 1", "W29C 1"}) {
    auto& w = Open(entry);
    // A refused row leaves CurrentRow at -1 and puts "Not supported" in the message.
    EXPECT_EQ(w.CurrentRow(), -1) << entry;
    EXPECT_NE(w.Message->text().toStdString().find("Not supported"), std::string::npos)
        << w.Message->text().toStdString();
  }
  for (const char* entry : {"AT29CX 1", "SST29EE 2", "EMTC29SF002 2", "W29C 2", "AT29C256 1"})
    EXPECT_GE(Open(entry).CurrentRow(), 0) << entry;
}

TEST_F(PageWindowTest, EditsAlignToThePage) {
  auto& w = Open("AT29CX 5");
  // Each edit lands on a page boundary: 0x1234 falls to 0x1200, 0x7F to 0, and a length of 0x10
  // becomes 0xFF, so a length always ends on a page's last byte.
  Type(w.Edit1, "1234", [&] { w.OnExit1(); });
  EXPECT_EQ(w.BufferStart, 0x1200);
  EXPECT_EQ(w.Edit1->text(), "1200");
  Type(w.Edit2, "7f", [&] { w.OnExit2(); });
  EXPECT_EQ(w.DeviceStart, 0);
  Type(w.Edit3, "10", [&] { w.OnExit3(); });
  EXPECT_EQ(w.DataLength, 0xFF);
}

TEST_F(PageWindowTest, SstTakesVccFromTheEntryFrom1800Up) {
  // SST29EE and P29EEX fall back to 5000 mV for vcc=1500 but keep 3300; EMTC29SF002 falls back to
  // 5000 mV even at 1800.
  for (const auto& [entry, vcc] : {std::pair{"SST29EE 4 vcc=1500", 5000}, {"P29EEX 4 vcc=3300", 3300}}) {
    Open(entry);
    EXPECT_EQ(vp->VccMv(), vcc) << entry;
  }
  Open("EMTC29SF002 4 vcc=1800");
  EXPECT_EQ(vp->VccMv(), 5000);
  Open("EMTC29SF002 4 vcc=3300");
  EXPECT_EQ(vp->VccMv(), 3300);
}

// --- round trips ---------------------------------------------------------------------------------

class PageRoundTripTest : public PageWindowTest, public ::testing::WithParamInterface<const char*> {};

// Run with its default boxes on a used chip, then Read into a cleared buffer.
TEST_P(PageRoundTripTest, RunThenReadGivesTheImageBack) {
  new TMainForm;
  settings.detectPins = true;
  auto& w = Open(GetParam());
  vp->keepCommands = false;
  auto chip = InsertPageFlash(w);
  chip->hvErasePin = 7;
  // All cells start at 0x00, so Run must erase before it programs.
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  const int size = w.Record().LastAddress + 1;
  // Seeding with the chip size gives each row its own repeatable random image.
  std::mt19937 random(static_cast<unsigned>(size));
  std::vector<unsigned char> image(static_cast<std::size_t>(size));
  for (auto& b : image) b = static_cast<unsigned char>(random());
  std::copy(image.begin(), image.end(), DataBuffer);
  w.Button1Click();
  EXPECT_EQ(OpAbort, 0) << w.Message->text().toStdString();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  // The buffer is filled with 0xFF before Read, so any byte Read skips would show as a mismatch.
  std::memset(DataBuffer, 0xFF, static_cast<std::size_t>(size));
  w.ReadClick();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
}

INSTANTIATE_TEST_SUITE_P(Windows, PageRoundTripTest,
                         ::testing::Values("AT29CX 1", "AT29CX 4", "SST29EE 3", "W29C 3", "EMTC29SF002 4",
                                           "AT29C256 1"));

// EM29SF: Program goes on past 4096 bytes to the end of the span.
TEST_F(PageWindowTest, EmtcProgramsTheWholeSpan) {
  auto& w = Open("EMTC29SF002 5");
  vp->keepCommands = false;
  auto chip = InsertPageFlash(w);
  // 0x3000 bytes, each value repeated 16 times (i >> 4); at 128-byte pages that is 96 pages, well
  // past 4096 bytes.
  for (int i = 0; i < 0x3000; ++i) DataBuffer[i] = static_cast<unsigned char>(i >> 4);
  w.DataLength = 0x2FFF;
  w.WriteClick();
  EXPECT_EQ(w.Message->text().toStdString(), "OK!");
  EXPECT_EQ(chip->pagesWritten, 0x3000 / 128);
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x3000, chip->cells.begin()));
}

}  // namespace
