// A second family window of another group, written for the tests only: a
// serial EEPROM read byte by byte through 64-byte sample replies, with an
// option file. It states only its table, texts and sequences; Run as a
// table, the operation scope, the walker's sample reads, the parameter
// validators and the option file all come from the kit.
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/Selection.h"
#include "families/kit/BlockWalker.h"
#include "families/kit/DeviceParams.h"
#include "families/kit/DeviceTable.h"
#include "families/kit/FamilyWindow.h"
#include "families/kit/OptionFile.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"
#include "sim/VirtualProgrammer.h"
#include "support/Fixture.h"

namespace {

// --- the window -------------------------------------------------------------------------------

struct SerialTexts {
  const char* readDone = "Read OK";
  const char* blankDone = "Blank OK";
  const char* blankError = "%04x: not blank (%02x)";                // address, byte read
  const char* verifyDone = "Verify OK";
  const char* verifyError = "%04x: error (file=%02x, chip=%02x)";  // address, buffer byte, chip byte
  const char* runDone = "Done";
};

class TTestSerialEeprom : public TFamilyWindow {
 public:
  struct Row {
    const char* Name = nullptr;
    int Size = 0;
    int VccPin = 0;
  };
  // The device select byte that opens a sequential read.
  static constexpr unsigned char SelectRead = 0xA1;

  TTestSerialEeprom() {
    BlankBox = new QCheckBox("Blank", this);
    VerifyBox = new QCheckBox("Verify", this);
    Devices.Fill(std::array<Row, 3>{{{"---", 0, 0}, {"T24C02", 256, 8}, {"T24C04", 512, 8}}});
    LoadOptionFile();
  }

  DeviceTable<Row, 4> Devices;
  SerialTexts Texts;
  QCheckBox* BlankBox;
  QCheckBox* VerifyBox;
  int Vcc = 5000;
  int PageSize = 8;

