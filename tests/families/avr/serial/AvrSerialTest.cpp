// The serial AVR windows on the virtual programmer: the low-voltage serial
// instructions through the serial engine (AT90S2323/2343, ATtiny12/15,
// ATtiny26) and the high-voltage serial pairs (AT90S2323/2343): the entries,
// the instruction streams, the write delays, the fuse and lock bytes, round
// trips on data-sheet chips, files from gcc-avr, and the mends (a chip that
// never answers ends the pass with nothing counted and no supply on; the
// high-voltage window refuses to program without a buffer window; disabled
// and hidden fuse boxes set no bit of their own).
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "buffer/IntelHex.h"
#include "families/avr/serial/At90s2323.h"
#include "families/avr/serial/At90s2323Hi.h"
#include "families/avr/serial/Atiny1.h"
#include "families/avr/serial/Atiny2.h"
#include "families/avr/AvrWindowSupport.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "sim/avr/SerialAvr.h"
#include "sim/SocketChips.h"

namespace {

using namespace avrstream;
using test::Texts;

// Wraps test::Byte so that every stream builder below spells a byte the way the recorded traces
// spell it, which lets expected and recorded streams be compared as plain strings.
std::string H(int b) { return test::Byte(b); }
// The instruction bytes as the engine sends them: "38 b" out, "39" in.
Texts Out(std::initializer_list<int> bytes) {
  Texts t;
  // Each byte becomes its own "38" text. Out({0xAC, 0x53}) gives "38 " + H(0xAC) and then "38 " +
  // H(0x53). A read instruction sends only three bytes this way and leaves the fourth to In().
  for (int b : bytes) t.push_back("38 " + H(b));
  return t;
}
// A read is the bare "39" text with no byte after it, because the byte comes back from the chip
// and cannot be written into an expected stream.
Texts In() { return {"39"}; }
// Gives n copies of one wait text. Waits("1a", 6) is six "1a" entries, and write delays are
// counted in this form throughout.
Texts Waits(const char* wait, int n) { return Texts(static_cast<std::size_t>(n), wait); }
// One high-voltage pair: clock low, SII on port 0, SDI on port 1, clock high, clock low.
Texts Pair(int sdi, int sii) { return {C(5), "10 " + H(sii), "11 " + H(sdi), S(5), C(5)}; }

// Fixture for the serial AVR windows. It adds a way to put a simulated chip in the socket, ways to
// capture what one call or one handler puts on the link, and the expected stream of the
// programming-enable instruction.
class AvrSerialTest : public test::AvrWindowTest {
 protected:
  // Returns the window's status line. Many checks read their result here, for example "ID:
  // 1e,91,02" after a signature read.
  static std::string Msg(const TAvrFrame& w) { return w.Msg->text().toStdString(); }

