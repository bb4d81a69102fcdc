// The serial-memory frame's engine transport as a window of the SPI family
// would use it: set-up, chip select on line 4, bytes out, the block read.
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>

#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "families/kit/DeviceTable.h"
#include "families/memory/serial/SerialMemoryFrame.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "support/Fixture.h"

namespace {

// A window on the frame that reads a 128-byte chip through the engine.
class TTestEngineWindow : public TSerialMemoryFrame {
 public:
  TTestEngineWindow() {
    OwnBitstream = "p93cxxx.bit";  // a stand-in that carries the engine
    Start.engine = StartOptions::Engine::First;
    Start.supplies = StartOptions::Supplies::AtEnd;
  }
  struct Row {
    const char* Name = "";
    int Size = 0;
  };
  DeviceTable<Row, 4> Devices;
  void InitDeviceTable() override { Devices.Fill(std::array<Row, 2>{{{"Exit", 0}, {"1: T128", 128}}}); }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  bool EnterProgramMode() override {
    Ep3->SelectVccPin(24);
    return true;
  }
  void ReadRom() override {
    Operation op(*this);
    if (!BeginOperation(op, Texts.readStart)) return;
    EngineSelect();
    EngineOut(0x03);
    EngineOut(0x00);
    if (!EngineReadBlocks({.size = Devices[CurrentRow()].Size})) return;
    EngineDeselect();
    PowerDown();
    op.Done(Texts.readDone);
  }
  void VerifyClick() override {}
  void WriteClick() override {}
  QString RowName() const override { return Devices[CurrentRow()].Name; }
  long long BufferLast() const override { return Devices[CurrentRow()].Size - 1; }
  RunTable RunItems() override { return {}; }
};

class SerialMemoryFrameTest : public test::BurnixTest {};

TEST_F(SerialMemoryFrameTest, EngineStartAndBlockRead) {
  UseShippedData();
  ConnectProgrammer(3900);
  vp->UseDesign("at25spi");  // the engine's bitstream is in from an earlier start
  TTestEngineWindow w;
  SetDeviceParams("T 1");
  SelectedDeviceIndex = 1;
  SelectedDeviceName = "T128";
  w.StartSession();
  UsbFlush();
  auto t = vp->CommandTexts();
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[0], "4a 08");
  EXPECT_EQ(t[1], "4b 08");
  EXPECT_EQ(w.Edit7->text().toStdString(), "T128");
  vp->ClearTrace();
  std::fill(DataBuffer, DataBuffer + 200, 0x00);
  w.ReadRom();
  t = vp->CommandTexts();
  EXPECT_EQ(std::count(t.begin(), t.end(), "39"), 128);
  EXPECT_EQ(std::count(t.begin(), t.end(), "07"), 1 + 2) << "the current check, then one reply per 64 bytes";
  const auto select = std::find(t.begin(), t.end(), "0a 12 04");
  ASSERT_NE(select, t.end());
  EXPECT_EQ(*(select + 1), "38 03");
  EXPECT_NE(std::find(t.begin(), t.end(), "0a 12 84"), t.end()) << "deselected at the end";
  EXPECT_EQ(DataBuffer[127], 0xFF) << "an empty socket streams the idle byte";
  EXPECT_EQ(DataBuffer[128], 0x00);
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  EXPECT_EQ(vp->unknownCount, 0);
}

}  // namespace
