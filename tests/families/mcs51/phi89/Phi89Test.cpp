// The Philips P89C5x flash windows: their strobes, erase pulses, security
// and control-byte sequences, the signature question, the control-byte edits,
// the read-back texts, and the flash model they program.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/PinTexts.h"
#include "families/mcs51/phi89/Phi89c51.h"
#include "families/mcs51/phi89/Phi89c51rx2i.h"
#include "families/mcs51/phi89/Phi89c51rx2xx.h"
#include "families/mcs51/phi89/Phi89new1.h"
#include "platform/Dialogs.h"
#include "sim/mcs51/Phi89Chip.h"

namespace {

using test::High;
using test::Low;
using test::Pin;
// Builds n copies of one command text, so that runs of identical waits in an expected trace can be
// spelled as one call inside Join.
std::vector<std::string> Times(int n, const std::string& command) { return std::vector<std::string>(n, command); }

// A mode as the tables list it (P2.6, P3.7, P3.0, P3.1), driven P2.6, P3.7, P3.1, P3.0.
std::vector<std::string> Mode(int p26, int p37, int p30, int p31) {
  // Arguments come in table order with P3.0 before P3.1, but the result puts pin 11 before pin 10.
  // For example, Mode(0, 1, 0, 1) gives Low(27), High(17), High(11), Low(10), which is the
  // security-bit trace the order test expects.
  return {Pin(p26, 27), Pin(p37, 17), Pin(p31, 11), Pin(p30, 10)};
}

// The address: the low byte on port 0, A8..A13 on 21..26, A14 on 14, A15 on 15.
std::vector<std::string> Address(int a) {
  // Eight characters hold the longest text this makes: "10 ", two hex digits and the terminator.
  // Masking with 0xFF keeps the port byte to two digits.
  char port[8];
  std::snprintf(port, sizeof port, "10 %02x", a & 0xFF);
  std::vector<std::string> out{port};
  const int pins[] = {21, 22, 23, 24, 25, 26, 14, 15};
  // Each mask picks one of A8..A15, and the masked value goes to Pin with that bit's pin. For
  // example, Address(0x5000) gives "10 00" and the set bits 12 and 14 fall on pins 25 and 14.
  for (int bit = 0; bit < 8; ++bit) out.push_back(Pin(a & (0x100 << bit), pins[bit]));
  return out;
}

// Counts every contiguous run of part inside all. The search resumes one step after each hit, so
// overlapping runs each count: five "1c" entries hold the pair {"1c", "1c"} four times.
long Occurrences(const std::vector<std::string>& all, const std::vector<std::string>& part) {
  long n = 0;
  for (auto at = all.begin(); (at = std::search(at, all.end(), part.begin(), part.end())) != all.end(); ++at) ++n;
  return n;
}

// Selects the window class Make builds. The order C5x, New, Rx2, Rx2xx is also the order of
// kWindows.
enum Kind { C5x, New, Rx2, Rx2xx };

// name labels the scoped trace, entry is the device row handed to Start, title is the caption
// Start is given, and chip is the spec the simulated part is built from.
struct WindowCase {
  const char* name;
  Kind kind;
  const char* entry;
  const char* title;
  sim::Phi89Spec chip;
};

class Phi89Test : public test::Mcs51WindowTest {
 protected:
  // The window is destroyed before the base fixture tears down the programmer and buffer it was
  // started on.
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }

  // The default branch builds the address-mapped window for Rx2xx and for any other value.
  static std::unique_ptr<TPhi89Frame> Make(Kind kind) {
    switch (kind) {
      case C5x: return std::make_unique<TPhi89c5x>();
      case New: return std::make_unique<TPhi89new>();
      case Rx2: return std::make_unique<TPhi89c51rx2>();
      default: return std::make_unique<TPhi89c51rx2xx1>();
    }
  }