  const Row& Record() const { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  int DeviceRowCount() const override { return Devices.Written(); }
  long long ProgressMax() const override { return Record().Size - 1; }
  std::vector<FormatText> FormatTexts() const override {
    return {{"readDone", Texts.readDone, ""},       {"blankDone", Texts.blankDone, ""},
            {"blankError", Texts.blankError, "ii"}, {"verifyDone", Texts.verifyDone, ""},
            {"verifyError", Texts.verifyError, "iii"}, {"runDone", Texts.runDone, ""}};
  }

  void StartSession() override {
    if (!ProgrammerConnected() || !AcceptSelectedRow()) return;
    ParamReader p(*this);
    if (!p.Level("vcc=", 5000, 1800, 5500, Vcc) || !p.PageSize("pag=", 8, 64, PageSize)) return;
    SetMessage("");
  }

  void ReadClick() {
    Walk([](const BlockWalk& w) { return StoreToBuffer(w); }, Texts.readDone);
  }
  void BlankClick() {
    Walk([this](const BlockWalk& w) { return CheckErased(*this, w, Mismatch(Texts.blankError, true)); }, Texts.blankDone);
  }
  void VerifyClick() {
    Walk([this](const BlockWalk& w) { return CompareWithBuffer(*this, w, Mismatch(Texts.verifyError, false)); },
         Texts.verifyDone);
  }
  void RunClick() {
    RunTable run;
    run.steps = {{BlankBox, [this] { BlankClick(); }}, {VerifyBox, [this] { VerifyClick(); }}};
    run.opener = PassOpener::None;
    run.repeat = false;
    run.successText = Texts.runDone;
    Run(run);
  }

  using TFamilyWindow::OnClose;

 protected:
  void PowerUpChip() override {
    Ep3->SetVcc(Vcc);
    Ep3->SelectVccPin(Record().VccPin);
  }
  const char* OptionFileExtension() const override { return ".fee"; }
  void OptionsFromFile(const std::string& bytes) override {
    const auto v = Form().Decode(bytes);
    if (v.size() > 0 && v[0]) BlankBox->setChecked(*v[0] != 0);
    if (v.size() > 1 && v[1]) VerifyBox->setChecked(*v[1] != 0);
  }
  std::string OptionsToFile() const override {
    return Form().Encode({BlankBox->isChecked() ? 1 : 0, VerifyBox->isChecked() ? 1 : 0}, {});
  }

 private:
  static optfile::CharacterForm Form() {
    return optfile::CharacterForm({{optfile::CharacterField::Box}, {optfile::CharacterField::Box}});
  }
  // A blank check's text takes the byte read; a verify's the buffer byte first.
  static MismatchText Mismatch(const char* format, bool blank) {
    return [format, blank](long long address, long long, unsigned want, unsigned got) {
      return blank ? QString::asprintf(format, static_cast<int>(address), got)
                   : QString::asprintf(format, static_cast<int>(address), want, got);
    };
  }
  // The chip as one region read from 0 in 64-byte sample replies, a strobed
  // sample per byte after the device select byte.
  void Walk(const std::function<std::function<bool(long long, const unsigned char*, int)>(const BlockWalk&)>& visit,
            const char* done) {
    Operation op(*this);
    if (!op || !op.PowerUp()) return;
    UsbPut2(BaseBits::DataOut, SelectRead);
    BlockWalk walk{MemoryRegion{0, Record().Size}, 0, Record().Size - 1, 64, 64};
    walk.before = [this](long long a) { ShowProgress(a); };
    walk.fetch = Reply64Read(*this, [] { UsbPut1(BaseBits::DataSample); }, 64);
    walk.visit = visit(walk);
    if (!WalkBlocks(walk)) return;
    op.Done(done);
  }
};

// --- the chip ---------------------------------------------------------------------------------

// A serial EEPROM as the window's sequences see it: the select byte starts a
// sequential read at 0, each data sample answers the next byte.
class SampledEeprom : public sim::SocketModel {
 public:
  explicit SampledEeprom(int size) : memory(static_cast<std::size_t>(size), 0xFF) {}
  void OnCommand(sim::VirtualProgrammer& vp, const sim::Command& c) override {
    if (c.kind != sim::Command::Normal) return;
    if (c.op() == BaseBits::DataOut && c.arg(0) == TTestSerialEeprom::SelectRead) {
      next = 0;
      // The reply after the select is the first of the read (the current check's is before it).
      if (shortReplyAfterSelect >= 0) vp.faults.shortReply = std::exchange(shortReplyAfterSelect, -1);
    }
    if (c.op() == BaseBits::DataSample) vp.Sample(memory[next++ % memory.size()]);
  }
  std::vector<std::uint8_t> memory;
  std::size_t next = 0;
  int shortReplyAfterSelect = -1;
};

class SerialSampleWindowTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    ConnectProgrammer(3900);
    chip = std::make_shared<SampledEeprom>(256);
    for (std::size_t i = 0; i < chip->memory.size(); ++i) chip->memory[i] = static_cast<std::uint8_t>(i * 7 + 3);
    vp->Insert(chip);
    w = std::make_unique<TTestSerialEeprom>();
  }
  void TearDown() override {
    w.reset();
    BurnixTest::TearDown();
  }
  void Start(const std::string& params) {
    SetDeviceParams(params);
    SelectedDeviceIndex = std::atoi(params.c_str() + params.find(' ') + 1);
    w->StartSession();
    UsbFlush();
    vp->ClearTrace();
  }
  // The commands from the select byte on, with the reply requests.
  std::vector<std::string> Sequence() const {
    auto all = vp->CommandTexts();
    const auto from = std::find(all.begin(), all.end(), "21 a1");
    return {from, all.end()};
  }
  static std::vector<std::string> SampleReplies(int replies) {
    std::vector<std::string> s{"21 a1"};
    for (int r = 0; r < replies; ++r) {
      s.insert(s.end(), 64, "03");
      s.push_back("07");
    }
    return s;
  }
  // Sample replies asked for (a current check's reply request follows no sample).
  static int Requests(const std::vector<std::string>& s) {
    int n = 0;
    for (std::size_t i = 1; i < s.size(); ++i) n += s[i] == "07" && s[i - 1] == "03" ? 1 : 0;
    return n;
  }
  std::shared_ptr<SampledEeprom> chip;
  std::unique_ptr<TTestSerialEeprom> w;
};