  // The socket chip by its BURNIX_SOCKET name.
  template <class Chip = sim::SerialAvr>
  std::shared_ptr<Chip> Put(const std::string& name) {
    // A refused name is reported together with the name, but the search below still runs.
    EXPECT_TRUE(sim::InsertSocketChip(*vp, name)) << name;
    // The loop returns the first socket member of the requested type. This is why the tests call
    // vp->ClearSocket() before putting in a second chip.
    for (auto& m : vp->socket)
      if (auto chip = std::dynamic_pointer_cast<Chip>(m)) return chip;
    // Reached when no socket member casts to Chip, and the caller gets nullptr.
    ADD_FAILURE() << name;
    return nullptr;
  }
  // What a link call sends, on its own.
  Texts Emitted(const std::function<void()>& f) {
    // Flushing before the trace is cleared keeps commands queued by earlier calls out of the
    // capture. The flush after f() pushes f's own queued commands into the trace. The trace is
    // cleared again at the end so the next capture starts empty.
    UsbFlush();
    vp->ClearTrace();
    f();
    UsbFlush();
    Texts t = vp->CommandTexts();
    vp->ClearTrace();
    return t;
  }
  // Returns the exact texts that selecting a VCC pin produces, so the entry tests can splice them
  // into expected streams without spelling out the pin encoding. Vcc(0) is used as the supply-off
  // texts.
  Texts Vcc(int pin) {
    return Emitted([pin] { Ep3->SelectVccPin(pin); });
  }
  // Same as Vcc, but for the 12 V pin of the high-voltage window.
  Texts Vpp(int pin) {
    return Emitted([pin] { Ep3->SelectVppPin(pin); });
  }
  // The commands a handler sends.
  Texts Sent(const std::function<void()>& handler) {
    // Unlike Emitted, this does not flush after the handler and does not clear afterwards. It
    // returns whatever Trace() holds once the handler is done.
    UsbFlush();
    vp->ClearTrace();
    handler();
    return Trace();
  }
  // The enable instruction as an entry sends it: 0xAC and 0x53 out, two reads, then "07". The
  // failing-entry test counts "38 ac" and "07" once for each attempt.
  static Texts Enable() { return test::Texts(Join({Out({0xAC, 0x53}), In(), In(), {"07"}})); }
  // Returns the position of part as a run inside all. A negative result means the run is absent,
  // and 0 means it starts the stream.
  static long Has(const Texts& all, const Texts& part) { return test::Find(all, part); }
};

// --- the entries ---------------------------------------------------------------------------------

TEST_F(AvrSerialTest, EntriesPowerTheChipThenPulseResetOrRaiseTwelveVolts) {
  {
    // AT90S2323 entry: supply on, one reset pulse, the enable instruction, and supply off at the
    // end of the button's work.
    TAt90s2323x w;
    Start(w, "AT90S2323 1", "ATMEL: AT90S2323");
    Put("at90s2323");
    // The pin texts are captured before the click so the expected stream uses the window's own
    // encoding. Pin 24 is used here, pin 13 for the ATtiny26, and VCC 30 with VPP 11 for the
    // high-voltage window.
    const Texts vcc = Vcc(24), off = Vcc(0);
    const Texts sent = Sent([&] { w.Button3Click(); });
    // This is an exact match rather than Has, so for this window the entry stream is everything
    // Button3Click sends, ending with the supply turned off.
    EXPECT_EQ(sent, Join({{C(2)}, vcc, {S(3), C(3)}, Enable(), off}));
    EXPECT_EQ(Msg(w), "Reset OK of 83");
  }
  {
    TAtiny1x w;
    Start(w, "ATTINY1 2", "ATMEL: ATTINY12");
    // The previous chip is taken out so that Put finds the ATtiny12 and not the AT90S2323.
    vp->ClearSocket();
    Put("attiny12");
    const Texts vcc = Vcc(24), off = Vcc(0);
    // A result of 0 from Has means the sent stream must begin with this run, supply cycle first.
    const Texts sent = Sent([&] { w.Button2Click(); });
    // Supply off, a 100 ms gap, supply on, then the reset pulse.
    EXPECT_EQ(Has(sent, Join({{C(2)}, off, {"1c"}, vcc, {S(3), C(3)}, Enable()})), 0);
  }
  {
    TAtiny2x w;
    Start(w, "ATTINY2 1", "ATMEL: ATTINY26");
    vp->ClearSocket();
    Put("attiny26");
    settings.detectPins = true;  // the row has no mask: the check passes without a word
    const Texts vcc = Vcc(13);
    const Texts sent = Sent([&] { w.Button2Click(); });
    EXPECT_EQ(Has(sent, Join({{C(2)}, vcc, {S(3), C(3)}, Enable()})), 0);
    EXPECT_EQ(Msg(w), "ID: 1e,91,09");
    // Restored so that later blocks and tests run without the pin check.
    settings.detectPins = false;
  }
  {
    TAt90s2323Hix w;
    Start(w, "AT90S2323HI 1", "ATMEL: AT90S2323 12V");
    vp->ClearSocket();
    Put<sim::HvspAvr>("at90s2323hv");
    const Texts vcc = Vcc(30), vpp = Vpp(11);
    // The high-voltage entry drives both data ports to 0 with the clock low, then applies VCC,
    // then VPP. Its first pair carries 0x08 on SDI with 0x4C on SII, the same pair that opens the
    // signature sequence in the stream test.
    const Texts sent = Sent([&] { w.Button2Click(); });
    // VCC first, then 12 V on RESET.
    EXPECT_EQ(Has(sent, Join({{C(5), C(4), "10 00", "11 00"}, vcc, vpp, Pair(0x08, 0x4C)})), 0);
    EXPECT_EQ(Msg(w), "ID: 1e,91,02");
  }
}

// A failed entry is the kit's refusal: 32 attempts without a reset pulse
// between them, the dialog once, OpAbort as it was, no supply left on, and a
// Run pass that ends there with nothing counted.
TEST_F(AvrSerialTest, AChipThatNeverEchoesEndsThePassWithTheSupplyOff) {
  // Each window paired with its refusal dialog text and the status text a finished Run would show.
  // The test checks that Run never reaches that status text.
  struct Case {
    std::function<TAvrFrame*()> make;
    const char* params;
    const char* text;
    const char* runDone;
  } cases[] = {
      {[] { return new TAt90s2323x; }, "AT90S2323 1", "没有器件或者是坏的器件!", "正常结束"},
      {[] { return new TAtiny1x; }, "ATTINY1 2", "No device placed or bad device!", "Achieved!"},
      {[] { return new TAtiny2x; }, "ATTINY2 1", "No device placed or bad device!", "Achieved!"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TAvrFrame> w(c.make());
    Start(*w, c.params, "ATMEL: X");
    dialogs.Clear();
    // Cleared so the test can show that a failed entry leaves OpAbort at the value it had.
    OpAbort = 0;
    const Texts sent = Sent([&] { w->Button2Click(); });
    // There are 32 enable attempts, each ending with its own "07", but only one S(3) in the whole
    // stream. The reset line is raised once and not pulsed between attempts.
    EXPECT_EQ(test::Count(sent, "38 ac"), 32) << c.params;
    EXPECT_EQ(test::Count(sent, "07"), 32) << c.params;
    EXPECT_EQ(test::Count(sent, S(3)), 1) << c.params;
    // The refusal dialog appears once, after all 32 attempts, not once per attempt.
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.text}) << c.params;
    EXPECT_EQ(OpAbort, 0) << c.params;
    EXPECT_TRUE(SuppliesOff()) << c.params;

    dialogs.Clear();
    // Run is tried on the same empty socket. It must show the dialog once, stop before its success
    // text, and leave the supplies off.
    w->Button1Click();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.text}) << c.params << ": the pass ends at the first step";
    EXPECT_NE(Msg(*w), c.runDone) << c.params;
    EXPECT_TRUE(SuppliesOff()) << c.params;
  }
}

// --- streams ---------------------------------------------------------------------------------------

TEST_F(AvrSerialTest, InstructionsGoOutAsTheirFourBytes) {
  // The ATtiny26 window's single instructions, each captured on its own through Emitted.
  TAtiny2x w;
  Start(w, "ATTINY2 1", "ATMEL: ATTINY26");
  // The address argument is halved to a word address: 0x2A4 goes out as 0x01, 0x52 (0x152), and
  // 0x7FE as 0x03, 0xFF. A word goes low byte first (0x20 to read, 0x40 to write) and then high
  // byte (0x28, 0x48), so 0xBEEF is written as 0xEF then 0xBE. Flash bytes wait 6, an EEPROM byte
  // waits 12, and fuse writes add no wait in these calls.
  struct Case {
    const char* what;
    std::function<void()> send;
    Texts bytes;
  } cases[] = {
      {"read flash word 0x2A4", [&] { w.ReadFlashWord(0x2A4); }, Join({Out({0x20, 0x01, 0x52}), In(), Out({0x28, 0x01, 0x52}), In()})},
      {"write flash word", [&] { w.WriteFlashWord(0x7FE, 0xBEEF); },
       Join({Out({0x40, 0x03, 0xFF, 0xEF}), Waits("1a", 6), Out({0x48, 0x03, 0xFF, 0xBE}), Waits("1a", 6)})},
      {"read EEPROM", [&] { w.ReadEepromByte(0x7F); }, Join({Out({0xA0, 0x00, 0x7F}), In()})},
      {"write EEPROM", [&] { w.WriteEepromByte(0x11, 0x5A); }, Join({Out({0xC0, 0x00, 0x11, 0x5A}), Waits("1a", 12)})},
      {"signature", [&] { w.ReadSignatureByte(2); }, Join({Out({0x30, 0x00, 0x02}), In()})},
      {"calibration", [&] { w.ReadCalibrationByte(3); }, Join({Out({0x38, 0x00, 0x03}), In()})},
      {"erase", [&] { w.EraseChip(); }, Join({Out({0xAC, 0x80, 0x00, 0x00}), {"1c"}})},
      {"lock", [&] { w.WriteLockBits(0xFD); }, Join({Out({0xAC, 0xFD, 0x00, 0x00}), Waits("1a", 6)})},
      {"low fuse", [&] { w.WriteFuseByte(0xE1); }, Out({0xAC, 0xA0, 0x00, 0xE1})},
      {"high fuse", [&] { w.WriteHighFuseByte(0xF7); }, Out({0xAC, 0xA8, 0x00, 0xF7})},
  };
  // Because Emitted isolates each call, the expectation is the complete stream, with no entry or
  // supply texts around it.
  for (const Case& c : cases) EXPECT_EQ(Emitted(c.send), c.bytes) << c.what;
}

