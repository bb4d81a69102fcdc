// The SST89 host-mode windows (SST89E564, P89V51RD2, SST89E554, SST89C5X):
// their power-up, entry, one-byte commands, strobes and erase, the walks over
// the chips' blocks, the texts, the refusals, and the host-mode chip model
// they program.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include "buffer/DataBuffer.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/PinTexts.h"
#include "families/mcs51/sst89/Phi89v51rd2.h"
#include "families/mcs51/sst89/Sst89c5x.h"
#include "families/mcs51/sst89/Sst89e554.h"
#include "families/mcs51/sst89/Sst89e564.h"
#include "link/UsbTransport.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/VirtualUsbDriver.h"
#include "sim/mcs51/Sst89Chip.h"

namespace {

using Strings = std::vector<std::string>;

using test::High;
using test::Low;
using test::Pin;
std::string Hex2(const char* op, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%s %02x", op, value & 0xFF);
  return text;
}

// A stream as one line, so that a failure shows where two differ.
std::string Flat(const Strings& s) {
  std::string out;
  for (const std::string& c : s) out += c + " | ";
  return out;
}

// Commands as the box's write list shows one bulk write.
std::string Joined(const Strings& s) {
  std::string out;
  for (const std::string& c : s) out += (out.empty() ? "" : " | ") + c;
  return out;
}

Strings Cat(std::initializer_list<Strings> parts) {
  Strings out;
  for (const Strings& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The address: the low byte on port 0, A8..A13 on 21..26, A14 on 14, A15 on 15.
Strings SstAddress(int a) {
  Strings out{Hex2("10", a)};
  const int pins[] = {21, 22, 23, 24, 25, 26, 14, 15};
  for (int bit = 0; bit < 8; ++bit) out.push_back(Pin(a & (0x100 << bit), pins[bit]));
  return out;
}
// A pattern as the tables list it: P3.7, P3.6, P2.7, P2.6, after P3.3 handed to the design.
Strings SstModePins(int p37, int p36, int p27, int p26) {
  return {Pin(p37, 17), Pin(p36, 16), Pin(p27, 28), Pin(p26, 27)};
}
Strings SstMode(int p37, int p36, int p27, int p26) { return Cat({{"0e 1a 0d 00"}, SstModePins(p37, p36, p27, p26)}); }
Strings ProgramByte(int d) { return {Hex2("21", d), Low(30), High(30), "19"}; }
// The entry: PSEN high, a RST pulse, EA and PROG high, PSEN low, 100 us, the
// signature pattern at 30h and a 256-byte reply.
Strings Entry() {
  return Cat({{High(29), Low(9), High(9), High(31), High(30), Low(29), "19"},
                                      SstMode(0, 0, 0, 0),
                                      SstAddress(0x30),
                                      {"20"}});
}
// A one-byte command: its own entry, its pattern, its address (none: the entry's), 0xFF programmed.
Strings OneByte(Strings pattern, int address = -1) {
  return Cat(
      {Entry(), std::move(pattern), address < 0 ? Strings{} : SstAddress(address), ProgramByte(0xFF)});
}
// The power-up: all pins low, the clock, VCC on vccPin, RST high.
Strings PowerUp(int vccPin) {
  Strings out{"0e 19 07 00"};
  for (int pin = 1; pin <= 40; ++pin) out.push_back(Low(pin));
  for (const std::string& s : Strings{"0e 1a 12 00", "0e 1a 0d 00", "0e 17 13 00", Hex2("0e 15", vccPin) + " 00",
                                      "1b", High(vccPin), Low(9), High(31), High(30), High(9)})
    out.push_back(s);
  return out;
}

// The trace from the first place where `start` stands in it.
Strings From(const Strings& all, const Strings& start) {
  const auto at = std::search(all.begin(), all.end(), start.begin(), start.end());
  return Strings(at, all.end());
}
Strings Head(const Strings& all, std::size_t n) { return Strings(all.begin(), all.begin() + std::min(n, all.size())); }
long SstOccurrences(const Strings& all, const Strings& part) {
  long n = 0;
  for (auto at = all.begin(); (at = std::search(at, all.end(), part.begin(), part.end())) != all.end(); ++at) ++n;
  return n;
}

// The stretches of addresses a walk touched, in order.
std::vector<std::pair<int, int>> Stretches(std::vector<int> addresses) {
  std::sort(addresses.begin(), addresses.end());
  addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
  std::vector<std::pair<int, int>> out;
  for (int a : addresses) {
    if (!out.empty() && out.back().second + 1 == a)
      out.back().second = a;
    else
      out.push_back({a, a});
  }
  return out;
}
using Ranges = std::vector<std::pair<int, int>>;

enum SstKind { E564, P89V, E554, C5X };

struct SstWindowCase {
  const char* name;
  SstKind kind;
  const char* entry;  // the device-list parameters
  const char* part;   // the chip in the socket
};

const SstWindowCase kSstWindows[] = {
    {"SST89E564", E564, "SST89E564 4", "SST89E564RD"},
    {"P89V51RD2", P89V, "P89V51RD2 4 vcc=5000", "P89V51RD2"},
    {"SST89E554", E554, "SST89E554 3", "SST89E554RC"},
    {"SST89C5X", C5X, "SST89C5X 2", "SST89C58"},
};

class Sst89Test : public test::Mcs51WindowTest {
 protected:
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }

  static std::unique_ptr<TSst89Frame> Make(SstKind kind) {
    switch (kind) {
      case E564: return std::make_unique<TSST89e564x>();
      case P89V: return std::make_unique<TPhi89v51rd2x>();
      case E554: return std::make_unique<TSST89e554x>();
      default: return std::make_unique<TSST89c5x1>();
    }
  }

  std::shared_ptr<sim::Sst89Chip> InsertSst(const char* part, bool plcc = false) {
    vp->ClearSocket();
    sim::Sst89Spec spec = sim::Sst89Part(part);
    if (plcc) sim::Sst89OnPlcc44(spec);
    auto chip = std::make_shared<sim::Sst89Chip>(spec);
    vp->Insert(chip);
    socket = std::make_shared<sim::ContactSocket>();
    socket->Place(spec.legs);
    vp->Insert(socket);
    return chip;
  }

  // A fresh window of the kind on an erased part, started on the entry.
  std::shared_ptr<sim::Sst89Chip> Open(SstKind kind, const std::string& entry, const char* part, bool plcc = false) {
    w = Make(kind);
    auto chip = InsertSst(part, plcc);
    Start(*w, entry, plcc ? "SST: SST89*P44" : "SST: SST89");
    return chip;
  }
  std::shared_ptr<sim::Sst89Chip> Open(const SstWindowCase& c) { return Open(c.kind, c.entry, c.part); }

  std::string Text() const { return w->Msg->text().toStdString(); }
  void ClearBoxes() {
    for (QCheckBox* box : w->findChildren<QCheckBox*>())
      if (box->parent() != w->GroupBox1) box->setChecked(false);
  }

  std::unique_ptr<TSst89Frame> w;
};

// --- streams ----------------------------------------------------------------------------------

// MFG: the power-up (VCC on the package's pin), the entry and the signature
// shown, without a contact check.
TEST_F(Sst89Test, PowerUpEntryAndSignatureOfEachWindow) {
  struct Case {
    SstKind kind;
    const char* entry;
    const char* part;
    bool plcc;
    int vccPin;
    const char* shown;
  } cases[] = {
      {E564, "SST89E564 4", "SST89E564RD", false, 40, "ID = bf,f7"},
      {E564, "SST89E564 4", "SST89E564RD", true, 42, "ID = bf,f7"},
      {P89V, "P89V51RD2 4 vcc=5000", "P89V51RD2", true, 42, "ID = bf,93"},
      {E554, "SST89E554 3", "SST89E554RC", false, 40, "ID = bf,f6"},
      {C5X, "SST89C5X 2", "SST89C58", false, 40, "MFG: bf,e1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + (c.plcc ? " *P44" : ""));
    Open(c.kind, c.entry, c.part, c.plcc);
    const int measured = socket->measurements;
    w->ReadIDClick();
    EXPECT_EQ(socket->measurements, measured);
    EXPECT_EQ(Flat(Head(Trace(), PowerUp(0).size() + Entry().size())), Flat(Join({PowerUp(c.vccPin), Entry()})));
    EXPECT_EQ(Text(), c.shown);
    // The entry's last writes: P3.3 to the design (a control write, alone), the
    // signature pattern with address 30h, and the reply request on its own.
    const Strings writes = vp->WriteTexts();
    const Strings entryEnd{"0e 1a 0d 00", Joined(Cat({SstModePins(0, 0, 0, 0), SstAddress(0x30)})), "20"};
    EXPECT_NE(std::search(writes.begin(), writes.end(), entryEnd.begin(), entryEnd.end()), writes.end());
  }
}

TEST_F(Sst89Test, CheckSocketChecksThePackagePinsThenGroundsPin20) {
  for (bool plcc : {false, true}) {
    SCOPED_TRACE(plcc ? "PLCC44" : "DIP40");
    Open(E564, "SST89E564 4", "SST89E564RD", plcc);
    settings.detectPins = true;
    const int measured = socket->measurements;
    EXPECT_EQ(w->CheckSocket(), 1);
    EXPECT_GT(socket->measurements, measured);
    const Strings all = Trace();
    EXPECT_EQ(Strings(all.end() - 2, all.end()), (Strings{"0e 16 14 00", Low(20)}));
    EXPECT_TRUE(dialogs.Texts().empty());
  }
}

TEST_F(Sst89Test, OneByteCommandsAndBlockSelect) {
  struct Case {
    SstKind kind;
    std::function<void(TSst89Frame&)> send;
    Strings expected;
  } cases[] = {
      {E564, [](TSst89Frame& f) { f.SelectBlock(0); }, OneByte(SstMode(1, 0, 0, 1), 0xA500)},
      {E564, [](TSst89Frame& f) { f.SelectBlock(1); }, OneByte(SstMode(1, 0, 0, 1), 0x5500)},
      {P89V, [](TSst89Frame& f) { f.SelectBlock(1); }, OneByte(SstMode(1, 0, 0, 1), 0xA500)},
      {P89V, [](TSst89Frame& f) { f.SelectBlock(0); }, OneByte(SstMode(1, 0, 0, 1), 0x5500)},
      {E564, [](TSst89Frame& f) { f.OneByteCommand(TSst89Frame::Sb2Pattern, TSst89Frame::EntryAddress); },
       OneByte(SstMode(0, 0, 1, 1))},
  };
  for (const Case& c : cases) {
    Open(c.kind, c.kind == E564 ? "SST89E564 4" : "P89V51RD2 4", c.kind == E564 ? "SST89E564RD" : "P89V51RD2");
    c.send(*w);
    EXPECT_EQ(Flat(Trace()), Flat(c.expected));
  }
}

TEST_F(Sst89Test, StrobeReadAndProgramByte) {
  auto chip = Open(E564, "SST89E564 4", "SST89E564RD");
  w->ProgramByte(0xA7);
  EXPECT_EQ(Trace(), ProgramByte(0xA7));
  vp->ClearTrace();
  std::vector<unsigned char> got(64);
  ASSERT_TRUE(w->StrobeRead64(0x12C0, got.data()));
  Strings expected = SstAddress(0x12C0);
  for (int i = 1; i <= 64; ++i)
    for (const std::string& s : Strings{High(16), "22", Low(16), Hex2("10", 0xC0 + i)}) expected.push_back(s);
  expected.push_back("07");
  EXPECT_EQ(Flat(Trace()), Flat(expected));
}

TEST_F(Sst89Test, EraseStreams) {
  for (SstKind kind : {E564, E554}) {
    SCOPED_TRACE(kind == E564 ? "SST89E564" : "SST89E554");
    auto chip = Open(kind, kind == E564 ? "SST89E564 4" : "SST89E554 3", kind == E564 ? "SST89E564RD" : "SST89E554RC");
    chip->cells[0x100] = 0x00;
    w->EraseClick();
    const Strings aux = kind == E564 ? Strings{"0e 14 1f 00"} : Strings{};
    const Strings expected = Join({PowerUp(40), aux, CurrentCheck(), Entry(), SstMode(0, 0, 0, 1),
                                   {Low(30), High(30), "1b", "1c", "1c"}, SupplyPinsOff()});
    EXPECT_EQ(Flat(Head(From(Trace(), PowerUp(40)), expected.size())), Flat(expected));
    EXPECT_EQ(Text(), "OK!");
    EXPECT_EQ(chip->cells[0x100], 0xFF);
  }
}

// Config and Security: each command with its own entry, after the power-up
// and the current check; VCC off at the end.
TEST_F(Sst89Test, ConfigAndSecurityCommandsEachWithItsEntry) {
  struct Case {
    const char* name;
    SstKind kind;
    std::vector<QCheckBox* TSst89Frame::*> ticked;
    std::function<void(TSst89Frame&)> click;
    std::vector<Strings> commands;
  } cases[] = {
      {"SST89E564 Config", E564, {&TSst89Frame::CheckBox9, &TSst89Frame::CheckBox11},
       [](TSst89Frame& f) { f.ConfigClick(); },
       {OneByte(SstMode(1, 0, 0, 1), 0x5A00), OneByte(SstMode(1, 0, 0, 0), 0x5500)}},
      {"SST89E564 Config, nothing ticked", E564, {}, [](TSst89Frame& f) { f.ConfigClick(); }, {}},
      {"P89V51RD2 Config, nothing ticked", P89V, {}, [](TSst89Frame& f) { f.ConfigClick(); },
       {OneByte(SstMode(1, 0, 0, 1), 0xAA00)}},
      {"P89V51RD2 Config", P89V, {&TSst89Frame::CheckBox9}, [](TSst89Frame& f) { f.ConfigClick(); },
       {OneByte(SstMode(1, 0, 0, 1), 0x5A00), OneByte(SstMode(1, 0, 0, 1), 0xAA00)}},
      {"SST89E554 Config", E554, {&TSst89Frame::CheckBox9, &TSst89Frame::CheckBox10, &TSst89Frame::CheckBox11},
       [](TSst89Frame& f) { f.ConfigClick(); },
       {OneByte(SstMode(1, 0, 0, 1), 0x5A00), OneByte(SstMode(1, 0, 0, 1), 0xAA00),
        OneByte(SstMode(1, 0, 0, 0), 0x5500)}},
      {"SST89E564 Security", E564, {&TSst89Frame::CheckBox6, &TSst89Frame::CheckBox7, &TSst89Frame::CheckBox8},
       [](TSst89Frame& f) { f.SecuClick(); },
       {OneByte(SstMode(1, 1, 1, 1)), OneByte(SstMode(0, 0, 1, 1)), OneByte(SstMode(0, 1, 0, 1))}},
      {"SST89E554 Security", E554, {&TSst89Frame::CheckBox7}, [](TSst89Frame& f) { f.SecuClick(); },
       {OneByte(SstMode(0, 0, 1, 1))}},
      {"SST89C5X Config", C5X,
       {&TSst89Frame::CheckBox6, &TSst89Frame::CheckBox8, &TSst89Frame::CheckBox9, &TSst89Frame::CheckBox10},
       [](TSst89Frame& f) { f.SecrityClick(); },
       {OneByte(SstMode(1, 1, 1, 1)), OneByte(SstMode(0, 1, 0, 1)), OneByte(SstMode(1, 0, 0, 0)),
        OneByte(SstMode(1, 0, 0, 1))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SstWindowCase& wc = kSstWindows[c.kind];
    auto chip = Open(wc);
    ClearBoxes();
    for (auto box : c.ticked) ((*w).*box)->setChecked(true);
    c.click(*w);
    Strings expected = Join({PowerUp(40), CurrentCheck()});
    for (const Strings& command : c.commands) expected = Join({expected, command});
    expected = Join({expected, {"0e 15 00 00", "1b"}});
    EXPECT_EQ(Flat(Head(From(Trace(), PowerUp(40)), expected.size())), Flat(expected));
    EXPECT_EQ(chip->entries, static_cast<int>(c.commands.size()));
    EXPECT_EQ(Text(), "OK");
  }
}

// --- walks ----------------------------------------------------------------------------------------

// Where each operation's walk goes on the chips: the stretches of (block << 16 | address)
// read or programmed, and the block selects on the way.
TEST_F(Sst89Test, WalksCoverTheChipsBlocksAndSkipTheGap) {
  const Ranges fixed{{0, 0x11FFF}};  // block 1 at block << 16
  const Ranges e554{{0, 0x7FFF}, {0xE000, 0xFFFF}};
  struct Case {
    const char* name;
    SstKind kind;
    const char* entry;
    const char* part;
    Ranges covered;
    int blockSelects;  // block 0 and block 1 selects a Program sends
  } cases[] = {
      {"564RD row: the fixed range, block 1 at 0x10000", E564, "SST89E564 4", "SST89E564RD", fixed, 2},
      {"E554RC row of the SST89E564 window", E564, "SST89E564 3", "SST89E554RC", e554, 0},
      {"SST89C58 row of the SST89E564 window", E564, "SST89E564 2", "SST89C58", {{0, 0x7FFF}, {0xF000, 0xFFFF}}, 0},
      {"P89V51RB2", P89V, "P89V51RD2 2", "P89V51RB2", {{0, 0x3FFF}, {0xE000, 0xFFFF}}, 0},
      {"P89V51RD2", P89V, "P89V51RD2 4", "P89V51RD2", fixed, 2},
      {"3: SST89E554RC", E554, "SST89E554 3", "SST89E554RC", e554, 0},
      {"0: SST89E51RD", E554, "SST89E554 0", "SST89E51RD", {{0, 0x0FFF}, {0xE000, 0xFFFF}}, 0},
      {"4: SST89E564RD in the SST89E554 window", E554, "SST89E554 4", "SST89E564RD", {{0, 0xFFFF}}, 0},
      {"SST89C54", C5X, "SST89C5X 1", "SST89C54", {{0, 0x3FFF}, {0xF000, 0xFFFF}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto chip = Open(c.kind, c.entry, c.part);
    vp->KeepHistory(false);
    chip->keepWalks = true;
    w->BlankClick();
    EXPECT_EQ(Stretches(chip->codeReads), c.covered);
    EXPECT_EQ(Text(), "Blank OK");
    Pattern(0x12000);
    const int selects = chip->blockSelects;
    w->WriteClick();
    EXPECT_EQ(Stretches(chip->programPulses), c.covered);
    EXPECT_EQ(chip->blockSelects - selects, c.blockSelects);
    for (auto handler : {&TSst89Frame::VerifyClick, &TSst89Frame::ReadRom}) {
      chip->codeReads.clear();
      ((*w).*handler)();
      EXPECT_EQ(Stretches(chip->codeReads), c.covered);
      EXPECT_EQ(Text(), "OK");
    }
  }
}

// Unless a test asks for them, the chip keeps no record of its walks: Program,
// Verify and Read of the whole chip leave both lists empty.
TEST_F(Sst89Test, TheChipKeepsItsWalksOnlyWhenAsked) {
  auto chip = Open(kSstWindows[E564]);
  vp->KeepHistory(false);
  Pattern(0x12000);
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(Text(), "OK");
  w->ReadRom();
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(chip->programmed, 0x12000);
  EXPECT_EQ(chip->codeReads.capacity(), 0u);
  EXPECT_EQ(chip->programPulses.capacity(), 0u);
}

// The gap is neither read, compared nor programmed: the buffer keeps what it held there.
TEST_F(Sst89Test, TheGapOfTheBufferStaysUntouched) {
  for (const SstWindowCase& c : {kSstWindows[E554], kSstWindows[C5X]}) {
    SCOPED_TRACE(c.name);
    auto chip = Open(c);
    vp->KeepHistory(false);
    std::fill(DataBuffer, DataBuffer + 0x10000, 0x5A);
    w->ReadRom();
    EXPECT_EQ(Text(), "OK");
    const int gapEnd = c.kind == E554 ? 0xE000 : 0xF000;
    EXPECT_TRUE(std::all_of(DataBuffer + 0x8000, DataBuffer + gapEnd, [](unsigned char b) { return b == 0x5A; }));
    EXPECT_TRUE(std::all_of(DataBuffer, DataBuffer + 0x8000, [](unsigned char b) { return b == 0xFF; }));
    EXPECT_TRUE(std::all_of(DataBuffer + gapEnd, DataBuffer + 0x10000, [](unsigned char b) { return b == 0xFF; }));
  }
}

// The SST89E564RD's block 1 is selected once, where the walk reaches 0x10000,
// and the program pattern follows before address 0x10000 (A16 not driven).
TEST_F(Sst89Test, BlockOneIsSelectedOnceAtTheSecondBlock) {
  for (SstKind kind : {E564, P89V}) {
    SCOPED_TRACE(kSstWindows[kind].name);
    Open(kSstWindows[kind]);
    Pattern(0x12000);
    w->WriteClick();
    const Strings all = Trace();
    const Strings block1 = OneByte(SstMode(1, 0, 0, 1), kind == E564 ? 0x5500 : 0xA500);
    EXPECT_EQ(SstOccurrences(all, block1), 1);
    EXPECT_EQ(SstOccurrences(all, Cat({block1, SstMode(1, 1, 1, 0), SstAddress(0x10000), ProgramByte(DataBuffer[0x10000])})), 1);
    EXPECT_EQ(SstOccurrences(all, Cat({ProgramByte(DataBuffer[0xFFFF]), {"10 00"}, block1})), 1);
  }
}

// Program sends every byte, 0xFF included, once.
TEST_F(Sst89Test, ProgramSendsEveryByteOfTheWalk) {
  auto chip = Open(E554, "SST89E554 3", "SST89E554RC");
  std::fill(DataBuffer, DataBuffer + 0x10000, 0xFF);
  DataBuffer[0x7FFF] = 0x12;
  w->WriteClick();
  const Strings all = Trace();
  EXPECT_EQ(std::count(all.begin(), all.end(), "21 ff"), 0xA000 - 1);
  EXPECT_EQ(std::count(all.begin(), all.end(), "21 12"), 1);
  EXPECT_EQ(chip->cells[0x7FFF], 0x12);
}

// --- texts and failures --------------------------------------------------------------------------

TEST_F(Sst89Test, BlankAndVerifyFailuresNameTheByte) {
  struct Case {
    SstKind kind;
    const char* blank;
    const char* verify;
  } cases[] = {
      {E564, "Error!", "0123:Error! (File=ff,Chip=5a)"},
      {P89V, "Not a blank chip!", "0123:Error! (File=ff,Chip=5a)"},
      {E554, "Not a chip!", "0123:Error! (file=ff,device=5a)"},
      {C5X, "不空!", "0123:Error at(File=ff,Device=5a)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kSstWindows[c.kind].name);
    auto chip = Open(kSstWindows[c.kind]);
    vp->KeepHistory(false);
    chip->cells[0x123] = 0x5A;
    std::fill(DataBuffer, DataBuffer + 0x12000, 0xFF);
    OpAbort = 0;
    w->BlankClick();
    EXPECT_EQ(Text(), c.blank);
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(w->Edit6->text().toStdString(), "0123");
    OpAbort = 0;
    w->VerifyClick();
    EXPECT_EQ(Text(), c.verify);
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

TEST_F(Sst89Test, ProgramWithoutABufferWindowIsRefused) {
  for (const SstWindowCase& c : kSstWindows) {
    SCOPED_TRACE(c.name);
    auto chip = Open(c);
    chip->keepWalks = true;
    CloseBufferWindows();
    dialogs.Clear();
    OpAbort = 0;
    w->WriteClick();
    EXPECT_EQ(dialogs.Texts(), Strings{"必须打开文件才能执行写操作！"});
    EXPECT_EQ(OpAbort, 1);
    EXPECT_TRUE(chip->programPulses.empty());
    const Strings all = Trace();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& s) { return s.rfind("21 ", 0) == 0; }), 0);
  }
}

// The SST89E564RD programmed whole, then unplugged: the USB thread takes the
// detach while the program waits on its clock, and Program is pressed again
// before the event loop has run the detach's notice. It refuses as not
// connected and sends nothing, as it does when the notice has run.
TEST_F(Sst89Test, AProgramAfterAnUnplugRefusesBeforeTheEventLoopRan) {
  auto chip = Open(E564, "SST89E564 4", "SST89E564RD");
  vp->KeepHistory(false);
  for (int a = 0; a < 0x12000; ++a) DataBuffer[a] = static_cast<unsigned char>(a * 7 + 1);
  w->WriteClick();
  ASSERT_EQ(Text(), "OK");
  auto driver = std::dynamic_pointer_cast<platform::VirtualUsbDriver>(platform::CurrentUsbDriver());
  ASSERT_TRUE(driver);
  driver->Unplug();
  for (int i = 0; i < 3000 && UsbAttachContext.UsbDeviceHandle.load() != nullptr; ++i) platform::Sleep(1);
  ASSERT_EQ(UsbAttachContext.UsbDeviceHandle.load(), nullptr);

  vp->KeepHistory(true);
  vp->ClearTrace();
  dialogs.Clear();
  w->WriteClick();
  EXPECT_EQ(Text(), "通讯失败!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_TRUE(vp->transfers.empty());
  EXPECT_EQ(dialogs.Texts(), Strings{});
  EXPECT_EQ(chip->lostWrites, 0);
}

// The P89V51RD2 table's row 1 holds geometry but names no device.
TEST_F(Sst89Test, ThePlaceholderRowIsRefusedAtStart) {
  auto chip = Open(P89V, "P89V51RD2 1", "P89V51RB2");
  chip->keepWalks = true;
  EXPECT_EQ(w->CurrentRow(), -1);
  w->WriteClick();
  w->ReadRom();
  EXPECT_TRUE(chip->programPulses.empty());
  EXPECT_EQ(chip->entries, 0);
}

TEST_F(Sst89Test, StartLevelsAndLabels) {
  struct Case {
    SstKind kind;
    const char* entry;
    int vpp, vcc;
  } cases[] = {
      {E564, "SST89E564 6", 4200, 4200}, {E564, "SST89E564 4", 5000, 5000},
      {P89V, "P89V51RD2 3", 5000, 5000}, {P89V, "P89V51RD2 4 vcc=4800", 4800, 4800},
      {E554, "SST89E554 5", 0, 4200},    {C5X, "SST89C5X 1", 5000, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Open(c.kind, c.entry, "SST89E564RD");
    EXPECT_EQ(vp->VppMv(), c.vpp);
    EXPECT_EQ(vp->VccMv(), c.vcc);
    EXPECT_EQ(vp->GndPin(), 20);
  }
  Open(P89V, "P89V51RD2 2", "P89V51RB2");
  EXPECT_EQ(w->Label1->text().toStdString(), "Block0:  0000 to 03FFF");
  EXPECT_EQ(w->Label2->text().toStdString(), "Block1: 0E000 to 0FFFF");
}

// --- round trips -----------------------------------------------------------------------------------

// A programmed chip: Erase, Blank, Program, Verify, Read on each window, the
// second blocks and one part on the 44-pin adapter included.
TEST_F(Sst89Test, EraseProgramVerifyReadRoundTrips) {
  struct Case {
    SstKind kind;
    const char* entry;
    const char* part;
    bool plcc;
    Ranges memory;
  } cases[] = {
      {E564, "SST89E564 4", "SST89E564RD", false, {{0, 0x11FFF}}},
      {E564, "SST89E564 4", "SST89E564RD", true, {{0, 0x11FFF}}},
      {E564, "SST89E564 6", "SST89V564RD", false, {{0, 0x11FFF}}},
      {E564, "SST89E564 3", "SST89E554RC", false, {{0, 0x7FFF}, {0xE000, 0xFFFF}}},
      {P89V, "P89V51RD2 4 vcc=5000", "P89V51RD2", false, {{0, 0x11FFF}}},
      {P89V, "P89V51RD2 2 vcc=5000", "P89V51RB2", true, {{0, 0x3FFF}, {0xE000, 0xFFFF}}},
      {E554, "SST89E554 3", "SST89E554RC", false, {{0, 0x7FFF}, {0xE000, 0xFFFF}}},
      {E554, "SST89E554 0", "SST89E51RD", false, {{0, 0x0FFF}, {0xE000, 0xFFFF}}},
      {C5X, "SST89C5X 2", "SST89C58", true, {{0, 0x7FFF}, {0xF000, 0xFFFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + (c.plcc ? " *P44" : ""));
    auto chip = Open(c.kind, c.entry, c.part, c.plcc);
    vp->KeepHistory(false);
    settings.detectPins = true;
    std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
    w->EraseClick();
    EXPECT_EQ(chip->erases, 1);
    w->BlankClick();
    EXPECT_EQ(Text(), "Blank OK");
    std::fill(DataBuffer, DataBuffer + 0x12000, 0xFF);
    for (const auto& [first, last] : c.memory)
      for (int a = first; a <= last; ++a) DataBuffer[a] = static_cast<unsigned char>(a * 7 + (a >> 8) + 1);
    w->WriteClick();
    EXPECT_EQ(Text(), "OK");
    for (const auto& [first, last] : c.memory)
      EXPECT_TRUE(std::equal(DataBuffer + first, DataBuffer + last + 1, chip->cells.begin() + first));
    OpAbort = 1;
    w->VerifyClick();
    EXPECT_EQ(Text(), "OK");
    EXPECT_EQ(OpAbort, 0);
    const std::vector<unsigned char> file(DataBuffer, DataBuffer + 0x12000);
    std::fill(DataBuffer, DataBuffer + 0x12000, 0xFF);
    w->ReadRom();
    EXPECT_TRUE(std::equal(file.begin(), file.end(), DataBuffer));
    EXPECT_EQ(chip->lostWrites, 0);
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_TRUE(dialogs.Texts().empty());
  }
}

TEST_F(Sst89Test, RunPerformsTheTickedStepsInOnePass) {
  auto chip = Open(E554, "SST89E554 3", "SST89E554RC");
  vp->KeepHistory(false);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  Pattern(0x10000);
  w->CheckBox9->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(Text(), "Achieved!");
  EXPECT_EQ(chip->erases, 1);
  EXPECT_TRUE(chip->sc0);
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x8000, chip->cells.begin()));
  // Security is a Run step too, with no security bit ticked: the chip stays readable.
  EXPECT_EQ(chip->security, 0);
}

// SST89C5X runs chip after chip: every pass waits for the next chip.
TEST_F(Sst89Test, C5xRunsChipAfterChip) {
  auto chip = Open(kSstWindows[C5X]);
  vp->KeepHistory(false);
  Pattern(0x10000);
  w->CheckBox5->setChecked(false);
  settings.autoRun = true;
  settings.answers = {1, 1, 0};
  settings.waits = 0;
  // The second pass finds an erased chip in the socket.
  settings.onWait = [&] {
    if (settings.waits == 2) chip = InsertSst("SST89C58");
  };
  w->Button1Click();
  settings.autoRun = false;
  EXPECT_EQ(settings.waits, 3);
  EXPECT_EQ(Text(), "Achieved");
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 0x8000, chip->cells.begin()));
}

// The security bits lock the code: Verify of a chip programmed right fails,
// and Read brings the locked pattern.
TEST_F(Sst89Test, SecurityBitsLockTheCode) {
  for (const SstWindowCase& c : {kSstWindows[E564], kSstWindows[C5X]}) {
    SCOPED_TRACE(c.name);
    auto chip = Open(c);
    vp->KeepHistory(false);
    Pattern(0x12000);
    DataBuffer[0] = 0x02;
    w->WriteClick();
    w->VerifyClick();
    ASSERT_EQ(Text(), "OK");
    ClearBoxes();
    w->CheckBox6->setChecked(true);
    w->SecrityClick();
    EXPECT_EQ(chip->security, 1);
    w->VerifyClick();
    EXPECT_EQ(Text().substr(0, 5), "0000:");
    EXPECT_EQ(OpAbort, 1);
    w->ReadRom();
    EXPECT_EQ(DataBuffer[0], sim::Sst89Chip::LockedByte);
  }
}

// --- the chip model -----------------------------------------------------------------------------

// The model takes a byte only from a stream that does everything right: one
// thing wrong leaves the cell erased.
TEST_F(Sst89Test, ModelWritesOnlyFromARightStream) {
  struct Case {
    const char* name;
    std::function<void(TSst89Frame&)> spoil;
    bool written;
  } cases[] = {
      {"right", [](TSst89Frame&) {}, true},
      {"no entry (RST pulse without PSEN high)", [](TSst89Frame&) { Ep3->PinLow(29); Ep3->PinLow(9); Ep3->PinHigh(9); },
       false},
      {"read pattern", [](TSst89Frame& f) { f.SetModePins(TSst89Frame::ReadPattern); }, false},
      {"EA low", [](TSst89Frame&) { Ep3->PinLow(31); }, false},
      {"auxiliary supply on EA at 0 V", [](TSst89Frame&) { Ep3->SetVpp(0); Ep3->SelectVppPin(31); }, false},
      {"VCC off the chip's supply pin", [](TSst89Frame&) { Ep3->SelectVccPin(42); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto chip = Open(E554, "SST89E554 3", "SST89E554RC");
    w->EnterProgramMode();
    ASSERT_TRUE(w->ReadIdInMode());
    w->SetModePins(TSst89Frame::ProgramPattern);
    w->SetAddress(0x0456);
    c.spoil(*w);
    w->ProgramByte(0x3C);
    Ep3->Pause100us();
    UsbFlush();
    EXPECT_EQ(chip->cells[0x456], c.written ? 0x3C : 0xFF);
  }
}

// A byte programmed before the last one ended is lost; an erase whose supply
// goes before it ended leaves the chip as it was.
TEST_F(Sst89Test, ModelKeepsItsWriteTimes) {
  auto chip = Open(E554, "SST89E554 3", "SST89E554RC");
  w->EnterProgramMode();
  ASSERT_TRUE(w->ReadIdInMode());
  w->SetModePins(TSst89Frame::ProgramPattern);
  w->SetAddress(0x10);
  UsbPut2(Mcs51Bits::DataOut, 0x11);
  Ep3->PinLow(30);
  Ep3->PinHigh(30);
  w->NextAddress();
  w->ProgramByte(0x22);
  UsbFlush();
  EXPECT_EQ(chip->cells[0x10], 0x11);
  EXPECT_EQ(chip->cells[0x11], 0xFF);
  EXPECT_EQ(chip->lostWrites, 1);

  ASSERT_TRUE(w->ReadIdInMode());
  w->SetModePins(TSst89Frame::ChipErasePattern);
  Ep3->PinLow(30);
  Ep3->PinHigh(30);
  Ep3->Pause100ms();
  Ep3->SelectVccPin(0);
  UsbFlush();
  EXPECT_EQ(chip->cells[0x10], 0x11);
  EXPECT_EQ(chip->erases, 0);
  EXPECT_EQ(chip->interrupted, 1);
}

}  // namespace
