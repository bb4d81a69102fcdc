// The page-write flash model: a page written when its load window closes,
// the bytes of the page that were not loaded lost, software data protection,
// and the boot-block JEDEC variant.
#include "families/memory/parallel/JedecCommands.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "sim/memory/ParallelMemory.h"
#include "sim/SocketChips.h"
#include "protocol/CommandBytes.h"
#include "support/Fixture.h"

namespace {

class PageWriteFlashTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    ConnectProgrammer(3900);
    sim::InstallBaseBitstream(*vp);
    chip = std::make_shared<sim::PageWriteFlash>(sim::Jedec32PinMap(), 0x20000, 128);
    vp->Insert(chip);
    Ep3->SelectGndPin(20);
    Ep3->SetVcc(5000);
    Ep3->SelectVccPin(36);
  }
  void Address(int a) {
    a |= static_cast<int>(0xFFFE0000u);
    Ep3->WritePort(1, BitReverseTable[a & 0xFF]);
    const int pins[] = {31, 30, 27, 29, 8, 32, 33, 7, 6, 34, 5};
    for (int bit = 0; bit < 11; ++bit) SetPin((a >> (8 + bit)) & 1, pins[bit]);
    Ep3->PinHigh(35);
  }
  // The reload the SDP sequences send: n bytes from address 0 by strobes.
  void Reload(int n, unsigned char value) {
    Ep3->PinHigh(28);
    Ep3->PinLow(26);
    Address(0);
    for (int i = 0; i < n; ++i) {
      Ep3->WritePort(2, value);
      UsbPut1(BaseBits::WriteStrobe);
      UsbPut1(BaseBits::AddressStep);
    }
    Ep3->PinHigh(26);
    Ep3->Pause10ms();
    UsbFlush();
  }
  std::shared_ptr<sim::PageWriteFlash> chip;
};

TEST_F(PageWriteFlashTest, BytesOfThePageThatAreNotLoadedAreLost) {
  std::fill(chip->cells.begin(), chip->cells.begin() + 256, 0x11);
  Ep3->PinHigh(28);
  jedec::SdpOff();
  Reload(127, 0x22);  // one byte short of the page
  EXPECT_FALSE(chip->sdp);
  EXPECT_EQ(chip->cells[0], 0x22);
  EXPECT_EQ(chip->cells[126], 0x22);
  EXPECT_EQ(chip->cells[127], 0xFF);  // lost
  EXPECT_EQ(chip->cells[128], 0x11);  // the next page is untouched
}

TEST_F(PageWriteFlashTest, Page0SurvivesSdpOffThenOnWhenReloadedWhole) {
  for (int i = 0; i < 128; ++i) chip->cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  Ep3->PinHigh(28);
  jedec::SdpOff();
  // A whole page of the bytes it held: byte i is i.
  Ep3->PinLow(26);
  Address(0);
  for (int i = 0; i < 128; ++i) {
    Ep3->WritePort(2, i);
    UsbPut1(BaseBits::WriteStrobe);
    UsbPut1(BaseBits::AddressStep);
  }
  Ep3->PinHigh(26);
  Ep3->Pause10ms();
  jedec::SdpOn();
  Ep3->PinLow(26);
  Address(0);
  for (int i = 0; i < 128; ++i) {
    Ep3->WritePort(2, i);
    UsbPut1(BaseBits::WriteStrobe);
    UsbPut1(BaseBits::AddressStep);
  }
  Ep3->PinHigh(26);
  Ep3->Pause10ms();
  UsbFlush();
  EXPECT_TRUE(chip->sdp);
  EXPECT_EQ(chip->pagesWritten, 2);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(chip->cells[static_cast<std::size_t>(i)], i) << i;
}

TEST_F(PageWriteFlashTest, WhileProtectedAPageNeedsTheSdpWriteCommand) {
  chip->sdp = true;
  Reload(128, 0x33);
  EXPECT_EQ(chip->refusedPages, 1);
  EXPECT_EQ(chip->cells[0], 0xFF);
  jedec::SdpOn();
  Reload(128, 0x33);
  EXPECT_EQ(chip->cells[0], 0x33);
  EXPECT_EQ(chip->cells[127], 0x33);
}

TEST_F(PageWriteFlashTest, PageLoadsWhileWeIsHeldLowCloseWhenItRises) {
  Ep3->PinHigh(26);
  Ep3->PinHigh(28);
  Address(0x100);
  Ep3->PinLow(35);
  for (int k = 0; k < 128; ++k) UsbPut2(BaseBits::PageLoad, static_cast<unsigned char>(k));
  Ep3->Pause10ms();  // WE# still low: the page stays open
  UsbFlush();
  EXPECT_EQ(chip->pagesWritten, 0);
  Ep3->PinHigh(35);
  Ep3->Pause10ms();
  UsbFlush();
  EXPECT_EQ(chip->pagesWritten, 1);
  EXPECT_EQ(chip->cells[0x100], 0);
  EXPECT_EQ(chip->cells[0x17F], 127);
}

TEST_F(PageWriteFlashTest, ChipEraseCommand) {
  chip->cells[0x1234] = 0;
  Ep3->PinHigh(28);
  jedec::ChipErase();
  Ep3->Pause100ms();
  UsbFlush();
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->cells[0x1234], 0xFF);
}

TEST_F(PageWriteFlashTest, SocketNamesPlaceThePageWriteAndBootBlockChips) {
  for (const char* name : {"29c256", "29c010", "29ee010", "w29c020", "em29sf002", "29f002t", "29f004b"}) {
    vp->ClearSocket();
    ASSERT_TRUE(sim::InsertSocketChip(*vp, name)) << name;
    bool found = false;
    for (const auto& m : vp->socket) found = found || dynamic_cast<sim::ParallelMemory*>(m.get()) != nullptr;
    EXPECT_TRUE(found) << name;
  }
}

// The boot sector of a 29F002T refuses program and erase until 12 V sits on
// device pin 1.
TEST_F(PageWriteFlashTest, BootBlockSectorRefusesWritesUntilUnprotected) {
  vp->ClearSocket();
  auto boot = sim::MakeBootBlockFlash(sim::Jedec32PinMap(), 0x40000, true);
  vp->Insert(boot);
  std::fill(boot->cells.begin(), boot->cells.end(), 0x00);
  Ep3->PinLow(26);
  Ep3->PinHigh(28);
  jedec::ChipErase();
  UsbFlush();
  EXPECT_EQ(boot->cells[0x3C000], 0x00);  // boot sector kept
  EXPECT_EQ(boot->cells[0x3BFFF], 0xFF);
  Ep3->SetVpp(12000);
  Ep3->SelectVppPin(5);
  jedec::ChipErase();
  UsbFlush();
  EXPECT_EQ(boot->cells[0x3C000], 0xFF);
}

}  // namespace
