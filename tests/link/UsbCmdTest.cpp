/*
 * Tests the USB command queue. UsbPut1 to UsbPut4 append commands of one to four bytes to the
 * global UsbCmdBuffer at UsbCmdCount. They insert zero filler so that no command crosses a 64-byte
 * packet, and an append that no longer fits ends the program with "usb buffer fill!". UsbFlush
 * sends the whole queue in one write and resets the count even when the write fails. Reads send
 * the queue with a reply request. A lost or short reply fails the operation through OpAbort
 * instead of ending the program, while the Try reads just return false.
 */
#include <algorithm>
#include <cstring>
#include <random>

#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

class UsbCmdTest : public test::BurnixTest {};

struct FillerCase {
  int k;       // command length
  int start;   // UsbCmdCount before the append
  int zeros;   // filler bytes expected
};

std::ostream& operator<<(std::ostream& os, const FillerCase& c) {
  return os << "UsbPut" << c.k << " at " << c.start;
}

class UsbCmdFillerTest : public test::BurnixTest, public ::testing::WithParamInterface<FillerCase> {};

// Every command's bytes count up from 0xA1, so the check can find each byte by its offset after
// any filler.
void Put(int k) {
  switch (k) {
    case 1: UsbPut1(0xA1); break;
    case 2: UsbPut2(0xA1, 0xA2); break;
    case 3: UsbPut3(0xA1, 0xA2, 0xA3); break;
    case 4: UsbPut4(0xA1, 0xA2, 0xA3, 0xA4); break;
  }
}

TEST_P(UsbCmdFillerTest, CommandStaysInOnePacket) {
  const FillerCase c = GetParam();
  // Filling the buffer with 0xEE keeps untouched bytes distinct from the zero filler.
  std::memset(UsbCmdBuffer, 0xEE, sizeof UsbCmdBuffer);
  UsbCmdCount = c.start;
  Put(c.k);
  for (int i = 0; i < c.zeros; ++i) EXPECT_EQ(UsbCmdBuffer[c.start + i], 0) << "filler at " << c.start + i;
  const int at = c.start + c.zeros;
  for (int i = 0; i < c.k; ++i) EXPECT_EQ(UsbCmdBuffer[at + i], 0xA1 + i);
  EXPECT_EQ(UsbCmdCount, at + c.k);
  // Traced cases: 3 bytes at 62 get fillers at 62 and 63 and land at 64 to 66, and 2 bytes at 127
  // get one filler and land at 128. The last three cases end exactly at 65536, the count the
  // full-buffer tests treat as full.
  EXPECT_EQ(at / 64, (at + c.k - 1) / 64) << "command straddles a packet";
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsbCmdFillerTest,
    ::testing::Values(FillerCase{1, 63, 0}, FillerCase{2, 62, 0}, FillerCase{2, 63, 1}, FillerCase{3, 61, 0},
                      FillerCase{3, 62, 2}, FillerCase{3, 63, 1}, FillerCase{4, 60, 0}, FillerCase{4, 61, 3},
                      FillerCase{4, 62, 2}, FillerCase{4, 63, 1}, FillerCase{4, 64, 0}, FillerCase{2, 127, 1},
                      FillerCase{4, 65532, 0}, FillerCase{2, 65534, 0}, FillerCase{1, 65535, 0}), test::ParamName());

struct OverflowCase {
  int k;
  // Every start makes the command overrun the buffer, either directly or after its fillers; 4
  // bytes at 65533, for example, needs 3 fillers to reach 65536.
  int start;
};

std::ostream& operator<<(std::ostream& os, const OverflowCase& c) {
  return os << "UsbPut" << c.k << " at " << c.start;
}

class UsbCmdOverflowTest : public test::BurnixTest, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(UsbCmdOverflowTest, EndsTheProgramAndWritesNothingBeyond) {
  const OverflowCase c = GetParam();
  std::memset(UsbCmdBuffer, 0xEE, sizeof UsbCmdBuffer);
  UsbCmdCount = c.start;
  EXPECT_PROGRAM_ENDS(Put(c.k), 1);
  EXPECT_EQ(dialogs.LastText(), "usb buffer fill!");
  // Only fillers may have gone in; the command itself went nowhere, and the
  // count never points past the buffer (a write there would have come first).
  EXPECT_LE(UsbCmdCount, UsbCmdBufferSize);
  // Starts at 65536 are clamped to the buffer size, so the byte scan below never begins past the
  // buffer.
  EXPECT_GE(UsbCmdCount, std::min(c.start, UsbCmdBufferSize));
  for (int i = std::min(c.start, UsbCmdBufferSize); i < UsbCmdBufferSize; ++i) {
    const int expected = i < UsbCmdCount ? 0 : 0xEE;  // a filler, or untouched
    EXPECT_EQ(UsbCmdBuffer[i], expected) << "at " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UsbCmdOverflowTest,
                         ::testing::Values(OverflowCase{4, 65533}, OverflowCase{4, 65534}, OverflowCase{4, 65535},
                                           OverflowCase{3, 65534}, OverflowCase{3, 65535}, OverflowCase{2, 65535},
                                           OverflowCase{1, 65536}, OverflowCase{2, 65536}, OverflowCase{4, 65536}), test::ParamName());

TEST_F(UsbCmdTest, FullBufferIsNotFlushedAndTheNextAppendEnds) {
  auto& box = Attach();
  UsbCmdCount = 65536;
  // A count of 65536 is not flushed: the box sees no write and the count stays where it was.
  UsbFlush();
  EXPECT_EQ(box.writes, 0);
  EXPECT_EQ(UsbCmdCount, 65536);
  EXPECT_PROGRAM_ENDS(UsbPut1(0x19), 1);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"usb buffer fill!"});
}

