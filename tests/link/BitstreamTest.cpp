/*
 * Drives the bitstream loader against a simulated programmer and checks what reaches the FPGA:
 * where sending starts in the file, how many 60-byte packets go out and in what command order,
 * which failures raise which dialog, and which loads are remembered so that a repeat sends
 * nothing. Each test connects a model through the fixture and writes a file into that model's
 * folder with Put. It then calls LoadBitstream and inspects the programmer's trace (writes,
 * bitstream, loads) and the globals LoadedBitstream, LastBitstreamPath and OpAbort. Models 3200,
 * 3300 and 3800 follow the first-generation sequence, which adds an end request and status check
 * after the packets.
 */
#include <algorithm>
#include <numeric>
#include <utility>

#include "link/LinkGlobals.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

using Writes = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// Expected write text of n data packets; each is one command plus 60 bytes, so n packets carry
// n*60 bytes of stream.
Writes Packets(int n) { return Writes(static_cast<std::size_t>(n), "0e 22 00 00 | bits[60]"); }

// Flattens several expected write lists, in order, so a whole command sequence can be compared
// with WriteTexts() in one EXPECT_EQ.
Writes Concat(std::initializer_list<Writes> parts) {
  Writes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Copies the bytes one for one, zeros included, so WriteFile stores the exact binary content.
std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Configuration data without any 0xFF, so that the header skip cannot find one in it.
Bytes Data(std::size_t n, std::uint8_t first = 0xFF) {
  Bytes b(n);
  // Values run 1 to 200 and repeat, e.g. index 199 gives 200 and index 200 gives 1, so neither
  // 0xFF nor 0 appears after the first byte; any zero tail in the sent stream is therefore
  // padding.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(1 + i % 200);
  // The first byte defaults to 0xFF so that a file built with WithHeader starts its configuration
  // right after the header; n == 0 gives an empty vector.
  if (n) b[0] = first;
  return b;
}

// Folder choice the loader is expected to make: 5100 and up read BLib3; 3400, 3500 and 3900 to
// 5099 read BLib2; every other model reads BLib.
const char* Folder(int model) {
  if (model >= 5100) return "BLib3/";
  if (model == 3400 || model == 3500 || model >= 3900) return "BLib2/";
  return "BLib/";
}

// Models whose load closes with the end request and status check; the packet table also caps them
// at 136 packets instead of 533.
bool FirstGeneration(int model) { return model == 3200 || model == 3300 || model == 3800; }

class BitstreamTest : public test::BurnixTest {
 protected:
  // Writes under the model's folder, so a test that names the wrong model leaves the loader
  // looking in another directory.
  void Put(int model, const std::string& name, const Bytes& bytes) { WriteFile(Folder(model) + name, Text(bytes)); }
};

// --- header skip -------------------------------------------------------------

struct SkipCase {
  const char* what;
  int model;
  // Whole file as written to disk, header included.
  Bytes file;
  std::size_t firstSent;  // file offset of the first byte sent
};

// Gives each parameter case a readable name in test output.
std::ostream& operator<<(std::ostream& os, const SkipCase& c) { return os << c.what << " on " << c.model; }

class BitstreamSkipTest : public BitstreamTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(BitstreamSkipTest, SendsFromTheConfigurationStart) {
  const SkipCase& c = GetParam();
  auto& box = ConnectProgrammer(c.model);
  Put(c.model, "x.bit", c.file);
  LoadBitstream("x.bit");
  // Bytes expected from the file; the stream may be longer, padded to whole packets, and the
  // all_of check below requires that padding to be zero.
  const std::size_t sent = c.file.size() - c.firstSent;
  ASSERT_GE(box.bitstream.size(), sent);
  // Matching the file tail against the start of the stream proves the skip landed exactly at
  // firstSent, not a byte early or late.
  EXPECT_TRUE(std::equal(c.file.begin() + static_cast<long>(c.firstSent), c.file.end(), box.bitstream.begin()));
  EXPECT_TRUE(std::all_of(box.bitstream.begin() + static_cast<long>(sent), box.bitstream.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

Bytes WithHeader(std::size_t headerLength, const Bytes& data) {
  // 'h' is not 0xFF, so with Data's default first byte the first 0xFF sits exactly at
  // headerLength.
  Bytes b(headerLength, 'h');
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// The skip looks for the first 0xFF only in the first 100 bytes. A hit at offset 99 is used. A
// file with no 0xFF there starts at offset 99, or at its last byte when it is shorter: 10 bytes
// start at 9. Both generations follow the same rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitstreamSkipTest,
    ::testing::Values(SkipCase{"0xFF at byte 0", 3900, Data(100), 0}, SkipCase{"0xFF at byte 0", 3200, Data(100), 0},
                      SkipCase{"30-byte header", 3900, WithHeader(30, Data(90)), 30},
                      SkipCase{"30-byte header", 3300, WithHeader(30, Data(90)), 30},
                      SkipCase{"0xFF at byte 99", 5400, WithHeader(99, Data(10)), 99},
                      SkipCase{"no 0xFF in 100 bytes", 3900, WithHeader(100, Data(50)), 99},
                      SkipCase{"no 0xFF at all", 3500, Bytes(150, 'h'), 99},
                      SkipCase{"short file without 0xFF", 3900, Bytes(10, 'h'), 9}), test::ParamName());

// --- packets -------------------------------------------------------------------

struct PacketCase {
  int model;
  // Configuration bytes placed after a 12-byte header.
  std::size_t dataBytes;
  // Expected number of packets.
  int packets;
};

std::ostream& operator<<(std::ostream& os, const PacketCase& c) {
  return os << c.dataBytes << " bytes on " << c.model;
}

class BitstreamPacketTest : public BitstreamTest, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(BitstreamPacketTest, SendsExactly) {
  const PacketCase& c = GetParam();
  auto& box = ConnectProgrammer(c.model);
  Put(c.model, "x.bit", WithHeader(12, Data(c.dataBytes)));
  LoadBitstream("x.bit");
  // The first generation sends the start request, then the packets, then the end request, a 07 and
  // a closing command. The second generation sends the 07 right after the start request and ends
  // with the last packet.
  const Writes expected = FirstGeneration(c.model)
                              ? Concat({{"0e 21 00 00"}, Packets(c.packets), {"0e 23 00 00", "07", "0e 14 00 00"}})
                              : Concat({{"0e 21 00 00", "07"}, Packets(c.packets)});
  EXPECT_EQ(box.WriteTexts(), expected);
  // Every packet carries 60 bytes even when the data runs out, so the stream length is packets*60
  // with a zero-filled tail.
  EXPECT_EQ(box.bitstream.size(), static_cast<std::size_t>(c.packets) * 60);
  // Every packet is one 64-byte bulk write.
  for (const auto& t : box.transfers) {
    // Picks out the packet commands by their second byte 0x22; the size check keeps data[1] in
    // range.
    if (t.write && t.data.size() > 1 && t.data[1] == 0x22) {
      EXPECT_EQ(t.data.size(), 64u);
    }
  }
  // A load is expected to leave UsbCmdCount at 0 and to raise no dialog.
  EXPECT_EQ(UsbCmdCount, 0);
  EXPECT_TRUE(dialogs.Texts().empty());
}

// Packets come out as dataBytes/60 + 1, capped at 533 on the second generation and 136 on the
// first. For example, 120 bytes give 2+1 = 3 and 119 give 1+1 = 2. One byte gives 1. 40000 bytes
// give 667, cut to 533 or 136. 8160 give 137, cut to 136.
INSTANTIATE_TEST_SUITE_P(Cases, BitstreamPacketTest,
                         ::testing::Values(PacketCase{3900, 120, 3}, PacketCase{3200, 120, 3},
                                           PacketCase{3900, 119, 2}, PacketCase{3800, 1, 1},
                                           PacketCase{3900, 40000, 533}, PacketCase{3200, 40000, 136},
                                           PacketCase{5100, 31980, 533}, PacketCase{3300, 8160, 136},
                                           PacketCase{3300, 8159, 136}), test::ParamName());

// The file has no header here. 120 bytes fill two packets exactly, yet a third, all-zero packet
// still follows, giving 180 bytes.
TEST_F(BitstreamTest, ThirdPacketOf120BytesIsZeros) {
  auto& box = ConnectProgrammer(3500);
  const Bytes data = Data(120);
  Put(3500, "x.bit", data);
  LoadBitstream("x.bit");
  ASSERT_EQ(box.bitstream.size(), 180u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), box.bitstream.begin()));
  EXPECT_TRUE(std::all_of(box.bitstream.begin() + 120, box.bitstream.end(), [](std::uint8_t b) { return b == 0; }));
}

// --- failures ------------------------------------------------------------------

TEST_F(BitstreamTest, MissingFileEndsTheProgramOnTheFirstGeneration) {
  auto& box = ConnectProgrammer(3300);
  // On the first generation a missing file is fatal: the program ends with status 1 after the
  // missing-file dialog, and nothing is written to the programmer.
  EXPECT_PROGRAM_ENDS(LoadBitstream("none.bit"), 1);
  EXPECT_EQ(dialogs.Texts(), (Writes{"缺文件(bit)!"}));
  EXPECT_EQ(box.writes, 0);
}

TEST_F(BitstreamTest, MissingFileIsReportedAgainOnTheSecondGeneration) {
  auto& box = ConnectProgrammer(3900);
  // On the second generation each request for the missing file shows the dialog again, the program
  // goes on, and no path is remembered.
  LoadBitstream("late.bit");
  LoadBitstream("late.bit");
  EXPECT_EQ(dialogs.Texts(), (Writes{"缺文件(bit)!", "缺文件(bit)!"}));
  EXPECT_EQ(box.writes, 0);
  EXPECT_EQ(LastBitstreamPath, "");

  // Once the file is there it is loaded, and then only once.
  Put(3900, "late.bit", Data(60));
  LoadBitstream("late.bit");
  LoadBitstream("late.bit");
  // The second call finds the file already loaded, so one load reaches the FPGA and no further
  // dialog is added.
  EXPECT_EQ(box.loads, 1);
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/late.bit");
  EXPECT_EQ(dialogs.Texts().size(), 2u);
}

TEST_F(BitstreamTest, MissingFileKeepsWhatTheFpgaHolds) {
  auto& box = ConnectProgrammer(3500);
  Put(3500, "a.bit", Data(60));
  LoadBitstream("a.bit");
  // A missing file sends nothing, so it neither loads anything nor forgets what the FPGA holds.
  LoadBitstream("missing.bit");
  LoadBitstream("a.bit");  // nothing was sent in between: the FPGA still holds a.bit
  EXPECT_EQ(box.loads, 1);
  EXPECT_EQ(dialogs.Texts(), (Writes{"缺文件(bit)!"}));
}

TEST_F(BitstreamTest, NoFpgaIsReportedAgainAndLoadsOnceItAnswers) {
  auto& box = ConnectProgrammer(3900);
  Put(3900, "x.bit", Data(60));
  box.faults.noFpga = true;
  LoadBitstream("x.bit");
  // With no FPGA answering, only the start request and 07 go out and no packet follows. Nothing is
  // remembered, so the next call tries again and reports again.
  EXPECT_EQ(box.WriteTexts(), (Writes{"0e 21 00 00", "07"}));
  LoadBitstream("x.bit");
  EXPECT_EQ(dialogs.Texts(), (Writes{"No FPGA!", "No FPGA!"}));
  EXPECT_TRUE(box.bitstream.empty());

  box.faults.noFpga = false;
  box.ClearTrace();
  // The trace is cleared first, so the full sequence with 2 packets for 60 bytes is all that is
  // compared.
  LoadBitstream("x.bit");
  EXPECT_EQ(box.WriteTexts(), Concat({{"0e 21 00 00", "07"}, Packets(2)}));
  EXPECT_EQ(dialogs.Texts().size(), 2u);
}

TEST_F(BitstreamTest, NoFpgaForgetsTheEarlierBitstream) {
  auto& box = ConnectProgrammer(5400);
  Put(5400, "a.bit", Data(60));
  Put(5400, "b.bit", Data(60));
  LoadBitstream("a.bit");
  box.faults.noFpga = true;
  LoadBitstream("b.bit");
  box.faults.noFpga = false;
  LoadBitstream("a.bit");  // the start request went out: a.bit is sent again
  // Three loads are counted: a.bit, the failed b.bit attempt, and a.bit again, because the failure
  // left nothing remembered. The stream then holds the 120 bytes of the last load.
  EXPECT_EQ(box.loads, 3);
  EXPECT_EQ(box.bitstream.size(), 120u);
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib3/a.bit");
}

TEST_F(BitstreamTest, BadEndStatusIsReportedAndLoadingGoesOn) {
  auto& box = ConnectProgrammer(3800);
  Put(3800, "x.bit", Bytes(150, 'h'));  // never opens with 0xFF: the FPGA refuses it
  LoadBitstream("x.bit");
  EXPECT_EQ(dialogs.Texts(), (Writes{"Load bit status error!"}));
  // Loading goes on after the status error: the closing command is still the last write.
  EXPECT_EQ(box.WriteTexts().back(), "0e 14 00 00");
}

// A lost reply during a load fails it, not the program. The zeros left in
// its place are no answer of the FPGA's ("No FPGA!", "Load bit status
// error!"); nothing counts as loaded, and the next request sends the file.
TEST_F(BitstreamTest, ShortReplyToTheStartRequestFailsTheLoad) {
  auto& box = ConnectProgrammer(3900);
  Put(3900, "x.bit", Data(60));
  // The reply is cut to 10 bytes. ProgramEnded is caught so that an ending shows up as a test
  // failure rather than stopping the suite.
  box.faults.shortReply = 10;
  // Preset to 0 so that the later 1 shows the failed load set it.
  OpAbort = 0;
  try {
    LoadBitstream("x.bit");
  } catch (const test::ProgramEnded& e) {
    FAIL() << "the program ended with status " << e.status;
  }
  EXPECT_EQ(dialogs.Texts(), (Writes{"Read USB bad!"}));
  EXPECT_EQ(OpAbort, 1);
  EXPECT_TRUE(box.bitstream.empty()) << "data sent after a start nobody confirmed";
  EXPECT_EQ(LoadedBitstream, "");
  EXPECT_EQ(LastBitstreamPath, "");
  EXPECT_EQ(LastLinkRefusal, "Read USB bad!");

  // After the failed attempt the same file is sent again and counted as the second load.
  LoadBitstream("x.bit");
  EXPECT_EQ(box.loads, 2);
  EXPECT_EQ(LoadedBitstream, "x.bit");
}

TEST_F(BitstreamTest, ShortReplyToTheEndRequestFailsTheLoad) {
  auto& box = ConnectProgrammer(3200);
  Put(3200, "x.bit", Data(60));
  bool lose = true;
  box.OnControl(0x23, [&lose](sim::VirtualProgrammer& p, const sim::Command&) {
    // Only the first end request loses its reply; std::exchange clears the flag, so the later
    // retry runs normally.
    if (std::exchange(lose, false)) p.faults.shortReply = 0;
  });
  OpAbort = 0;
  try {
    LoadBitstream("x.bit");
  } catch (const test::ProgramEnded& e) {
    FAIL() << "the program ended with status " << e.status;
  }
  EXPECT_EQ(dialogs.Texts(), (Writes{"Read USB bad!"}));
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(LoadedBitstream, "");
  LoadBitstream("x.bit");
  EXPECT_EQ(LoadedBitstream, "x.bit");
}

// Packets that did not arrive leave an FPGA without the file: not counted as
// loaded, so the next request sends it again.
TEST_F(BitstreamTest, ALoadWhosePacketsWereLostIsNotCountedAsLoaded) {
  auto& box = ConnectProgrammer(3900);
  Put(3900, "x.bit", Data(200));
  // Once the FpgaData control arrives, the programmer refuses the writes that follow, so the
  // packets are lost.
  box.OnControl(Ctl::FpgaData, [](sim::VirtualProgrammer& p, const sim::Command&) { p.faults.refuseWrites = true; });
  LoadBitstream("x.bit");
  EXPECT_EQ(LoadedBitstream, "");
  EXPECT_EQ(LastBitstreamPath, "");
  box.faults.refuseWrites = false;
  // An empty handler removes the hook, so the retry runs normally.
  box.OnControl(Ctl::FpgaData, {});
  LoadBitstream("x.bit");
  EXPECT_EQ(box.loads, 2);
  EXPECT_EQ(LoadedBitstream, "x.bit");
}

// --- what is remembered ----------------------------------------------------------

struct CacheCase {
  int model;
  // File names passed to LoadBitstream, in order.
  std::vector<std::string> names;
  // Expected number of loads reaching the FPGA.
  int loads;
};

std::ostream& operator<<(std::ostream& os, const CacheCase& c) {
  os << c.model << ":";
  for (const auto& n : c.names) os << " " << n;
  return os;
}

class BitstreamCacheTest : public BitstreamTest, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(BitstreamCacheTest, LoadsSentToTheFpga) {
  const CacheCase& c = GetParam();
  auto& box = ConnectProgrammer(c.model);
  Put(c.model, "a.bit", Data(60));
  // 61 bytes, so b.bit differs from a.bit in content as well as name.
  Put(c.model, "b.bit", Data(61));
  for (const auto& n : c.names) LoadBitstream(n);
  EXPECT_EQ(box.loads, c.loads);
  EXPECT_TRUE(dialogs.Texts().empty());
}

// The second generation remembers the last file: a repeat sends nothing, and a different name
// loads, after which the earlier one loads again (a, b, a gives 3). The first generation sends
// every request (a, a gives 2; a, b, b gives 3).
INSTANTIATE_TEST_SUITE_P(Cases, BitstreamCacheTest,
                         ::testing::Values(CacheCase{3500, {"a.bit", "a.bit"}, 1},
                                           CacheCase{3300, {"a.bit", "a.bit"}, 2},
                                           CacheCase{3900, {"a.bit", "b.bit", "a.bit"}, 3},
                                           CacheCase{5100, {"a.bit", "a.bit", "a.bit"}, 1},
                                           CacheCase{3800, {"a.bit", "b.bit", "b.bit"}, 3}), test::ParamName());

TEST_F(BitstreamTest, FolderFollowsTheModel) {
  for (int model : {3400, 5100}) {
    auto& box = ConnectProgrammer(model);
    // Both folders hold f.bit; byte 1 tells them apart. BLib2's copy has 0x02 from Data's pattern
    // (1 + 1 % 200), and BLib3's copy has 0xEE.
    WriteFile("BLib2/f.bit", Text(Data(60, 0xFF)));
    Bytes other = Data(60);
    other[1] = 0xEE;
    WriteFile("BLib3/f.bit", Text(other));
    LoadBitstream("f.bit");
    ASSERT_EQ(box.bitstream.size(), 120u) << model;
    EXPECT_EQ(box.bitstream[1], model >= 5100 ? 0xEE : 0x02) << model;
    // Cleared so that the next model's load does not start with a remembered path.
    LastBitstreamPath.clear();
  }
}

TEST_F(BitstreamTest, NothingWithoutAConnectionOrOnThe617) {
  // Three states send nothing and show no dialog, not even for the missing file: model 617, a
  // model with Connected 0, and model 0.
  auto& box = ConnectProgrammer(617);
  LoadBitstream("none.bit");
  Ep3->ProgrammerModel = 3900;
  Ep3->Connected = 0;
  LoadBitstream("none.bit");
  Ep3->ProgrammerModel = 0;
  LoadBitstream("none.bit");
  EXPECT_EQ(box.writes, 0);
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_EQ(LastBitstreamPath, "");
}

}  // namespace