// The Speed text sets how many "1a" waits WriteDelay sends. The row's count (6 for the AT90S2323,
// 4 for the ATtiny12) is doubled only when the text equals the window's own slow text. "Slow"
// therefore doubles the count in the ATtiny windows but not in the AT90S2323 window.
TEST_F(AvrSerialTest, WriteDelayIsTheRowsCountDoubledByTheSlowText) {
  struct Case {
    std::function<TAvrSpiFrame*()> make;
    const char* params;
    const char* speed;
    int waits;
  } cases[] = {
      {[] { return new TAt90s2323x; }, "AT90S2323 1", "快速写", 6},
      {[] { return new TAt90s2323x; }, "AT90S2323 1", "慢速写", 12},
      {[] { return new TAt90s2323x; }, "AT90S2323 1", "Slow", 6},  // the English word is no slow text here
      {[] { return new TAtiny1x; }, "ATTINY1 2", "Quick", 4},
      {[] { return new TAtiny1x; }, "ATTINY1 2", "Slow", 8},
      {[] { return new TAtiny2x; }, "ATTINY2 1", "Slow", 12},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TAvrSpiFrame> w(c.make());
    Start(*w, c.params, "ATMEL: X");
    // setEditText sets the combo box text directly, so a text that is not in the list is also
    // accepted and tested.
    w->Speed->setEditText(QString::fromUtf8(c.speed));
    EXPECT_EQ(Emitted([&] { w->WriteDelay(); }), Waits("1a", c.waits)) << c.params << " " << c.speed;
  }
}

// A page: 16 word loads, one page write, one delay, one flush; the last page
// starts at 0x7E0.
TEST_F(AvrSerialTest, Attiny26WritesThirtyTwoBytePages) {
  TAtiny2x w;
  Start(w, "ATTINY2 1", "ATMEL: ATTINY26");
  auto chip = Put("attiny26");
  // Data below 0x40: "38 4c" stands only for the page write.
  for (int i = 0; i < 0x800; ++i) DataBuffer[i] = static_cast<unsigned char>((i * 7) & 0x3F);
  // Keeps each bulk transfer in vp->WriteTexts(), so the page grouping can be counted at the end.
  vp->keepTransfers = true;
  const Texts sent = Sent([&] { w.WriteClick(); });
  Texts page;
  // Builds the expected last page. For each of the 16 words, the low byte from 0x7E0+i goes with
  // 0x40 and the high byte from 0x7E1+i goes with 0x48. The address byte is only the word's index
  // within the page, 0 to 15.
  for (int i = 0; i < 32; i += 2) {
    page = Join({page, Out({0x40, 0x00, i / 2, DataBuffer[0x7E0 + i]}), Out({0x48, 0x00, i / 2, DataBuffer[0x7E1 + i]})});
  }
  // The page write carries the page's word address. Byte 0x7E0 is word 0x3F0, sent as 0x03, 0xF0.
  page = Join({page, Out({0x4C, 0x03, 0xF0, 0x00}), Waits("1a", 6)});
  EXPECT_GE(Has(sent, page), 0);
  // 0x800 bytes at 32 bytes per page is 64 pages, so there are 64 page writes both in the stream
  // and in the chip's count.
  EXPECT_EQ(test::Count(sent, "38 4c"), 64);
  EXPECT_EQ(chip->pageWrites, 64);
  EXPECT_TRUE(std::equal(chip->flash.begin(), chip->flash.end(), DataBuffer));
  // One bulk write per page after the entry.
  int pageWrites = 0;
  for (const auto& t : vp->WriteTexts())
    if (t.find("38 4c") != std::string::npos) {
      ++pageWrites;
      // Each page's transfer has 4*33+6 texts separated by '|'. That is 16 words times two 4-byte
      // loads, plus the 4-byte page write, for 33 instructions, followed by the 6 waits.
      EXPECT_EQ(std::count(t.begin(), t.end(), '|') + 1, 4 * 33 + 6) << "a bulk write holds one page";
    }
  EXPECT_EQ(pageWrites, 64);
}

