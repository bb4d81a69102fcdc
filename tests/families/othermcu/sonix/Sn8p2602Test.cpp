// The Sonix engine window (SN8P2602 key): its engine words, the entry
// sequences, the start that sets the engine up in its own design, the word
// reads and programs, the chip ID, and the chips it programs.
#include <QCheckBox>

#include "buffer/FileWin.h"
#include "families/othermcu/sonix/SonixWindowSupport.h"
#include "families/othermcu/sonix/Sn8p2602.h"
#include "link/LinkGlobals.h"

namespace {

using test::EngineWord;
using test::Line12;
using test::Texts;

class Sn8p2602Test : public test::SonixWindowTest {
 protected:
  static Texts EntryBits(int a, int b) {
    Texts t;
    for (int bit = 7; bit >= 0; --bit)
      t = test::Join({t, {Line12(5, (b >> bit) & 1), Line12(1, (a >> bit) & 1), Line12(2, 1), Line12(2, 0)}});
    t.push_back("19");
    return t;
  }
  static Texts Entry(int lastA, int lastB) {
    Texts t;
    for (const auto& pair : Sn8p2602EntryPairs) t = test::Join({t, EntryBits(pair[0], pair[1])});
    return test::Join({t, EntryBits(lastA, lastB)});
  }
  static Texts CurrentCheck() { return {"1a", test::Control(Ctl::Status, 0), "07"}; }
};

TEST_F(Sn8p2602Test, EngineWordsAndEntryBits) {
  TSn8p260x w;
  StartEntry(w, "SN8P2602 1 len=1024");
  TSn8p260x::SendWord16(0x1234);
  EXPECT_EQ(Trace(), (Texts{"38 03", "38 0c", "38 0f", "38 30"}));
  vp->ClearTrace();
  TSn8p260x::SendWord16(0x0123);
  EXPECT_EQ(Trace(), (Texts{"38 00", "38 03", "38 0c", "38 0f"}));
  vp->ClearTrace();
  TSn8p260x::SendEntryBits(0x69, 0x6A);
  // a = 0110 1001 on line 1, b = 0110 1010 on line 5, clocked by line 2.
  EXPECT_EQ(Trace(), (Texts{Line12(5, 0), Line12(1, 0), Line12(2, 1), Line12(2, 0), Line12(5, 1), Line12(1, 1),
                            Line12(2, 1), Line12(2, 0), Line12(5, 1), Line12(1, 1), Line12(2, 1), Line12(2, 0),
                            Line12(5, 0), Line12(1, 0), Line12(2, 1), Line12(2, 0), Line12(5, 1), Line12(1, 1),
                            Line12(2, 1), Line12(2, 0), Line12(5, 0), Line12(1, 0), Line12(2, 1), Line12(2, 0),
                            Line12(5, 1), Line12(1, 0), Line12(2, 1), Line12(2, 0), Line12(5, 0), Line12(1, 1),
                            Line12(2, 1), Line12(2, 0), "19"}));
}

// Both entries: the read entry ends (0x97, 0x94) and checks the current
// before the pairs, the program entry ends (0x96, 0x94) and checks it
// before its three milliseconds.
TEST_F(Sn8p2602Test, EntrySequences) {
  TSn8p260x w;
  StartEntry(w, "SN8P2602 1 len=1024");
  const Texts powerCycle = test::Join({{Line12(6, 1), Line12(2, 0), Line12(3, 0), Line12(4, 0)}, test::VccPinTexts(0),
                                       Texts(5, "1a"), test::VccPinTexts(25), Texts(4, "1a"), test::VppPinTexts(15)});
  EXPECT_EQ(w.EnterProgramMode(), 1);
  EXPECT_EQ(Trace(), test::Join({powerCycle, Texts(3, "1a"), CurrentCheck(), Entry(0x97, 0x94), {"1b", Line12(4, 1)}}));
  vp->ClearTrace();
  std::fill(DataBuffer, DataBuffer + 2048, 0xFF);
  w.WriteClick();
  const Texts trace = Trace();
  const Texts opening = test::Join({powerCycle, CurrentCheck(), Texts(3, "1a"), Entry(0x96, 0x94), Texts(3, "1b"),
                                    {Line12(6, 1), Line12(5, 0), Line12(4, 0)}, EngineWord(0)});
  EXPECT_EQ(test::Find(trace, opening), 0);
}

// The engine is set up after the row's bitstream is loaded, in the design it
// belongs to; then the ground pin and the levels.
TEST_F(Sn8p2602Test, StartSetsTheEngineUpAfterTheLoad) {
  TSn8p260x w;
  SetDeviceParams("SN8P2602 4 len=4096");
  SelectedDeviceIndex = 4;
  w.StartSession();
  const Texts trace = Trace();
  long lastChunk = -1;
  for (long i = 0; i < static_cast<long>(trace.size()); ++i)
    if (trace[static_cast<std::size_t>(i)].rfind("bits[", 0) == 0) lastChunk = i;
  ASSERT_GE(lastChunk, 0);
  const long setup = test::Find(trace, {"4a 08", "4b 08"});
  EXPECT_GT(setup, lastChunk);
  EXPECT_EQ(test::Count(trace, "4a 08"), 1);
  EXPECT_EQ(vp->Design(), "sn8p2604pin28");
  EXPECT_EQ(w.LastAddress(), 8191);
  EXPECT_EQ(vp->GndPin(), 10);
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(vp->VppMv(), 12000);
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(FileWin->LastAddress, 8191);
}

// Set up before its design was loaded, the engine takes no word: the order
// of the start is what makes a chip programmable.
TEST_F(Sn8p2602Test, EngineSetUpBeforeTheLoadProgramsNothing) {
  TSn8p260x w;
  StartEntry(w, "SN8P2602 1 len=1024");
  auto chip = InsertSonix<sim::SonixEngineChip>("sn8p2602");
  LoadBitstream("sn8p1602.bit");
  UsbPut2(0x4A, 8);
  UsbPut2(0x4B, 8);
  LoadBitstream("sn8p2602a.bit");
  UsbFlush();
  SonixImage(2048, 5);
  w.WriteClick();
  EXPECT_GT(chip->ignoredBytes, 0);
  EXPECT_EQ(chip->Byte(0), 0xFF);
  EXPECT_EQ(chip->pulses, 0);
  // Another window's bitstream loaded since: the operation loads the
  // window's own again and sets the engine up after it.
  LoadBitstream("sn8p1602.bit");
  w.WriteClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  EXPECT_EQ(ChipDiffers(*chip, 2048), -1);
}

// The buffer's bytes 0xAB, 0xCD at 0x246 go as the word 0xABCD to word
// 0x123; 1024 words are 32 read blocks and 1024 programmed words, the last
// from buffer index 2046.
TEST_F(Sn8p2602Test, WordsOfTheImage) {
  TSn8p260x w;
  StartEntry(w, "SN8P2602 1 len=1024");
  SonixImage(2048, 9);
  DataBuffer[0x246] = 0xAB;
  DataBuffer[0x247] = 0xCD;
  w.WriteClick();
  Texts trace = Trace();
  EXPECT_GE(test::Find(trace, test::Join({EngineWord(0x123), EngineWord(0xABCD), {Line12(5, 1)}, Texts(4, "19"),
                                          {Line12(5, 0)}})),
            0);
  EXPECT_GE(test::Find(trace, test::Join({EngineWord(1023), EngineWord(DataBuffer[2046] << 8 | DataBuffer[2047]),
                                          {Line12(5, 1)}})),
            0);
  int pulses = 0;
  const Texts pulse = test::Join({{Line12(5, 1)}, Texts(4, "19"), {Line12(5, 0)}});
  for (long at = test::Find(trace, pulse); at >= 0; at = test::Find(trace, pulse, at + 1)) ++pulses;
  EXPECT_EQ(pulses, 1024);
  vp->ClearTrace();
  w.ReadRom();
  trace = Trace();
  // The current check's reply, then 32 blocks of 64 bytes.
  EXPECT_EQ(test::Count(trace, "07"), 1 + 32);
  // The preamble opens the reads; a read word is its address, two clocks, a
  // sample, two clocks, a sample.
  EXPECT_GE(test::Find(trace, test::Join({{Line12(6, 0)}, Texts(8, "38 00"), EngineWord(0),
                                          {"38 ff", "38 ff", "01", "38 ff", "38 ff", "01"}, EngineWord(1)})),
            0);
}

TEST_F(Sn8p2602Test, ReadIdShowsTheChipsBytes) {
  struct Case {
    const char* params;
    const char* part;
    const char* shown;
  } cases[] = {{"SN8P2602 1 len=1024", "sn8p2602", "2602"},
               {"SN8P2602 2 len=1024", "sn2501", "2501"},
               {"SN8P2602 4 len=4096", "sn2604", "2604"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    vp->ClearSocket();
    TSn8p260x w;
    StartEntry(w, c.params);
    InsertSonix(c.part);
    w.ReadIDClick();
    EXPECT_EQ(Text(w.Msg), c.shown);
    EXPECT_EQ(vp->VppPin(), 0);
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_GE(test::Find(Trace(), {Line12(6, 0), "38 00", "38 00", "01", "38 00", "38 00", "01", "07"}), 0);
  }
}

TEST_F(Sn8p2602Test, RoundTrips) {
  struct Case {
    const char* params;
    const char* part;
  } cases[] = {{"SN8P2602 1 len=1024", "sn8p2602"},
               {"SN8P2602 2 len=1024", "sn2501"},
               {"SN8P2602 3 len=1024", "sn2501ax"},
               {"SN8P2602 4 len=4096", "sn2604"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    vp->ClearSocket();
    TSn8p260x w;
    StartEntry(w, c.params);
    auto chip = InsertSonix<sim::SonixEngineChip>(c.part);
    settings.detectPins = true;
    w.BlankClick();
    EXPECT_EQ(Text(w.Msg), "OK!");
    const int bytes = w.LastAddress() + 1;
    SonixImage(bytes, 4);
    w.WriteClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_EQ(ChipDiffers(*chip, bytes), -1);
    EXPECT_EQ(chip->refusedBytes, 0);
    w.VerifyClick();
    EXPECT_EQ(Text(w.Msg), "OK!");
    const std::vector<unsigned char> image(DataBuffer, DataBuffer + bytes);
    std::fill(DataBuffer, DataBuffer + bytes, 0);
    w.ReadRom();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
    // Programmed once, it is no blank chip and takes no other image.
    w.BlankClick();
    EXPECT_EQ(Text(w.Msg), "Not a blank chip!!!");
    EXPECT_EQ(OpAbort, 1);
    for (int i = 0; i < bytes; ++i) DataBuffer[i] = static_cast<unsigned char>(~image[static_cast<std::size_t>(i)]);
    w.WriteClick();
    w.VerifyClick();
    EXPECT_EQ(Text(w.Msg), QString::fromUtf8("Verify error！").toStdString());
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->unknownCount, 0);
  }
}

// A wrong entry pair keeps the chip out: it reads 0xFF and takes no word.
TEST_F(Sn8p2602Test, WrongEntryPairKeepsTheChipOut) {
  TSn8p260x w;
  StartEntry(w, "SN8P2602 1 len=1024");
  auto chip = InsertSonix<sim::SonixEngineChip>("sn8p2602");
  chip->cells[0] = 0x1234;
  ASSERT_EQ(w.EnterProgramMode(), 1);
  UsbFlush();
  EXPECT_EQ(chip->mode, sim::SonixEngineChip::Mode::Reading);
  vp->ClearSocket();
  chip = InsertSonix<sim::SonixEngineChip>("sn8p2602");
  Ep3->SelectVccPin(25);
  Ep3->SelectVppPin(15);
  for (int k = 0; k < 7; ++k) TSn8p260x::SendEntryBits(Sn8p2602EntryPairs[k][0], Sn8p2602EntryPairs[k][1] ^ (k == 3));
  TSn8p260x::SendEntryBits(0x96, 0x94);
  UsbFlush();
  EXPECT_EQ(chip->mode, sim::SonixEngineChip::Mode::Refused);
  TSn8p260x::SendWord16(0);
  TSn8p260x::SendWord16(0);
  SetReg12Flag(5);
  for (int k = 0; k < 4; ++k) Ep3->Pause100us();
  SetReg12(5);
  UsbFlush();
  EXPECT_EQ(chip->cells[0], 0xFFFF);
}

// A 0x38 byte whose bit pairs differ is refused: the word it was part of is lost.
TEST_F(Sn8p2602Test, UndoubledNibbleIsRefused) {
  TSn8p260x w;
  StartEntry(w, "SN8P2602 1 len=1024");
  auto chip = InsertSonix<sim::SonixEngineChip>("sn8p2602");
  Ep3->SelectVccPin(25);
  Ep3->SelectVppPin(15);
  TSn8p260x::SendEntrySequence(true);
  for (int b : {0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00}) TSn8p260x::SendByte(b);
  SetReg12Flag(5);
  for (int k = 0; k < 4; ++k) Ep3->Pause100us();
  SetReg12(5);
  UsbFlush();
  EXPECT_EQ(chip->refusedBytes, 1);
  EXPECT_EQ(chip->cells[0], 0xFFFF);
}

}  // namespace
