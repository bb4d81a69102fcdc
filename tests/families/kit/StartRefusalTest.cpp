// A start without a programmer refuses before anything is queued for it: no
// pin commands wait in the buffer for the next operation to send, and a
// window whose start runs with no programmer object at all does not touch it.
#include <QLineEdit>
#include <functional>
#include <memory>

#include "families/memory/parallel/DsRamx.h"
#include "families/memory/parallel/gen2/Mx29x161x.h"
#include "families/memory/parallel/eprom/P27.h"
#include "families/memory/parallel/eprom/Pw27.h"
#include "families/pic/catalogue/calibration/P16f882.h"
#include "families/pic/catalogue/Pic16cxxx.h"
#include "families/pic/catalogue/Pic16f.h"
#include "families/pic/PicWindowSupport.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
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
