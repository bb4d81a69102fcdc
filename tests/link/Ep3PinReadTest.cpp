/*
 * Checks how pin reads, port writes, bit shifts and byte queries go out over the link together
 * with any commands still queued. Each case compares the exact byte text of every write the box
 * received, with "|" joining commands sent in one write. The legacy methods are checked to send
 * and queue nothing.
 */
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "support/Fixture.h"

namespace {

using Writes = std::vector<std::string>;

class Ep3PinReadTest : public test::BurnixTest {};

TEST_F(Ep3PinReadTest, ReadPinSendsQueuedCommandsWithTheRequest) {
  auto& box = ConnectProgrammer(3900);
  Ep3->PinHigh(7);
  Ep3->SelectGndPin(20);
  Ep3->PinHigh(20);  // the ground wins over a driven level
  // The commands for pin 20 that are still queued travel in the same write as this first read
  // request.
  EXPECT_EQ(Ep3->ReadPin(7), 1);
  EXPECT_EQ(Ep3->ReadPin(20), 0);
  EXPECT_EQ(Ep3->ReadPin(8), 0);
  EXPECT_EQ(box.WriteTexts(),
            (Writes{"08 07", "0e 16 14 00", "09 14 | 08 14 | 17 07 | 07", "17 14 | 07", "17 08 | 07"}));
}

TEST_F(Ep3PinReadTest, QueuedPinReadsFillTheReplyInOrder) {
  auto& box = ConnectProgrammer(3500);
  Ep3->PinHigh(1);
  Ep3->PinLow(2);
  Ep3->PinHigh(3);
  // Three reads are queued behind the pin settings. One read of the reply flushes all of them in a
  // single write and yields one byte per read, in queue order.
  for (int pin = 1; pin <= 3; ++pin) UsbPut2(0x17, static_cast<unsigned char>(pin));
  UsbRead64(UsbReply);
  EXPECT_EQ(UsbReply[0], 1);
  EXPECT_EQ(UsbReply[1], 0);
  EXPECT_EQ(UsbReply[2], 1);
  EXPECT_EQ(box.writes, 1);
}

TEST_F(Ep3PinReadTest, ShiftsPortsAndQueries) {
  auto& box = ConnectProgrammer(3900);
  Ep3->WritePort(3, 0x5A);
  Ep3->ShiftOutBits(0xA5, 8);
  // For example, 300 is 0x12C, so the write carries 2c.
  Ep3->ShiftInBits(300);  // cut to its low byte
  EXPECT_EQ(Ep3->QueryByte(0x02), 0xFF);  // the port sample: nothing drives the port
  EXPECT_EQ(box.WriteTexts(), (Writes{"13 5a | 35 a5 08 | 36 2c | 02 | 07"}));
  EXPECT_EQ(box.ports[3], 0x5A);
}

TEST_F(Ep3PinReadTest, LegacyMethodsSendNothing) {
  auto& box = ConnectProgrammer(3900);
  Ep3->LegacyNop();
  Ep3->LegacyWriteByte(0x55);
  Ep3->LegacyDelay(1000);
  EXPECT_EQ(Ep3->LegacyReadByte(), 0);
  EXPECT_EQ(Ep3->LegacyCheck(1, 2), 1);
  UsbFlush();
  EXPECT_EQ(box.writes, 0);
  EXPECT_EQ(UsbCmdCount, 0);
}

}  // namespace