  // Clearing the socket first means each call leaves exactly this chip in the programmer, so a
  // test looping over windows never sees the previous case's cells. The contact socket is kept in
  // the fixture's socket member and placed on the spec's legs.
  std::shared_ptr<sim::Phi89Chip> InsertPhi(const sim::Phi89Spec& spec) {
    vp->ClearSocket();
    auto chip = std::make_shared<sim::Phi89Chip>(spec);
    vp->Insert(chip);
    socket = std::make_shared<sim::ContactSocket>();
    socket->Place(spec.legs);
    vp->Insert(socket);
    return chip;
  }

  // A fresh window of the kind on an erased chip of the case, started on its entry.
  std::shared_ptr<sim::Phi89Chip> Open(const WindowCase& c) {
    // The window is built first, then the chip is put in the socket, and the window is started
    // last, on the case's entry and title.
    w = Make(c.kind);
    auto chip = InsertPhi(c.chip);
    Start(*w, c.entry, c.title);
    return chip;
  }

  // Whether the chip's first bytes are the buffer's.
  static bool Holds(const sim::Phi89Chip& chip, int length) {
    // Reads chip.cells from its start for length bytes, so the chip must have at least length
    // cells.
    return std::equal(DataBuffer, DataBuffer + length, chip.cells.begin());
  }
  std::string Text() const { return w->Msg->text().toStdString(); }
  // Unticks every check box in GroupBox1 before ticking the given ones, so a Run does exactly the
  // listed steps whatever the start left ticked.
  void TickOnly(std::initializer_list<QCheckBox*> boxes) {
    for (QCheckBox* box : w->GroupBox1->findChildren<QCheckBox*>()) box->setChecked(false);
    for (QCheckBox* box : boxes) box->setChecked(true);
  }

  std::unique_ptr<TPhi89Frame> w;
};

// A plain part of the given size with the fixture's default table.
sim::Phi89Spec Classic(int size) { return sim::Phi89Part("P89C5x", size); }
sim::Phi89Spec Mapped() { return sim::Phi89Part("P89C51RD2", 0x10000, sim::Phi89Table::AddressMapped); }
// The P89C52BP part reads its signature bytes from places 5, 6 and 4 rather than the spec's
// default places.
sim::Phi89Spec Bp() {
  sim::Phi89Spec s = sim::Phi89Part("P89C52BP", 0x2000);
  s.signatureAt = {5, 6, 4};
  return s;
}

// Several tests index arrays such as strobes, cases, texts, shown and the question texts in step
// with this order, so reordering the rows breaks them.
const WindowCase kWindows[] = {
    {"PHI89C51", C5x, "PHI89C51 12", "PHILIPS: P89C51RD2", Classic(0x10000)},
    {"PHI89NEW", New, "PHI89NEW 2", "PHILIPS: P89C52BP", Bp()},
    {"PHI89RX2", Rx2, "PHI89RX2 4", "PHILIPS: P89C51RD2(Rx2H)", Classic(0x10000)},
    {"P89C51RX2XX", Rx2xx, "P89C51RX2XX 4", "PHILIPS: P89C51RD2(RX2XX)", Mapped()},
};

// --- streams ----------------------------------------------------------------------------

TEST_F(Phi89Test, ModePinsGoOutInTheOrder27_17_11_10) {
  // No chip is inserted, because only the four mode-pin commands are checked.
  w = Make(C5x);
  Start(*w, "PHI89C51 12");
  w->SetModePins(TPhi89Frame::ProgramSecurityBit);
  EXPECT_EQ(Trace(), (std::vector<std::string>{Low(27), High(17), High(11), Low(10)}));
}

TEST_F(Phi89Test, PowerUpOfTheTwelveVoltWindow) {
  w = Make(C5x);
  InsertPhi(Classic(0x10000));
  Start(*w, "PHI89C51 12");
  w->EnterProgramMode();
  const auto all = Trace();
  // The start of power-up is fixed commands followed by all forty pins driven low; Join then
  // appends the supply, mode, control and address steps in the order the window sends them.
  std::vector<std::string> expected{"0e 15 00 00", "1b", "0e 16 14 00", "09 14"};
  for (int pin = 1; pin <= 40; ++pin) expected.push_back(Low(pin));
  expected = Join({expected,
                   {"0e 1a 12 00", "0e 17 13 00", "1c", "0e 19 07 00", "0e 15 28 00", "1b", High(40)},
                   Mode(0, 0, 0, 0),
                   {High(9), Low(29), High(31)},
                   Address(0),
                   {High(30), High(13), Low(28)}});
  // The whole trace must match exactly, with nothing sent beyond the power-up.
  EXPECT_EQ(all, expected) << vp->TraceText();
  // No VPP on EA/VPP from the power-up.
  EXPECT_EQ(vp->VppPin(), 0);
}

