// The dsPIC30F window (TPic30fx): the serial execution packets and their
// instruction words, the packed form of four instructions, the catalogue
// start, the configuration grid, the HEX-file reads, and round trips on the
// dsPIC30F chip model (the user's road for the key is in UserRoadTest).
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cstring>

#include "app/MainForm.h"
#include "buffer/FileWin.h"
#include "buffer/IntelHex.h"
#include "families/pic/catalogue/pic30/Pic30Six.h"
#include "families/pic/catalogue/pic30/Pic30f.h"
#include "families/pic/PicWindowSupport.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "platform/Dialogs.h"
#include "protocol/Pic30Bytes.h"
#include "sim/pic/Pic30Chip.h"

namespace {

const char* const k2010 = "PIC30F 1 fla=8192 ee=1024 cfg=0 pkg=28";
const char* const k4011 = "PIC30F 1 fla=32768 ee=1024 cfg=0 pkg=40";

// One Intel HEX record (the checksum computed, as a tool chain writes it).
std::string Record(int type, int address, const std::vector<int>& data) {
  std::string out = ":";
  char part[16];
  int sum = static_cast<int>(data.size()) + (address >> 8) + (address & 0xFF) + type;
  std::snprintf(part, sizeof part, "%02X%04X%02X", static_cast<int>(data.size()), address & 0xFFFF, type);
  out += part;
  for (int b : data) {
    std::snprintf(part, sizeof part, "%02X", b & 0xFF);
    out += part;
    sum += b;
  }
  std::snprintf(part, sizeof part, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
  return out + part;
}
std::string Upper(int high) { return Record(4, 0, {high >> 8, high & 0xFF}); }
const std::string kEnd = ":00000001FF\r\n";

class Pic30fTest : public test::PicWindowTest {
 protected:
  std::shared_ptr<sim::Pic30Chip> Put(const std::string& name, void (*change)(sim::Pic30Part&) = nullptr) {
    sim::Pic30Part p;
    EXPECT_TRUE(sim::FindPic30Part(name, p)) << name;
    if (change) change(p);
    vp->ClearSocket();
    sim::InsertPic30(*vp, p);
    return std::dynamic_pointer_cast<sim::Pic30Chip>(vp->socket.front());
  }

  // The instruction words of the SIX packets sent so far, a REGOUT as -1.
  std::vector<int> Words() const {
    UsbFlush();
    std::vector<int> words;
    std::array<int, 6> port{};
    for (const std::string& t : vp->CommandTexts()) {
      unsigned p = 0, v = 0;
      if (t.size() == 5 && std::sscanf(t.c_str(), "1%1x %2x", &p, &v) == 2 && p < 6) port[p] = static_cast<int>(v);
      if (t == "0a 12 81" && port[0] == 1)
        words.push_back(port[1] == Pic30Bits::RegOut ? -1 : port[3] | port[4] << 8 | port[5] << 16);
    }
    return words;
  }
  static long Find(const std::vector<int>& all, const std::vector<int>& part) {
    auto it = std::search(all.begin(), all.end(), part.begin(), part.end());
    return it == all.end() ? -1 : static_cast<long>(it - all.begin());
  }
  static long CountWord(const std::vector<int>& all, int w) { return std::count(all.begin(), all.end(), w); }
  static int Mov(int k, int n) { return Pic30::MovLiteral(k, n); }

  // A program image: every instruction different, pads 0 (as a read gives them).
  static std::vector<unsigned char> Image(int fla) {
    std::vector<unsigned char> img(static_cast<std::size_t>(2 * fla));
    for (std::size_t i = 0; i < img.size(); ++i)
      img[i] = i % 4 == 3 ? 0 : static_cast<unsigned char>((i * 7 + (i >> 8) * 13 + 0x5A) & 0xFF);
    return img;
  }
  static void Put(const std::vector<unsigned char>& img, int at = 0) {
    std::memcpy(DataBuffer + at, img.data(), img.size());
  }
  static std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
  static std::string Cell(const TPic30fx& w, int r, int c) { return w.StringGrid1->item(r, c)->text().toStdString(); }
};

// --- the packets ----------------------------------------------------------------------------

TEST_F(Pic30fTest, SixPacketCarriesTheWaitOnTheFastModels) {
  TPic30fx w;
  Start(w, k2010);
  const std::vector<std::string> packet = {"11 00", "13 56", "14 34", "15 12", "0a 12 01", "10 01", "0a 12 81"};
  SixInstruction(0x123456);
  EXPECT_EQ(Trace(), packet);
  vp->ClearTrace();
  Ep3->ProgrammerModel = 5100;
  SixInstruction(0x123456);
  auto fast = packet;
  fast.push_back("1d");
  EXPECT_EQ(Trace(), fast);
  vp->ClearTrace();
  Ep3->ProgrammerModel = 3900;
  // REGOUT: the data pin to the chip around the packet, then the two port reads.
  RegOutRead();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"0a 12 03", "11 01", "13 ff", "14 ff", "15 ff", "0a 12 01", "10 01",
                                               "0a 12 81", "1d", "03", "04", "0a 12 83"}));
}

