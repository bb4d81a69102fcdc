// The Holtek OTP window (HTOTP): its nibble protocol, the ".OTP" image it
// programs from and reads into, its option, security and ID steps, Run, and
// the chips it programs.
#include <QCheckBox>
#include <QTableWidget>

#include "app/MainForm.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "families/othermcu/em78/Em78WindowSupport.h"
#include "families/othermcu/holtek/HoltekOtp.h"
#include "link/LinkGlobals.h"
#include "sim/othermcu/HoltekChip.h"

namespace {

using test::Line12;
using test::Texts;

constexpr const char* kEntry = "HTOTP 1 fla=1024 gnd=10 vcc=5000";
constexpr const char* kTitle = "HOLTEK: HT48R05A-1(18DIP)";

class HoltekOTPTest : public test::Em78WindowTest {
 protected:
  void Start(THoltekOTP1& w, const std::string& params = kEntry, const std::string& title = kTitle) {
    SetDeviceParams(params);
    SelectedDeviceIndex = std::atoi(params.c_str() + params.find(' ') + 1);
    SelectedDeviceName = w.DeviceRowName(SelectedDeviceIndex);
    DeviceTitle = title;
    w.StartSession();
    UsbFlush();
    vp->ClearTrace();
  }
  std::shared_ptr<sim::HoltekChip> InsertHoltek(const std::string& name = "ht48r05a1") {
    sim::HoltekPart part;
    EXPECT_TRUE(sim::FindHoltekPart(name, part)) << name;
    auto chip = std::make_shared<sim::HoltekChip>(part);
    sim::Place(*vp, chip);
    return chip;
  }
  // Everything sent, 0x00 waits included.
  Texts Sent() const {
    UsbFlush();
    return vp->CommandTexts(true);
  }
  // A strobe and a nibble, with the 0x00 wait or, where a long stream may
  // hold packet fillers, without.
  static Texts Strobe(bool wait = true) {
    return wait ? Texts{Line12(1, 0), "00", Line12(1, 1)} : Texts{Line12(1, 0), Line12(1, 1)};
  }
  static Texts Nibble(int port, bool wait = true) { return test::Join({{"10 " + test::Byte(port)}, Strobe(wait)}); }