// The byte strobe of each window, from the byte on the data port to the next
// address: 100 us low in two strobe waits; 50 us inside P3.3 low; 100 us; 100 us inside P3.3 low.
TEST_F(Phi89Test, ProgramByteStrobes) {
  // One strobe per kWindows row. The New and Rx2xx strobes are wrapped in P3.3 low, while the
  // other two drive only pin 30.
  const std::vector<std::string> strobes[] = {
      {"21 3c", Low(30), "18", "18", High(30)},
      {"21 3c", Low(13), Low(30), "18", High(30), High(13)},
      {"21 3c", Low(30), "19", High(30)},
      {"21 3c", Low(13), Low(30), "19", High(30), High(13)},
  };
  int i = 0;
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    auto chip = Open(c);
    // The last address of 0 makes the file a single byte. Even so, byte 1 and a count of 256
    // programmed cells show that the whole 256-byte block goes out.
    FileWin->SetLastAddress(0);
    DataBuffer[0] = 0x3C;
    DataBuffer[1] = 0x5A;
    w->WriteClick();
    const auto all = Trace();
    auto part = strobes[i++];
    // Appending the next address ties the strobe to byte 0. A strobe for any other byte is
    // followed by a different address text and does not match.
    part.push_back("10 01");
    EXPECT_EQ(Occurrences(all, part), 1) << vp->TraceText();
    EXPECT_EQ(chip->cells[0], 0x3C);
    // Whole blocks are programmed.
    EXPECT_EQ(chip->cells[1], 0x5A);
    EXPECT_EQ(chip->programmed, 256);
    EXPECT_EQ(Text(), "OK");
  }
}

TEST_F(Phi89Test, EraseSequencesAndTheirEnds) {
  // One erase pulse: P2.7 (pin 28) high and P3.3 (pin 13) low around the strobe on pin 30. The
  // strobe is held low for lowWaits waits, then high for highWaits waits, before P3.3 rises again.
  const auto pulse = [](int lowWaits, int highWaits, const char* wait) {
    return Join({{High(28), Low(13), Low(30)}, Times(lowWaits, wait), {High(30)}, Times(highWaits, wait), {High(13)}});
  };
  struct Case {
    std::vector<std::string> pass;
    int passes;
    const char* done;
  } cases[] = {
      // Three passes of 500 ms low and 500 ms high in the chip-erase mode.
      {Join({Mode(0, 0, 1, 0), pulse(5, 5, "1c")}), 3, "OK"},
      // One 200 ms pulse.
      {{High(28), Low(13), Low(30), "1c", "1c", High(30), High(13)}, 1, "END"},
      // Four pulses of 50 times 10 ms low and high.
      {pulse(50, 50, "1b"), 4, "END"},
      // One pulse in the pattern that erases these parts.
      {Join({Mode(0, 1, 1, 1), pulse(5, 5, "1c")}), 1, "END"},
  };
  int i = 0;
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    const Case& k = cases[i++];
    auto chip = Open(c);
    // A cleared cell and a set security level give the erase something to undo, and both must come
    // back as 0xFF and 0.
    chip->cells[0x1234] = 0x00;
    chip->security = 2;
    OpAbort = 0;
    w->EraseClick();
    // The count of passes in the trace must equal the erases the model counted, so each traced
    // pulse really erased.
    EXPECT_EQ(Occurrences(Trace(), k.pass), k.passes) << vp->TraceText();
    EXPECT_EQ(chip->erases, k.passes);
    EXPECT_EQ(chip->cells[0x1234], 0xFF);
    EXPECT_EQ(chip->security, 0);
    EXPECT_EQ(Text(), k.done);
    EXPECT_EQ(vp->VppPin(), 0);
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

TEST_F(Phi89Test, SecurityBitsOfTheTickedBoxes) {
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    auto chip = Open(c);
    // CheckBox2 is unticked, and with the start's other ticks the model must end with security 5
    // in every window.
    w->CheckBox2->setChecked(false);
    w->SecrityClick();
    EXPECT_EQ(chip->security, 5);
    EXPECT_EQ(Text(), "OK");
    const auto all = Trace();
    if (c.kind == C5x) {
      // A 50 us pulse per bit in the security mode, the bit chosen by the address.
      const auto bit3 = Join({Mode(0, 1, 0, 1), Address(2), {Low(30), "1d", High(30)}});
      EXPECT_EQ(Occurrences(all, bit3), 1) << vp->TraceText();
    } else if (c.kind == Rx2xx) {
      // 0xFF written at the bit's address.
      const auto bit3 = Join({Address(0x5000), {"21 ff", Low(13), Low(30), "19", High(30), High(13)}});
      EXPECT_EQ(Occurrences(all, bit3), 1) << vp->TraceText();
    }
  }
}

