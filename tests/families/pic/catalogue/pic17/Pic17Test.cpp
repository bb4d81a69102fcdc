// The PIC17C4x window (TP17c4x): its bus helpers' streams, the read and
// program loops, the configuration locations from the boxes, the ".c48"
// file, the start's refusals and round trips on the PIC17C4x chip model from
// a gpasm file (the user's road for the key is in UserRoadTest).
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <fstream>
#include <sstream>
#include <utility>

#include "app/MainForm.h"
#include "buffer/FileWin.h"
#include "buffer/IntelHex.h"
#include "families/pic/PicWindowSupport.h"
#include "families/pic/catalogue/pic17/Pic17c4x.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "platform/Modal.h"
#include "sim/pic/Pic17Chip.h"

namespace {

const char* const k44 = "P17C4X 1 fla=8192 pkg=40 pm=2";

std::string Pic17Fixture(const std::string& name) {
  std::ifstream in(std::string(BURNIX_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Pic17Test : public test::PicWindowTest {
 protected:
  void SetUp() override {
    PicWindowTest::SetUp();
    // The package picture each start shows, clicked away.
    platform::SetModalHandler([this](QDialog&) {
      ++pictures;
      return 1;
    });
  }
  void TearDown() override {
    platform::SetModalHandler(nullptr);
    PicWindowTest::TearDown();
  }
  int pictures = 0;
  std::shared_ptr<sim::Pic17Chip> Put(const std::string& name, void (*change)(sim::Pic17Part&) = nullptr) {
    sim::Pic17Part p;
    EXPECT_TRUE(sim::FindPic17Part(name, p)) << name;
    if (change) change(p);
    vp->ClearSocket();
    sim::InsertPic17(*vp, p);
    return std::dynamic_pointer_cast<sim::Pic17Chip>(vp->socket.front());
  }
  static std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
  static std::vector<QCheckBox*> Boxes(const TP17c4x& w) {
    return {w.CheckBox1, w.CheckBox2, w.CheckBox3, w.CheckBox4, w.CheckBox5, w.CheckBox6, w.CheckBox7, w.CheckBox8};
  }
};

TEST_F(Pic17Test, BusHelperStreams) {
  TP17c4x w;
  Start(w, k44);
  w.Pic17LoadAddress(0xFE0F);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"0a 12 84", "10 fe", "11 0f", "0a 12 83", "0a 12 03"}));
  vp->ClearTrace();
  w.Pic17ReadWord();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"0a 12 83", "0a 12 03", "02", "01", "0a 12 83", "0a 12 03", "0a 12 83",
                                               "0a 12 03"}));
}

