/*
 * Checks the placement window that draws a chip in the socket, or loads a picture of it, onto a
 * 145×233 image. Pixels are sampled at fixed positions. The pin rows start at y = 50 and step by
 * 8. The diagram's orientation, extra socket rows and lever mark depend on the programmer model:
 * 617 and 3300 draw the socket turned over, and 3900 has a 48-pin socket. Further tests check that
 * a click, Enter or Esc closes the window while other keys do not. They also check that a missing
 * picture is reported before the window is shown.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QtTest/QTest>

#include "platform/Modal.h"

#include "link/Ep3.h"
#include "link/Place.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

constexpr int cx = 72;  // half of the 145-pixel image
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);

// Row 1 is at y = 50, so row 14 is at 154 and row 20 is at 202. Rows below 1 give the extra rows
// of a 48-pin socket.
int RowY(int row) { return 50 + 8 * (row - 1); }

class PlaceTest : public test::BurnixTest {
 protected:
  // Connects the model first, since the window is built for the programmer that is attached. The
  // window is kept in the global Place1, which TearDown deletes.
  TPlace1& Window(int model) {
    ConnectProgrammer(model);
    Place1 = new TPlace1;
    return *Place1;
  }
  void TearDown() override {
    // Deleted before the base teardown, and the global is cleared, so the next test starts without
    // a window.
    delete Place1;
    Place1 = nullptr;
    test::BurnixTest::TearDown();
  }
  QRgb At(int x, int y) const { return Place1->Image1->Picture.pixel(x, y); }
  // Pixels of a colour inside a rectangle (x1, y1 inclusive; x2, y2 exclusive).
  int Count(int x1, int y1, int x2, int y2, QRgb colour) const {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x)
        if (At(x, y) == colour) ++n;
    return n;
  }
  // Dark grey or black pixels (black text), leaving out the green drawing.
  int Dark(int x1, int y1, int x2, int y2) const {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) {
        const QRgb c = At(x, y);
        // Only neutral greys darker than mid-grey count; any tinted pixel, such as the green
        // socket, is skipped.
        if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qGray(c) < 128) ++n;
      }
    return n;
  }
};

TEST_F(PlaceTest, WindowLooksAsDesigned) {
  auto& w = Window(3500);
  EXPECT_EQ(w.windowTitle().toStdString(), "PLace position");
  EXPECT_EQ(w.Image1->width(), 145);
  EXPECT_EQ(w.Image1->height(), 233);
  EXPECT_EQ(w.Image1->pos(), QPoint(16, 16));
}

TEST_F(PlaceTest, Dip28FromRow1OnA3500CoversRows1To14) {
  auto& w = Window(3500);
  w.DrawDiagram(1, 28, 0, 0);
  for (int row = 1; row <= 20; ++row) {
    // 28 pins give 14 rows per side, so starting at row 1 the marks cover rows 1 to 14.
    const QRgb expected = row <= 14 ? kBlack : kGreen;  // a pin mark, or the bare socket row
    EXPECT_EQ(At(cx - 14, RowY(row)), expected) << "left, row " << row;
    EXPECT_EQ(At(cx + 13, RowY(row) + 3), expected) << "right, row " << row;
    EXPECT_EQ(At(cx - 30, RowY(row)), kGreen) << "socket row " << row;
    EXPECT_EQ(At(cx + 29, RowY(row) + 3), kGreen) << "socket row " << row;
  }
  // Body from y = 48 to 160 (the lower edge is the last row inside).
  EXPECT_EQ(At(cx - 10, 100), kBlack);
  EXPECT_EQ(At(cx + 9, 100), kBlack);
  EXPECT_EQ(At(cx - 8, 48), kBlack);
  EXPECT_EQ(At(cx - 8, 47), kWhite);
  EXPECT_EQ(At(cx - 8, 159), kBlack);
  EXPECT_EQ(At(cx - 8, 160), kWhite);
  // No extra rows above row 1 on a 40-pin socket; the lever mark at (cx - 40, 30).
  EXPECT_EQ(Count(0, 14, 145, 46, kGreen), Count(cx - 40, 30, cx - 30, 40, kGreen) + Count(cx - 25, 30, 145, 46, kGreen));
  EXPECT_GT(Count(cx - 40, 30, cx - 30, 40, kGreen), 0);
  EXPECT_EQ(Count(cx + 30, 210, cx + 40, 220, kGreen), 0);
}

TEST_F(PlaceTest, TurnedOverSocketCoversTheSameRowsFromTheOtherEnd) {
  auto& w = Window(3300);
  w.DrawDiagram(1, 28, 0, 0);
  for (int row = 1; row <= 20; ++row)
    EXPECT_EQ(At(cx - 14, RowY(row)), row >= 7 ? kBlack : kGreen) << "row " << row;
  // Body from y = 96 to 208.
  EXPECT_EQ(At(cx - 8, 96), kBlack);
  EXPECT_EQ(At(cx - 8, 95), kWhite);
  EXPECT_EQ(At(cx - 8, 207), kBlack);
  EXPECT_EQ(At(cx - 8, 208), kWhite);
  // The lever mark sits at the bottom right.
  EXPECT_GT(Count(cx + 30, 210, cx + 40, 220, kGreen), 0);
  EXPECT_EQ(Count(cx - 40, 30, cx - 30, 40, kGreen), 0);
}

TEST_F(PlaceTest, FortyEightPinSocketHasFourExtraRowsAndTheLeverAtTheTop) {
  auto& w = Window(3900);
  w.DrawDiagram(1, 28, 0, 0);
  // These are RowY(-3) to RowY(0), the four rows above row 1. They are drawn as bare socket, with
  // no pin mark, and the lever mark moves above them.
  for (int y : {18, 26, 34, 42}) {
    EXPECT_EQ(At(cx - 30, y), kGreen) << y;
    EXPECT_EQ(At(cx - 14, y), kGreen) << "no pin mark on an extra row, y " << y;
  }
  EXPECT_GT(Count(cx - 40, 3, cx - 30, 13, kGreen), 0);
  EXPECT_EQ(Count(cx - 40, 30, cx - 30, 40, kGreen), 0);
}

struct Pin1Case {
  int model;
  int side;
  bool upper;  // the notch and "Pin 1" at the body's upper edge
};

std::ostream& operator<<(std::ostream& os, const Pin1Case& c) { return os << c.model << " side " << c.side; }

class PlacePin1Test : public PlaceTest, public ::testing::WithParamInterface<Pin1Case> {};

TEST_P(PlacePin1Test, NotchAndLabelAtTheRightEnd) {
  const Pin1Case& c = GetParam();
  auto& w = Window(c.model);
  w.DrawDiagram(1, 28, 0, c.side);
  const bool turned = c.model == 617 || c.model == 3300;
  // The body edges depend only on whether the socket is turned over, as in the tests above.
  const int yu = turned ? 96 : 48, yl = turned ? 208 : 160;
  if (c.upper) {
    EXPECT_EQ(At(cx, yu), kWhite) << "notch cut into the upper edge";
    EXPECT_EQ(At(cx - 8, yu), kBlack) << "edge beside the notch";
    EXPECT_EQ(At(cx, yu + 3), kBlack) << "lower half of the pin-1 circle";
    EXPECT_GT(Dark(10, yu - 4, 40, yu + 10), 10) << "\"Pin 1\" at the left";
    EXPECT_EQ(Dark(cx + 35, yl - 10, 145, yl + 4), 0);
  } else {
    EXPECT_EQ(At(cx, yl + 3), kWhite) << "lower half of the circle erased";
    EXPECT_EQ(At(cx, yl - 4), kBlack) << "upper half of the pin-1 circle";
    EXPECT_EQ(At(cx, yu), kBlack) << "upper edge whole";
    EXPECT_GT(Dark(cx + 35, yl - 10, 145, yl + 4), 10) << "\"Pin 1\" at the right";
    EXPECT_EQ(Dark(10, yu - 4, 40, yu + 10), 0);
  }
}

// Side 1 moves pin 1 to the lower edge, and the turned-over models 617 and 3300 reverse that. So
// the pin-1 mark is at the upper edge for 3500 side 0, 617 side 1 and 3900 side 0.
INSTANTIATE_TEST_SUITE_P(Sides, PlacePin1Test,
                         ::testing::Values(Pin1Case{3500, 0, true}, Pin1Case{3500, 1, false},
                                           Pin1Case{617, 0, false}, Pin1Case{617, 1, true},
                                           Pin1Case{3300, 0, false}, Pin1Case{3900, 0, true}), test::ParamName());

TEST_F(PlaceTest, Dip8FromRow12CoversFourRows) {
  auto& w = Window(3500);
  // 8 pins give 4 rows per side, so starting at row 12 the marks cover rows 12 to 15.
  w.DrawDiagram(12, 8, 0, 1);
  for (int row = 1; row <= 20; ++row)
    EXPECT_EQ(At(cx - 14, RowY(row)), row >= 12 && row <= 15 ? kBlack : kGreen) << "row " << row;
}

TEST_F(PlaceTest, ClickOnTheImageOrTheWindowClosesIt) {
  auto& w = Window(3500);
  for (QWidget* target : {static_cast<QWidget*>(w.Image1), static_cast<QWidget*>(&w)}) {
    // The window is shown again before each click, so both the image and the window itself are
    // each shown to close it.
    w.show();
    ASSERT_TRUE(w.isVisible());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    EXPECT_FALSE(w.isVisible());
  }
}

TEST_F(PlaceTest, MissingPictureIsReportedAndTheWindowShownWithItsOldContents) {
  auto& w = Window(3500);
  w.DrawDiagram(1, 28, 0, 0);
  const QImage before = w.Image1->Picture.copy();
  int shown = 0;
  // The handler replaces the modal run. It sees the message already recorded, and returning 0 ends
  // the run at once.
  platform::SetModalHandler([&](QDialog& d) {
    EXPECT_EQ(&d, Place1);
    EXPECT_EQ(dialogs.Texts().size(), 1u) << "the message comes before the window";
    ++shown;
    return 0;
  });
  ShowPlacePicture("p44.bmp");
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Can not find " + appDir + "Place/p44.bmp"}));
  // The missing file leaves the earlier drawing unchanged.
  EXPECT_EQ(w.Image1->Picture, before);
}

TEST_F(PlaceTest, PictureComesFromThePlace2FolderOnTurnedOverSockets) {
  UseShippedData();
  auto& w = Window(3300);
  // On the turned-over 3300, the picture is read from Place2, and the test checks that it differs
  // from the Place copy.
  w.LoadPicture("qfp44.bmp");
  EXPECT_TRUE(dialogs.Texts().empty());
  const QImage file(QString::fromStdString(appDir + "Place2/qfp44.bmp"));
  ASSERT_FALSE(file.isNull());
  EXPECT_EQ(w.Image1->Picture, file.convertToFormat(QImage::Format_RGB32));
  EXPECT_NE(w.Image1->Picture, QImage(QString::fromStdString(appDir + "Place/qfp44.bmp")).convertToFormat(QImage::Format_RGB32));
}

TEST_F(PlaceTest, DiagramShownModallyUntilClicked) {
  Window(3900);
  int shown = 0;
  platform::SetModalHandler([&](QDialog& d) {
    EXPECT_EQ(&d, Place1);
    // Checked inside the handler, so the diagram must already be drawn when the window is run
    // modally.
    EXPECT_EQ(At(cx - 14, RowY(4)), kBlack) << "drawn before it is shown";
    ++shown;
    return 0;
  });
  ShowPlaceDiagram(4, 28, 0, 0);
  EXPECT_EQ(shown, 1);
}

TEST_F(PlaceTest, ModalWindowEndsOnAClick) {
  Window(3500);
  platform::SetModalHandler(nullptr);  // a real modal loop, ended by the click
  bool wasShown = false;
  // The zero-delay timer fires once the modal loop is running, so the window is visible at that
  // point. The click then ends the loop that ShowPlaceDiagram entered.
  QTimer::singleShot(0, Place1, [&] {
    wasShown = Place1->isVisible();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Place1->Image1, &press);
  });
  ShowPlaceDiagram(1, 28, 0, 0);
  EXPECT_TRUE(wasShown);
  EXPECT_FALSE(Place1->isVisible());
}

// The window has no button: Enter puts it away as Esc does, and other keys
// leave it standing. The keys reach it as the window system delivers them,
// through its window, while the modal loop runs.
struct PlaceKey {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  bool closes;
};

class PlaceKeyTest : public PlaceTest, public ::testing::WithParamInterface<PlaceKey> {};

TEST_P(PlaceKeyTest, KeyFromTheWindowSystem) {
  const PlaceKey k = GetParam();
  Window(3500);
  platform::SetModalHandler(nullptr);
  bool wasShown = false;
  bool closedByKey = false;
  QTimer::singleShot(0, Place1, [&] {
    wasShown = Place1->isVisible();
    // The key is sent to the window handle rather than to the widget, so it arrives the way the
    // window system delivers it.
    QTest::keyClick(Place1->windowHandle(), k.key, k.modifiers);
    closedByKey = !Place1->isVisible();
    // A key the window ignores must not leave the test in its loop.
    if (!closedByKey) Place1->reject();
  });
  ShowPlaceDiagram(1, 28, 0, 0);
  EXPECT_TRUE(wasShown);
  EXPECT_EQ(closedByKey, k.closes);
  EXPECT_FALSE(Place1->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, PlaceKeyTest,
                         ::testing::Values(PlaceKey{"Return", Qt::Key_Return, Qt::NoModifier, true},
                                           PlaceKey{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, true},
                                           PlaceKey{"Esc", Qt::Key_Escape, Qt::NoModifier, true},
                                           PlaceKey{"Space", Qt::Key_Space, Qt::NoModifier, false},
                                           PlaceKey{"LetterA", Qt::Key_A, Qt::NoModifier, false}),
                         [](const ::testing::TestParamInfo<PlaceKey>& info) { return std::string(info.param.name); });

// Needs no fixture; it reads straight from the data directory. Each of the 7 named pictures must
// load from both folders at the image's 145×233 size.
TEST(PlacePictures, EveryNamedPictureIsShippedInBothFolders) {
  for (const char* folder : {"Place", "Place2"}) {
    for (const char* name : {"87lpc762.bmp", "at90s8535dip48.bmp", "em78p153.bmp", "p44.bmp", "p44b.bmp", "pic17c4x.bmp",
                             "qfp44.bmp"}) {
      const QImage picture(QString(BURNIX_DATA_DIR "/") + folder + "/" + name);
      EXPECT_FALSE(picture.isNull()) << folder << "/" << name;
      EXPECT_EQ(picture.size(), QSize(145, 233)) << folder << "/" << name;
    }
  }
}

}  // namespace