TEST_F(UsbCmdTest, ReadWithAFullBufferEnds) {
  Attach();
  UsbCmdCount = 65536;
  // A read must still append its reply request, so on a full buffer it ends the program just as an
  // append does.
  EXPECT_PROGRAM_ENDS(UsbRead64(UsbReply), 1);
  EXPECT_EQ(dialogs.LastText(), "usb buffer fill!");
}

TEST_F(UsbCmdTest, EmptyFlushSendsNothing) {
  auto& box = Attach();
  UsbFlush();
  EXPECT_TRUE(box.transfers.empty());
}

TEST_F(UsbCmdTest, FlushSendsEverythingInOneWriteAndResets) {
  auto& box = Attach();
  for (int i = 0; i < 100; ++i) UsbPut4(0x0E, 0x18, static_cast<unsigned char>(i), 0);
  // 100 four-byte commands fill each 64-byte packet exactly, so there is no filler and the single
  // write carries all 400 queued bytes.
  const int queued = UsbCmdCount;
  UsbFlush();
  EXPECT_EQ(UsbCmdCount, 0);
  ASSERT_EQ(box.transfers.size(), 1u);
  EXPECT_EQ(box.transfers[0].requested, queued);
  EXPECT_EQ(box.CommandTexts().size(), 100u);
}

TEST_F(UsbCmdTest, FailedWriteStillResetsTheCount) {
  auto& box = Attach();
  box.faults.detached = true;
  UsbPut2(0x08, 1);
  UsbFlush();
  EXPECT_EQ(UsbCmdCount, 0);
}

TEST_F(UsbCmdTest, QueuedCommandsLeaveWithTheReplyRequestInOneWrite) {
  auto& box = Attach();
  UsbPut2(0x08, 5);
  UsbPut3(0x0A, 0x1B, 0xFF);
  // The reply request 07 rides in the same write as the queued commands; the 64-byte read follows
  // as a second transfer.
  UsbRead64(UsbReply);
  EXPECT_EQ(box.WriteTexts(), std::vector<std::string>{"08 05 | 0a 1b ff | 07"});
  ASSERT_EQ(box.transfers.size(), 2u);
  EXPECT_FALSE(box.transfers[1].write);
  EXPECT_EQ(box.transfers[1].requested, 64);
  EXPECT_EQ(box.transfers[1].data.size(), 64u);
}

TEST_F(UsbCmdTest, Read256AsksFor256Bytes) {
  auto& box = Attach();
  UsbRead256(UsbReply);
  EXPECT_EQ(box.WriteTexts(), std::vector<std::string>{"20"});
  EXPECT_EQ(box.transfers.back().requested, 256);
  EXPECT_EQ(box.transfers.back().data.size(), 256u);
}

TEST_F(UsbCmdTest, ReadReturnsReplyByteZero) {
  auto& box = Attach();
  box.idText = "vela3900";
  UsbPut4(0x0E, 0x11, 0, 0);
  // The read returns reply byte 0, here the 'v' of the id text.
  EXPECT_EQ(UsbRead64(UsbReply), 'v');
  EXPECT_EQ(std::string(reinterpret_cast<char*>(UsbReply), 8), "vela3900");
}

struct ShortCase {
  bool big;
  int bytes;      // -1: unplugged
  const char* text;
};

std::ostream& operator<<(std::ostream& os, const ShortCase& c) {
  return os << (c.big ? "UsbRead256" : "UsbRead64") << " with " << c.bytes << " bytes";
}

class UsbCmdShortReplyTest : public test::BurnixTest, public ::testing::WithParamInterface<ShortCase> {
 protected:
  // A byte count of -1 unplugs the box, 0 drops the reply and any other value cuts the reply to
  // that many bytes.
  static void Misbehave(sim::VirtualProgrammer& box, const ShortCase& c) {
    if (c.bytes < 0)
      box.faults.detached = true;
    else if (c.bytes == 0)
      box.faults.noReply = true;
    else
      box.faults.shortReply = c.bytes;
  }
};

