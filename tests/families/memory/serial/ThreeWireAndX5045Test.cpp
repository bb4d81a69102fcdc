// The 16-bit three-wire windows (their command encodings, byte order and bit
// reversal) and the X5045 window (its bit-banged frames, status register and
// auto-run) on the virtual programmer, with round trips through their own
// handlers and the faults the windows mend.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "families/memory/serial/engine/threewire/Br9016.h"
#include "families/memory/serial/SerialWindowSupport.h"
#include "families/memory/serial/X5045.h"
#include "families/memory/serial/engine/threewire/Ak6420.h"
#include "link/LinkGlobals.h"
#include "platform/Modal.h"
#include "sim/memory/SerialEngineChips.h"
#include "sim/SocketChips.h"

namespace {

using SerialWindowTest = test::SerialWindowTestOf<TSerialMemoryFrame>;

// --- the three-wire windows -----------------------------------------------------------------

TEST_F(SerialWindowTest, ReverseBits) {
  // ReverseBits mirrors the bit order of a byte: 0x12 is 00010010 and comes back as 01001000,
  // 0x48. 0xA5 is 10100101, which reads the same both ways, so it is unchanged.
  EXPECT_EQ(TBr9016x::ReverseBits(0x01), 0x80);
  EXPECT_EQ(TBr9016x::ReverseBits(0x12), 0x48);
  EXPECT_EQ(TBr9016x::ReverseBits(0xA5), 0xA5);
  EXPECT_EQ(TBr9016x::ReverseBits(0x00), 0x00);
}

// The same write of word 6 gives a different byte pair for each size, so the address bits sent
// depend on len. Each pass starts a fresh window, and the expected list must match the whole
// trace.
TEST_F(SerialWindowTest, Br9016SendsTheWordAddressLeastSignificantBitFirst) {
  struct Case {
    int size;
    std::vector<std::string> bytes;
  };
  const Case cases[] = {
      {256, {"38 a4", "38 c0"}},
      {1024, {"38 a5", "38 80"}},
      {2048, {"38 a7", "38 00"}},
  };
  for (const Case& c : cases) {
    // StartOn replaces the previous window in w and clears the trace after the start, so Trace
    // holds only the bytes of SendAddress.
    auto& br = StartOn<TBr9016x>("1 len=" + std::to_string(c.size) + " vcc=5000");
    br.SendAddress(TBr9016x::WriteOp, 6);
    EXPECT_EQ(Trace(), c.bytes) << c.size;
  }
}

TEST_F(SerialWindowTest, Br9016RefusesWordCountsItCannotAddress) {
  auto& br = StartOn<TBr9016x>("1 len=1536 vcc=5000");
  EXPECT_EQ(br.CurrentRow(), -1);
  EXPECT_NE(Msg().find("len="), std::string::npos);
  StartOn<TBr9016x>("1 len=4096 vcc=5000");
  // The second StartOn destroyed the window br refers to, so the new window is reached through w.
  EXPECT_EQ(w->CurrentRow(), -1);
}

TEST_F(SerialWindowTest, Ak6420WritesTheHighByteFirstAndSwapsWhatItReads) {
  // A 256-byte Ak-form chip is placed in the socket before the window starts, so both the write
  // and the read reach its cells.
  auto chip = std::make_shared<sim::ThreeWireEeprom>(sim::ThreeWireEeprom::Form::Ak, "ak6420std",
                                                     sim::EngineChipPins{24, 21, {}}, 256);
  vp->Insert(chip);
  auto& ak = StartOn<TAk6420x>("1 len=256 dly=10 vcc=5000");
  // The buffer holds 0x34 at the even byte and 0x12 at the odd byte. The expected frame sends 0x12
  // before 0x34, so the high byte of the word goes out first.
  std::fill(DataBuffer, DataBuffer + 256, 0xFF);
  DataBuffer[4] = 0x34;
  DataBuffer[5] = 0x12;
  ak.WriteClick();
  const auto t = Trace();
  const std::vector<std::string> word{"38 a4", "38 04", "38 12", "38 34"};
  EXPECT_NE(std::search(t.begin(), t.end(), word.begin(), word.end()), t.end());
  EXPECT_EQ(chip->cells[4], 0x34);
  EXPECT_EQ(chip->cells[5], 0x12);
  // The chip sends 0x12 then 0x34: the window stores 0x34 at the even byte.
  std::fill(DataBuffer, DataBuffer + 256, 0);
  ak.ReadRom();
  EXPECT_EQ(DataBuffer[4], 0x34);
  EXPECT_EQ(DataBuffer[5], 0x12);
  EXPECT_EQ(Msg(), "OK");
}

// Each case is a full program, read and verify cycle on a fresh socket, all with the same random
// image for its length.
TEST_F(SerialWindowTest, ThreeWireRoundTrips) {
  struct Case {
    const char* chipName;
    bool br;
    const char* params;
    int bytes;
    const char* design;
  };
  const Case cases[] = {
      {"ak6480", false, "1 len=1024 dly=10 vcc=5000", 1024, "ak6420std"},
      {"ak6420af", false, "2 len=256 dly=10 vcc=5000", 256, "ak6420af"},
      {"br9016", true, "1 len=2048 dly=10 vcc=5000", 2048, "ak6420std"},
      {"br9080", true, "1 len=1024 dly=10 vcc=5000", 1024, "ak6420std"},
      {"br9020", true, "1 len=256 dly=10 vcc=5000", 256, "ak6420std"},
  };
  int placements = 0;
  // The handler counts every modal dialog and returns at once, so the AF placement prompt neither
  // blocks nor goes unnoticed.
  platform::SetModalHandler([&](QDialog&) {
    ++placements;
    return 0;
  });
  for (const Case& c : cases) {
    placements = 0;
    // This removes the previous case's chip, so only the new chip answers.
    vp->ClearSocket();
    auto chip = std::make_shared<sim::ThreeWireEeprom>(
        c.br ? sim::ThreeWireEeprom::Form::Br : sim::ThreeWireEeprom::Form::Ak, c.design,
        std::string(c.design) == "ak6420af" ? sim::EngineChipPins{27, 14, {}} : sim::EngineChipPins{24, 21, {}},
        c.bytes);
    vp->Insert(chip);
    if (c.br)
      StartOn<TBr9016x>(c.params);
    else
      StartOn<TAk6420x>(c.params);
    EXPECT_EQ(vp->Design(), c.design);
    EXPECT_EQ(placements, std::string(c.design) == "ak6420af" ? 1 : 0) << "the AF place is shown at its start";
    // The seed is the same every time, so a failure can be repeated. Only the first c.bytes bytes
    // matter for each chip.
    FillRandom(c.bytes, 11);
    const std::vector<unsigned char> image(DataBuffer, DataBuffer + c.bytes);
    w->Button1Click();
    EXPECT_EQ(Msg(), "OK") << c.chipName;
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin())) << c.chipName;
    std::fill(DataBuffer, DataBuffer + c.bytes, 0);
    w->ReadRom();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer)) << c.chipName;
    // This flips the lowest bit of the last cell, so verify can pass only if it reads all the way
    // to the end. A mismatch there must set OpAbort.
    chip->cells[c.bytes - 1] ^= 1;
    w->VerifyClick();
    EXPECT_EQ(OpAbort, 1) << c.chipName;
  }
}