TEST_F(Pic30fTest, ReadPointerWords) {
  TPic30fx w;
  Start(w, k2010);
  SetReadPointer(0x1000);
  EXPECT_EQ(Words(), (std::vector<int>{0x200000, 0x880190, 0x210006}));
  vp->ClearTrace();
  SetReadPointer(0x10040);
  EXPECT_EQ(Words(), (std::vector<int>{0x200010, 0x880190, 0x200406}));
}

TEST_F(Pic30fTest, PackedFormOfFourInstructions) {
  struct Case {
    std::array<unsigned char, 16> image;
    std::array<int, 6> words;
  } cases[] = {
      {{0x12, 0x34, 0x56, 0x99, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x3412, 0x0056, 0, 0, 0, 0}},
      {{0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06, 0, 0x07, 0x08, 0x09, 0, 0x0A, 0x0B, 0x0C, 0},
       {0x0201, 0x0603, 0x0504, 0x0807, 0x0C09, 0x0B0A}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackInstructionRow(c.image.data()), c.words);
    // The reply carries W0-W5 low byte first; unpacking gives the image with pads 0.
    unsigned char reply[12];
    for (int n = 0; n < 6; ++n) {
      reply[2 * n] = static_cast<unsigned char>(c.words[static_cast<std::size_t>(n)] & 0xFF);
      reply[2 * n + 1] = static_cast<unsigned char>(c.words[static_cast<std::size_t>(n)] >> 8);
    }
    unsigned char back[16];
    UnpackInstructionGroup(reply, back);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(back[i], i % 4 == 3 ? 0 : c.image[static_cast<std::size_t>(i)]) << i;
  }
}

TEST_F(Pic30fTest, ProgramRowAndEepromStreams) {
  TPic30fx w;
  Start(w, k2010);
  auto chip = Put("dspic30f2010");
  w.WriteClick();
  const auto program = Words();
  EXPECT_GE(Find(program, {Mov(0x4001, 10), 0x883B0A, Mov(0, 0), 0x880190, Mov(0x0040, 7)}), 0);
  EXPECT_EQ(CountWord(program, Mov(0x4001, 10)), 8192 / 64);
  vp->ClearTrace();
  w.WrDataClick();
  const auto write = Words();
  EXPECT_EQ(CountWord(write, Mov(0x7F, 0)), 1);
  EXPECT_EQ(CountWord(write, Mov(0xFC00, 7)), 1);
  EXPECT_EQ(CountWord(write, Mov(0x4005, 10)), 32);
  vp->ClearTrace();
  w.RdDataClick();
  const auto read = Words();
  EXPECT_GE(Find(read, {Mov(0x7F, 0), 0x880190, Mov(0xFC00, 6)}), 0);
  EXPECT_EQ(CountWord(read, -1), 1024 / 2 + 2);  // every word, and the two ID words of the guard
}