TEST_F(AvrSerialTest, HighVoltagePairsAndSequences) {
  TAt90s2323Hix w;
  Start(w, "AT90S2323HI 1", "ATMEL: AT90S2323 12V");
  // A single pair puts SDI 0x12 and SII 0x4C in the clock order that Pair spells out.
  EXPECT_EQ(Emitted([&] { w.HvspInstruction(0x12, 0x4C); }), Pair(0x12, 0x4C));
  // One wait is six "1a" texts. The EEPROM, fuse and lock writes below each end with two of them.
  const Texts wait = Waits("1a", 6);
  // Every sequence is a run of pairs. For flash word 0x7FE the address goes out as 0x03 with SII
  // 0x1C and 0xFF with 0x0C, and the data 0xBEEF as 0xEF with 0x2C and 0xBE with 0x3C. A flash
  // read collects two "02" reads, one per byte, while the EEPROM and signature reads collect one.
  struct Case {
    const char* what;
    std::function<void()> send;
    Texts stream;
  } cases[] = {
      {"erase", [&] { w.EraseChip(); }, Join({Pair(0x80, 0x4C), Pair(0, 0x64), Pair(0, 0x6C), {"1c"}})},
      {"read flash word", [&] { w.ReadFlashWord(0x2A4); },
       Join({Pair(0x02, 0x4C), Pair(0x01, 0x1C), Pair(0x52, 0x0C), Pair(0, 0x68), Pair(0, 0x6C), {"02"}, Pair(0, 0x78),
             Pair(0, 0x7C), {"02"}})},
      {"write flash word", [&] { w.WriteFlashWord(0x7FE, 0xBEEF); },
       Join({Pair(0x10, 0x4C), Pair(0x03, 0x1C), Pair(0xFF, 0x0C), Pair(0xEF, 0x2C), Pair(0, 0x64), Pair(0, 0x6C), wait,
             Pair(0xBE, 0x3C), Pair(0, 0x74), Pair(0, 0x7C), wait})},
      {"read EEPROM", [&] { w.ReadEepromByte(0x7F); },
       Join({Pair(0x03, 0x4C), Pair(0x7F, 0x0C), Pair(0, 0x68), Pair(0, 0x6C), {"02"}})},
      {"write EEPROM", [&] { w.WriteEepromByte(0x11, 0x5A); },
       Join({Pair(0x11, 0x4C), Pair(0x11, 0x0C), Pair(0x5A, 0x2C), Pair(0, 0x64), Pair(0, 0x6C), wait, wait})},
      {"fuse", [&] { w.WriteFuseByte(0xDE); },
       Join({Pair(0x40, 0x4C), Pair(0xDE, 0x2C), Pair(0, 0x64), Pair(0, 0x6C), wait, wait})},
      {"lock", [&] { w.WriteLockBits(0xF9); },
       Join({Pair(0x20, 0x4C), Pair(0xF9, 0x2C), Pair(0, 0x64), Pair(0, 0x6C), wait, wait})},
      {"signature", [&] { w.ReadSignatureByte(1); },
       Join({Pair(0x08, 0x4C), Pair(0x01, 0x0C), Pair(0, 0x68), Pair(0, 0x6C), {"02"}})},
  };
  for (const Case& c : cases) EXPECT_EQ(Emitted(c.send), c.stream) << c.what;
}

// The engine set-up belongs to "at90s2323.bit": it follows the load at the
// start and every load the kit makes again.
TEST_F(AvrSerialTest, EngineSetUpFollowsEveryLoadOfItsBitstream) {
  // The row is chosen and the trace cleared before StartSession, so the capture holds the whole
  // start-up.
  TAt90s2323x w;
  Choose("AT90S2323 1", "ATMEL: AT90S2323");
  vp->ClearTrace();
  w.StartSession();
  const Texts start = Trace();
  // The set-up pair "4a 08", "4b 08" must appear after the last bitstream load text, not before
  // it.
  const long setup = Has(start, {"4a 08", "4b 08"});
  ASSERT_GE(setup, 0);
  long lastBits = -1;
  for (long i = 0; i < static_cast<long>(start.size()); ++i)
    if (start[static_cast<std::size_t>(i)].rfind("bits", 0) == 0) lastBits = i;
  EXPECT_GT(setup, lastBits);
  EXPECT_EQ(LoadedBitstream, "at90s2323.bit");

  // Another bitstream is loaded. The next entry must load at90s2323.bit again and repeat the
  // set-up before the enable instruction.
  LoadBitstream("atmega8dip28.bit");
  Put("at90s2323");
  const Texts again = Sent([&] { w.Button2Click(); });
  EXPECT_EQ(LoadedBitstream, "at90s2323.bit");
  EXPECT_GE(Has(again, {"4a 08", "4b 08"}), 0);
  EXPECT_LT(Has(again, {"4a 08", "4b 08"}), Has(again, Out({0xAC, 0x53})));
  EXPECT_EQ(Msg(w), "ID: 1e,91,02");
}

// --- lock, fuse and calibration bytes, captions ---------------------------------------------------

TEST_F(AvrSerialTest, LockAndFuseBytesFromTheBoxes) {
  TAt90s2323x w;
  Start(w, "AT90S2323 1", "ATMEL: AT90S2323");
  Put("at90s2323");
  // The four LB1/LB2 tick combinations and the lock byte each one gives. LB1 clears bit 1 (0xFD),
  // LB2 clears bit 2 (0xFB), and both together give 0xF9.
  struct Lock {
    bool lb1, lb2;
    int byte;
  } locks[] = {{false, false, 0xFF}, {true, false, 0xFD}, {true, true, 0xF9}, {false, true, 0xFB}};
  for (const Lock& l : locks) {
    w.Lb1->setChecked(l.lb1);
    w.Lb2->setChecked(l.lb2);
    EXPECT_GE(Has(Sent([&] { w.SecrityClick(); }), Out({0xAC, l.byte, 0, 0})), 0) << l.byte;
  }
  // Only the clock box changes the fuse instruction: ticked gives 0xBE and unticked gives 0xBF,
  // whatever the SPIEN box says.
  for (bool spien : {true, false})
    for (bool clock : {true, false}) {
      w.CheckBox1->setChecked(spien);
      w.CheckBox2->setChecked(clock);
      EXPECT_GE(Has(Sent([&] { w.WtFuseClick(); }), Out({0xAC, clock ? 0xBE : 0xBF, 0, 0})), 0);
    }

  TAt90s2323Hix hv;
  Start(hv, "AT90S2323HI 1", "ATMEL: AT90S2323 12V");
  Put<sim::HvspAvr>("at90s2323hv");
  // The high-voltage window sends the same lock bytes as the SDI data of a pair with SII 0x2C.
  for (const Lock& l : locks) {
    hv.Lb1->setChecked(l.lb1);
    hv.Lb2->setChecked(l.lb2);
    EXPECT_GE(Has(Sent([&] { hv.SecrityClick(); }), Pair(l.byte, 0x2C)), 0) << l.byte;
  }
  // Here both boxes move together. Both ticked gives 0xDE, which is 0xFF with bits 0 and 5
  // cleared, and neither ticked gives 0xFF.
  for (bool both : {true, false}) {
    hv.CheckBox1->setChecked(both);
    hv.CheckBox2->setChecked(both);
    EXPECT_GE(Has(Sent([&] { hv.WtFuseClick(); }), Pair(both ? 0xDE : 0xFF, 0x2C)), 0);
  }
}

