// TPW27x on the virtual programmer: its start, its erase at 14 V on VPP and
// A9, its one-pulse-per-byte program, and an erase -> program -> verify ->
// read round trip on a W27E512.
#include <QLineEdit>
#include <algorithm>
#include <random>

#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/memory/parallel/eprom/Pw27.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "link/LinkGlobals.h"

namespace {

constexpr int kW27e512 = 1;

class PW27Test : public test::ParallelWindowTest {
 protected:
  void SetUp() override {
    ParallelWindowTest::SetUp();
    w = std::make_unique<TPW27x>();
  }
  void TearDown() override {
    w.reset();
    ParallelWindowTest::TearDown();
  }
  std::unique_ptr<TPW27x> w;
};

TEST_F(PW27Test, TheDispatcherFindsTheWindowByItsKey) {
  ASSERT_NE(dynamic_cast<TPW27x*>(FamilyWindowFor("PW27")), nullptr);
  DestroyFamilyWindows();
}

TEST_F(PW27Test, EraseRaisesVppTo14VForOnePulseAndReturnsTo12V) {
  Start(*w, "PW27 1");
  EXPECT_EQ(w->Edit3->text().toStdString(), "10000");
  auto chip = test::InsertEprom(*vp, *w, 12000, 14000);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w->EraseClick();
  const auto all = vp->CommandTexts();
  // VPP 14 V, on the VPP pin then on A9; the pulse on PGM (CE# of the W27E512).
  const std::vector<std::string> pulse = {"0e 12 8c 00", "1b", "0e 14 1c 00", "0e 14 1e 00", "09 1a", "1c", "08 1a"};
  EXPECT_NE(std::search(all.begin(), all.end(), pulse.begin(), pulse.end()), all.end()) << vp->TraceText();
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
  EXPECT_EQ(chip->cells[0x1234], 0xFF);
  EXPECT_EQ(vp->VppMv(), 12000);
  EXPECT_EQ(vp->VppPin(), 0);
}

TEST_F(PW27Test, EraseProgramVerifyReadRoundTrip) {
  Start(*w, "PW27 " + std::to_string(kW27e512));
  auto chip = test::InsertEprom(*vp, *w, 12000, 14000);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x5A);
  std::mt19937 random(3);
  std::vector<unsigned char> image(0x10000);
  for (auto& b : image) b = static_cast<unsigned char>(random());
  std::copy(image.begin(), image.end(), DataBuffer);
  vp->KeepHistory(false);
  w->Button1Click();
  EXPECT_EQ(w->Message->text().toStdString(), "All right");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  // One 100 us pulse per byte.
  EXPECT_EQ(chip->pulseUs.front(), 100);
  EXPECT_EQ(chip->programmed, 0x10000);
  std::fill(DataBuffer, DataBuffer + 0x10000, 0);
  w->ReadClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
}

}  // namespace