// Read sends its pointer every 0x1000 addresses; Blank and Verify before
// every pass they read, Blank twice.
TEST_F(Pic30fTest, ReadPointerResends) {
  TPic30fx w;
  Start(w, "PIC30F 1 fla=16384 ee=1024 pkg=28");
  Put("dspic30f3010");
  w.ReadToFileClick();
  auto t = Words();
  EXPECT_EQ(CountWord(t, Mov(0, 6)), 2);
  for (int k : {0x1000, 0x2000, 0x3000}) EXPECT_EQ(CountWord(t, Mov(k, 6)), 1) << k;
  EXPECT_EQ(CountWord(t, Mov(0x20, 6)), 0);
  vp->ClearTrace();
  w.BlankClick();
  t = Words();
  EXPECT_EQ(CountWord(t, Mov(0x20, 6)), 2);
  EXPECT_EQ(CountWord(t, Mov(0x3FE0, 6)), 2);
}

// "Quick verify" thins Verify to one pass in eight; Blank reads every pass,
// or a chip programmed between the sampled passes would be called blank.
TEST_F(Pic30fTest, QuickVerifyThinsVerifyOnly) {
  TPic30fx w;
  Start(w, k2010);
  auto chip = Put("dspic30f2010");
  const auto regouts = [this] {
    const auto t = Words();
    return CountWord(t, -1) - 2;  // less the device-ID read of the guard
  };
  for (bool quick : {true, false}) {
    SCOPED_TRACE(quick);
    w.speed->setChecked(quick);
    vp->ClearTrace();
    w.BlankClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_EQ(regouts(), 256 * 4 * 6);
    std::fill(DataBuffer, DataBuffer + 0x4000, 0xFF);
    vp->ClearTrace();
    w.VerifyClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_EQ(regouts(), (quick ? 32 : 256) * 4 * 6);
  }
  w.speed->setChecked(true);
  chip->code[0x20] = 0x123456;  // address 0x40: a pass the quick reading skips
  w.BlankClick();
  EXPECT_EQ(Text(w.Msg), "No blank chip!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
}

// --- start ------------------------------------------------------------------------------------

TEST_F(Pic30fTest, StartTakesTheEntry) {
  struct Case {
    const char* entry;
    int codeLast, eeBase;
    const char* label;
    long long lastAddress;
    bool eeControls;
  } cases[] = {
      {"PIC30F 1 fla=16384 ee=1024 pkg=40", 0x3FFF, 0x8000, "EE data buffer at:08000h to 083ffh", 0x8401, true},
      {k2010, 0x1FFF, 0x4000, "EE data buffer at:04000h to 043ffh", 0x4401, true},
      {"PIC30F 1 fla=8192 pkg=28", 0x1FFF, 0x4000, "", 0x4001, false},
  };
  TPic30fx w;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Start(w, c.entry);
    ASSERT_GE(w.CurrentRow(), 0) << Text(w.Msg);
    EXPECT_EQ(w.CodeLast(), c.codeLast);
    EXPECT_EQ(w.EeImageBase, c.eeBase);
    EXPECT_EQ(w.Label3->text().toStdString(), c.label);
    EXPECT_EQ(FileWin->LastAddress, c.lastAddress);
    EXPECT_EQ(w.RdData->isEnabled(), c.eeControls);
    EXPECT_EQ(w.CheckBoxrWrData->isChecked(), c.eeControls);
    EXPECT_EQ(vp->VppMv(), 12000);
    EXPECT_EQ(vp->VccMv(), 5000);
  }
  Start(w, "PIC30F 1 fla=8192 ee=1024 pkg=18");
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/pic30dip18.bit");
  EXPECT_EQ(w.Row().VppPin, 15);
}