// Disabled and hidden boxes set no bit of their own: SPIEN stays programmed,
// the ATtiny26's RSTDIS and unused bits and the ATtiny15's missing CKSEL2/3
// stay 1, whatever their ticks.
TEST_F(AvrSerialTest, AttinyFuseBytesKeepDisabledAndHiddenBitsAtTheirSafeValue) {
  TAtiny1x t1;
  Start(t1, "ATTINY1 2", "ATMEL: ATTINY12");
  Put("attiny12");
  // With boxes 1 and 6 ticked, the ATtiny12 low fuse comes out as 0xDE, with bits 0 and 5 cleared.
  for (int n = 1; n <= 8; ++n) t1.Box(n)->setChecked(n == 1 || n == 6);
  EXPECT_GE(Has(Sent([&] { t1.WtFuseClick(); }), Out({0xAC, 0xA0, 0x00, 0xDE})), 0);
  t1.CheckBox6->setChecked(false);  // a disabled box the user cannot untick
  // Still 0xDE after the untick: the disabled box's bit stays 0 whatever its tick.
  EXPECT_GE(Has(Sent([&] { t1.WtFuseClick(); }), Out({0xAC, 0xA0, 0x00, 0xDE})), 0);
  vp->ClearSocket();
  // The same window switched to the ATtiny15 row hides boxes 3 and 4. Even with all eight boxes
  // ticked the byte is 0x0C, because hidden bits 2 and 3 stay 1.
  Start(t1, "ATTINY1 3", "ATMEL: ATTINY15");
  EXPECT_TRUE(t1.CheckBox3->isHidden());
  EXPECT_TRUE(t1.CheckBox4->isHidden());
  Put("attiny15");
  for (int n = 1; n <= 8; ++n) t1.Box(n)->setChecked(true);
  EXPECT_GE(Has(Sent([&] { t1.WtFuseClick(); }), Out({0xAC, 0xA0, 0x00, 0x0C})), 0);
  // The ATtiny11 row shows the two boxes again, so hiding is decided by the row each time Start
  // runs.
  Start(t1, "ATTINY1 1", "ATMEL: ATTINY11");
  EXPECT_FALSE(t1.CheckBox3->isHidden());
  EXPECT_FALSE(t1.CheckBox4->isHidden());

  TAtiny2x t2;
  Start(t2, "ATTINY2 1", "ATMEL: ATTINY26");
  vp->ClearSocket();
  Put("attiny26");
  // Only box 12 is ticked. The low fuse is 0xFF and the high fuse 0xF7 (bit 3 cleared), and each
  // write is followed by 12 waits.
  for (int n = 1; n <= 16; ++n) t2.Box(n)->setChecked(n == 12);
  Texts sent = Sent([&] { t2.WtFuseClick(); });
  EXPECT_GE(Has(sent, Join({Out({0xAC, 0xA0, 0x00, 0xFF}), Waits("1a", 12), Out({0xAC, 0xA8, 0x00, 0xF7}),
                            Waits("1a", 12)})),
            0);
  // With every high box ticked the byte is still 0xF0, so the upper four bits stay 1.
  for (int n = 9; n <= 16; ++n) t2.Box(n)->setChecked(true);
  sent = Sent([&] { t2.WtFuseClick(); });
  EXPECT_GE(Has(sent, Out({0xAC, 0xA8, 0x00, 0xF0})), 0);
}

TEST_F(AvrSerialTest, CaptionsFollowTheRow) {
  TAt90s2323Hix hv;
  Start(hv, "AT90S2323HI 2", "ATMEL: AT90S2343 12V");
  EXPECT_EQ(hv.CheckBox2->text().toStdString(), "RCEN 内部RC");
  EXPECT_EQ(hv.CheckBox1->text().toStdString(), "SPIEN");
  EXPECT_EQ(hv.Note->text().toStdString(), "EEPROM地址：0800");
  Start(hv, "AT90S2323HI 1", "ATMEL: AT90S2323 12V");
  EXPECT_EQ(hv.CheckBox2->text().toStdString(), "FSTRT");
  TAt90s2323x w;
  Start(w, "AT90S2323 2", "ATMEL: AT90S2343");
  EXPECT_EQ(w.CheckBox2->text().toStdString(), "RCEN");
  EXPECT_EQ(w.Note->text().toStdString(), "文件缓冲区800h=数据(EEPROM)0000h");
  // pictures counts the placement diagrams shown. Opening the ATtiny26 window adds exactly one.
  const int before = pictures;
  TAtiny2x t2;
  Start(t2, "ATTINY2 1", "ATMEL: ATTINY26");
  // Edit1 holds, as hex text, the buffer address where the calibration bytes are written.
  EXPECT_EQ(t2.Edit1->text().toStdString(), "07fc");
  EXPECT_EQ(pictures, before + 1) << "the placement diagram";
}