TEST_F(Phi89Test, InitialiseClearsTheChip) {
  auto chip = Open(kWindows[0]);
  // InitClick exists only on the C5x window class, hence the downcast.
  auto& win = static_cast<TPhi89c5x&>(*w);
  chip->cells[7] = 0x12;
  chip->security = 7;
  chip->status = 0x5A;
  chip->vector = 0x01;
  win.InitClick();
  const auto init = Join({Address(0), Mode(1, 1, 0, 1), {High(28), Low(13), Low(30)}, Times(5, "1c"), {High(30)},
                          Times(5, "1c"), {High(13)}});
  EXPECT_EQ(Occurrences(Trace(), init), 1) << vp->TraceText();
  EXPECT_EQ(chip->inits, 1);
  EXPECT_EQ(chip->cells[7], 0xFF);
  EXPECT_EQ(chip->security, 0);
  EXPECT_EQ(chip->status, 0xFF);
  EXPECT_EQ(chip->vector, 0xFF);
  EXPECT_EQ(Text(), "OK");
}

// --- control bytes -------------------------------------------------------------------------

TEST_F(Phi89Test, ConfigTakesTheLowByteOfHexEditsAndRefusesOtherText) {
  // Only the low byte of a hex edit is kept, so "1FF" gives 0xFF. Non-hex text such as "zz" and an
  // empty edit are refused.
  struct Edit {
    const char* status;
    const char* vector;
    bool taken;
    std::uint8_t wantStatus, wantVector;
  } edits[] = {{"A5", "1FF", true, 0xA5, 0xFF}, {"00", "00", true, 0x00, 0x00}, {"zz", "12", false, 0xFF, 0xFF},
               {"12", "", false, 0xFF, 0xFF}};
  for (const WindowCase& c : kWindows) {
    // The P89C52BP window has no control bytes, so it is skipped.
    if (c.kind == New) continue;  // no control bytes
    for (const Edit& e : edits) {
      SCOPED_TRACE(std::string(c.name) + " " + e.status + "/" + e.vector);
      auto chip = Open(c);
      // A taken edit reaches the bytes only through the control-byte erase.
      chip->status = chip->vector = e.taken ? 0x00 : 0xFF;
      w->Edit1->setText(e.status);
      w->Edit2->setText(e.vector);
      OpAbort = 0;
      w->ConfigClick();
      EXPECT_EQ(chip->status, e.wantStatus);
      EXPECT_EQ(chip->vector, e.wantVector);
      if (e.taken) {
        EXPECT_EQ(chip->controlErases, 1);
        EXPECT_EQ(Text(), "OK");
        EXPECT_EQ(OpAbort, 0);
      } else {
        // Refused before anything reaches the programmer.
        EXPECT_TRUE(Trace().empty()) << vp->TraceText();
        EXPECT_EQ(Text(), BadHexText);
        EXPECT_EQ(OpAbort, 1);
      }
    }
  }
}

