/*
 * Tests how Ep3 connects to a simulated programmer. It covers the driver and open hooks, the
 * identification request and its retries, the mapping from reply text to a model, the base
 * bitstream each generation loads, and the information block and safe state written last. The
 * fixture replaces UsbOpen's driver check and open with lambdas that count calls and return
 * driverAnswer and openAnswer, so each test sets the outcome before connecting. StartUp builds Ep3
 * the way start-up does, connecting in the constructor. Unconnected passes NoConnect, so a test
 * can script the box first and call ConnectProgrammer itself. The typeClick and Button1Click
 * handlers are checked by the text they put in Edit4.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "platform/OsVersion.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

using Writes = std::vector<std::string>;

// The identification request and its 07; the Programmer button sends exactly this pair.
const Writes kIdRequest = {"0e 11 00 00", "07"};
// Information block, then the safe state: register 0x1B on, VPP 0, VCC 5 V,
// no ground, VPP or VCC pin.
const Writes kInfoAndSafeState = {"0d | 07",     "0a 1b ff",    "0e 12 00 00", "1b",          "0e 12 00 00",
                                  "1b",          "0e 13 32 00", "1b",          "0a 1d 86",    "0e 16 00 00",
                                  "0e 14 00 00", "0e 15 00 00", "1b"};

// Flattens expected write lists in order for a single comparison.
Writes ConnectConcat(std::initializer_list<Writes> parts) {
  Writes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Expected text of n packets of 60 bytes each.
Writes ConnectPackets(int n) { return Writes(static_cast<std::size_t>(n), "0e 22 00 00 | bits[60]"); }

// The configuration part of a shipped bitstream (from its first 0xFF).
std::vector<std::uint8_t> ShippedData(const std::string& relative) {
  // Reads the whole file in binary; a missing file or one without 0xFF gives an empty result.
  std::ifstream in(std::string(BURNIX_DATA_DIR) + "/" + relative, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The bytes are unsigned, so comparing with 0xFF (255) matches; a vector of plain char could
  // fail to match.
  auto ff = std::find(bytes.begin(), bytes.end(), 0xFF);
  return {ff, bytes.end()};
}

class Ep3ConnectTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    UseShippedData();
    // The driver is there and the programmer opens; the tests that are about
    // the driver script these differently.
    UsbOpen.checkDriver = [this] {
      ++driverChecks;
      return driverAnswer;
    };
    // openAnswer 1 lets the programmer open; 0 makes the open fail.
    UsbOpen.openProgrammer = [this] {
      ++opens;
      return openAnswer;
    };
  }

  // Creates Ep3 the way start-up does: the constructor connects.
  void StartUp(int model) {
    Attach(model);
    Ep3 = new TEp3(nullptr);
  }

  // An Ep3 that has not connected yet, for calling ConnectProgrammer directly.
  sim::VirtualProgrammer& Unconnected(int model) {
    Attach(model);
    Ep3 = new TEp3(nullptr, TEp3::NoConnect);
    return *vp;
  }

  int driverAnswer = 0;
  int openAnswer = 1;
  // Counts checked by the driver tests, e.g. opens stays 0 when the driver is missing.
  int driverChecks = 0;
  int opens = 0;
};

TEST_F(Ep3ConnectTest, SecondGenerationStreamFromIdentificationToSafeState) {
  StartUp(3900);
  EXPECT_EQ(Ep3->Connected, 1);
  EXPECT_EQ(Ep3->ProgrammerModel, 3900);
  // testpin.bit carries 250 bytes of configuration: five packets.
  EXPECT_EQ(vp->WriteTexts(), ConnectConcat({kIdRequest, {"0e 21 00 00", "07"}, ConnectPackets(5), kInfoAndSafeState}));
  EXPECT_EQ(UsbCmdCount, 0);
  EXPECT_EQ(vp->bitstream.size(), 300u);
  EXPECT_TRUE(std::equal(vp->bitstream.begin(), vp->bitstream.begin() + 250, ShippedData("BLib2/testpin.bit").begin()));
  EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(Ep3ConnectTest, FirstGenerationLoadsTheBaseBitstreamAndChecksItsStatus) {
  StartUp(3300);
  EXPECT_EQ(Ep3->ProgrammerModel, 3300);
  // On the first generation no 07 follows the start request; the end request, 07 and closing
  // command come after the packets and before the information block.
  EXPECT_EQ(vp->WriteTexts(), ConnectConcat({kIdRequest, {"0e 21 00 00"}, ConnectPackets(5), {"0e 23 00 00", "07", "0e 14 00 00"},
                                      kInfoAndSafeState}));
  EXPECT_TRUE(std::equal(vp->bitstream.begin(), vp->bitstream.begin() + 250, ShippedData("BLib/vela3100.bit").begin()));
  EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(Ep3ConnectTest, Model617LoadsNoBitstream) {
  StartUp(617);
  EXPECT_EQ(Ep3->ProgrammerModel, 617);
  EXPECT_EQ(Ep3->Connected, 1);
  // 617 skips the bitstream step and goes straight from identification to the information block.
  EXPECT_EQ(vp->WriteTexts(), ConnectConcat({kIdRequest, kInfoAndSafeState}));
}

// Every model connects, loads its generation's bitstream from its folder and
// is left in the safe state.
class Ep3EveryModelTest : public Ep3ConnectTest, public ::testing::WithParamInterface<int> {};

TEST_P(Ep3EveryModelTest, ConnectsAndLeavesTheSafeState) {
  const int model = GetParam();
  StartUp(model);
  EXPECT_EQ(Ep3->Connected, 1);
  EXPECT_EQ(Ep3->ProgrammerModel, model);
  // ProgrammerIdText holds the reply text, here vela followed by the model.
  EXPECT_STREQ(ProgrammerIdText, ("vela" + std::to_string(model)).c_str());
  EXPECT_EQ(std::memcmp(ProgrammerInfo, vp->info.data(), 64), 0);
  EXPECT_EQ(ProgrammerInfo[0], 'i');

  // The same folder and generation rule the loader uses; 617 loads nothing.
  const char* expected = model == 617                                     ? nullptr
                         : model >= 5100                                  ? "BLib3/testpin.bit"
                         : model == 3200 || model == 3300 || model == 3800 ? "BLib/vela3100.bit"
                                                                           : "BLib2/testpin.bit";
  if (expected) {
    EXPECT_EQ(vp->loads, 1);
    const auto data = ShippedData(expected);
    ASSERT_GE(vp->bitstream.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), vp->bitstream.begin()));
  } else {
    EXPECT_EQ(vp->loads, 0);
  }

  // Safe state: register 0x1B at 0xFF, 0x1D at 0x86, VPP 0, VCC 5000 mV and no pin routed.
  EXPECT_EQ(vp->registers[0x1B], 0xFF);
  EXPECT_EQ(vp->registers[0x1D], 0x86);
  EXPECT_EQ(vp->VppMv(), 0);
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->GndPin(), 0);
  EXPECT_EQ(vp->controls[0x14], 0);
  EXPECT_EQ(vp->controls[0x15], 0);
  EXPECT_EQ(vp->controls[0x16], 0);
  EXPECT_EQ(LastVpp, 0);
  EXPECT_EQ(UsbCmdCount, 0);
  EXPECT_TRUE(dialogs.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Models, Ep3EveryModelTest, ::testing::Values(617, 3200, 3300, 3400, 3500, 3800, 3900, 5100, 5400), test::ParamName());

struct IdCase {
  const char* reply;
  int model;
};

std::ostream& operator<<(std::ostream& os, const IdCase& c) { return os << '"' << c.reply << '"'; }

class Ep3IdTextTest : public Ep3ConnectTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(Ep3IdTextTest, ModelFromReply) {
  auto& box = Unconnected(3900);
  box.idText = GetParam().reply;
  const int expected = GetParam().model;
  // An unknown reply returns 0 and leaves Connected and ProgrammerModel at 0.
  EXPECT_EQ(Ep3->ConnectProgrammer(), expected ? 1 : 0);
  EXPECT_EQ(Ep3->ProgrammerModel, expected);
  EXPECT_EQ(Ep3->Connected, expected ? 1 : 0);
  if (expected) {
    EXPECT_TRUE(dialogs.Texts().empty());
  } else {
    EXPECT_EQ(dialogs.Texts(), (Writes{"Not find programmer device!"}));
    EXPECT_STREQ(ProgrammerIdText, "");
    // Nothing follows the identification of an unknown box.
    EXPECT_EQ(box.WriteTexts(), kIdRequest);
  }
}

// Only the text after vela decides. vela3300+ is a 3400, while vela3300A is a 3300; trailing text
// is allowed, and the match is case-sensitive. vela39, vela6000 and v are unknown.
INSTANTIATE_TEST_SUITE_P(
    Replies, Ep3IdTextTest,
    ::testing::Values(IdCase{"vela617", 617}, IdCase{"vela3300+", 3400}, IdCase{"vela3300+ USB", 3400},
                      IdCase{"vela3300", 3300}, IdCase{"vela3300A", 3300}, IdCase{"vela3400", 3400},
                      IdCase{"vela3400 rev.B", 3400}, IdCase{"vela3500", 3500}, IdCase{"vela3900", 3900},
                      IdCase{"vela3200", 3200}, IdCase{"vela3800", 3800}, IdCase{"vela5100", 5100},
                      IdCase{"vela5400", 5400}, IdCase{"vela39", 0}, IdCase{"vela6000", 0}, IdCase{"veLA3900", 0},
                      IdCase{"v", 0}), test::ParamName());

TEST_F(Ep3ConnectTest, LongIdentificationIsCutToSixteenCharacters) {
  auto& box = Unconnected(3900);
  box.idText = "vela3900ABCDEFGHIJKLMNOP";
  EXPECT_EQ(Ep3->ConnectProgrammer(), 1);
  // The reply is cut to its first 16 characters.
  EXPECT_STREQ(ProgrammerIdText, "vela3900ABCDEFGH");
}

TEST_F(Ep3ConnectTest, IdentifiedAtTheFifthAttempt) {
  auto& box = Unconnected(3500);
  int requests = 0;
  box.OnControl(0x11, [&requests](sim::VirtualProgrammer& p, const sim::Command&) {
    // The first four requests get no reply at all; the fifth is answered.
    if (++requests < 5) p.faults.shortReply = 0;  // silent
  });
  EXPECT_EQ(Ep3->ConnectProgrammer(), 1);
  EXPECT_EQ(requests, 5);
  EXPECT_EQ(Ep3->ProgrammerModel, 3500);
  const Writes writes = box.WriteTexts();
  // The first 11 writes are five requests of two writes each, then the start request.
  EXPECT_EQ(Writes(writes.begin(), writes.begin() + 11),
            ConnectConcat({kIdRequest, kIdRequest, kIdRequest, kIdRequest, kIdRequest, {"0e 21 00 00"}}));
  EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(Ep3ConnectTest, FiveBadRepliesAreAReadError) {
  auto& box = Unconnected(3900);
  int requests = 0;
  box.OnControl(0x11, [&requests](sim::VirtualProgrammer& p, const sim::Command&) {
    switch (++requests) {
      // Each attempt fails a different way; 63 makes the reply one byte short of 64.
      case 1: p.faults.shortReply = 63; break;               // one byte short
      case 2: p.SetReply({'x', 'e', 'l', 'a'}); break;       // not a v
      case 3: p.faults.shortReply = 0; break;                // nothing
      case 4: p.SetReply({'V', 'E', 'L', 'A', '3'}); break;  // case matters
      default: p.faults.shortReply = 1; break;
    }
  });
  // After five bad replies the connect gives up with the read error and writes nothing beyond the
  // requests.
  EXPECT_EQ(Ep3->ConnectProgrammer(), 0);
  EXPECT_EQ(requests, 5);
  EXPECT_EQ(dialogs.Texts(), (Writes{"Read error!"}));
  EXPECT_EQ(Ep3->Connected, 0);
  EXPECT_EQ(Ep3->ProgrammerModel, 0);
  EXPECT_EQ(box.WriteTexts(), ConnectConcat({kIdRequest, kIdRequest, kIdRequest, kIdRequest, kIdRequest}));
}

TEST_F(Ep3ConnectTest, ADetachedProgrammerIsAReadErrorNotTheEnd) {
  auto& box = Unconnected(3900);
  box.faults.detached = true;
  // A detached box gives the read error and a return of 0; the program does not end.
  EXPECT_EQ(Ep3->ConnectProgrammer(), 0);
  EXPECT_EQ(dialogs.Texts(), (Writes{"Read error!"}));
}

TEST_F(Ep3ConnectTest, InformationBlockNotStartingWithIIsZeroed) {
  auto& box = Unconnected(3900);
  box.info[0] = 'j';
  box.info[2] = 0x02;
  // When the block's first byte is not 'i', all 64 bytes are zeroed, even if other bytes were set.
  EXPECT_EQ(Ep3->ConnectProgrammer(), 1);
  EXPECT_TRUE(std::all_of(ProgrammerInfo, ProgrammerInfo + 64, [](unsigned char b) { return b == 0; }));
}

TEST_F(Ep3ConnectTest, InformationBlockIsKept) {
  auto& box = Unconnected(3900);
  box.info[2] = 0x02;
  box.info[63] = 0x5A;
  EXPECT_EQ(Ep3->ConnectProgrammer(), 1);
  EXPECT_EQ(ProgrammerInfo[2] & 0x02, 0x02);
  EXPECT_EQ(ProgrammerInfo[63], 0x5A);
}

TEST_F(Ep3ConnectTest, MissingDriverCancelledEndsTheProgram) {
  auto& box = Unconnected(3900);
  driverAnswer = 1;
  dialogs.answers.push_back(platform::mrCancel);
  // A missing driver plus Cancel ends the program with status 1 before any open or write.
  EXPECT_PROGRAM_ENDS(Ep3->ConnectProgrammer(), 1);
  EXPECT_EQ(dialogs.Texts(), (Writes{"Driver not ready,if load it now?"}));
  EXPECT_EQ(dialogs.shown[0].buttons, platform::mbYes | platform::mbCancel);
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(box.writes, 0);
}

TEST_F(Ep3ConnectTest, MissingDriverAcceptedRunsTheInstaller) {
  Unconnected(3900);
  driverAnswer = 1;
  int installs = 0;
  UsbOpen.installDriver = [&installs] {
    ++installs;
    platform::FatalExit("Exit,and then run Burnix!", 1);
  };
  dialogs.answers.push_back(platform::mrYes);
  EXPECT_PROGRAM_ENDS(Ep3->ConnectProgrammer(), 1);
  EXPECT_EQ(installs, 1);
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(dialogs.Texts(), (Writes{"Driver not ready,if load it now?", "Exit,and then run Burnix!"}));
}

TEST_F(Ep3ConnectTest, OtherDriverVersionWarnsAndConnects) {
  Unconnected(3900);
  driverAnswer = 2;
  // Another driver version only warns; the connection goes on to identify the model.
  EXPECT_EQ(Ep3->ConnectProgrammer(), 1);
  EXPECT_EQ(dialogs.Texts(), (Writes{"Warring: USB driver version(6.03) was changed！"}));
  EXPECT_EQ(Ep3->ProgrammerModel, 3900);
}

TEST_F(Ep3ConnectTest, ProgrammerThatDoesNotOpen) {
  auto& box = Unconnected(3900);
  openAnswer = 0;
  // A failed open shows its dialog, writes nothing and leaves the state unconnected.
  EXPECT_EQ(Ep3->ConnectProgrammer(), 0);
  EXPECT_EQ(dialogs.Texts(), (Writes{"Can't open device!"}));
  EXPECT_EQ(Ep3->Connected, 0);
  EXPECT_EQ(Ep3->ProgrammerModel, 0);
  EXPECT_EQ(box.writes, 0);
}

TEST_F(Ep3ConnectTest, ConstructorGoesOnAfterAFailedConnection) {
  openAnswer = 0;
  // The constructor survives a failed connection, and Ep3 exists with Connected 0.
  StartUp(3900);
  ASSERT_NE(Ep3, nullptr);
  EXPECT_EQ(Ep3->Connected, 0);
  EXPECT_EQ(dialogs.Texts(), (Writes{"Can't open device!"}));
}

TEST_F(Ep3ConnectTest, ProgrammerButtonShowsTheIdentification) {
  auto& box = ConnectProgrammer(3900);
  Ep3->Edit4->setText("old");
  // typeClick sends only the identification request and shows the reply, cut to 16 characters like
  // ProgrammerIdText.
  Ep3->typeClick();
  EXPECT_EQ(Ep3->Edit4->text(), "vela3900");
  EXPECT_EQ(box.WriteTexts(), kIdRequest);

  box.idText = "vela3300+ 2008 edition";
  Ep3->typeClick();
  EXPECT_EQ(Ep3->Edit4->text(), "vela3300+ 2008 e");
}

TEST_F(Ep3ConnectTest, ProgrammerButtonWithoutAnAnswer) {
  auto& box = ConnectProgrammer(3900);
  // A reply one byte short, and later no programmer at all, both show No programmer! without a
  // dialog, replacing the text already there.
  box.faults.shortReply = 63;
  Ep3->typeClick();
  EXPECT_EQ(Ep3->Edit4->text(), "No programmer!");
  Detach();
  Ep3->Edit4->setText("vela3900");
  Ep3->typeClick();
  EXPECT_EQ(Ep3->Edit4->text(), "No programmer!");
  EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(Ep3ConnectTest, WindowsVersionButtonShowsTheRunningSystem) {
  ConnectProgrammer(3900);
  Ep3->Button1Click();
  const QString text = Ep3->Edit4->text();
  EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+\\.").match(text).hasMatch()) << text.toStdString();
  const platform::OsVersionInfo v = platform::GetOsVersion();
  EXPECT_GT(v.major, 0);
  // Expected text is major.minor.build, then .2. and the service pack; the button writes nothing
  // to the programmer.
  EXPECT_EQ(text.toStdString(), std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.build) +
                                    ".2." + v.servicePack);
  EXPECT_EQ(vp->writes, 0);
}

TEST_F(Ep3ConnectTest, WindowShowsItsComponents) {
  ConnectProgrammer(3900);
  // Window title and button captions as shown to the user.
  EXPECT_EQ(Ep3->windowTitle(), QString::fromUtf8("连机状态"));
  EXPECT_EQ(Ep3->Button1->text(), "Windows Version");
  EXPECT_EQ(Ep3->type->text(), "Programmer");
  EXPECT_EQ(Ep3->Button2->text(), "USB Power");
}

}  // namespace