// "fla=" 8192: 8192 words a Program, a flush every 128; Read fills the 16 KB
// image in 256 replies.
TEST_F(Pic17Test, ProgramAndReadLoopsCoverTheWholePart) {
  TP17c4x w;
  Start(w, k44);
  EXPECT_EQ(w.CodeLast(), 0x3FFF);
  auto chip = Put("pic17c44");
  for (int i = 0; i < 0x4000; ++i) DataBuffer[i] = static_cast<unsigned char>(i * 11 + (i >> 9));
  const int writesBefore = vp->writes;
  w.WriteClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  EXPECT_EQ(Count(Trace(), "0a 12 82"), 8192);
  EXPECT_EQ(chip->pulses, 8192);
  EXPECT_GE(vp->writes - writesBefore, 64);
  EXPECT_LE(vp->writes - writesBefore, 64 + 16);
  const std::vector<unsigned char> image(DataBuffer, DataBuffer + 0x4000);
  std::fill(DataBuffer, DataBuffer + 0x4000, 0);
  vp->ClearTrace();
  w.ReadToFileClick();
  EXPECT_EQ(Count(Trace(), "07"), 256);
  EXPECT_EQ(std::vector<unsigned char>(DataBuffer, DataBuffer + 0x4000), image);
  EXPECT_EQ(Text(w.Msg), "OK");
  EXPECT_EQ(OpAbort, 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(Pic17Test, GpasmFileRoundTripAndBitsThatWouldSet) {
  TP17c4x w;
  Start(w, k44);
  auto chip = Put("pic17c44");
  std::fill(DataBuffer, DataBuffer + 0x20000, 0xFF);
  const std::string hex = Pic17Fixture("pic17c44_count.hex");
  ASSERT_EQ(ParseIntelHex(hex.data(), hex.size(), 0).status, HexReadStatus::Ok);
  EXPECT_EQ(DataBuffer[1], 0xC1);  // goto 0x100, word 0 low byte first
  w.BlankClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  w.WriteClick();
  w.VerifyClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  EXPECT_EQ(chip->code[0], 0xC100);
  EXPECT_EQ(chip->code[0x1FF0], 0xB601);
  const std::vector<unsigned char> image(DataBuffer, DataBuffer + 0x4000);
  std::fill(DataBuffer, DataBuffer + 0x4000, 0);
  w.ReadToFileClick();
  EXPECT_EQ(std::vector<unsigned char>(DataBuffer, DataBuffer + 0x4000), image);
  // The __CONFIG word gpasm puts at 0x1FC00 lies outside the chip's image: not read.
  w.BlankClick();
  EXPECT_EQ(Text(w.Msg), "Error!");
  EXPECT_EQ(OpAbort, 1);
  DataBuffer[0x200] = 0xFF;  // movlw 0x5A becomes 0x..FF: a bit that would set
  w.WriteClick();
  w.VerifyClick();
  EXPECT_EQ(Text(w.Msg), "Error!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(Text(w.Edit6), "0200");
}

// The chip takes a pulse of its width at least: a stream whose pulse is
// shorter leaves it blank.
TEST_F(Pic17Test, AShortPulseProgramsNothing) {
  TP17c4x w;
  Start(w, k44);
  auto chip = Put("pic17c44", [](sim::Pic17Part& p) { p.pulseUs = 1500; });
  std::fill(DataBuffer, DataBuffer + 0x4000, 0x00);
  w.WriteClick();
  EXPECT_EQ(chip->pulses, 0);
  EXPECT_EQ(chip->shortPulses, 8192);
  w.VerifyClick();
  EXPECT_EQ(Text(w.Msg), "Error!");
}

TEST_F(Pic17Test, ConfigProgramsTheTickedLocationsOnly) {
  TP17c4x w;
  Start(w, k44);
  auto chip = Put("pic17c44");
  for (QCheckBox* b : Boxes(w)) b->setChecked(false);
  w.CheckBox8->setChecked(true);
  w.WtConfigClick();
  EXPECT_EQ(Text(w.Msg), "OK");
  const auto t = Trace();
  EXPECT_EQ(Count(t, "0a 12 82"), 1);
  EXPECT_EQ(chip->config, 0x7FFF);  // PM2 at 0xFE0F
  // The "-" box has no location; FOSC0 and PM1 program 0xFE00 and 0xFE06.
  w.CheckBox8->setChecked(false);
  w.CheckBox6->setChecked(true);
  w.CheckBox1->setChecked(true);
  w.CheckBox7->setChecked(true);
  w.WtConfigClick();
  EXPECT_EQ(chip->config, 0x7FBE);
  // Read CFG: bits 6-0 from the byte read at 0xFE00, bit 7 from 0xFE08's.
  chip->config = 0x805A;
  w.RdConfigClick();
  EXPECT_EQ(Text(w.Msg), "Config:da");
  EXPECT_TRUE(w.CheckBox6->isChecked());  // the boxes stay as they were
  EXPECT_EQ(w.ConfigBytes[0], 0x5A);
  EXPECT_EQ(w.ConfigBytes[16], 0x80);
}

TEST_F(Pic17Test, StartAndItsRefusals) {
  new TMainForm;
  struct Case {
    const char* entry;
    bool accepted;
    std::vector<std::string> boxes;
    const char* message;  // nullptr: not looked at
  } cases[] = {
      {k44, true, {}, ""},
      {"P17C4X 1 fla=8192 pkg=0 pm=2", false, {"Bad Package! "}, nullptr},
      {"P17C4X 1 fla=8192 pkg=33 pm=2", false, {}, nullptr},
      {"P17C4X 1 fla=8192 pkg=40 pm=9", false, {}, "pm=9: no contact mask of that number!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    TP17c4x w;
    dialogs.Clear();
    Start(w, c.entry);
    EXPECT_EQ(w.CurrentRow() >= 0, c.accepted);
    EXPECT_EQ(dialogs.Texts(), c.boxes);
    if (c.message) { EXPECT_EQ(Text(w.Msg), c.message); }
  }
  TP17c4x w;
  pictures = 0;
  Start(w, k44);
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(MainForm->Label2->text().toStdString(), k44);
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/pic17dip40.bit");
  EXPECT_FALSE(w.Image1->isHidden());
  EXPECT_EQ(vp->VppMv(), 12700);
  EXPECT_EQ(w.Row().VppPin, 12);
  Start(w, "P17C4X 1 fla=8192 pkg=44 pm=0");
  EXPECT_TRUE(w.Image1->isHidden());
  EXPECT_EQ(w.Row().VccPin, 42);
}

// The form's own picture of the DIP40 comes from the folder of the model's
// socket, as the placement pictures do; the 44-pin packages hide it.
TEST_F(Pic17Test, TheFormShowsItsDip40PictureAsTheSocketIsTurned) {
  const std::pair<int, const char*> cases[] = {{3900, "Place/"}, {3300, "Place2/"}};
  for (const auto& [model, folder] : cases) {
    SCOPED_TRACE(model);
    ConnectProgrammer(model);
    TP17c4x w;
    Start(w, k44);
    ASSERT_FALSE(w.Image1->isHidden());
    const QImage file(QString::fromStdString(appDir + folder + "pic17c4x.bmp"));
    ASSERT_FALSE(file.isNull());
    EXPECT_EQ(w.Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
              file.convertToFormat(QImage::Format_RGB32));
    Start(w, "P17C4X 1 fla=8192 pkg=44 pm=0");
    EXPECT_TRUE(w.Image1->isHidden());
  }
}

// The placement window shows the PIC17C4x in the socket for the DIP40, from
// the folder of the model's socket.
TEST_F(Pic17Test, ThePlacementWindowShowsThePic17c4x) {
  QImage shown;
  platform::SetModalHandler([&shown](QDialog& d) {
    if (auto* place = qobject_cast<TPlace1*>(&d)) shown = place->Image1->Picture.copy();
    return 1;
  });
  const std::pair<int, const char*> cases[] = {{3900, "Place/"}, {3300, "Place2/"}};
  for (const auto& [model, folder] : cases) {
    SCOPED_TRACE(model);
    ConnectProgrammer(model);
    TP17c4x w;
    shown = QImage();
    Start(w, k44);
    ASSERT_FALSE(shown.isNull()) << "no placement picture";
    const QImage file(QString::fromStdString(appDir + folder + "pic17c4x.bmp"));
    ASSERT_FALSE(file.isNull());
    EXPECT_TRUE(shown.convertToFormat(QImage::Format_RGB32) == file.convertToFormat(QImage::Format_RGB32))
        << "the placement window does not show " << folder << "pic17c4x.bmp";
  }
}

TEST_F(Pic17Test, OptionFileOfTheEightBoxes) {
  struct Case {
    std::string file;
    std::vector<bool> ticked;
  } cases[] = {
      {std::string("P17c4x\n") + std::string("\x01\x00\x00\x00\x00\x00\x00\x01", 8),
       {true, false, false, false, false, false, false, true}},
      // A file cut short sets the boxes it holds; the others keep their state
      // (unticked at design): Config would burn the one-time locations of
      // ticked ones.
      {std::string("P17c4x\n\x01\x01"), {true, true, false, false, false, false, false, false}},
      {std::string("P18cxxx\n") + std::string(8, '\x01'), {false, false, false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    WriteFile("noname.c48", c.file);
    TP17c4x w;
    std::vector<bool> ticked;
    for (QCheckBox* b : Boxes(w)) ticked.push_back(b->isChecked());
    EXPECT_EQ(ticked, c.ticked);
  }
  TP17c4x w;
  for (QCheckBox* b : Boxes(w)) b->setChecked(false);
  w.CheckBox2->setChecked(true);
  w.OnClose();
  EXPECT_EQ(ReadFile(appDir + "noname.c48"), std::string("P17c4x\r\n") + std::string("\x00\x01\x00\x00\x00\x00\x00\x00", 8));
}

TEST_F(Pic17Test, RunDoesEveryTickedStep) {
  TP17c4x w;
  Start(w, k44);
  auto chip = Put("pic17c44");
  for (int i = 0; i < 0x4000; ++i) DataBuffer[i] = static_cast<unsigned char>(i * 3);
  for (QCheckBox* b : Boxes(w)) b->setChecked(false);
  w.CheckBox3->setChecked(true);
  w.Button1Click();
  EXPECT_EQ(Text(w.Msg), "Achieved");
  EXPECT_EQ(chip->code[5], 30 | 33 << 8);
  EXPECT_EQ(chip->config, 0xFFFB);
}

TEST_F(Pic17Test, AutoRunWaitsForEachChip) {
  TP17c4x w;
  Start(w, k44);
  auto chip = Put("pic17c44");
  for (int i = 0; i < 0x4000; ++i) DataBuffer[i] = static_cast<unsigned char>(i * 5);
  for (QCheckBox* b : Boxes(w)) b->setChecked(false);
  settings.autoRun = true;
  settings.answers = {1, 0};
  w.Button1Click();
  settings.autoRun = false;
  EXPECT_EQ(settings.waits, 2);
  EXPECT_EQ(settings.waitGndPin, 30);
  EXPECT_EQ(settings.waitMask, 0xFFFFFFFFFFull);
  EXPECT_EQ(Text(w.Msg), "Achieved");
  EXPECT_EQ(chip->code[1], 10 | 15 << 8);
}

}  // namespace