// --- X5045 ---------------------------------------------------------------------------------------

// The bytes clocked out on the engine lines: data on line 2, a rising clock on
// line 1 takes a bit; each chip-select frame (line 3 low) is one string of
// hex bytes.
std::vector<std::string> ClockedFrames(const std::vector<std::string>& trace) {
  std::vector<std::string> frames;
  bool selected = false, data = false;
  unsigned bits = 0;
  int count = 0;
  std::string frame;
  for (const std::string& c : trace) {
    // rfind with position 0 is a prefix test. Commands other than line settings are skipped.
    if (c.rfind("0a 12 ", 0) != 0) continue;
    const int v = std::stoi(c.substr(6), nullptr, 16);
    const int line = v & 0x7F;
    const bool high = (v & 0x80) != 0;
    if (line == 3) {
      if (!high && !selected) {
        selected = true;
        frame.clear();
        bits = 0;
        count = 0;
      } else if (high && selected) {
        selected = false;
        frames.push_back(frame);
      }
    } else if (line == 2) {
      data = high;
    } else if (line == 1 && high && selected) {
      bits = bits << 1 | (data ? 1u : 0u);
      // A byte is emitted after every eighth clock. bits keeps growing, so only its low eight bits
      // are printed.
      if (++count % 8 == 0) {
        char b[4];
        std::snprintf(b, sizeof b, "%02x", bits & 0xFF);
        frame += (frame.empty() ? "" : " ") + std::string(b);
      }
    }
  }
  return frames;
}