TEST_F(AvrSerialTest, CalibrationBytesGoWhereEdit1Says) {
  TAtiny2x t2;
  Start(t2, "ATTINY2 1", "ATMEL: ATTINY26");
  Put("attiny26");
  // Zeroes the area around 0x7FC so the test can tell that four bytes landed at 0x7FC to 0x7FF and
  // that 0x7FB was not touched.
  std::fill_n(DataBuffer + 0x7F0, 0x20, 0x00);
  t2.RdCalibrateClick();
  EXPECT_EQ(Msg(t2), "Calibration: a1,a4,a8,ac");
  const std::uint8_t expected[] = {0xA1, 0xA4, 0xA8, 0xAC};
  EXPECT_TRUE(std::equal(expected, expected + 4, DataBuffer + 0x7FC));
  EXPECT_EQ(DataBuffer[0x7FB], 0x00);
  EXPECT_TRUE(SuppliesOff());

  TAtiny1x t1;
  Start(t1, "ATTINY1 2", "ATMEL: ATTINY12");
  vp->ClearSocket();
  Put("attiny12");
  // For the ATtiny12 the address starts at 03ff, and its single calibration byte goes there.
  EXPECT_EQ(t1.Edit1->text().toStdString(), "03ff");
  t1.RdCalibrateClick();
  EXPECT_EQ(Msg(t1), "Calibration: 6c");
  EXPECT_EQ(DataBuffer[0x3FF], 0x6C);
  // Address 0 is refused. The status shows the error and OpAbort becomes 1.
  t1.Edit1->setText("0");
  OpAbort = 0;
  t1.RdCalibrateClick();
  EXPECT_EQ(Msg(t1), "Error addr!");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(AvrSerialTest, VerifyAndEepromReadWorkInBlocks) {
  TAt90s2323x w;
  Start(w, "AT90S2323 1", "ATMEL: AT90S2323");
  auto chip = Put("at90s2323");
  Pattern(0, 0x800, 9);
  std::copy_n(DataBuffer, 0x800, chip->flash.begin());
  // One bit differs at 0x7E1. Verify stops with the bar at 0x7E0, the start of the 32-byte block
  // that holds that byte.
  DataBuffer[0x7E1] ^= 0x01;
  OpAbort = 0;
  w.VerifyClick();
  EXPECT_EQ(Msg(w), "校对出错！");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w.RdBar->value(), 0x7E0);
  EXPECT_TRUE(SuppliesOff());

  // The 0x80 EEPROM bytes are read in transfers of 64 read instructions each, so two blocks. They
  // land at buffer 0x800, and the file view is moved there.
  for (int i = 0; i < 0x80; ++i) chip->eeprom[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 3);
  vp->keepTransfers = true;
  vp->ClearTrace();
  w.RdDataClick();
  UsbFlush();
  std::vector<int> blocks;
  for (const auto& t : vp->WriteTexts()) {
    int n = 0;
    for (auto at = t.find("38 a0"); at != std::string::npos; at = t.find("38 a0", at + 1)) ++n;
    if (n) blocks.push_back(n);
  }
  EXPECT_EQ(blocks, (std::vector<int>{64, 64}));
  EXPECT_TRUE(std::equal(chip->eeprom.begin(), chip->eeprom.end(), DataBuffer + 0x800));
  EXPECT_EQ(FileWin->ViewStart, 0x800);
}