// A lost or cut reply fails the operation, not the program: it says so once,
// the reply reads as zeros and OpAbort is set.
TEST_P(UsbCmdShortReplyTest, FailsTheOperationNotTheProgram) {
  const ShortCase c = GetParam();
  auto& box = Attach();
  Misbehave(box, c);
  OpAbort = 0;
  // Pre-filling with 0xA5 makes stale bytes visible; both failed reads must leave the reply
  // zeroed.
  std::memset(UsbReply, 0xA5, 256);
  try {
    EXPECT_EQ(c.big ? UsbRead256(UsbReply) : UsbRead64(UsbReply), 0);
    EXPECT_EQ(c.big ? UsbRead256(UsbReply) : UsbRead64(UsbReply), 0);  // the loop reading on
  } catch (const test::ProgramEnded& e) {
    FAIL() << "the program ended with status " << e.status;
  }
  // Two failed reads show their message only once.
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.text});
  EXPECT_EQ(OpAbort, 1);
  for (int i = 0; i < (c.big ? 256 : 64); ++i) ASSERT_EQ(UsbReply[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Table, UsbCmdShortReplyTest,
                         ::testing::Values(ShortCase{false, -1, "Read USB bad!"}, ShortCase{false, 0, "Read USB bad!"},
                                           ShortCase{false, 63, "Read USB bad!"}, ShortCase{true, -1, "Read error"},
                                           ShortCase{true, 64, "Read error"}, ShortCase{true, 255, "Read error"}), test::ParamName());

// The non-fatal reads send what the fatal ones send and leave a short reply
// to the caller: false, nothing shown, the program goes on.
TEST_P(UsbCmdShortReplyTest, TheTryReadsReportItInstead) {
  const ShortCase c = GetParam();
  auto& box = Attach();
  UsbPut2(0x08, 5);
  Misbehave(box, c);
  EXPECT_FALSE(c.big ? UsbTryRead256(UsbReply) : UsbTryRead64(UsbReply));
  EXPECT_TRUE(dialogs.Texts().empty());
  // The failed try still empties the queue.
  EXPECT_EQ(UsbCmdCount, 0);
  box.faults = {};
  UsbPut2(0x08, 5);
  EXPECT_TRUE(c.big ? UsbTryRead256(UsbReply) : UsbTryRead64(UsbReply));
  if (c.bytes >= 0) {
    const std::string request = c.big ? "08 05 | 20" : "08 05 | 07";
    // Both attempts send the same request: the queued 08 05, then 07 for 64 bytes or 20 for 256.
    // This comparison runs only when the box stayed plugged in.
    EXPECT_EQ(box.WriteTexts(), (std::vector<std::string>{request, request}));
    EXPECT_EQ(box.transfers.back().requested, c.big ? 256 : 64);
  }
}

TEST_F(UsbCmdTest, NoProgrammerAtAllFailsTheFirstRead) {
  OpAbort = 0;
  // With nothing attached, the first read fails like a lost reply and sets OpAbort.
  EXPECT_EQ(UsbRead64(UsbReply), 0);
  EXPECT_EQ(dialogs.LastText(), "Read USB bad!");
  EXPECT_EQ(OpAbort, 1);
}

// A random mix of appends decodes back into the same commands, whatever the
// filler did to the layout.
TEST_F(UsbCmdTest, RandomMixDecodesBackToTheSameCommands) {
  auto& box = Attach();
  // The fixed seed makes the mix, and so any failure, repeat on every run.
  std::mt19937 rng(12345);
  const unsigned char one[] = {0x02, 0x03, 0x04, 0x0D, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x2B};
  const unsigned char two[] = {0x08, 0x09, 0x0B, 0x10, 0x11, 0x12, 0x13, 0x14, 0x17, 0x36};
  const unsigned char three[] = {0x0A, 0x35};
  std::vector<std::string> expected;
  auto hex = [](std::initializer_list<int> bytes) {
    std::string s;
    char buf[4];
    for (int b : bytes) {
      if (!s.empty()) s += ' ';
      std::snprintf(buf, sizeof buf, "%02x", b);
      s += buf;
    }
    return s;
  };
  // Five rounds of 3000 appends, each ending in a flush, make the box decode across many packet
  // boundaries and fillers. An unknownCount of 0 means no filler was read as a command.
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 3000; ++i) {
      const int a = static_cast<int>(rng() % 256), b = static_cast<int>(rng() % 256);
      switch (rng() % 4) {
        case 0: {
          const unsigned char op = one[rng() % sizeof one];
          UsbPut1(op);
          expected.push_back(hex({op}));
          break;
        }
        case 1: {
          const unsigned char op = two[rng() % sizeof two];
          UsbPut2(op, static_cast<unsigned char>(a));
          expected.push_back(hex({op, a}));
          break;
        }
        case 2: {
          const unsigned char op = three[rng() % sizeof three];
          UsbPut3(op, static_cast<unsigned char>(a), static_cast<unsigned char>(b));
          expected.push_back(hex({op, a, b}));
          break;
        }
        default:
          // Control 0x22 would open a bitstream packet; keep to the others.
          const int r = 0x11 + static_cast<int>(rng() % 0x10);
          UsbPut4(0x0E, static_cast<unsigned char>(r), static_cast<unsigned char>(a), 0);
          expected.push_back(hex({0x0E, r, a, 0}));
          break;
      }
    }
    UsbFlush();
  }
  EXPECT_EQ(box.CommandTexts(), expected);
  EXPECT_EQ(box.unknownCount, 0);
}

}  // namespace