TEST_F(SerialSampleWindowTest, ReadTakesTheChipInFour64ByteSampleReplies) {
  Start("T24 1");
  DataBuffer[0x100] = 0x5A;  // past the chip: untouched
  w->ReadClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Read OK");
  EXPECT_EQ(OpAbort, 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(DataBuffer[i], static_cast<std::uint8_t>(i * 7 + 3)) << i;
  EXPECT_EQ(DataBuffer[0x100], 0x5A);
  auto s = Sequence();
  ASSERT_GE(s.size(), SampleReplies(4).size()) << vp->TraceText();
  s.resize(SampleReplies(4).size());
  EXPECT_EQ(s, SampleReplies(4));
  EXPECT_EQ(vp->VccPin(), 0);  // supplies off on the way out
}

TEST_F(SerialSampleWindowTest, VerifyStopsAtTheFirstDifferenceWithTheWindowsText) {
  Start("T24 1");
  w->ReadClick();
  vp->ClearTrace();
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Verify OK");
  EXPECT_EQ(Requests(Sequence()), 4);
  chip->memory[0x9A] ^= 0x10;
  vp->ClearTrace();
  w->VerifyClick();
  const unsigned file = DataBuffer[0x9A];
  EXPECT_EQ(w->Msg->text(), QString::asprintf("009a: error (file=%02x, chip=%02x)", file, file ^ 0x10));
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(Requests(Sequence()), 3);  // the block after the difference is never asked for
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(SerialSampleWindowTest, AShortReplyFailsTheOperationNotTheProgram) {
  Start("T24 2");  // 512 bytes: eight replies
  std::fill(DataBuffer, DataBuffer + 512, 0xEE);
  chip->shortReplyAfterSelect = 63;
  w->ReadClick();
  EXPECT_EQ(w->Msg->text().toStdString(), ShortReadText);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(Requests(Sequence()), 1);  // nothing after the short reply
  EXPECT_EQ(DataBuffer[0], 0xEE);      // nothing of it stored
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
  // The window goes on working.
  w->ReadClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Read OK");
}

TEST_F(SerialSampleWindowTest, The256ByteReplyReadOfTheKitFailsTheOperationOnAShortReply) {
  Start("T24 2");
  struct Walker : TTestSerialEeprom {
    using TFamilyWindow::Operation;
    using TFamilyWindow::WalkBlocks;
  };
  auto& walker = static_cast<Walker&>(static_cast<TTestSerialEeprom&>(*w));
  BlockWalk walk{MemoryRegion{0, 512}, 0, 511, 256, 256};
  int blocks = 0;
  walk.fetch = Reply256Read(*w);
  walk.visit = [&](long long, const unsigned char*, int) { return ++blocks > 0; };
  {
    Walker::Operation op(walker);
    ASSERT_TRUE(op);
    EXPECT_TRUE(walker.WalkBlocks(walk));
  }
  EXPECT_EQ(blocks, 2);
  const auto texts = vp->CommandTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "20"), 2) << vp->TraceText();
  blocks = 0;
  OpAbort = 0;
  vp->ClearTrace();
  {
    Walker::Operation op(walker);
    ASSERT_TRUE(op.PowerUp());
    vp->faults.shortReply = 255;
    EXPECT_FALSE(walker.WalkBlocks(walk));
  }
  EXPECT_EQ(blocks, 0);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w->Msg->text().toStdString(), ShortReadText);
}