// A row without supply pins would work an unpowered socket that reads all
// ones, and Blank would say "OK": such a start is refused after its message.
TEST_F(Pic30fTest, RowsWithoutPinsAreRefused) {
  struct Case {
    const char* entry;
    std::vector<std::string> boxes;
  } cases[] = {
      {"PIC30F 1 fla=8192 ee=1024 pkg=0", {"Bad Package! "}},
      {"PIC30F 1 fla=8192 ee=1024 pkg=33", {}},
      {"PIC30F 1 fla=8192 ee=1024", {"Bad Package! "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    TPic30fx w;
    dialogs.Clear();
    Start(w, c.entry);
    EXPECT_EQ(w.CurrentRow(), -1);
    EXPECT_EQ(dialogs.Texts(), c.boxes);
    w.BlankClick();
    EXPECT_EQ(vp->CommandTexts(), std::vector<std::string>{});
  }
}

TEST_F(Pic30fTest, GridCaptionsAndClicks) {
  {
    // "cfg=" 5: every caption empty, so every value cell is "1" and a click
    // names no bit.
    TPic30fx w;
    Start(w, "PIC30F 1 fla=8192 ee=1024 cfg=5 pkg=28");
    EXPECT_TRUE(w.StringGrid1->isEnabled());
    EXPECT_EQ(Cell(w, 0, 0), "Config");
    EXPECT_EQ(Cell(w, 0, 1), "15");
    EXPECT_EQ(Cell(w, 7, 0), "F8000C");
    for (int r = 1; r <= 7; ++r)
      for (int c = 1; c <= 16; ++c) EXPECT_EQ(Cell(w, r, c), "1") << r << "," << c;
    w.StringGrid1Click(3, 4);
    EXPECT_EQ(w.ConfigMsg->text().toStdString(), " = 0");
  }
  // "cfg=" 10 and below 0 name no row of the table: row 0.
  for (const char* entry : {"PIC30F 1 fla=8192 ee=1024 cfg=10 pkg=28", "PIC30F 1 fla=8192 ee=1024 cfg=-1 pkg=28"}) {
    SCOPED_TRACE(entry);
    TPic30fx w;
    Start(w, entry);
    EXPECT_EQ(w.ConfigNameRow, 0);
    EXPECT_EQ(Cell(w, 1, 1), "1");   // FCKSM1
    EXPECT_EQ(Cell(w, 1, 3), "");    // "-": left empty
    EXPECT_EQ(Cell(w, 6, 15), "1");  // GCP
    w.StringGrid1Click(6, 15);
    EXPECT_EQ(w.ConfigMsg->text().toStdString(), "GCP=0,code locked");
    w.StringGrid1Click(6, 15);
    EXPECT_EQ(w.ConfigMsg->text().toStdString(), "GCP=1,code unlocked!");
    w.StringGrid1Click(1, 7);
    EXPECT_EQ(w.ConfigMsg->text().toStdString(), "FOSC1 = 0");
    w.StringGrid1Click(1, 3);
    EXPECT_EQ(w.ConfigMsg->text().toStdString(), "No used");
    EXPECT_EQ(Cell(w, 1, 3), " ");
    // Only "0" is a 0: the blank and the empty cells leave their bits set.
    w.GridToConfig();
    EXPECT_EQ(w.ConfigBytes[0], 0xFD);  // word F80000 high byte first: FOSC1 (bit 9) 0
    EXPECT_EQ(w.ConfigBytes[1], 0xFF);
    EXPECT_EQ(w.ConfigBytes[14], 0xFF);
  }
}

// --- round trips ------------------------------------------------------------------------------

TEST_F(Pic30fTest, EraseProgramVerifyReadOnTwoParts) {
  struct Case {
    const char* entry;
    const char* part;
    int fla;
  } cases[] = {{k2010, "dspic30f2010", 8192}, {k4011, "dspic30f4011", 32768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    TPic30fx w;
    Start(w, c.entry);
    auto chip = Put(c.part);
    vp->KeepHistory(false);  // millions of commands
    chip->code[5] = 0x000000;
    chip->eeprom[3] = 0x1234;
    chip->config[5] = 0x0000;  // code protected
    w.EraseClick();
    EXPECT_EQ(Text(w.Msg), "Erase OK");
    EXPECT_EQ(chip->erases, 1);
    EXPECT_EQ(chip->code[5], 0xFFFFFFu);
    EXPECT_EQ(chip->eeprom[3], 0xFFFF);
    EXPECT_EQ(chip->config[5], 0xFFFF);
    w.BlankClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    const auto img = Image(c.fla);
    Put(img);
    w.WriteClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_EQ(chip->failedCycles, 0);
    EXPECT_EQ(chip->code[1], static_cast<std::uint32_t>(img[4] | img[5] << 8 | img[6] << 16));
    w.speed->setChecked(false);
    w.VerifyClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    std::fill(DataBuffer, DataBuffer + 2 * c.fla, 0xEE);
    w.ReadToFileClick();
    EXPECT_EQ(Text(w.Msg), "OK");
    EXPECT_EQ(std::vector<unsigned char>(DataBuffer, DataBuffer + 2 * c.fla), img);
    // Flash only clears bits: a program that would set one does not verify.
    DataBuffer[0x100] = static_cast<unsigned char>(img[0x100] ^ 0x01);
    if (img[0x100] & 0x01) DataBuffer[0x100] = static_cast<unsigned char>(img[0x100] & 0xFE);
    else DataBuffer[0x100] = static_cast<unsigned char>(img[0x100] | 0x01);
    w.WriteClick();
    w.VerifyClick();
    EXPECT_EQ(Text(w.Msg), img[0x100] & 0x01 ? "OK" : "Error!");
    EXPECT_EQ(OpAbort, img[0x100] & 0x01 ? 0 : 1);
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

// The chip takes each operation's time: a part slower than the window's waits
// keeps its cells, so a stream with a short wait fails its verify.
TEST_F(Pic30fTest, ARowNeedsItsProgrammingTime) {
  TPic30fx w;
  Start(w, k2010);
  auto chip = Put("dspic30f2010", [](sim::Pic30Part& p) { p.rowUs = 2500; });
  Put(Image(8192));
  w.WriteClick();
  EXPECT_EQ(chip->programCycles, 0);
  EXPECT_EQ(chip->failedCycles, 8192 / 64);
  EXPECT_EQ(chip->code[1], 0xFFFFFFu);
  w.VerifyClick();
  EXPECT_EQ(Text(w.Msg), "Error!");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(Pic30fTest, ConfigurationWordsRoundTrip) {
  TPic30fx w;
  Start(w, k2010);
  auto chip = Put("dspic30f2010");
  // F80000: FOSC1 and FPR0 to 0; F8000A: GCP to 0.
  w.StringGrid1Click(1, 7);
  w.StringGrid1Click(1, 16);
  w.StringGrid1Click(6, 15);
  w.WtConfigClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  EXPECT_EQ(chip->config[0], 0xFDFE);
  EXPECT_EQ(chip->config[5], 0xFFFD);
  EXPECT_EQ(chip->config[1], 0xFFFF);
  for (int r = 1; r <= 7; ++r)
    for (int c = 1; c <= 16; ++c) w.StringGrid1->item(r, c)->setText("?");
  w.RdConfigClick();
  // After a read each word is stored low byte first.
  EXPECT_EQ(Text(w.Msg), "fe,fd,ff,ff,ff,ff,ff,ff,ff,ff,fd,ff,ff,ff,");
  EXPECT_EQ(Cell(w, 1, 7), "0");
  EXPECT_EQ(Cell(w, 1, 16), "0");
  EXPECT_EQ(Cell(w, 1, 1), "1");
  EXPECT_EQ(Cell(w, 6, 15), "0");
  EXPECT_EQ(Cell(w, 6, 16), "1");
}

// The EEPROM image holds each word low byte first, as Read EE stores it and
// as HEX files carry it; Write EE takes it in the same order, so an image read
// from one chip writes the next one unchanged.
TEST_F(Pic30fTest, EepromImageCopiesFromChipToChip) {
  TPic30fx w;
  Start(w, k2010);
  auto first = Put("dspic30f2010");
  for (std::size_t k = 0; k < first->eeprom.size(); ++k) first->eeprom[k] = static_cast<std::uint16_t>(0x1200 + k * 3);
  FileWin->SetLastAddress(0xFF);  // a short file loaded since the start
  w.RdDataClick();
  EXPECT_EQ(Text(w.Msg), "OK,EE Data 存放在004000");
  EXPECT_EQ(FileWin->LastAddress, 0x43FF);
  EXPECT_EQ(DataBuffer[0x4000], 0x00);
  EXPECT_EQ(DataBuffer[0x4001], 0x12);
  EXPECT_EQ(FileWin->ViewStart, 0x4000);
  auto second = Put("dspic30f2010");
  w.WrDataClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  EXPECT_EQ(second->failedCycles, 0);
  EXPECT_EQ(second->eeprom, first->eeprom);
}

// --- ID, executive, guard -------------------------------------------------------------------

TEST_F(Pic30fTest, DeviceIdExecutiveAndTheIdCheck) {
  TPic30fx w;
  Start(w, k2010);
  auto chip = Put("dspic30f2010");
  w.IDClick();
  EXPECT_EQ(Text(w.Msg), "Device ID: 0c40,  Version:1001");
  EXPECT_EQ(ReadIdBytes[0], 0x40);
  EXPECT_EQ(ReadIdBytes[1], 0x0C);
  w.IspClick();
  EXPECT_EQ(Text(w.Msg), "有内部下载程序: bb");
  // Nothing follows the check that needs the chip: it is not left under VPP.
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
  chip->executiveWord = 0x0000;
  w.IspClick();
  EXPECT_EQ(Text(w.Msg), "没有内部下载程序!!!(00)");

  struct Case {
    const char* entry;
    std::deque<int> answers;
    bool programs;
    std::vector<std::string> boxes;
  } cases[] = {
      {"PIC30F 1 #40,0c,00,00 fla=8192 ee=1024 pkg=28", {}, true, {}},
      {"PIC30F 1 #5f,0c,00,00 fla=8192 ee=1024 pkg=28", {platform::mrNo}, false, {"Error type,contine?"}},
      {"PIC30F 1 #60,0c,00,00 fla=8192 ee=1024 pkg=28", {platform::mrNo}, false, {"Error type,contine?"}},
      {"PIC30F 1 #60,0c,00,00 fla=8192 ee=1024 pkg=28", {platform::mrYes}, true, {"Error type,contine?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Start(w, c.entry);
    chip = Put("dspic30f2010");
    dialogs.Clear();
    dialogs.answers = c.answers;
    std::fill(DataBuffer, DataBuffer + 0x4000, 0x00);
    w.WriteClick();
    EXPECT_EQ(dialogs.Texts(), c.boxes);
    EXPECT_EQ(chip->code[0] == 0, c.programs);
    EXPECT_EQ(OpAbort, c.programs ? 0 : 1);
  }
}

// --- the buffer's HEX file -----------------------------------------------------------------------

class Pic30fHexTest : public Pic30fTest {
 protected:
  void SetUp() override {
    Pic30fTest::SetUp();
    new TMainForm;
  }
  int Read(TPic30fx& w, const std::string& name, const std::string& text, int start, int count) {
    MainForm->FileName = WriteFile(name, text);
    std::fill(std::begin(scratch), std::end(scratch), 0xEE);
    return w.ReadHexRange(start, count, scratch);
  }
  unsigned char scratch[64];
};

TEST_F(Pic30fHexTest, ReadHexRangeCases) {
  TPic30fx w;
  Start(w, k2010);
  const std::string cfg = Upper(0xF8) + Record(0, 0, {1, 2, 3, 4}) + kEnd;
  struct Case {
    const char* name;
    std::string text;
    int start, count;
    int stored;
    std::vector<int> bytes;  // scratch from 0
    std::vector<std::string> boxes;
  } cases[] = {
      {"a.hex", cfg, 0xF80000, 14, 4, {1, 2, 3, 4, 0xEE}, {}},
      {"a.HEXX", cfg, 0xF80000, 14, 4, {1, 2, 3, 4}, {}},
      {"a.hx", cfg, 0xF80000, 14, 0, {0xEE}, {"Only readding from .HEX file!!!"}},
      {"a.bin", cfg, 0xF80000, 14, 0, {0xEE}, {"Only readding from .HEX file!!!"}},
      // A segment base (02) adds its value times 16 to the linear base (04).
      {"b.hex", Upper(0xF7) + Record(2, 0, {0x0F, 0xC0}) + Record(0, 0x0002, {9, 8}) + kEnd, 0xF7FC00, 16, 2,
       {0xEE, 0xEE, 9, 8}, {}},
      // Stops at the first type above 4, numbered by the 00 and 03 records before it.
      {"c.hex", Upper(0xF8) + Record(0, 0, {1}) + Record(3, 0, {0, 0, 0, 0}) + Record(5, 0, {0, 0, 0, 0}) +
                    Record(0, 1, {2}) + kEnd,
       0xF80000, 14, 1, {1, 0xEE}, {"3bad format！"}},
      // A record cut off by the end of the file ends the scan: nothing is read past it.
      {"d.hex", Upper(0xF8) + Record(0, 0, {1, 2}) + ":10000200AABB", 0xF80000, 14, 2, {1, 2, 0xEE}, {}},
      // Bytes beyond the asked range are not stored.
      {"e.hex", Upper(0xF8) + Record(0, 0x000C, {1, 2, 3, 4}) + kEnd, 0xF80000, 14, 2,
       {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 1, 2, 0xEE}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.Clear();
    EXPECT_EQ(Read(w, c.name, c.text, c.start, c.count), c.stored);
    for (std::size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(scratch[i], c.bytes[i]) << i;
    EXPECT_EQ(dialogs.Texts(), c.boxes);
  }
}

// A file in the window's own convention: code in the buffer (the loader
// leaves the configuration and EEPROM records out), then the configuration
// words and the EEPROM data taken from the file and written to the chip.
TEST_F(Pic30fHexTest, ConfigurationAndEepromFromAFile) {
  TPic30fx w;
  Start(w, k2010);
  auto chip = Put("dspic30f2010");
  std::string text = Record(0, 0, {0x12, 0x34, 0x56, 0x00, 0x78, 0x9A, 0x0B, 0x00}) + Upper(0xF7);
  // 16 bytes at 0xF7FBF8: the last 8 are the first of the EEPROM image.
  text += Record(0, 0xFBF8, {1, 2, 3, 4, 5, 6, 7, 8, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  text += Upper(0xF8) + Record(0, 0, {0xFE, 0xC7, 0xFF, 0x3F, 0x87, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF, 0x03, 0xC0});
  text += kEnd;
  MainForm->FileName = WriteFile("own.hex", text);
  std::fill(DataBuffer, DataBuffer + 0x4400, 0xFF);
  const HexReadResult loaded = ParseIntelHex(text.data(), text.size(), 0);
  EXPECT_EQ(loaded.leftOut, 30);
  w.ReadCfgFromFileClick();
  // All seven words: fourteen bytes.
  EXPECT_EQ(Text(w.Msg), "fe,c7,ff,3f,87,80,ff,ff,ff,ff,fd,ff,03,c0,");
  EXPECT_EQ(Cell(w, 6, 15), "0");
  EXPECT_EQ(Cell(w, 7, 1), "1");
  w.ReadEEFromFileClick();
  EXPECT_EQ(Text(w.Msg), "Read of 8");
  EXPECT_EQ(DataBuffer[0x4000], 0x11);
  EXPECT_EQ(DataBuffer[0x4007], 0x88);
  w.WriteClick();
  w.WtConfigClick();
  w.WrDataClick();
  EXPECT_EQ(chip->code[0], 0x563412u);
  EXPECT_EQ(chip->code[1], 0x0B9A78u);
  EXPECT_EQ((std::vector<int>(chip->config.begin(), chip->config.end())),
            (std::vector<int>{0xC7FE, 0x3FFF, 0x8087, 0xFFFF, 0xFFFF, 0xFFFD, 0xC003}));
  EXPECT_EQ(chip->eeprom[0], 0x2211);
  EXPECT_EQ(chip->eeprom[3], 0x8877);
  EXPECT_EQ(chip->eeprom[4], 0xFFFF);
}

// A tool chain's file puts configuration and EEPROM at twice the program
// addresses, four bytes a word: the window reads only its own addresses.
TEST_F(Pic30fHexTest, AToolChainFileHasNoConfigurationForTheWindow) {
  TPic30fx w;
  Start(w, k2010);
  const std::string text = Record(0, 0, {0x12, 0x34, 0x56, 0x00}) + Upper(0x1F0) +
                           Record(0, 0, {0xFE, 0xC7, 0x00, 0x00}) + Upper(0x1FE) +
                           Record(0, 0xF800, {0x11, 0x22, 0x00, 0x00}) + kEnd;
  MainForm->FileName = WriteFile("chain.hex", text);
  w.ReadCfgFromFileClick();
  w.ReadEEFromFileClick();
  EXPECT_EQ(dialogs.Texts(),
            (std::vector<std::string>{"No any config message in this file!", "No any EE data in this file!"}));
}

// --- Run and the option file ---------------------------------------------------------------------

TEST_F(Pic30fTest, RunDoesEveryTickedStep) {
  TPic30fx w;
  Start(w, k2010);
  auto chip = Put("dspic30f2010");
  chip->code[7] = 0;
  const auto img = Image(8192);
  Put(img);
  for (int k = 0; k < 1024; ++k) DataBuffer[0x4000 + k] = static_cast<unsigned char>(k * 5);
  w.StringGrid1Click(6, 15);  // GCP
  w.Button1Click();
  EXPECT_EQ(Text(w.Msg), "Complete");
  EXPECT_EQ(chip->code[7], static_cast<std::uint32_t>(img[28] | img[29] << 8 | img[30] << 16));
  EXPECT_EQ(chip->eeprom[1], 10 | 15 << 8);
  EXPECT_EQ(chip->config[5], 0xFFFD);
}

// Auto-run: the chip-swap wait with the package's ground pin and contact mask
// opens every pass; Run ends when the wait does.
TEST_F(Pic30fTest, AutoRunWaitsForEachChip) {
  TPic30fx w;
  Start(w, k2010);
  auto chip = Put("dspic30f2010");
  const auto img = Image(8192);
  Put(img);
  settings.autoRun = true;
  settings.answers = {1, 0};
  // The chip the first wait finds is not blank: Erase makes it so.
  settings.onWait = [&] {
    if (settings.waits == 1) chip->code[3] = 0x000000;
  };
  w.Button1Click();
  settings.autoRun = false;
  settings.onWait = nullptr;
  EXPECT_EQ(settings.waits, 2);
  EXPECT_EQ(settings.waitGndPin, 25);
  EXPECT_EQ(settings.waitMask, 0x03800040u);
  EXPECT_EQ(Text(w.Msg), "Complete");
  EXPECT_EQ(chip->code[3], static_cast<std::uint32_t>(img[12] | img[13] << 8 | img[14] << 16));
}

// WR starts nothing without the NVMKEY unlock right before it: a stream that
// left it out would leave the chip as it was.
TEST_F(Pic30fTest, TheChipWantsTheUnlock) {
  TPic30fx w;
  Start(w, k2010);
  auto chip = Put("dspic30f2010");
  w.EnterProgramMode();
  SixResetVector();
  SixInstruction(Pic30::MovLiteral(Pic30::ProgramRow, 10));
  SixInstruction(Pic30::MovW10Nvmcon);
  SixInstruction(Pic30::MovLiteral(0, 0));
  SixInstruction(Pic30::MovW0Tblpag);
  SixInstruction(Pic30::MovLiteral(0, 7));
  const unsigned char zeros[16] = {};
  WriteLatchesRow(PackInstructionRow(zeros));
  SixInstruction(Pic30::BsetNvmconWr);
  UsbPut1(Cmd::Pause10ms);
  SixInstruction(Pic30::BclrNvmconWr);
  UsbFlush();
  EXPECT_EQ(chip->code[0], 0xFFFFFFu);
  // The same row with the unlock programs.
  FlashStart(4, 2, Cmd::Pause1ms);
  UsbFlush();
  EXPECT_EQ(chip->code[0], 0x000000u);
  EXPECT_EQ(chip->code[4], 0xFFFFFFu);
}

TEST_F(Pic30fTest, OptionFileWrittenAtClose) {
  TPic30fx w;
  for (int i = 0; i < 16; ++i) w.ConfigBytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i + 1);
  w.OnClose();
  // Text mode, as the system opens the file: each LF goes down as CR LF,
  // the name line's and that of the byte 0x0A.
  std::string expected = "Pic30fx\r\n";
  for (int i = 0; i < 16; ++i) {
    if (i + 1 == 0x0A) expected += '\r';
    expected += static_cast<char>(i + 1);
  }
  EXPECT_EQ(ReadFile(appDir + "noname.c48"), expected);
  // Never read back.
  TPic30fx again;
  EXPECT_EQ(again.ConfigBytes[0], 0);
}

}  // namespace
