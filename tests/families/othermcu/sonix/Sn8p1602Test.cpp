// The Sonix port window (SN8P1602 key): its port protocol in word and byte
// mode, the frame's image length, security option, Blank and Verify over the
// whole image, Run, and the chips it programs.
#include <QCheckBox>

#include "app/MainForm.h"
#include "buffer/FileWin.h"
#include "families/othermcu/sonix/SonixWindowSupport.h"
#include "families/othermcu/sonix/Sn8p1602.h"
#include "devicelist/RadioGroup.h"
#include "link/LinkGlobals.h"

namespace {

using test::Line12;
using test::Texts;

class Sn8p1602Test : public test::SonixWindowTest {
 protected:
  static Texts Pulse(int line) { return {Line12(line, 0), Line12(line, 1)}; }
  static Texts SampleTexts() { return {Line12(8, 0), "01", Line12(8, 1)}; }
  static Texts ProgramPulse() { return test::Join({{Line12(9, 0)}, Texts(4, "19"), {Line12(9, 1)}}); }
};

TEST_F(Sn8p1602Test, EnterProgramModeStream) {
  TSn8p160x w;
  StartEntry(w, "SN8P1602 1 len=1024 hls=1");
  EXPECT_EQ(w.EnterProgramMode(), 1);
  EXPECT_EQ(Trace(), test::Join({test::VccLevelTexts(4400),
                                 {Line12(1, 1), Line12(1, 0), Line12(9, 1), Line12(8, 1), Line12(7, 1), Line12(5, 1),
                                  Line12(3, 1)},
                                 test::VccPinTexts(25), Texts(4, "1a"), test::VppPinTexts(15), Texts(2, "1a"),
                                 {Line12(5, 0)}}));
}

TEST_F(Sn8p1602Test, PairsInWordAndByteMode) {
  struct Case {
    const char* params;
    Texts read, write;
  } cases[] = {
      {"SN8P1602 1 len=1024 hls=1",
       test::Join({{Line12(3, 0)}, SampleTexts(), {Line12(3, 1)}, SampleTexts(), Pulse(7)}),
       test::Join({{"10 ab", Line12(3, 0), "10 cd", Line12(3, 1)}, ProgramPulse(), Pulse(7)})},
      {"SN8P1602 5 len=4096",
       test::Join({SampleTexts(), Pulse(7), SampleTexts(), Pulse(7)}),
       test::Join({{"10 ab"}, ProgramPulse(), Pulse(7), {"10 cd"}, ProgramPulse(), Pulse(7)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    TSn8p160x w;
    StartEntry(w, c.params);
    w.ReadPair();
    EXPECT_EQ(Trace(), c.read);
    vp->ClearTrace();
    w.WritePair(0xAB, 0xCD);
    EXPECT_EQ(Trace(), c.write);
  }
}

// Programming sends 8 pairs a bulk write, in either mode, and covers the
// image to its last pair.
TEST_F(Sn8p1602Test, ProgramFlushesEveryEightPairs) {
  for (const char* params : {"SN8P1602 1 len=1024 hls=1", "SN8P1602 5 len=4096"}) {
    SCOPED_TRACE(params);
    TSn8p160x w;
    StartEntry(w, params);
    const int pulsesPerPair = w.WordMode ? 1 : 2;
    w.WriteClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    int pairs = 0;
    for (const std::string& write : vp->WriteTexts()) {
      int pulses = 0;
      for (std::size_t at = write.find("0a 12 09"); at != std::string::npos; at = write.find("0a 12 09", at + 1))
        ++pulses;
      if (pulses == 0) continue;
      EXPECT_EQ(pulses, 8 * pulsesPerPair);
      pairs += pulses / pulsesPerPair;
    }
    EXPECT_EQ(pairs, (w.LastAddress() + 1) / 2);
  }
}

TEST_F(Sn8p1602Test, StartTakesLengthAndModeFromTheEntry) {
  TSn8p160x w;
  StartEntry(w, "SN8P1602 1 len=1024 hls=1");
  EXPECT_EQ(w.LastAddress(), 2047);
  EXPECT_EQ(w.WordMode, 1);
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(FileWin->LastAddress, 2047);
  EXPECT_EQ(Text(w.Edit7), "1: SN8P1602 ");
  EXPECT_EQ(Text(w.Msg), "OK ");
  EXPECT_EQ(vp->VppMv(), 12500);
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(vp->GndPin(), 16);
  w.ReadToFileClick();
  // The current check's reply, then 32 blocks of 64 bytes.
  EXPECT_EQ(test::Count(Trace(), "07"), 1 + 32);
  EXPECT_EQ(Text(w.Edit6), "07ff");
  StartEntry(w, "SN8P1602 5 len=4096");
  EXPECT_EQ(w.WordMode, 0);
  EXPECT_EQ(w.LastAddress(), 8191);
}

// A blank failure shows the address of the first byte that is not 0xFF.
TEST_F(Sn8p1602Test, BlankFailureNamesTheAddress) {
  TSn8p160x w;
  StartEntry(w, "SN8P1602 1 len=1024 hls=1");
  auto chip = InsertSonix("sn8p1602");
  chip->cells[(64 + 5) / 2] = 0xFF00 | 0xFE;  // byte 0x45 (the low byte of word 0x22)
  w.BlankClick();
  EXPECT_EQ(Text(w.Msg), "Not a blank chip!");
  EXPECT_EQ(Text(w.Edit6), "0045");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

// With 33 words the last block holds two bytes of the image: Verify and Blank
// judge them, and nothing past them.
TEST_F(Sn8p1602Test, VerifyAndBlankJudgeTheImageToItsLastByte) {
  TSn8p160x w;
  StartEntry(w, "SN8P1602 1 len=33 hls=1");
  ASSERT_EQ(w.LastAddress(), 65);
  auto chip = InsertSonix("sn8p1602");
  SonixImage(66, 3);
  w.WriteClick();
  ASSERT_EQ(ChipDiffers(*chip, 66), -1);
  chip->cells[32] ^= 0x0001;  // the last byte
  w.VerifyClick();
  EXPECT_EQ(Text(w.Msg), QString::fromUtf8("Error！").toStdString());
  EXPECT_EQ(Text(w.Edit6), "0041");
  EXPECT_EQ(OpAbort, 1);
  // A byte past the image is no byte of it.
  chip->cells[32] = static_cast<std::uint16_t>(DataBuffer[64] << 8 | DataBuffer[65]);
  chip->cells[33] = 0x1234;
  w.VerifyClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  EXPECT_EQ(OpAbort, 0);
  vp->ClearSocket();
  auto blank = InsertSonix("sn8p1602");
  blank->cells[33] = 0x0000;
  w.BlankClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  blank->cells[32] = 0xFFFE;
  w.BlankClick();
  EXPECT_EQ(Text(w.Msg), "Not a blank chip!");
  EXPECT_EQ(Text(w.Edit6), "0041");
}

// Program, Verify and Read back in the mode each entry gives.
TEST_F(Sn8p1602Test, RoundTrips) {
  struct Case {
    const char* params;
    const char* part;
  } cases[] = {{"SN8P1602 1 len=1024 hls=1", "sn8p1602"},
               {"SN8P1602 2 len=1024 hls=1", "sn8p1702"},
               {"SN8P1602 3 len=1024 hls=1", "sn8p1702a"},
               {"SN8P1602 4 len=1024 hls=1", "sn8p160x"},
               {"SN8P1602 5 len=4096", "sn8p1604"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    vp->ClearSocket();
    TSn8p160x w;
    StartEntry(w, c.params);
    auto chip = InsertSonix<sim::SonixPortChip>(c.part);
    settings.detectPins = true;
    w.BlankClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    const int bytes = w.LastAddress() + 1;
    SonixImage(bytes, 7);
    w.WriteClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_EQ(ChipDiffers(*chip, bytes), -1);
    EXPECT_EQ(chip->shortPulses, 0);
    w.VerifyClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    const std::vector<unsigned char> image(DataBuffer, DataBuffer + bytes);
    std::fill(DataBuffer, DataBuffer + bytes, 0);
    w.ReadToFileClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->unknownCount, 0);
  }
}

// A window in the wrong mode for the part, or a part in the wrong place,
// leaves it unprogrammed: the round trip above is no accident.
TEST_F(Sn8p1602Test, AWrongModeOrPartProgramsNothingRight) {
  TSn8p160x w;
  StartEntry(w, "SN8P1602 1 len=1024");  // word mode left out
  auto chip = InsertSonix("sn8p1602");
  SonixImage(2048, 1);
  w.WriteClick();
  EXPECT_NE(ChipDiffers(*chip, 2048), -1);
  w.VerifyClick();
  EXPECT_EQ(OpAbort, 1);
  vp->ClearSocket();
  StartEntry(w, "SN8P1602 2 len=1024 hls=1");  // the SN8P1702's row
  chip = InsertSonix("sn8p1602");
  w.WriteClick();
  EXPECT_EQ(chip->entries, 0);
}

// One-time programmable: programming clears bits only, so a second image over
// the first does not verify.
TEST_F(Sn8p1602Test, ProgrammedChipCannotBeProgrammedAgain) {
  TSn8p160x w;
  StartEntry(w, "SN8P1602 1 len=1024 hls=1");
  auto chip = InsertSonix("sn8p1602");
  std::fill(DataBuffer, DataBuffer + 2048, 0x0F);
  w.WriteClick();
  std::fill(DataBuffer, DataBuffer + 2048, 0xF0);
  w.WriteClick();
  EXPECT_EQ(chip->Byte(0), 0x00);
  w.VerifyClick();
  EXPECT_EQ(Text(w.Msg), QString::fromUtf8("Error！").toStdString());
  EXPECT_EQ(Text(w.Edit6), "0000");
  w.BlankClick();
  EXPECT_EQ(Text(w.Msg), "Not a blank chip!");
}

// A programming pulse cut below 400 us programs nothing.
TEST_F(Sn8p1602Test, ShortPulseProgramsNothing) {
  TSn8p160x w;
  StartEntry(w, "SN8P1602 1 len=1024 hls=1");
  auto chip = InsertSonix("sn8p1602");
  ASSERT_EQ(w.EnterProgramMode(), 1);
  w.SelectDirection(false);
  Ep3->WritePort(0, 0x12);
  SetReg12(3);
  Ep3->WritePort(0, 0x34);
  SetReg12Flag(3);
  SetReg12(9);
  for (int k = 0; k < 3; ++k) Ep3->Pause100us();
  SetReg12Flag(9);
  UsbFlush();
  EXPECT_EQ(chip->cells[0], 0xFFFF);
  EXPECT_EQ(chip->shortPulses, 1);
}

}  // namespace