TEST_F(Phi89Test, ClockBitAfterTheControlBytesWhenTicked) {
  for (const WindowCase& c : kWindows) {
    // Only the two RX2 windows have the clock bit.
    if (c.kind != Rx2 && c.kind != Rx2xx) continue;
    SCOPED_TRACE(c.name);
    auto chip = Open(c);
    w->ConfigClick();
    // With CheckBox4 unticked, Config leaves the clock byte erased.
    EXPECT_EQ(chip->clock, 0xFF);
    w->CheckBox4->setChecked(true);
    w->ConfigClick();
    EXPECT_EQ(chip->clock, sim::Phi89Chip::SixClockByte);
    const auto clock =
        c.kind == Rx2 ? Join({Mode(1, 1, 1, 0), Address(1), {"21 80", Low(30), "19", High(30)}})
                      : Join({Address(0x2000), {"21 ff", Low(13), Low(30), "19", High(30), High(13)}});
    EXPECT_EQ(Occurrences(Trace(), clock), 1) << vp->TraceText();
  }
}

TEST_F(Phi89Test, ConfigOnlyForTheRowsWithControlBytes) {
  w = Make(C5x);
  auto& win = static_cast<TPhi89c5x&>(*w);
  for (int row = 1; row <= 12; ++row) {
    SCOPED_TRACE(row);
    Start(win, "PHI89C51 " + std::to_string(row), "PHILIPS: P89C5x");
    // Rows 5 to 12 have control bytes. For those rows the Config button and CheckCon are enabled
    // and CheckCon is ticked; rows 1 to 4 have them disabled and unticked.
    const bool controlBytes = row >= 5;
    EXPECT_EQ(win.Config->isEnabled(), controlBytes);
    EXPECT_EQ(win.CheckCon->isEnabled(), controlBytes);
    EXPECT_EQ(win.CheckCon->isChecked(), controlBytes);
  }
}

