// The Cr80 OTP window (CR80PX00): its row-wired protocol, the option byte,
// Status, security, OTPROW and soft security, Run, and the chips it programs.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <fstream>
#include <sstream>

#include "app/MainForm.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/othermcu/em78/Em78WindowSupport.h"
#include "families/othermcu/cr80/Cr80px00.h"
#include "link/LinkGlobals.h"
#include "sim/othermcu/Cr80Chip.h"

namespace {

using test::Line12;
using test::Texts;

// Fixture for the CR80PX00 window, built on the EM78 window fixture, with helpers that start a
// session on one row, place a simulated CR80 part, fill the buffer with a test image and spell
// expected clock-pulse streams.
class Cr80Test : public test::Em78WindowTest {
 protected:
  // Sets up a session and clears the trace, so each later Trace() holds only the stream of the
  // call under test; the row index is the number after the first space, so "CR80PX00 2 add=16"
  // gives atoi("2 add=16") = 2.
  void Start(TCr80px00x& w, const std::string& params) {
    SetDeviceParams(params);
    SelectedDeviceIndex = std::atoi(params.c_str() + params.find(' ') + 1);
    SelectedDeviceName = w.DeviceRowName(SelectedDeviceIndex);
    w.StartSession();
    UsbFlush();
    vp->ClearTrace();
  }
  // EXPECT rather than ASSERT, so an unknown part name fails the test but the chip is still built
  // and placed; the returned pointer lets tests read the chip's program, option, OTPROW and pulse
  // counters.
  std::shared_ptr<sim::Cr80Chip> InsertCr80(const std::string& name) {
    sim::Cr80Part part;
    EXPECT_TRUE(sim::FindCr80Part(name, part)) << name;
    auto chip = std::make_shared<sim::Cr80Chip>(part);
    sim::Place(*vp, chip);
    return chip;
  }
  // A user's image of `bytes` bytes: words of 14 bits, with bits 15-14 set in
  // some odd bytes, which are no bits of the chip.
  static void Image(int bytes, int seed) {
    // Fills 0x2000 bytes with 0xFF, so bytes past the image read as erased.
    std::fill(DataBuffer, DataBuffer + 0x2000, 0xFF);
    for (int i = 0; i < bytes; i += 2) {
      // Low byte per word, e.g. i = 256, seed 5: 768 + 5 + 1 = 774, cast to 0x06.
      DataBuffer[i] = static_cast<unsigned char>(i * 3 + seed + (i >> 8));
      // The high byte carries the word index plus seed in bits 5-0; at i = 4, 14, 24, ... the odd
      // byte also gets 0xC0, e.g. i = 4, seed 5 gives 0x07 | 0xC0 = 0xC7.
      DataBuffer[i + 1] = static_cast<unsigned char>((((i >> 1) + seed) & 0x3F) | (i % 10 == 4 ? 0xC0 : 0));
    }
  }
  // Little-endian word masked to 14 bits: bytes 0xFF, 0x3F give 0x3FFF, the erased value the chip
  // reports.
  static int BufferWord(int w) { return (DataBuffer[2 * w] | DataBuffer[2 * w + 1] << 8) & 0x3FFF; }
  static std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
  // Appends n high-then-low pairs on one line, so Pulses(7, 3) holds six texts.
  static Texts Pulses(int line, int n) {
    Texts t;
    for (int k = 0; k < n; ++k) t = test::Join({t, {Line12(line, 1), Line12(line, 0)}});
    return t;
  }
};

// --- the protocol's streams ---------------------------------------------------------

TEST_F(Cr80Test, PowerUpAndModeEntryStreams) {
  TCr80px00x w;
  Start(w, "CR80PX00 1");
  EXPECT_EQ(w.EnterProgramMode(), 1);
  EXPECT_EQ(Trace(), test::Join({{Line12(1, 0), Line12(1, 0), Line12(4, 1), Line12(3, 1), Line12(8, 1), Line12(7, 0),
                                  Line12(5, 0), Line12(6, 0)},
                                 test::VccPinTexts(25), Pulses(7, 3)}));
  struct Case {
    const char* params;
    int line, port, vpp, clock, pulses;
  } cases[] = {{"CR80PX00 1", 6, 0, 14, 7, 5}, {"CR80PX00 2", 11, 1, 7, 10, 5}, {"CR80PX00 3", 6, 0, 14, 7, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Start(w, c.params);
    w.EnterMode(2);
    EXPECT_EQ(Trace(), test::Join({{Line12(c.line, 1), "1" + std::to_string(c.port) + " 02", "1c"},
                                   test::VppPinTexts(c.vpp), {"1c"}, Pulses(c.clock, c.pulses)}));
  }
}

TEST_F(Cr80Test, WordStreams) {
  TCr80px00x w;
  Start(w, "CR80PX00 1");
  w.WriteWord(0x3ABC);
  const Texts pulse{Line12(3, 1), Line12(4, 0), "19", Line12(4, 1), Line12(3, 0)};
  EXPECT_EQ(Trace(), test::Join({{Line12(8, 0), "10 bc"}, pulse, {Line12(8, 1), "10 75"}, pulse, Pulses(7, 4)}));
  Start(w, "CR80PX00 2");
  w.ReadWord();
  EXPECT_EQ(Trace(), test::Join({{Line12(3, 0), "02", Line12(3, 1), "02", Line12(3, 0)}, Pulses(10, 4)}));
}

// --- round trips ----------------------------------------------------------------------

TEST_F(Cr80Test, ProgramVerifyReadOnEveryPart) {
  struct Case {
    const char* params;
    const char* part;
    int bytes;
  } cases[] = {{"CR80PX00 1", "cr80p100", 2048}, {"CR80PX00 2", "cr80p200", 4096}, {"CR80PX00 3", "js991", 2048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    vp->ClearSocket();
    TCr80px00x w;
    Start(w, c.params);
    auto chip = InsertCr80(c.part);
    settings.detectPins = true;
    ASSERT_NE(FileWin, nullptr);
    // The buffer window ends at the part's last byte, e.g. 2048 bytes give 0x7FF.
    EXPECT_EQ(FileWin->LastAddress, c.bytes - 1);
    // An erased chip reads 0x7F, 0x7F a word: bytes 0xFF, 0x3F.
    w.ReadToFileClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_EQ(DataBuffer[0], 0xFF);
    EXPECT_EQ(DataBuffer[1], 0x3F);
    EXPECT_EQ(DataBuffer[c.bytes - 1], 0x3F);
    w.BlankClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    // The image sets bits 15-14 in some odd bytes, which the chip cannot hold.
    Image(c.bytes, 5);
    w.WriteClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    // Zero short pulses means every programming pulse was long enough to count.
    EXPECT_EQ(chip->shortPulses, 0);
    // The buffer keeps the chip's 14 bits.
    EXPECT_EQ(DataBuffer[9] & 0xC0, 0);
    for (int k = 0; k < c.bytes / 2; ++k) ASSERT_EQ(chip->program[static_cast<std::size_t>(k)], BufferWord(k)) << k;
    w.VerifyClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    // Keeps the image, zeroes the buffer and reads the chip back, so every byte must come from the
    // chip.
    const std::vector<unsigned char> image(DataBuffer, DataBuffer + c.bytes);
    std::fill(DataBuffer, DataBuffer + c.bytes, 0);
    w.ReadToFileClick();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
    w.BlankClick();
    EXPECT_EQ(Text(w.Msg), "Blank error!");
    EXPECT_EQ(OpAbort, 1);
    // Flips bit 0 of byte 100, the low byte of word 50, so Verify must find a mismatch and abort.
    DataBuffer[100] ^= 1;
    w.VerifyClick();
    EXPECT_EQ(Text(w.Msg), "Error!");
    EXPECT_EQ(OpAbort, 1);
    // After each operation VCC is off; unknownCount 0 means the simulator recognised every command
    // sent.
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->unknownCount, 0);
  }
}

// A row with the other part's clock count finds no word where it writes.
TEST_F(Cr80Test, WrongClockCountProgramsNothingRight) {
  struct Case {
    const char* params;
    const char* part;
  } cases[] = {{"CR80PX00 3", "cr80p100"}, {"CR80PX00 1", "js991"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    vp->ClearSocket();
    TCr80px00x w;
    Start(w, c.params);
    auto chip = InsertCr80(c.part);
    Image(2048, 3);
    w.WriteClick();
    // The chip did enter program mode once, yet word 0 does not hold the buffer's word.
    EXPECT_EQ(chip->entries, 1);
    EXPECT_NE(chip->program[0], BufferWord(0));
    w.VerifyClick();
    EXPECT_EQ(OpAbort, 1);
  }
}

TEST_F(Cr80Test, ShortProgrammingPulseProgramsNothing) {
  TCr80px00x w;
  Start(w, "CR80PX00 1");
  auto chip = InsertCr80("cr80p100");
  ASSERT_EQ(w.EnterProgramMode(), 1);
  w.EnterMode(0);
  SetReg12(8);
  Ep3->WritePort(0, 0x00);
  SetReg12Flag(3);
  SetReg12(4);
  Ep3->Pause50us();
  SetReg12Flag(4);
  UsbFlush();
  EXPECT_EQ(chip->program[0], 0x3FFF);
  EXPECT_EQ(chip->shortPulses, 1);
}

// Config, Security and OTPROW, read back by Status.
TEST_F(Cr80Test, ConfigSecurityAndOtpRowReadBackByStatus) {
  new TMainForm;
  TCr80px00x w;
  Start(w, "CR80PX00 2");
  auto chip = InsertCr80("cr80p200");
  Image(4096, 1);
  FileWin->ShowBuffer();
  // The buffer checksum, taken after ShowBuffer, builds the Sum the Status text must show once
  // OTPROW is written.
  const std::uint32_t sum = FileWin->Sum;
  w.WtConfigClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  // Config writes two option words, 0x3FC0 and 0x003F, the second carrying the option value 0x3F.
  EXPECT_EQ(chip->option[0], 0x3FC0);
  EXPECT_EQ(chip->option[1], 0x003F);
  w.RdConfigClick();
  EXPECT_EQ(w.OptionValue, 0x3F);
  // With OTPROW unwritten, Status shows ID and Sum as ffff and Protect and Secu as 7f.
  EXPECT_EQ(Text(w.Msg), "Config=3f, ID=ffff, Sum=ffff,Protect=7f,Secu=7f");
  // The groups show what was read.
  EXPECT_EQ(w.RadioGroup2->ItemIndex(), 3);
  EXPECT_EQ(w.RadioGroup1->ItemIndex(), 2);
  EXPECT_EQ(w.RadioGroup3->ItemIndex(), 3);
  w.SecurityClick();
  w.ProtectBox1->setChecked(true);
  // After Security and with ProtectBox1 ticked, OTPROW writes 0x31 and 0x00 into its first two
  // words.
  w.WrOTProwClick();
  EXPECT_EQ(chip->otpRow[0], 0x31);
  EXPECT_EQ(chip->otpRow[1], 0x00);
  w.RdConfigClick();
  // Sum is the low 16 bits of the checksum, high byte then low byte, e.g. 0x12345 shows as 2345.
  EXPECT_EQ(Text(w.Msg), QString::asprintf("Config=3f, ID=3100, Sum=%04x,Protect=00,Secu=00",
                                           static_cast<int>(((sum >> 8) & 0xFF) << 8 | (sum & 0xFF)))
                             .toStdString());
  EXPECT_EQ(chip->security, 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(Cr80Test, OptionByteFromAndToTheGroups) {
  TCr80px00x w;
  Start(w, "CR80PX00 1");
  struct Case {
    int wdt, osc, delay, value;
  } built[] = {{2, 3, 3, 0x3F}, {1, 3, 3, 0x3D}, {0, 0, 0, 0x00}, {1, 2, 1, 0x19}};
  for (const Case& c : built) {
    w.RadioGroup1->SetItemIndex(c.wdt);
    w.RadioGroup2->SetItemIndex(c.osc);
    w.RadioGroup3->SetItemIndex(c.delay);
    w.BuildOption();
    EXPECT_EQ(w.OptionValue, c.value);
    EXPECT_EQ(Text(w.Msg), QString::asprintf("Option = %04x", c.value).toStdString());
  }
  struct Shown {
    int value, wdt, osc, delay;
  } shown[] = {{2, 2, 0, 0}, {3, 2, 0, 0}, {1, 1, 0, 0}, {0x36, 2, 1, 3}};
  for (const Shown& s : shown) {
    w.OptionValue = s.value;
    w.ShowOption();
    EXPECT_EQ(w.RadioGroup1->ItemIndex(), s.wdt);
    EXPECT_EQ(w.RadioGroup2->ItemIndex(), s.osc);
    EXPECT_EQ(w.RadioGroup3->ItemIndex(), s.delay);
    EXPECT_EQ(w.OptionValue, s.value);
    EXPECT_EQ(Text(w.Msg), QString::asprintf("option=%04x", s.value).toStdString());
    EXPECT_TRUE(w.RdConfig->isEnabled());
  }
  // A click on a group rebuilds the value, unless "Statns" is held off.
  w.RadioGroup1->SetItemIndex(1);
  // With RdConfig disabled the click leaves 0x36; enabled, index 1 puts 01 in bits 1-0: 0x36
  // becomes 0x35.
  w.RdConfig->setEnabled(false);
  emit w.RadioGroup1->Click();
  EXPECT_EQ(w.OptionValue, 0x36);
  w.RdConfig->setEnabled(true);
  emit w.RadioGroup1->Click();
  EXPECT_EQ(w.OptionValue, 0x35);
}

TEST_F(Cr80Test, VerifyRunsAtTheChosenLevel) {
  struct Case {
    const char* choice;
    int mv;
  } cases[] = {{"Verify3.3V", 3300}, {"Verify2.5V", 2500}, {"Verify4.5V", 3300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    vp->ClearSocket();
    TCr80px00x w;
    Start(w, "CR80PX00 1");
    InsertCr80("cr80p100");
    std::fill(DataBuffer, DataBuffer + 2048, 0xFF);
    w.VeriyVolt->setCurrentText(c.choice);
    // The level the chip sees while it is read.
    int seen = 0;
    // Records the VCC level each time a VPP control leaves VPP on, that is, the level the chip is
    // read at.
    vp->OnControl(Ctl::VppPin, [&](sim::VirtualProgrammer& v, const sim::Command&) {
      if (v.VppPin() != 0) seen = v.VccMv();
    });
    w.VerifyClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_EQ(seen, c.mv);
    EXPECT_EQ(vp->VccMv(), 3300);
  }
}

// --- soft security ----------------------------------------------------------------------

TEST_F(Cr80Test, SoftSecurityStampsTheBuffer) {
  struct Case {
    const char* params;
    int random;
    std::vector<std::pair<int, int>> bytes;  // index, value
    const char* refusal;
  } cases[] = {
      {"CR80PX00 1 add=256", 2, {{264, 0xD6}, {265, 0xAA}, {266, 0x04}, {268, 0x00}, {270, 0x00}, {271, 0xAA}}, nullptr},
      // r is taken modulo 0x7FFF: 0x7FFF gives 0, so 1234.
      {"CR80PX00 1 add=16", 0x7FFF, {{24, 0xD2}, {26, 0x04}, {28, 0x00}}, nullptr},
      {"CR80PX00 1", 2, {{264, 0xAA}, {8, 0xAA}}, nullptr},
      {"CR80PX00 1 add=8388600", 2, {{8388608, 0xAA}}, "add="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    TCr80px00x w;
    Start(w, c.params);
    // A fixed random value makes the stamp predictable.
    w.Random = [&] { return c.random; };
    std::fill(DataBuffer, DataBuffer + 0x1000, 0xAA);
    DataBuffer[8388608] = 0xAA;
    OpAbort = 0;
    w.SoftSecuClick();
    for (const auto& [at, value] : c.bytes) EXPECT_EQ(DataBuffer[at], value) << at;
    EXPECT_EQ(OpAbort, c.refusal ? 1 : 0);
    if (c.refusal) {
      EXPECT_NE(Text(w.Msg).find(c.refusal), std::string::npos) << Text(w.Msg);
    }
  }
}

// --- Run and the mends ---------------------------------------------------------------

TEST_F(Cr80Test, RunStampsFirstThenRunsTheTickedSteps) {
  new TMainForm;
  TCr80px00x w;
  Start(w, "CR80PX00 1 add=256");
  auto chip = InsertCr80("cr80p100");
  w.Random = [] { return 2; };
  Image(2048, 7);
  // One Run stamps the buffer, programs the part, writes the configuration and Security, and
  // counts the chip in Edit1.
  w.Button2Click();
  EXPECT_EQ(Text(w.Msg), "Achieved!");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  // The stamp went into the buffer before Program took it.
  EXPECT_EQ(chip->program[132] & 0xFF, 0xD6);
  EXPECT_EQ(chip->option[1], 0x3F);
  EXPECT_EQ(chip->security, 0);
  EXPECT_EQ(chip->otpRow[0], 0x3FFF);  // "Otprow" is not ticked
  // The same chip again: Blank fails and ends the pass before Config.
  const int pulses = chip->pulses;
  w.Button2Click();
  EXPECT_EQ(Text(w.Msg), "Blank error!");
  EXPECT_EQ(chip->pulses, pulses);
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  // An "add=" past the buffer ends Run before anything touches the chip.
  Start(w, "CR80PX00 1 add=8388600");
  // The chip is erased again so Blank would pass; only the bad "add=" can stop this Run.
  chip->program.assign(chip->program.size(), 0x3FFF);
  w.Button2Click();
  EXPECT_EQ(chip->pulses, pulses);
  EXPECT_EQ(MainForm->Edit1->text(), "1");
}

// Without a hex buffer window (a JEDEC load replaced it): Program, SoftSecu
// and OTPROW refuse as the kit does, Run stops, Read opens one.
TEST_F(Cr80Test, WithoutHexWindow) {
  TCr80px00x w;
  Start(w, "CR80PX00 1");
  auto chip = InsertCr80("cr80p100");
  // Word 2 reads back little-endian into bytes 4 and 5 as 0x34, 0x12.
  chip->program[2] = 0x1234;
  CloseBufferWindows();
  // Each write-type handler, called through a member pointer, must refuse with the same dialog and
  // set OpAbort.
  for (auto handler : {&TCr80px00x::WriteClick, &TCr80px00x::SoftSecuClick, &TCr80px00x::WrOTProwClick}) {
    dialogs.Clear();
    OpAbort = 0;
    (w.*handler)();
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"必须打开文件才能执行写操作！"});
  }
  // No handler entered program mode.
  EXPECT_EQ(chip->entries, 0);
  dialogs.Clear();
  w.Button2Click();
  EXPECT_EQ(chip->entries, 0);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"必须打开文件才能执行写操作！"});
  w.ReadToFileClick();
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(DataBuffer[4], 0x34);
  EXPECT_EQ(DataBuffer[5], 0x12);
}

// The window keeps no options: the ".CON" file the PIC windows keep for the
// same buffer file is left as it is when the window closes.
TEST_F(Cr80Test, ClosingLeavesTheConFileAlone) {
  new TMainForm;
  MainForm->FileName = appDir + "prog.hex";
  // Six raw bytes including CR LF, compared byte for byte after the window closes.
  const std::string con = WriteFile("prog.CON", std::string("3FF1\r\n", 6));
  TCr80px00x w;
  Start(w, "CR80PX00 1");
  w.show();
  w.close();
  std::ifstream in(con, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), std::string("3FF1\r\n", 6));
  EXPECT_EQ(vp->VccPin(), 0);
}

}  // namespace
