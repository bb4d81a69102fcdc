// Starts that refuse. One without a programmer refuses before anything is
// queued for it: no pin commands wait in the buffer for the next operation
// to send, and a window whose start runs with no programmer object at all
// does not touch it. One whose entry gives a level the programmer cannot be
// set to refuses before that level goes out.
#include <QDialog>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "families/memory/parallel/Amd29f040.h"
#include "families/memory/parallel/DsRamx.h"
#include "families/memory/parallel/eprom/P27.h"
#include "families/memory/parallel/eprom/Pw27.h"
#include "families/memory/parallel/gen2/F640.h"
#include "families/memory/parallel/gen2/Mx29x161x.h"
#include "families/pic/PicWindowSupport.h"
#include "families/pic/catalogue/Pic16cxxx.h"
#include "families/pic/catalogue/Pic16f.h"
#include "families/pic/catalogue/calibration/P16f630.h"
#include "families/pic/catalogue/calibration/P16f882.h"
#include "families/pic/pic12/P16f50x.h"
#include "families/pic/pic12/P16f5x.h"
#include "families/pic/pic16c5x/P16c54.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "platform/Modal.h"
#include "support/ParamName.h"

namespace {

struct RefusalCase {
  const char* name;
  const char* entry;
  std::function<std::unique_ptr<TFamilyWindow>()> make;
};
std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.name; }

class StartRefusalTest : public test::PicWindowTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StartRefusalTest, NothingIsQueuedBeforeTheRefusal) {
  const RefusalCase& c = GetParam();
  std::unique_ptr<TFamilyWindow> w = c.make();
  Choose(c.entry);
  UsbFlush();
  vp->ClearTrace();
  Ep3->Connected = 0;
  w->StartSession();
  EXPECT_EQ(UsbCmdCount, 0);
  UsbFlush();
  EXPECT_TRUE(vp->transfers.empty());
  EXPECT_EQ(w->CurrentRow(), -1);
}

// A level the programmer's byte cannot hold ("vcc=330040" would go out as
// 22.8 V) is refused at start, naming the key, in the windows that take a
// level by a rule of their own as in those that take it in a range; no
// supply command carries the wrapped level.
struct LevelCase {
  const char* name;
  const char* entry;
  const char* given;  // "key=value" as the refusal names it
  int control;        // the level control the value would go out with
  std::function<std::unique_ptr<TFamilyWindow>()> make;
};
std::ostream& operator<<(std::ostream& os, const LevelCase& c) { return os << c.name; }

class LevelTest : public test::PicWindowTest {
 protected:
  void SetUp() override {
    PicWindowTest::SetUp();
    // The placement picture some starts show, clicked away.
    platform::SetModalHandler([](QDialog&) { return 1; });
  }
};

class LevelAboveTheByteTest : public LevelTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelAboveTheByteTest, IsRefusedAtStartNamingTheKey) {
  const LevelCase& c = GetParam();
  std::unique_ptr<TFamilyWindow> w = c.make();
  Choose(c.entry);
  vp->ClearTrace();
  w->StartSession();
  UsbFlush();
  EXPECT_EQ(w->CurrentRow(), -1);
  EXPECT_NE(w->Msg->text().toStdString().find(c.given), std::string::npos) << w->Msg->text().toStdString();
  const int given = std::atoi(std::strchr(c.given, '=') + 1);
  char wrapped[16];
  std::snprintf(wrapped, sizeof wrapped, "0e %02x %02x 00", c.control, (given / 100) & 0xFF);
  for (const std::string& t : vp->CommandTexts()) EXPECT_NE(t, wrapped);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LevelAboveTheByteTest,
    ::testing::Values(
        LevelCase{"P16f50x", "PIC16F5XX 2 fla=1024 dly=2 cfg=0 pkg=14 vcc=330040", "vcc=330040", 0x13,
                  [] { return std::make_unique<TP16f50x1>(); }},
        LevelCase{"P16f5x", "PIC16F5X 1 fla=512 dly=2 pkg=18 vcc=330040", "vcc=330040", 0x13,
                  [] { return std::make_unique<TP16f5x>(); }},
        LevelCase{"P16f882", "PIC16F882 7 fla=8192 ee=256 cfg=0 pkg=28 vcc=330040", "vcc=330040", 0x13,
                  [] { return std::make_unique<TP16f882n>(); }},
        LevelCase{"P16f630", "PIC16F630 1 fla=1024 ee=128 dly=3 cfg=0 pkg=14 vcc=330040", "vcc=330040", 0x13,
                  [] { return std::make_unique<TP16f630x>(); }},
        LevelCase{"P16c54Vcc", "P16C54 1 vcc=330040", "vcc=330040", 0x13, [] { return std::make_unique<TP16c54x>(); }},
        LevelCase{"P16c54Vpp", "P16C54 1 vpp=130040", "vpp=130040", 0x12, [] { return std::make_unique<TP16c54x>(); }},
        LevelCase{"F640Vpv", "F640 1 mem=4 vcc=3300 dly=40 oth=4 vpv=330040", "vpv=330040", 0x12,
                  [] { return std::make_unique<TF640x>(); }},
        LevelCase{"Amd29f040InRange", "AMD29f040 5 vcc=330040", "vcc=330040", 0x13,
                  [] { return std::make_unique<TAMD29f040x>(); }}),
    test::ParamName());

// The highest level the byte holds is taken as it is.
TEST_F(LevelTest, TheHighestLevelTheByteHoldsIsTaken) {
  TP16f630x w;
  Choose("PIC16F630 1 fla=1024 ee=128 dly=3 cfg=0 pkg=14 vcc=25500");
  vp->ClearTrace();
  w.StartSession();
  UsbFlush();
  EXPECT_GE(w.CurrentRow(), 0) << w.Msg->text().toStdString();
  EXPECT_EQ(vp->VccMv(), 25500);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, StartRefusalTest,
    ::testing::Values(RefusalCase{"P27x", "P27 3", [] { return std::make_unique<TP27x>(); }},
                      RefusalCase{"PW27x", "PW27 1", [] { return std::make_unique<TPW27x>(); }},
                      RefusalCase{"Mx29x161x1", "MX29X161 1", [] { return std::make_unique<TMx29x161x1>(); }},
                      RefusalCase{"DsRAM", "DSRAM 1", [] { return std::make_unique<TDsRAM>(); }},
                      RefusalCase{"P16cxxx1", "P16CXXX 7 fla=1024 cfg=2 pkg=18",
                                  [] { return std::make_unique<TP16cxxx1>(); }},
                      RefusalCase{"P16fx", "P16FX 1 fla=2048", [] { return std::make_unique<TP16fx>(); }},
                      RefusalCase{"P16f882n", "P16F882 1 fla=2048 ee=128",
                                  [] { return std::make_unique<TP16f882n>(); }}),
    test::ParamName());

}  // namespace