TEST_F(Phi89Test, ReadBackTexts) {
  // No text is given for the P89C52BP window, and it is skipped. The Rx2xx window uses its own
  // field order and names.
  const char* texts[] = {"Lock=05,Stat=a5,Vect=12", nullptr, "Lock=05,Stat=a5,Vect=12,Clock=7f",
                         "Status=a5,Vect=12,Config=7f,Lock=05"};
  int i = 0;
  for (const WindowCase& c : kWindows) {
    const char* text = texts[i++];
    if (!text) continue;
    SCOPED_TRACE(c.name);
    auto chip = Open(c);
    chip->security = 5;
    chip->status = 0xA5;
    chip->vector = 0x12;
    chip->clock = sim::Phi89Chip::SixClockByte;
    w->Button2Click();
    EXPECT_EQ(Text(), text);
    EXPECT_EQ(vp->VppPin(), 0);
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

// --- signature ---------------------------------------------------------------------------------

TEST_F(Phi89Test, SignatureQuestionsAndWhatRunDoesAfterAnAnswer) {
  // The questions must match each window's text character for character, indexed in kWindows
  // order.
  const char* protectedQuestion[] = {"Protected or no devoice on socket!\nContinue?",
                                     "Protected or no devoice on socket!\nContinue?",
                                     "Protected or no devoice on socket!\nContinue?", "Protected!,Continue?"};
  const char* wrongQuestion[] = {"Type error!\nContinue?", "Type error!\nContinue?", "Type error!\nContinue?",
                                 "Typr Error!\nContinue?"};
  new TMainForm;
  int i = 0;
  for (const WindowCase& c : kWindows) {
    const int k = i++;
    for (const bool locked : {false, true}) {
      for (const int answer : {platform::mrYes, platform::mrNo}) {
        SCOPED_TRACE(std::string(c.name) + (locked ? " reads FF" : " another chip") + (answer == platform::mrYes ? " Yes" : " No"));
        sim::Phi89Spec spec = c.chip;
        // A first byte of 0xFF stands for a chip that reads as locked. Otherwise the third byte 01
        // differs from the expected 02, so every case asks a question.
        spec.signature = {static_cast<std::uint8_t>(locked ? 0xFF : 0x15), 0xC2, 0x01};
        auto chip = Open({c.name, c.kind, c.entry, c.title, spec});
        // The entry names a signature the chip does not have.
        ExpectedIdBytes[0] = 0x15;
        ExpectedIdBytes[1] = 0xC2;
        ExpectedIdBytes[2] = 0x02;
        FileWin->SetLastAddress(0xFF);
        Pattern(0x100);
        TickOnly({w->CheckWri, w->CheckVer});
        dialogs.Clear();
        dialogs.answers = {answer};
        // The counter text is kept so that a Yes can be shown to advance it and a No to leave it.
        const QString counted = MainForm->Edit1->text();
        w->Button1Click();
        EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{locked ? protectedQuestion[k] : wrongQuestion[k]});
        if (answer == platform::mrYes) {
          EXPECT_TRUE(Holds(*chip, 0x100));
          EXPECT_EQ(Text(), c.kind == Rx2xx ? "Achieved" : "Achieved!");
          EXPECT_NE(MainForm->Edit1->text(), counted);
        } else {
          // Nothing programmed, nothing counted, and OpAbort as it was.
          EXPECT_EQ(chip->programmed, 0);
          // Answering No ends the run without setting OpAbort.
          EXPECT_EQ(OpAbort, 0);
          EXPECT_EQ(MainForm->Edit1->text(), counted);
          EXPECT_NE(Text(), "Achieved!");
          EXPECT_NE(Text(), "Achieved");
        }
      }
    }
  }
}

TEST_F(Phi89Test, SignatureBytesComeFromEachWindowsPlaces) {
  const char* shown[] = {"ID= 15,c2,a5", "ID= 15,c2,a5", "ID= 15,c2,a5", "MFG = 15,c2,a5"};
  int i = 0;
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    Open(c);
    w->IDClick();
    EXPECT_EQ(Text(), shown[i++]);
    // The third byte reads 0xA5 for every window, including the P89C52BP part whose bytes sit at
    // other places.
    EXPECT_EQ(ReadIdBytes[2], 0xA5);
    EXPECT_EQ(vp->VppPin(), 0);
    EXPECT_EQ(vp->VccPin(), 0);
  }
  // An entry with the chip's bytes: programming asks nothing.
  auto chip = Open(kWindows[3]);
  // The expected bytes now equal what the chip reports, so the write must proceed with no dialog.
  ExpectedIdBytes[0] = 0x15;
  ExpectedIdBytes[1] = 0xC2;
  ExpectedIdBytes[2] = 0xA5;
  FileWin->SetLastAddress(0xFF);
  Pattern(0x100);
  dialogs.Clear();
  w->WriteClick();
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_TRUE(Holds(*chip, 0x100));
}

// --- the address-mapped window's ends ----------------------------------------------------------

TEST_F(Phi89Test, AddressMappedWindowEndsEveryOperationWithoutVpp) {
  auto chip = Open(kWindows[3]);
  FileWin->SetLastAddress(0x1FF);
  Pattern(0x200);
  w->WriteClick();
  // The steps run in order on one chip. The last fills the buffer with 0xFF so that the erase
  // leaves a blank chip matching it.
  const std::function<void()> steps[] = {[&] { w->ReadRom(); }, [&] { w->VerifyClick(); }, [&] { w->IDClick(); },
                                         [&] {
                                           std::fill(DataBuffer, DataBuffer + 0x200, 0xFF);
                                           w->EraseClick();
                                           w->BlankClick();
                                         }};
  for (const auto& step : steps) {
    step();
    // The message text is streamed on failure to show which step left a supply on.
    EXPECT_EQ(vp->VppPin(), 0) << Text();
    EXPECT_EQ(vp->VccPin(), 0) << Text();
  }
  EXPECT_EQ(Text(), "Blank OK");
}