  // The layout Read builds, for codeBytes of 14-bit program words and option
  // words 1-15 (word 0, the protection bit, unprogrammed); returns the image's
  // length.
  static int ReadLayoutImage(int codeBytes, int seed) {
    std::fill(DataBuffer, DataBuffer + 0x10000, 0xFF);
    const long long romData = otp::BeginReadImage(DataBuffer, codeBytes);
    for (int i = 0; i < codeBytes; i += 2) {
      const int w = (i * 5 + seed * 0x101 + (i >> 6)) & 0x3FFF;
      DataBuffer[romData + i] = static_cast<unsigned char>(w);
      DataBuffer[romData + i + 1] = static_cast<unsigned char>(w >> 8);
    }
    const long long optData = otp::EndReadRomRecord(DataBuffer, romData + codeBytes);
    std::fill(DataBuffer + optData, DataBuffer + optData + otp::kReadOptionBytes, 0);
    for (int j = 1; j < 16; ++j) {
      DataBuffer[optData + 2 * j] = static_cast<unsigned char>(0x11 * j + seed);
      DataBuffer[optData + 2 * j + 1] = static_cast<unsigned char>(0xA0 + j);
    }
    return static_cast<int>(optData + otp::kReadOptionBytes);
  }
  static int BufferWord(long long at) { return DataBuffer[at] | DataBuffer[at + 1] << 8; }
  static std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
};

// --- the protocol's streams ---------------------------------------------------------

TEST_F(HoltekOTPTest, AddressTakesFourOrFiveNibbles) {
  struct Case {
    int codeBytes, area;
    Texts nibbles;
  } cases[] = {
      // Each nibble goes out as the low byte of what is left of the value.
      {0x8000, 0, test::Join({Nibble(0x23), Nibble(0x12), Nibble(0x01), Nibble(0x00)})},
      {0x8000, 2, test::Join({Nibble(0x23), Nibble(0x12), Nibble(0x81), Nibble(0x08)})},
      {0x8002, 2, test::Join({Nibble(0x23), Nibble(0x12), Nibble(0x01), Nibble(0x80), Nibble(0x08)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeBytes);
    THoltekOTP1 w;
    Start(w);
    w.CodeBytes = c.codeBytes;
    w.SendAddress(c.area, 0x123);
    EXPECT_EQ(Sent(), test::Join({c.nibbles, {"19"}}));
    vp->ClearTrace();
  }
}

TEST_F(HoltekOTPTest, WordBlockAndPowerUpStreams) {
  THoltekOTP1 w;
  Start(w);
  w.SendWord(0x1234);
  EXPECT_EQ(Trace(), test::Join({Nibble(0x34, false), Nibble(0x23, false), Nibble(0x12, false),
                                 {"10 01", Line12(1, 0)}, Texts(5, "19"), {Line12(1, 1), Line12(3, 1)},
                                 Strobe(false), Strobe(false), Strobe(false), Strobe(false), {Line12(3, 0)}}));
  vp->ClearTrace();
  unsigned char block[32];
  EXPECT_TRUE(w.ReadBlock(block));
  Texts reads;
  for (int k = 0; k < 64; ++k) reads = test::Join({reads, {Line12(1, 0), "01", Line12(1, 1)}});
  EXPECT_EQ(Trace(), test::Join({reads, {"07"}}));
  vp->ClearTrace();
  EXPECT_EQ(w.EnterProgramMode(), 1);
  const Texts sent = Sent();
  const Texts head = test::Join({{Line12(2, 1), Line12(3, 0), Line12(1, 1)}, test::VccPinTexts(32), Texts(11, "1b"),
                                 test::VppPinTexts(31)});
  const Texts tail{"00", "00", "00", Line12(2, 0), Line12(3, 0)};
  ASSERT_GE(sent.size(), head.size() + tail.size());
  EXPECT_EQ(Texts(sent.begin(), sent.begin() + static_cast<long>(head.size())), head);
  EXPECT_EQ(Texts(sent.end() - static_cast<long>(tail.size()), sent.end()), tail);
  EXPECT_EQ(test::Count(sent, "07"), 1);  // the current check between them
}

TEST_F(HoltekOTPTest, IdentificationByte) {
  struct Case {
    std::uint8_t id;
    const char* text;
  } cases[] = {{0xAD, "ad OK"}, {0x5A, "5a,type error"}};
  for (const Case& c : cases) {
    vp->ClearSocket();
    THoltekOTP1 w;
    Start(w);
    sim::HoltekPart part;
    ASSERT_TRUE(sim::FindHoltekPart("ht48r05a1", part));
    part.id = c.id;
    sim::Place(*vp, std::make_shared<sim::HoltekChip>(part));
    w.Button1Click();
    EXPECT_EQ(Text(w.Msg), c.text);
    // A wrong byte stops nothing.
    EXPECT_EQ(OpAbort, 0);
    EXPECT_EQ(vp->VccPin(), 0);
    Texts samples;
    for (int k = 0; k < 8; ++k) samples = test::Join({samples, {Line12(1, 0), "01", Line12(1, 1)}});
    EXPECT_GE(test::Find(Trace(), test::Join({{"07", Line12(3, 1), Line12(2, 0)}, samples,
                                              {Line12(2, 1), Line12(3, 0), "07"}})),
              0);
    // The byte is bit 0 of reply bytes 0..7, least significant first.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(UsbReply[k] & 1, (c.id >> k) & 1) << k;
  }
}

// --- the start ----------------------------------------------------------------------

TEST_F(HoltekOTPTest, StartTakesSizeGroundAndLevelFromTheEntry) {
  THoltekOTP1 w;
  Start(w, "HTOTP 1 fla=2048 gnd=11 vcc=4800", "HOLTEK: HT48R30A-1(28SKDIP)");
  EXPECT_GE(w.CurrentRow(), 0);
  EXPECT_EQ(w.CodeBytes, 4096);
  EXPECT_EQ(w.GndPin, 11);
  EXPECT_EQ(vp->GndPin(), 11);
  EXPECT_EQ(vp->VccMv(), 4800);
  EXPECT_EQ(vp->VppMv(), 12500);
  EXPECT_EQ(Text(w.Edit7), SelectedDeviceName);
  EXPECT_EQ(placePictures, 1);
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(vp->Design(), "HoltekStd");
  Start(w, "HTOTP 2 fla=1024 gnd=10", "HOLTEK: HT48RA0-1(24SOP)");
  EXPECT_EQ(vp->Design(), "Holtek2");
  EXPECT_EQ(placePictures, 2);
}

TEST_F(HoltekOTPTest, StartRefusesWhatTheEntryLacks) {
  struct Case {
    const char* params;
    const char* key;  // named in the refusal; nullptr: accepted
    int vcc;
  } cases[] = {
      {"HTOTP 1 gnd=10", "fla=", 0},
      {"HTOTP 1 fla=1024", "gnd=", 0},
      {"HTOTP 1 fla=1024 gnd=10 vcc=9000", "vcc=", 0},
      {"HTOTP 1 fla=1024 gnd=10", nullptr, 5000},
      {"HTOTP 1 fla=1024 gnd=10 vcc=0", nullptr, 5000},
      {"HTOTP 1 fla=1024 gnd=10 vcc=-5", nullptr, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    THoltekOTP1 w;
    Start(w, c.params);
    if (c.key) {
      EXPECT_LT(w.CurrentRow(), 0);
      EXPECT_NE(Text(w.Msg).find(c.key), std::string::npos) << Text(w.Msg);
      InsertHoltek();
      w.ReadToFileClick();
      EXPECT_EQ(OpAbort, 1);
      EXPECT_EQ(test::Count(Sent(), "07"), 0);
      vp->ClearSocket();
      continue;
    }
    EXPECT_GE(w.CurrentRow(), 0);
    EXPECT_EQ(w.VccLevel, c.vcc);
    EXPECT_EQ(vp->VccMv(), c.vcc);
  }
}

// --- round trips ----------------------------------------------------------------------

TEST_F(HoltekOTPTest, ProgramVerifyReadRoundTrip) {
  struct Case {
    const char* params;
    const char* title;
    const char* part;
    int codeBytes;
  } cases[] = {{kEntry, kTitle, "ht48r05a1", 2048},
               {"HTOTP 1 fla=2048 gnd=11 vcc=5000", "HOLTEK: HT48R30A-1(28SKDIP)", "ht48r30a1", 4096},
               {"HTOTP 2 fla=1024 gnd=10 vcc=5000", "HOLTEK: HT48RA0-1(24SKDIP)", "ht48ra01", 2048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    vp->ClearSocket();
    THoltekOTP1 w;
    Start(w, c.params, c.title);
    auto chip = InsertHoltek(c.part);
    settings.detectPins = true;
    w.BlankClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    const int length = ReadLayoutImage(c.codeBytes, 3);
    const std::vector<unsigned char> image(DataBuffer, DataBuffer + length);
    w.WriteClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_EQ(chip->shortPulses, 0);
    for (int k = 0; k < c.codeBytes / 2; ++k)
      ASSERT_EQ(chip->program[static_cast<std::size_t>(k)], BufferWord(55 + 2 * k)) << k;
    EXPECT_EQ(chip->options[0], 0);
    EXPECT_EQ(chip->options[15], BufferWord(c.codeBytes + 63 + 30));
    w.VerifyClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_EQ(OpAbort, 0);
    std::fill(DataBuffer, DataBuffer + length, 0x77);
    w.ReadToFileClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
    EXPECT_EQ(FileWin->LastAddress, length - 1);
    // The image Read built parses again as the file it came from.
    EXPECT_EQ(w.ParseOtpFile(), 1);
    EXPECT_EQ(w.RomEnd - w.RomStart, c.codeBytes);
    EXPECT_EQ(w.OptData, c.codeBytes + 63);
    EXPECT_EQ(w.StringGrid1->item(1, 0)->text().toStdString(),
              QString::asprintf("01: %04x", BufferWord(c.codeBytes + 65)).toStdString());
    EXPECT_EQ(w.StringGrid1->item(0, 1)->text().toStdString(), "20: 0000");
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->unknownCount, 0);
  }
}

// A part of more than 32 KB takes 5-nibble addresses: words past 0x3FFF stay
// in program memory and the option words in the option area.
TEST_F(HoltekOTPTest, FiveNibblePartKeepsAddressAndArea) {
  THoltekOTP1 w;
  Start(w, "HTOTP 1 fla=16416 gnd=10");
  ASSERT_EQ(w.CodeBytes, 0x8040);
  sim::HoltekPart part;
  ASSERT_TRUE(sim::FindHoltekPart("ht48r05a1", part));
  part.words = 0x4020;
  auto chip = std::make_shared<sim::HoltekChip>(part);
  sim::Place(*vp, chip);
  ReadLayoutImage(64, 9);
  DataBuffer[52] = 0x40;  // A1 = 0x4000 words
  w.WriteClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  for (int k = 0; k < 32; ++k) EXPECT_EQ(chip->program[static_cast<std::size_t>(0x4000 + k)], BufferWord(55 + 2 * k)) << k;
  for (int k = 0; k < 16; ++k) EXPECT_EQ(chip->program[static_cast<std::size_t>(k)], 0) << k;
  EXPECT_EQ(chip->options[1], BufferWord(64 + 63 + 2));
  w.VerifyClick();
  EXPECT_EQ(Text(w.Msg), "OK");
}

// A file written by another tool: another header length, addresses that are
// not 0 and another closing byte. Program puts its words at A1.
TEST_F(HoltekOTPTest, HandWrittenFileProgramsAtItsAddresses) {
  THoltekOTP1 w;
  Start(w);
  auto chip = InsertHoltek();
  std::fill(DataBuffer, DataBuffer + 0x1000, 0xFF);
  const unsigned char head[] = {0xC0, 0x02, 0x00, 0xAB, 0xCD,               // h = 2
                                0x65, 0x09, 0x00, 0x10, 0x00, 0x00, 0x00,  // L1 = 9, A1 = 0x10
                                0x34, 0x12, 0x78, 0x06, 0x99,              // two words, closing 0x99
                                0x65, 0x29, 0x00, 0x02, 0x00, 0x00, 0x00}; // L2 = 41, A2 = 2
  std::copy(std::begin(head), std::end(head), DataBuffer);
  std::fill(DataBuffer + 24, DataBuffer + 24 + 36, 0);
  DataBuffer[24 + 2] = 0x5A;  // option word 1 of the record: chip option word 3
  w.FileInfoClick();
  EXPECT_EQ(Text(w.Msg), "OK,ROM:00000010,00000014,OPTION:00000002,00000026");
  w.WriteClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  EXPECT_EQ(chip->program[0x10], 0x1234);
  EXPECT_EQ(chip->program[0x11], 0x0678);
  EXPECT_EQ(chip->program[0x12], 0);
  EXPECT_EQ(chip->programmed, 2 + 15);
  EXPECT_EQ(chip->options[3], 0x005A);
  w.VerifyClick();
  EXPECT_EQ(Text(w.Msg), "OK");
}

TEST_F(HoltekOTPTest, VerifyNamesWhatDiffers) {
  THoltekOTP1 w;
  Start(w);
  auto chip = InsertHoltek();
  ReadLayoutImage(2048, 5);
  w.WriteClick();
  const int optData = 2048 + 63;
  struct Case {
    const char* what;
    long long at;
    const char* text;
  } cases[] = {
      {"option byte 5", optData + 5, "校对Option出错！ No:5"},
      {"option byte 31", optData + 31, "校对Option出错！ No:31"},
      {"program word 700", 55 + 1400, "校对Code出错！"},
      // Bits 15-14 are no bits of a program word.
      {"bit 14 of a program word", -(55 + 1401), "OK"},
      // Option word 0 and 16-31 are Security's and nobody's.
      {"option word 0", optData, "OK"},
      {"option word 16", optData + 32, "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long long at = c.at < 0 ? -c.at : c.at;
    const unsigned char kept = DataBuffer[at];
    DataBuffer[at] ^= c.at < 0 ? 0x40 : 0x01;
    w.VerifyClick();
    EXPECT_EQ(Text(w.Msg), QString::fromUtf8(c.text).toStdString());
    EXPECT_EQ(OpAbort, std::string(c.text) == "OK" ? 0 : 1);
    EXPECT_EQ(vp->VccPin(), 0);
    DataBuffer[at] = kept;
  }
  EXPECT_GT(chip->programmed, 0);
}

TEST_F(HoltekOTPTest, SecurityProtectsAndOptionShowsIt) {
  THoltekOTP1 w;
  Start(w);
  auto chip = InsertHoltek();
  w.OptionMsgClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  EXPECT_EQ(w.StringGrid1->item(0, 0)->text().toStdString(), "00: 0000");
  w.SecurityClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  EXPECT_EQ(OpAbort, 0);
  EXPECT_TRUE(chip->Protected());
  w.OptionMsgClick();
  EXPECT_EQ(Text(w.Msg), "This is a protected chip!");
  EXPECT_EQ(w.StringGrid1->item(0, 0)->text().toStdString(), "00: 0001");
}

// Blank compares what it reads with the erased value: program words in their
// 14 bits, option words 0-15.
TEST_F(HoltekOTPTest, BlankJudgesProgramAndOptionWords) {
  struct Case {
    const char* what;
    int programWord, programValue, optionWord, optionValue;
    const char* text;
    const char* address;
  } cases[] = {
      {"erased", -1, 0, -1, 0, "OK", "0800"},
      {"program word 100", 100, 0x0001, -1, 0, "Blank error!", "00c8"},
      {"last program word", 1023, 0x2000, -1, 0, "Blank error!", "07fe"},
      {"option word 0 (protected)", -1, 0, 0, 0x0001, "Blank error!", nullptr},
      {"option word 15", -1, 0, 15, 0x8000, "Blank error!", nullptr},
      {"option word 16", -1, 0, 16, 0xFFFF, "OK", "0800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vp->ClearSocket();
    THoltekOTP1 w;
    Start(w);
    auto chip = InsertHoltek();
    if (c.programWord >= 0) chip->program[static_cast<std::size_t>(c.programWord)] = static_cast<std::uint16_t>(c.programValue);
    if (c.optionWord >= 0) chip->options[static_cast<std::size_t>(c.optionWord)] = static_cast<std::uint16_t>(c.optionValue);
    w.BlankClick();
    EXPECT_EQ(Text(w.Msg), c.text);
    EXPECT_EQ(OpAbort, std::string(c.text) == "OK" ? 0 : 1);
    if (c.address) {
      EXPECT_EQ(Text(w.Edit6), c.address);
    }
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

// A programming strobe cut short programs nothing.
TEST_F(HoltekOTPTest, ShortProgrammingStrobeProgramsNothing) {
  THoltekOTP1 w;
  Start(w);
  auto chip = InsertHoltek();
  ASSERT_EQ(w.EnterProgramMode(), 1);
  w.SendAddress(0, 5);
  for (int n = 0; n < 4; ++n) {
    Ep3->WritePort(0, 0x0F);
    SetReg12(1);
    Ep3->Pause100us();
    SetReg12Flag(1);
  }
  SetReg12Flag(3);
  for (int k = 0; k < 4; ++k) {
    SetReg12(1);
    SetReg12Flag(1);
  }
  SetReg12(3);
  UsbFlush();
  EXPECT_EQ(chip->program[5], 0);
  EXPECT_EQ(chip->shortPulses, 1);
  w.SendWord(0x0ABC);
  EXPECT_EQ(chip->program[6], 0x0ABC);
}

// --- the mends --------------------------------------------------------------------------

// A buffer that is no ".OTP" image, or whose records do not hold together,
// is refused by Program and Verify as the kit refuses: OpAbort is set, so Run
// stops before the irreversible Security step and counts nothing. The dialog
// gives the system's words; the message line says what is missing or wrong.
TEST_F(HoltekOTPTest, UnsuitableImagesAreRefused) {
  new TMainForm;
  struct Case {
    const char* what;
    std::function<int()> image;  // returns the loaded length
    const char* says;
  } cases[] = {
      {"no .OTP file", [] { std::fill(DataBuffer, DataBuffer + 0x10000, 0xFF); return 0x10000; },
       "The file does not begin with C0h."},
      {"ROM record below 5",
       [] {
         const int n = ReadLayoutImage(2048, 1);
         DataBuffer[49] = 4, DataBuffer[50] = 0;
         return n;
       },
       "The ROM record's length 4 is below 5."},
      {"option record below 5",
       [] {
         const int n = ReadLayoutImage(2048, 1);
         DataBuffer[2048 + 57] = 0;
         return n;
       },
       "The OPTION record's length 0 is below 5."},
      // The file ends inside the option record: the rest is stale buffer.
      {"option record past the file", [] { return ReadLayoutImage(2048, 1) - 8; },
       "The OPTION record lacks 8 of its bytes."},
      {"ROM record past the file", [] { ReadLayoutImage(2048, 1); return 1000; },
       "The ROM record lacks 1104 of its bytes."},
      // Words that would land past the chip's memory.
      {"ROM address past the chip",
       [] {
         const int n = ReadLayoutImage(2048, 1);
         DataBuffer[52] = 0x02;  // A1 = 0x200 words
         return n;
       },
       "A record's words lie outside the chip's memory or option area."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vp->ClearSocket();
    THoltekOTP1 w;
    Start(w);
    auto chip = InsertHoltek();
    MainForm->LoadedLastIndex = c.image() - 1;
    for (auto handler : {&THoltekOTP1::WriteClick, &THoltekOTP1::VerifyClick}) {
      dialogs.Clear();
      OpAbort = 0;
      (w.*handler)();
      EXPECT_EQ(OpAbort, 1);
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Unsuitable file format!!!"});
      EXPECT_EQ(Text(w.Msg), c.says);
    }
    EXPECT_EQ(chip->entries, 0);
    w.CheckBoxSec->setChecked(true);
    w.CheckBoxBlank->setChecked(false);
    w.Button2Click();
    EXPECT_FALSE(chip->Protected());
    EXPECT_EQ(MainForm->Edit1->text(), "0");
  }
}

// Program and Verify cover the ROM record's words and no more than the chip
// holds, whatever CodeBytes or the record says.
TEST_F(HoltekOTPTest, ProgramCoversTheRecordAndTheChip) {
  struct Case {
    int recordBytes;  // L1 - 5
    int programmed;   // program words
  } cases[] = {{64, 32}, {63, 31}, {2048, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recordBytes);
    vp->ClearSocket();
    THoltekOTP1 w;
    Start(w);
    auto chip = InsertHoltek();
    ReadLayoutImage(2048, 2);
    // A shorter record: its option record follows at once.
    if (c.recordBytes < 2048) {
      DataBuffer[49] = static_cast<unsigned char>((c.recordBytes + 5) & 0xFF);
      DataBuffer[50] = static_cast<unsigned char>((c.recordBytes + 5) >> 8);
      std::copy(DataBuffer + 2048 + 55, DataBuffer + 2048 + 55 + 72, DataBuffer + c.recordBytes + 55);
    }
    w.WriteClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_EQ(chip->programmed, c.programmed + 15);
    w.VerifyClick();
    EXPECT_EQ(Text(w.Msg), "OK");
  }
  // A record longer than the chip: the chip's words only.
  vp->ClearSocket();
  THoltekOTP1 w;
  Start(w, "HTOTP 1 fla=512 gnd=10");
  auto chip = InsertHoltek();
  ReadLayoutImage(2048, 2);
  w.WriteClick();
  EXPECT_EQ(chip->programmed, 512 + 15);
  EXPECT_EQ(chip->program[512], 0);
}

// After a JEDEC load the hex window is gone: Program and Verify refuse, Read
// opens it again and shows the image it read, not a blank buffer.
TEST_F(HoltekOTPTest, ReadWithoutHexWindowOpensOne) {
  THoltekOTP1 w;
  Start(w);
  auto chip = InsertHoltek();
  chip->program[3] = 0x1ABC;
  CloseBufferWindows();
  ASSERT_EQ(FileWin, nullptr);
  // Program and Verify have no image the user chose: they refuse.
  ReadLayoutImage(2048, 1);
  for (auto handler : {&THoltekOTP1::WriteClick, &THoltekOTP1::VerifyClick}) {
    dialogs.Clear();
    OpAbort = 0;
    (w.*handler)();
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"必须打开文件才能执行写操作！"});
  }
  EXPECT_EQ(chip->entries, 0);
  w.ReadToFileClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(FileWin->LastAddress, 2048 + 63 + 31);
  EXPECT_EQ(BufferWord(55 + 6), 0x1ABC);
  EXPECT_EQ(DataBuffer[0], 0xC0);
}

TEST_F(HoltekOTPTest, FileCheckNamesTheRecordsOrAsksForAnOtpFile) {
  THoltekOTP1 w;
  Start(w);
  ReadLayoutImage(2048, 1);
  w.FileInfoClick();
  EXPECT_EQ(Text(w.Msg), "OK,ROM:00000000,00000800,OPTION:00000000,00000020");
  DataBuffer[2048 + 56] = 0x66;
  w.FileInfoClick();
  EXPECT_EQ(Text(w.Msg), "It is not a .OTP file!");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"You had to load .OTP file,and then sellect BIN format."});
}

// The option record holds its L2 - 5 bytes and nothing follows it: the file
// ends there, and the window takes it as it is (the ROM record's closing byte
// stands before the option record; the option record has none in the file).
TEST_F(HoltekOTPTest, AFileEndingWithTheOptionDataIsAnOtpFile) {
  new TMainForm;
  THoltekOTP1 w;
  Start(w);
  auto chip = InsertHoltek();
  const int whole = ReadLayoutImage(2048, 6);
  const int optData = whole - otp::kReadOptionBytes;
  const int l2 = DataBuffer[optData - 6] | DataBuffer[optData - 5] << 8;
  const int ends = optData + l2 - 5;  // one past the option data
  MainForm->LoadedLastIndex = ends - 1;
  w.FileInfoClick();
  EXPECT_EQ(Text(w.Msg), "OK,ROM:00000000,00000800,OPTION:00000000,00000020");
  w.WriteClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  EXPECT_EQ(OpAbort, 0);
  w.VerifyClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
  // One byte less: File says what it always says, Program what is missing.
  MainForm->LoadedLastIndex = ends - 2;
  w.FileInfoClick();
  EXPECT_EQ(Text(w.Msg), "It is not a .OTP file!");
  dialogs.Clear();
  w.WriteClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(Text(w.Msg), "The OPTION record lacks 1 of its bytes.");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Unsuitable file format!!!"});
  EXPECT_EQ(chip->entries, 4);
}

// --- Run ----------------------------------------------------------------------------------

TEST_F(HoltekOTPTest, RunMakesOnePassWithoutAutoRun) {
  new TMainForm;
  THoltekOTP1 w;
  Start(w);
  auto chip = InsertHoltek();
  MainForm->LoadedLastIndex = ReadLayoutImage(2048, 4) - 1;
  w.CheckBoxSec->setChecked(true);
  w.Button2Click();
  EXPECT_EQ(Text(w.Msg), "OK");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  EXPECT_EQ(chip->entries, 2 + 2 + 2 + 2);  // Blank, Program, Verify, Security: two entries each
  EXPECT_TRUE(chip->Protected());
  // The same chip again: Blank fails, nothing more is written or counted.
  const int programmed = chip->programmed;
  w.Button2Click();
  EXPECT_EQ(Text(w.Msg), "Blank error!");
  EXPECT_EQ(chip->programmed, programmed);
  EXPECT_EQ(MainForm->Edit1->text(), "1");
}

TEST_F(HoltekOTPTest, AutoRunWaitsBeforeEachPass) {
  new TMainForm;
  THoltekOTP1 w;
  Start(w);
  auto chip = InsertHoltek();
  MainForm->LoadedLastIndex = ReadLayoutImage(2048, 4) - 1;
  settings.autoRun = true;
  settings.answers = {1, 1, 0};
  settings.onWait = [&] {
    chip->program.assign(chip->program.size(), 0);
    chip->options.fill(0);
  };
  w.Button2Click();
  EXPECT_EQ(settings.waits, 3);
  EXPECT_EQ(settings.waitGndPin, 10);
  EXPECT_EQ(settings.waitMask, 0x39C000023CULL);
  EXPECT_EQ(MainForm->Edit1->text(), "2");
}

}  // namespace