TEST_F(SerialWindowTest, X5045FramesOfReadAndWrite) {
  auto& x = StartOn<TX5045x>("1");
  // Address 0x1A3 needs nine bits. Its ninth bit shows up in the instruction byte (0x0b), and the
  // low byte a3 follows.
  x.ReadByte(0x1A3);
  auto t = Trace();
  EXPECT_EQ(ClockedFrames(t), (std::vector<std::string>{"0b a3 ff"})) << "8 clocks with the data line left high";
  EXPECT_EQ(std::count(t.begin(), t.end(), "01"), 8);
  vp->ClearTrace();
  x.WriteByte(0x05, 0x5A);
  t = Trace();
  // A write is two frames: a lone enable byte, then the instruction, the address and the data.
  EXPECT_EQ(ClockedFrames(t), (std::vector<std::string>{"06", "02 05 5a"}));
  EXPECT_EQ(t.back(), "1b");
}

TEST_F(SerialWindowTest, X5045StatusValueAndStatusRead) {
  auto chip = std::make_shared<sim::X5045>("x5045dip08", sim::EngineChipPins{24, 20, {}});
  vp->Insert(chip);
  auto& x = StartOn<TX5045x>("1");
  // Items 2 and 3 of the two groups give the status 0x38. Reading 0x2C back selects items 3 and 2,
  // so the read maps the register back onto the same groups.
  x.RadioGroup1->SetItemIndex(2);
  x.RadioGroup2->SetItemIndex(3);
  EXPECT_EQ(x.StatusValue(), 0x38);
  x.WriteStatusClick();
  EXPECT_EQ(chip->status, 0x38);
  EXPECT_EQ(Msg(), "OK");
  chip->status = 0x2C;
  x.ReadStatusClick();
  EXPECT_EQ(Msg(), "Status: 2c");
  EXPECT_EQ(x.RadioGroup1->ItemIndex(), 3);
  EXPECT_EQ(x.RadioGroup2->ItemIndex(), 2);
  EXPECT_EQ(vp->VccPin(), 0) << "the chip is not left powered";
  // With an over-current fault, the status read must abort and still leave the supply off.
  vp->faults.overCurrent = true;
  x.ReadStatusClick();
  EXPECT_EQ(OpAbort, 1) << "the supply current is checked";
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(SerialWindowTest, X5045RoundTripWithAutoRunWaitingBeforeEachPass) {
  // sim::Place places the chip, and StartOn then reports the chip's own design.
  auto chip = std::make_shared<sim::X5045>("x5045dip08", sim::EngineChipPins{24, 20, {17, 18, 19, 20, 21, 22, 24}});
  sim::Place(*vp, chip);
  auto& x = StartOn<TX5045x>("1");
  EXPECT_EQ(vp->Design(), "x5045dip08");
  // The trace of the two 512-byte passes is not kept.
  vp->KeepHistory(false);
  FillRandom(512, 21);
  const std::vector<unsigned char> image(DataBuffer, DataBuffer + 512);
  x.RadioGroup1->SetItemIndex(1);
  // Auto-run answers three waits, 1, 1, then 0. The test expects all three waits, each with the
  // same pin mask.
  settings.autoRun = true;
  settings.answers = {1, 1, 0};
  x.Button1Click();
  EXPECT_EQ(settings.waits, 3);
  EXPECT_EQ(settings.waitMask, 0xB70000u);
  EXPECT_EQ(Msg(), "Achieved");
  // The chip counts two passes of 512 bytes each. The protection item chosen at index 1 leaves
  // bits 0x0C of the status at 0x04.
  EXPECT_EQ(chip->bytesWritten, 2 * 512);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  EXPECT_EQ(chip->status & 0x0C, 0x04);
  std::fill(DataBuffer, DataBuffer + 512, 0);
  x.ReadRom();
  EXPECT_EQ(Msg(), "OK");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
  settings.autoRun = false;
  // Erase and blank check run with auto-run off. The protected quarter keeps its data, so the
  // blank check fails and aborts.
  x.EraseClick();
  x.BlankClick();
  EXPECT_EQ(Msg(), "Not blank!") << "the locked quarter keeps its bytes";
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
}

}  // namespace