TEST_F(Phi89Test, AddressMappedVerifyTextAndBlankText) {
  auto chip = Open(kWindows[3]);
  FileWin->SetLastAddress(0x1FF);
  std::fill(DataBuffer, DataBuffer + 0x200, 0xFF);
  DataBuffer[0x123] = 0x12;
  w->VerifyClick();
  // The chip is still erased, so the first mismatch is at 0x123. The text gives the address and
  // then the file and device bytes in hex.
  EXPECT_EQ(Text(), "0123:Error at (file=12,device=ff)");
  EXPECT_EQ(w->Edit6->text().toStdString(), "0123");
  EXPECT_EQ(OpAbort, 1);
  // One cleared cell is enough for Blank to fail.
  chip->cells[0x42] = 0x00;
  w->BlankClick();
  EXPECT_EQ(Text(), "Error!");
}

TEST_F(Phi89Test, ProgramWithoutABufferWindowIsRefused) {
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    auto chip = Open(c);
    CloseBufferWindows();
    dialogs.Clear();
    OpAbort = 0;
    w->WriteClick();
    // New and Rx2 show the English message; C5x and Rx2xx show their own text.
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.kind == New || c.kind == Rx2 ? "No file in buffer!"
                                                                                      : "必须打开文件才能执行写操作！"});
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(chip->programmed, 0);
  }
}

// Security bit 2 keeps the code from being read: Verify fails on a chip
// that was programmed right.
TEST_F(Phi89Test, SecurityBitTwoMakesVerifyFail) {
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    Open(c);
    FileWin->SetLastAddress(0xFF);
    Pattern(0x100);
    w->WriteClick();
    w->VerifyClick();
    EXPECT_EQ(Text(), "OK");
    // Only CheckBox2 is left ticked, so the security step sets bit 2 alone before the second
    // verify.
    w->CheckBox1->setChecked(false);
    w->CheckBox3->setChecked(false);
    w->SecrityClick();
    w->VerifyClick();
    EXPECT_EQ(OpAbort, 1);
    EXPECT_NE(Text(), "OK");
  }
}

// A PLCC44 part on the adapter answers on every pin it has: the contact check
// and the auto-run wait take the package's pins, so neither stops at the
// adapter's free socket pins 10, 21 and 32.
TEST_F(Phi89Test, Plcc44PartsPassTheContactCheckAndAutoRunWaits) {
  new TMainForm;
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    sim::Phi89Spec spec = c.chip;
    // Moves the part's legs onto the PLCC44 adapter; the VPP pin must then be 33.
    sim::Phi89OnPlcc44(spec);
    auto chip = Open({c.name, c.kind, c.entry, "PHILIPS: P89C5x*P44", spec});
    EXPECT_EQ(SocketVppPin, 33);
    settings.detectPins = true;
    FileWin->SetLastAddress(0xFF);
    Pattern(0x100);
    settings.autoRun = true;
    // Two answers are queued, and both waits are taken, with the mask the test expects for the
    // package.
    settings.answers = {1, 0};
    settings.waits = 0;
    dialogs.Clear();
    w->Button1Click();
    settings.autoRun = false;
    EXPECT_EQ(settings.waits, 2);
    EXPECT_EQ(settings.waitMask, 0xFF7FEFFDFFull);
    // No dialog appears, so the contact check raised no complaint.
    EXPECT_TRUE(dialogs.Texts().empty());
    EXPECT_TRUE(Holds(*chip, 0x100));
    EXPECT_EQ(Text(), c.kind == Rx2xx ? "Achieved" : "Achieved!");
  }
}

// --- the flash model ---------------------------------------------------------------------------

