// The connection sequence on the USB library and the virtual driver, without scripted answers.
#include "link/Ep3.h"
#include "link/UsbTransport.h"
#include "platform/Dialogs.h"
#include "platform/VirtualUsbDriver.h"
#include "support/Fixture.h"

namespace {

using Texts = std::vector<std::string>;

// Fixture that builds the programmer object against a virtual USB driver with no scripted answers,
// so opening, identifying and loading run as they would on a real link. Each test sets the driver
// options before it constructs the object.
class Ep3DriverTest : public test::BurnixTest {
 protected:
  // Attaches the programmer behind a freshly installed virtual driver, nothing opened yet.
  void PlugIn(int model, const platform::VirtualUsbDriver::Options& options) {
    UseShippedData();
    Attach(model);
    // The transport is reset before the new driver is set, so each test's construction opens the
    // link through the driver installed on the next line.
    ResetUsbTransport();
    platform::SetUsbDriver(std::make_shared<platform::VirtualUsbDriver>(options));
  }
};

TEST_F(Ep3DriverTest, StartUpOpensIdentifiesAndLoads) {
  PlugIn(3500, {});
  Ep3 = new TEp3(nullptr);
  EXPECT_EQ(Ep3->Connected, 1);
  EXPECT_EQ(Ep3->ProgrammerModel, 3500);
  EXPECT_EQ(vp->loads, 1);
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(Ep3DriverTest, OtherDriverVersionWarnsAndConnects) {
  platform::VirtualUsbDriver::Options options;
  // The driver reports 604, yet the warning text names 6.03; the warning does not stop the model
  // from being identified.
  options.version = 604;
  PlugIn(3900, options);
  Ep3 = new TEp3(nullptr);
  EXPECT_EQ(Ep3->ProgrammerModel, 3900);
  EXPECT_EQ(dialogs.Texts(), (Texts{"Warring: USB driver version(6.03) was changed！"}));
}

TEST_F(Ep3DriverTest, MissingDriverCancelledEndsTheProgram) {
  platform::VirtualUsbDriver::Options options;
  options.installed = false;
  PlugIn(3900, options);
  // Cancel answers the install prompt. The constructor then ends the program with status 1 before
  // it returns, so Ep3 stays null and no write is ever made.
  dialogs.answers.push_back(platform::mrCancel);
  EXPECT_PROGRAM_ENDS(Ep3 = new TEp3(nullptr), 1);
  EXPECT_EQ(Ep3, nullptr);
  EXPECT_EQ(dialogs.Texts(), (Texts{"Driver not ready,if load it now?"}));
  EXPECT_EQ(vp->writes, 0);
}

TEST_F(Ep3DriverTest, NoProgrammerPluggedInCannotOpen) {
  platform::VirtualUsbDriver::Options options;
  options.plugged = false;
  PlugIn(3900, options);
  // Zero means the failed open is reported at once rather than after waiting for a device to
  // attach.
  AttachWaitSeconds = 0;
  Ep3 = new TEp3(nullptr);
  EXPECT_EQ(Ep3->Connected, 0);
  EXPECT_EQ(Ep3->ProgrammerModel, 0);
  EXPECT_EQ(dialogs.Texts(), (Texts{"Can't open device!"}));
  EXPECT_EQ(vp->writes, 0);
}

}  // namespace
