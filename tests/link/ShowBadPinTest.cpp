/*
 * Tests the bad-pin socket picture. It checks the pixel position computed for each socket pin and
 * its mirrored form, the pin count and mirroring each model gets, and the colours drawn for a
 * zero-terminated list of bad pins. It also checks the result value each button stores and the
 * window flags.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "link/Ep3.h"
#include "link/ShowBadPin.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

class ShowBadPinTest : public test::BurnixTest {};

struct Corner {
  int pin;
  int x, y;
};

TEST_F(ShowBadPinTest, PinPositionsOfTheSocket) {
  TShowBadPin w;
  // Pins 1 to 20 run down the left column at x 40, from y 58 to 210. Pins 21 to 40 run back up the
  // right column at x 90. Pins 41 to 44 continue up the right side from y 50 to 26, and pins 45 to
  // 48 come back down the left side.
  for (const Corner& c : {Corner{1, 40, 58}, Corner{20, 40, 210}, Corner{21, 90, 210}, Corner{40, 90, 58},
                          Corner{41, 90, 50}, Corner{44, 90, 26}, Corner{45, 40, 26}, Corner{48, 40, 50}}) {
    w.PinPosition(c.pin);
    EXPECT_EQ(w.X, c.x) << "pin " << c.pin;
    EXPECT_EQ(w.Y, c.y) << "pin " << c.pin;
  }
  w.Mirrored = true;
  w.PinPosition(1);
  // Mirroring reflects the point inside the 121 x 233 image, so pin 1 moves from (40, 58) to (81,
  // 175).
  EXPECT_EQ(w.X, 121 - 40);
  EXPECT_EQ(w.Y, 233 - 58);
}

struct SocketCase {
  int model;
  int pinCount;
  bool mirrored;
};
std::ostream& operator<<(std::ostream& os, const SocketCase& c) { return os << "model " << c.model; }

class ShowBadPinModelTest : public test::BurnixTest, public ::testing::WithParamInterface<SocketCase> {};

TEST_P(ShowBadPinModelTest, DrawsBadPinsRedInsideGreenMarks) {
  const auto& c = GetParam();
  ConnectProgrammer(c.model);
  TShowBadPin& w = BadPinWindow();
  // DrawSocket reads the list only up to the 0, so pin 12 is never marked red.
  const int bad[] = {7, 40, 0, 12};  // stops at the 0
  w.DrawSocket(bad);
  EXPECT_EQ(w.PinCount, c.pinCount);
  EXPECT_EQ(w.Mirrored, c.mirrored);
  const QImage img = w.Image1->grab().toImage();
  ASSERT_EQ(img.size(), QSize(121, 233));
  auto at = [&](int pin, int dx, int dy) {
    w.PinPosition(pin);
    return img.pixelColor(w.X + dx, w.Y + dy);
  };
  const QColor red(255, 0, 0), green(0, 128, 0);
  EXPECT_EQ(at(7, 5, 2), red);
  EXPECT_EQ(at(40, 5, 2), red);
  EXPECT_EQ(at(7, 0, 0), green);  // the green border stays around the red
  EXPECT_EQ(at(12, 5, 2), green);
  EXPECT_EQ(at(1, 5, 2), green);
  const QColor background = QApplication::palette().color(QPalette::ToolTipBase);
  // Pin 41 exists only on 48-pin sockets; on a 40-pin model its spot keeps the palette's tooltip
  // background.
  EXPECT_EQ(at(41, 5, 2), c.pinCount == 48 ? green : background);
}

INSTANTIATE_TEST_SUITE_P(Models, ShowBadPinModelTest,
                         ::testing::Values(SocketCase{3900, 48, false}, SocketCase{3800, 48, false},
                                           SocketCase{3400, 40, true}, SocketCase{3300, 40, true},
                                           SocketCase{5100, 40, false}), test::ParamName());

TEST_F(ShowBadPinTest, ButtonsStoreTheirResults) {
  TShowBadPin w;
  // Button3 stores 3, Button2 stores 2 and Button1 stores 0, each overwriting the previous Result.
  w.Button3->click();
  EXPECT_EQ(w.Result, 3);
  w.Button2->click();
  EXPECT_EQ(w.Result, 2);
  w.Button1->click();
  EXPECT_EQ(w.Result, 0);
  EXPECT_EQ(w.Label1->text().toStdString(), "No connected pins(red):");
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
}

}  // namespace