// The EEPROM loop flushes every 16 bytes in the AT90S2323 window and every 8
// in the high-voltage window; the high-voltage flash goes out word by word.
TEST_F(AvrSerialTest, WriteLoopsFlushAtTheirIntervals) {
  // How many times the marker stands in each bulk write that holds it.
  const auto perWrite = [this](const std::string& marker) {
    // Gives one count for each transfer that contains the marker, skipping transfers without it,
    // so the vector lists batch sizes in order.
    std::vector<int> counts;
    for (const auto& t : vp->WriteTexts()) {
      int n = 0;
      for (auto at = t.find(marker); at != std::string::npos; at = t.find(marker, at + 1)) ++n;
      if (n) counts.push_back(n);
    }
    return counts;
  };
  // EEPROM batches begin with one lone write, then full batches, then a short one. For the
  // AT90S2323 that is 1+16*7+15 = 128, and for the high-voltage window 1+8*15+7 = 128.
  struct Case {
    std::function<TAvrFrame*()> make;
    const char* params;
    const char* chip;
    bool hv;
    const char* eepromMarker;
    std::vector<int> eepromBatches;
  } cases[] = {
      {[] { return new TAt90s2323x; }, "AT90S2323 1", "at90s2323", false, "38 c0",
       {1, 16, 16, 16, 16, 16, 16, 16, 15}},
      {[] { return new TAt90s2323Hix; }, "AT90S2323HI 1", "at90s2323hv", true, "10 4c | 11 11",
       {1, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TAvrFrame> w(c.make());
    Start(*w, c.params, "ATMEL: X");
    vp->ClearSocket();
    if (c.hv)
      Put<sim::HvspAvr>(c.chip);
    else
      Put(c.chip);
    vp->keepTransfers = true;
    vp->ClearTrace();
    w->WrDataClick();
    UsbFlush();
    EXPECT_EQ(perWrite(c.eepromMarker), c.eepromBatches) << c.params;
    if (c.hv) {
      vp->ClearTrace();
      w->WriteClick();
      UsbFlush();
      // High-voltage flash uses 1024 transfers, each holding one flash-write command pair (SDI
      // 0x10). That is 0x800 bytes sent one word per transfer.
      EXPECT_EQ(perWrite("10 4c | 11 10"), std::vector<int>(1024, 1)) << "a bulk write per word";
    }
  }
}

// --- round trips --------------------------------------------------------------------------------------

TEST_F(AvrSerialTest, RoundTripsOnEveryPart) {
  struct Case {
    std::function<TAvrSerialFrame*()> make;
    const char* params;
    const char* title;
    const char* chip;
    bool hv;
  } cases[] = {
      {[] { return new TAt90s2323x; }, "AT90S2323 1", "ATMEL: AT90S2323", "at90s2323", false},
      {[] { return new TAt90s2323x; }, "AT90S2323 2", "ATMEL: AT90S2343", "at90s2343", false},
      {[] { return new TAtiny1x; }, "ATTINY1 2", "ATMEL: ATTINY12", "attiny12", false},
      {[] { return new TAtiny1x; }, "ATTINY1 3", "ATMEL: ATTINY15", "attiny15", false},
      {[] { return new TAtiny2x; }, "ATTINY2 1", "ATMEL: ATTINY26", "attiny26", false},
      {[] { return new TAt90s2323Hix; }, "AT90S2323HI 1", "ATMEL: AT90S2323 12V", "at90s2323hv", true},
      {[] { return new TAt90s2323Hix; }, "AT90S2323HI 2", "ATMEL: AT90S2343 12V", "at90s2343hv", true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TAvrSerialFrame> w(c.make());
    Start(*w, c.params, c.title);
    vp->ClearSocket();
    std::shared_ptr<sim::SerialAvrCells> chip;
    if (c.hv)
      chip = Put<sim::HvspAvr>(c.chip);
    else
      chip = Put(c.chip);
    // FlashLast and EepromLast are inclusive last addresses, hence the +1 to get sizes.
    const int flash = w->Row().FlashLast + 1, eeprom = w->Row().EepromLast + 1;
    // The chip's cells are zeroed so that the blank check can pass only after EraseClick has run.
    std::fill(chip->flash.begin(), chip->flash.end(), 0x00);
    std::fill(chip->eeprom.begin(), chip->eeprom.end(), 0x00);
    w->EraseClick();
    EXPECT_EQ(chip->erases, 1) << c.chip;
    // Preset to 1 so that a 0 afterwards shows the handler itself cleared OpAbort on success.
    OpAbort = 1;
    w->BlankClick();
    EXPECT_EQ(OpAbort, 0) << c.chip << ": " << Msg(*w);

    Pattern(0, flash, 3);
    Pattern(w->EepromOffset, eeprom, 11);
    w->WriteClick();
    EXPECT_TRUE(std::equal(chip->flash.begin(), chip->flash.end(), DataBuffer)) << c.chip;
    OpAbort = 1;
    w->VerifyClick();
    EXPECT_EQ(OpAbort, 0) << c.chip << ": " << Msg(*w);
    w->WrDataClick();
    EXPECT_TRUE(std::equal(chip->eeprom.begin(), chip->eeprom.end(), DataBuffer + w->EepromOffset)) << c.chip;
    EXPECT_EQ(chip->lostWrites, 0) << c.chip;
    EXPECT_TRUE(SuppliesOff()) << c.chip;

    // Overwrites flash and EEPROM in the buffer with 0x55 so the reads have to bring every byte
    // back.
    std::fill_n(DataBuffer, flash + eeprom, 0x55);
    w->ReadRom();
    EXPECT_TRUE(std::equal(chip->flash.begin(), chip->flash.end(), DataBuffer)) << c.chip;
    w->RdDataClick();
    EXPECT_TRUE(std::equal(chip->eeprom.begin(), chip->eeprom.end(), DataBuffer + w->EepromOffset)) << c.chip;

    w->Button2Click();
    EXPECT_EQ(ReadIdBytes[0], chip->spec.signature[0]) << c.chip;
    EXPECT_EQ(ReadIdBytes[1], chip->spec.signature[1]) << c.chip;
    EXPECT_EQ(ReadIdBytes[2], chip->spec.signature[2]) << c.chip;

    // Fuses: the clock fuse (AT90S) or the whole byte, then read back into
    // cleared boxes where the window reads them.
    const std::uint8_t before = chip->fuses;
    // For the ATtiny26, boxes 2, 5, 10 and 12 give low 0xED (bits 1 and 4 cleared) and high 0xF5
    // (bits 1 and 3 cleared). Reading back into cleared boxes must tick 5 and 10 again.
    if (dynamic_cast<TAtiny2x*>(w.get())) {
      for (int n = 1; n <= 16; ++n) w->Box(n)->setChecked(n == 2 || n == 5 || n == 10 || n == 12);
      w->WtFuseClick();
      EXPECT_EQ(chip->fuses, 0xED) << c.chip;
      EXPECT_EQ(chip->fuseHigh, 0xF5) << c.chip;
      for (int n = 1; n <= 16; ++n) w->Box(n)->setChecked(false);
      w->ReadFuseClick();
      EXPECT_EQ(Msg(*w), "Fuse=f5,ed") << c.chip;
      EXPECT_TRUE(w->CheckBox10->isChecked() && w->CheckBox5->isChecked() && !w->CheckBox1->isChecked()) << c.chip;
    } else if (dynamic_cast<TAtiny1x*>(w.get())) {
      // For the ATtiny12 and ATtiny15, boxes 2 and 7 are ticked. Only the bits in the chip's
      // fuseMask are compared against 0x9D, which has bits 1, 5 and 6 cleared.
      for (int n = 1; n <= 8; ++n) w->Box(n)->setChecked(n == 2 || n == 7);
      w->WtFuseClick();
      const std::uint8_t mask = chip->spec.fuseMask;
      EXPECT_EQ(chip->fuses & mask, 0x9D & mask) << c.chip << ": SPIEN stays programmed";
      for (int n = 1; n <= 8; ++n) w->Box(n)->setChecked(false);
      w->ReadFuseClick();
      EXPECT_TRUE(w->CheckBox2->isChecked() && w->CheckBox7->isChecked() && !w->CheckBox1->isChecked()) << c.chip;
    } else {
      // A ticked box programs bit 0 to 0. Setting the box to the current bit's value therefore
      // writes the opposite: a bit of 1 gives a ticked box, which writes 0.
      w->CheckBox2->setChecked((before & 0x01) != 0);  // flip the clock fuse
      w->WtFuseClick();
      EXPECT_EQ(chip->fuses & 0x01, (before & 0x01) ^ 0x01) << c.chip;
      EXPECT_EQ(chip->fuses & 0x20, 0) << c.chip << ": SPIEN stays programmed";
      // In the low-voltage windows, Lb1 and the clock box are first set wrong. ReadFuseClick must
      // set the box from bit 0 and untick Lb1.
      if (!c.hv) {
        w->Lb1->setChecked(true);
        w->CheckBox2->setChecked(!w->CheckBox2->isChecked());
        w->ReadFuseClick();
        EXPECT_EQ(w->CheckBox2->isChecked(), (chip->fuses & 0x01) == 0) << c.chip;
        EXPECT_FALSE(w->Lb1->isChecked()) << c.chip;
      }
    }
    EXPECT_TRUE(SuppliesOff()) << c.chip << " fuses";

    // LB1 alone: no further writes.
    w->Lb1->setChecked(true);
    w->Lb2->setChecked(false);
    w->SecrityClick();
    EXPECT_TRUE(chip->lb1 && !chip->lb2) << c.chip;
    EXPECT_TRUE(SuppliesOff()) << c.chip << " lock";
    // Over the whole round trip the simulator met no command it did not know.
    EXPECT_EQ(vp->unknownCount, 0) << c.chip;
  }
}

// A write that comes while the chip is still busy is lost: without its wait
// the next byte never reaches the cells.
TEST_F(AvrSerialTest, AShortWaitLosesTheNextWrite) {
  TAtiny1x w;
  Start(w, "ATTINY1 2", "ATMEL: ATTINY12");
  auto chip = Put("attiny12");
  w.EnterProgramMode();
  UsbFlush();
  // An EEPROM write to address 1 is followed by a single WriteDelay. The write to address 2 then
  // arrives while the chip is still busy.
  TAvrSpiFrame::Instruction(0xC0, 0x00, 0x01, 0x11);
  w.WriteDelay();  // half of the two delays an EEPROM byte needs
  TAvrSpiFrame::Instruction(0xC0, 0x00, 0x02, 0x22);
  UsbFlush();
  EXPECT_EQ(chip->eeprom[1], 0x11);
  // Address 2 keeps 0xFF and the chip counts one lost write.
  EXPECT_EQ(chip->eeprom[2], 0xFF);
  EXPECT_EQ(chip->lostWrites, 1);
}

TEST_F(AvrSerialTest, RunMakesOnePassOrRepeatsInTheAttinyWindows) {
  {
    TAt90s2323x w;
    Start(w, "AT90S2323 1", "ATMEL: AT90S2323");
    auto chip = Put("at90s2323");
    // 0x880 covers the 0x800 flash bytes plus the 0x80 EEPROM bytes at buffer 0x800.
    Pattern(0, 0x880, 4);
    w.Lb1->setChecked(false);
    w.Lb2->setChecked(false);
    // autoRun is on, yet the AT90S2323 window makes one pass and shows no dialog.
    settings.autoRun = true;
    w.Button1Click();
    EXPECT_EQ(Msg(w), "正常结束");
    EXPECT_TRUE(dialogs.shown.empty()) << "one pass: no wait for the next chip";
    EXPECT_TRUE(std::equal(chip->flash.begin(), chip->flash.end(), DataBuffer));
    EXPECT_TRUE(std::equal(chip->eeprom.begin(), chip->eeprom.end(), DataBuffer + 0x800));
  }
  {
    // No contact mask: the user says when the next chip is in (OK, OK, Cancel).
    TAtiny1x w;
    Start(w, "ATTINY1 2", "ATMEL: ATTINY12");
    vp->ClearSocket();
    auto chip = Put("attiny12");
    Pattern(0, 0x440, 6);
    settings.autoRun = true;
    dialogs.answers = {platform::mrOk, platform::mrOk, platform::mrCancel};
    w.Button1Click();
    // Two erases tie the number of passes that these three answers allow to two.
    EXPECT_EQ(chip->erases, 2);
    EXPECT_TRUE(std::equal(chip->flash.begin(), chip->flash.end(), DataBuffer));
    // Restored so later tests run single passes.
    settings.autoRun = false;
  }
  {
    TAt90s2323Hix w;
    Start(w, "AT90S2323HI 2", "ATMEL: AT90S2343 12V");
    vp->ClearSocket();
    auto chip = Put<sim::HvspAvr>("at90s2343hv");
    Pattern(0, 0x880, 8);
    // Run in the high-voltage window reports OK, programs the flash, and leaves both lock bits set
    // on the chip.
    w.Button1Click();
    EXPECT_EQ(Msg(w), "OK");
    EXPECT_TRUE(std::equal(chip->flash.begin(), chip->flash.end(), DataBuffer));
    EXPECT_TRUE(chip->lb1 && chip->lb2);
  }
}

// The high-voltage window programs only what a buffer window holds.
TEST_F(AvrSerialTest, HighVoltageProgramWithoutABufferWindowIsRefused) {
  TAt90s2323Hix w;
  Start(w, "AT90S2323HI 1", "ATMEL: AT90S2323 12V");
  auto chip = Put<sim::HvspAvr>("at90s2323hv");
  // With no buffer window open, both write handlers show the refusal dialog and send nothing to
  // the link.
  CloseBufferWindows();
  for (auto handler : {&TAvrFrame::WriteClick, &TAvrFrame::WrDataClick}) {
    dialogs.Clear();
    const Texts sent = Sent([&] { (w.*handler)(); });
    EXPECT_EQ(dialogs.LastText(), "必须打开文件才能执行写操作！");
    EXPECT_TRUE(sent.empty());
  }
  EXPECT_EQ(chip->flashWrites + chip->eepromWrites, 0);
}

// --- files from gcc-avr --------------------------------------------------------------------------------

// tests/fixtures/attiny26_count.c and at90s2323_toggle.c built by gcc-avr: their
// code and EEPROM data (moved to 0x800) go into the chip by Run.
TEST_F(AvrSerialTest, GccAvrHexFilesGoIntoTheChips) {
  struct Case {
    std::function<TAvrSerialFrame*()> make;
    const char* params;
    const char* chip;
    const char* file;
    std::uint8_t eeprom0;
  } cases[] = {
      {[] { return new TAtiny2x; }, "ATTINY2 1", "attiny26", "attiny26_count.hex", 0x26},
      {[] { return new TAt90s2323x; }, "AT90S2323 1", "at90s2323", "at90s2323_toggle.hex", 0x23},
  };
  for (const Case& c : cases) {
    // The fixture path is built from BURNIX_SOURCE_DIR. A file that reads empty stops the case
    // before any window work.
    std::ifstream in(std::string(BURNIX_SOURCE_DIR) + "/tests/fixtures/" + c.file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty()) << c.file;
    std::unique_ptr<TAvrSerialFrame> w(c.make());
    Start(*w, c.params, "ATMEL: X");
    vp->ClearSocket();
    auto chip = Put(c.chip);
    // Fills the buffer with 0xFF so bytes the hex file does not set read as erased flash.
    std::fill(DataBuffer, DataBuffer + 0x880, 0xFF);
    // Parses into DataBuffer from offset 0. The file's EEPROM records land at 0x800.
    ASSERT_EQ(ParseIntelHex(text.str().data(), text.str().size(), 0).status, HexReadStatus::Ok) << c.file;
    // The byte at address 1 is the high byte of the reset-vector word, and a high nibble of 0xC
    // marks it as an AVR rjmp.
    EXPECT_EQ(DataBuffer[1] & 0xF0, 0xC0) << c.file << ": rjmp to the start-up code";
    w->Lb1->setChecked(false);
    w->Lb2->setChecked(false);
    w->Button1Click();
    EXPECT_TRUE(std::equal(chip->flash.begin(), chip->flash.end(), DataBuffer)) << c.file;
    EXPECT_TRUE(std::equal(chip->eeprom.begin(), chip->eeprom.end(), DataBuffer + 0x800)) << c.file;
    // eeprom0 is the first EEPROM byte that each fixture's source defines.
    EXPECT_EQ(chip->eeprom[0], c.eeprom0) << c.file;
    EXPECT_EQ(OpAbort, 0) << c.file << ": " << Msg(*w);
  }
}

}  // namespace