TEST_F(SerialSampleWindowTest, RunIsATableOfBlankThenVerify) {
  new TMainForm;
  Start("T24 1");
  std::fill(chip->memory.begin(), chip->memory.end(), 0xFF);
  std::fill(DataBuffer, DataBuffer + 256, 0xFF);
  w->BlankBox->setChecked(true);
  w->VerifyBox->setChecked(true);
  w->RunClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Done");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  EXPECT_EQ(Requests(Sequence()), 8);
  // A chip that is not blank stops Run at Blank: Verify never reads.
  chip->memory[0x41] = 0x00;
  vp->ClearTrace();
  w->RunClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "0041: not blank (00)");
  EXPECT_EQ(Requests(Sequence()), 2);
  EXPECT_EQ(MainForm->Edit1->text(), "1");
}

TEST_F(SerialSampleWindowTest, ParametersAreValidatedBeforeAnythingIsSent) {
  for (const char* params : {"T24 1 pag=48", "T24 1 vcc=9000"}) {
    SetDeviceParams(params);
    SelectedDeviceIndex = 1;
    vp->ClearTrace();
    w->StartSession();
    EXPECT_EQ(w->CurrentRow(), -1) << params;
    EXPECT_TRUE(w->Msg->text().contains(QString(params).mid(6, 4))) << params << ": " << w->Msg->text().toStdString();
    w->ReadClick();
    UsbFlush();
    EXPECT_TRUE(vp->transfers.empty()) << params;
  }
  Start("T24 1 pag=16 vcc=3300");
  EXPECT_EQ(w->PageSize, 16);
  EXPECT_EQ(w->Vcc, 3300);
}

// The reason a start was refused stays the answer of every button, not a
// "no such row" for a row that exists; a start that passes forgets it.
TEST_F(SerialSampleWindowTest, ARefusedStartKeepsItsReasonForEveryButton) {
  SetDeviceParams("T24 1 pag=48");
  SelectedDeviceIndex = 1;
  w->StartSession();
  const std::string reason = w->Msg->text().toStdString();
  ASSERT_NE(reason.find("pag=48"), std::string::npos) << reason;
  for (void (TTestSerialEeprom::*click)() :
       {&TTestSerialEeprom::ReadClick, &TTestSerialEeprom::BlankClick, &TTestSerialEeprom::VerifyClick}) {
    w->Msg->setText("Info");
    (w.get()->*click)();
    EXPECT_EQ(w->Msg->text().toStdString(), reason);
  }
  Start("T24 1 pag=16");
  SelectedDeviceIndex = 9;
  w->StartSession();
  w->ReadClick();
  EXPECT_EQ(w->Msg->text().toStdString(), BadRowText(9).toStdString());
}

TEST_F(SerialSampleWindowTest, TheOptionFileIsWrittenAtCloseAndReadAtConstruction) {
  new TMainForm;
  MainForm->FileName = appDir + "/chip.bin";
  w->BlankBox->setChecked(false);
  w->VerifyBox->setChecked(true);
  w->OnClose();
  EXPECT_EQ(ReadFile(appDir + "/chip.fee"), "01");
  // A Windows-written file with a CR LF reads the same.
  WriteFile("chip.fee", "10\r\n");
  auto again = std::make_unique<TTestSerialEeprom>();
  EXPECT_TRUE(again->BlankBox->isChecked());
  EXPECT_FALSE(again->VerifyBox->isChecked());
}

TEST_F(SerialSampleWindowTest, RegisteredUnderAKeyItIsTheDispatchersWindowAndItsTextsAreChecked) {
  const FamilyFactories saved = SavedFamilyFactories();
  ASSERT_TRUE(RegisterFamilyWindow("P24C617", [] { return new TTestSerialEeprom; }));
  auto* window = dynamic_cast<TTestSerialEeprom*>(FamilyWindowFor("P24C617"));
  ASSERT_NE(window, nullptr);
  for (const FormatText& t : window->FormatTexts()) EXPECT_EQ(CheckFormatText(t.text, t.args), "") << t.name;
  RestoreFamilyFactories(saved);
  EXPECT_EQ(dynamic_cast<TTestSerialEeprom*>(FamilyWindowFor("P24C617")), nullptr);
}

}  // namespace