// The byte strobe of the 4.5 V window with one thing wrong leaves the chip as it was.
TEST_F(Phi89Test, ModelWritesOnlyUnderTheWriteCondition) {
  // Each case rebuilds the window and inserts a part of the given table, then drives the 4.5 V
  // byte strobe by hand.
  const auto older = sim::Phi89Table::ModePerByte;
  const auto newer = sim::Phi89Table::AddressMapped;
  struct Case {
    const char* name;
    std::function<void()> spoil;
    sim::Phi89Table table;
    Mcs51Mode mode;
    std::uint8_t cell;
  } cases[] = {
      {"all in order", [] {}, older, TPhi89Frame::ProgramCode, 0x3C},
      {"P2.7 low", [] { Ep3->PinLow(28); }, older, TPhi89Frame::ProgramCode, 0xFF},
      {"P3.3 high", [] { Ep3->PinHigh(13); }, older, TPhi89Frame::ProgramCode, 0xFF},
      {"no VPP on EA", [] { Ep3->SelectVppPin(0); }, older, TPhi89Frame::ProgramCode, 0xFF},
      {"4 V on EA", [] { Ep3->SetVpp(4000); }, older, TPhi89Frame::ProgramCode, 0xFF},
      {"RST low", [] { Ep3->PinLow(9); }, older, TPhi89Frame::ProgramCode, 0xFF},
      // The two tables contradict each other: a chip follows its own.
      {"older program pattern, newer part", [] {}, newer, TPhi89Frame::ProgramCode, 0xFF},
      {"older erase pattern, newer part", [] {}, newer, TPhi89Frame::ChipErase, 0x3C},
      {"newer program pattern, newer part", [] {}, newer, TPhi89c51rx2xx1::ProgramCode, 0x3C},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    w = Make(Rx2);
    auto chip = InsertPhi(sim::Phi89Part("P89C51RD2", 0x10000, k.table));
    Start(*w, "PHI89RX2 4");
    w->EnterProgramMode();
    // The mode pins, P2.7 high, P3.3 low and VPP on the socket's pin follow, as in the window's
    // own strobe.
    Ep3->SetBusMode(15);
    w->SetModePins(k.mode);
    Ep3->PinHigh(28);
    Ep3->PinLow(13);
    Ep3->SelectVppPin(SocketVppPin);
    w->SetAddress(0x10);
    // The fault is applied after the address and before the data, so only that one condition
    // differs from the working sequence.
    k.spoil();
    UsbPut2(0x21, 0x3C);
    Ep3->PinLow(30);
    Ep3->Pause100us();
    Ep3->PinHigh(30);
    UsbFlush();
    EXPECT_EQ(chip->cells[0x10], k.cell);
    // No case may erase, not even the newer part fed the older erase pattern.
    EXPECT_EQ(chip->erases, 0);
  }
}

TEST_F(Phi89Test, ModelNeedsLongEnoughPulses) {
  w = Make(Rx2);
  auto chip = InsertPhi(Classic(0x10000));
  Start(*w, "PHI89RX2 4");
  // Cell 0x20 is cleared so that a later erase can be seen.
  chip->cells[0x20] = 0x00;
  w->EnterProgramMode();
  Ep3->SelectVppPin(SocketVppPin);
  // A strobe without its wait programs nothing.
  w->SetModePins(TPhi89Frame::ProgramCode);
  Ep3->PinHigh(28);
  Ep3->PinLow(13);
  w->SetAddress(0x10);
  // The data goes out and the strobe falls and rises with no wait between, which the model counts
  // as a short pulse.
  UsbPut2(0x21, 0x3C);
  Ep3->PinLow(30);
  Ep3->PinHigh(30);
  UsbFlush();
  EXPECT_EQ(chip->cells[0x10], 0xFF);
  EXPECT_EQ(chip->shortPulses, 1);
  // A 50 ms erase pulse erases nothing; the window's erase does.
  w->SetModePins(TPhi89Frame::ChipErase);
  Ep3->PinLow(30);
  // Five 10 ms waits make the pulse.
  for (int i = 0; i < 5; ++i) Ep3->Pause10ms();
  Ep3->PinHigh(30);
  UsbFlush();
  EXPECT_EQ(chip->cells[0x20], 0x00);
  w->EraseClick();
  EXPECT_EQ(chip->cells[0x20], 0xFF);
}

TEST_F(Phi89Test, ModelReadsTheNoPowerPatternWithoutVcc) {
  auto chip = Open(kWindows[0]);
  // With the supply moved off the switched pin, Blank reads the unpowered part. It fails at the
  // first address even though the cells are erased.
  chip->spec.vcc = 42;  // the chip's supply is not on the pin the window switches
  FileWin->SetLastAddress(0xFF);
  w->BlankClick();
  EXPECT_EQ(Text(), "Blank error!");
  EXPECT_EQ(w->Edit6->text().toStdString(), "0000");
}

}  // namespace
