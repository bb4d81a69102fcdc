/*
 * Shows the bad-pin dialog: a fixed window with a socket picture and Again, Cancel and Ignore
 * buttons. DrawSocket picks the 40- or 48-pin layout from the connected model and paints every pin
 * mark green, then the listed pins red, into the TSocketImage's QImage. paintEvent copies that
 * image to the screen as it is. PinPosition hands each mark's corner back through the X and Y
 * members. ShowModal runs the dialog and returns the result the pressed button stored, and
 * BadPinWindow creates the shared global on first use.
 */
#include "link/ShowBadPin.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "link/Ep3.h"
#include "platform/Modal.h"

TShowBadPin* ShowBadPin = nullptr;

namespace {
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);

namespace showbadpin {
constexpr int kImageWidth = 121;
constexpr int kImageHeight = 233;
}  // namespace showbadpin
}  // namespace

TSocketImage::TSocketImage(int width, int height, QWidget* parent)
    : QWidget(parent), Picture(width, height, QImage::Format_RGB32) {
  setFixedSize(width, height);
  Picture.fill(Qt::white);
}

void TSocketImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Picture);
}

TShowBadPin::TShowBadPin(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setFixedSize(260, 260);
  Image1 = new TSocketImage(showbadpin::kImageWidth, showbadpin::kImageHeight, this);
  Image1->move(8, 16);
  Label1 = new QLabel("No connected pins(red):", this);
  Label1->setGeometry(136, 16, 120, 40);
  Label1->setWordWrap(true);
  Button3 = new QPushButton("Again", this);
  Button3->setGeometry(150, 80, 90, 28);
  Button1 = new QPushButton("Cancel", this);
  Button1->setGeometry(150, 130, 90, 28);
  Button2 = new QPushButton("Ignore", this);
  Button2->setGeometry(150, 180, 90, 28);
  connect(Button1, &QPushButton::clicked, this, &TShowBadPin::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TShowBadPin::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TShowBadPin::Button3Click);
}

// Pins 1-20 run down the left column, 21-44 up the right one, and 45-48 sit above pin 1 at
// negative offsets. Any other pin number lands on the column offset itself. Example: pin 1 gives
// 0, 8, then 40, 58 after the offsets, and 81, 175 when mirrored. Pin 45 gives 0, -24, then 40,
// 26. Mirroring turns the whole layout half a turn inside the picture.
void TShowBadPin::PinPosition(int pin) {
  X = 0;
  Y = 0;
  if (pin >= 1 && pin <= 20) {
    X = 0;
    Y = 8 * pin;
  } else if (pin >= 21 && pin <= 44) {
    X = 50;
    Y = 328 - 8 * pin;
  } else if (pin >= 45 && pin <= 48) {
    X = 0;
    Y = 8 * pin - 384;
  }
  X += ColumnX;
  Y += ColumnY;
  if (Mirrored) {
    X = showbadpin::kImageWidth - X;
    Y = showbadpin::kImageHeight - Y;
  }
}

void TShowBadPin::DrawSocket(const int* pins) {
  // With no Ep3 the model counts as 0, which gets the 40-pin layout, not mirrored.
  const int model = Ep3 ? Ep3->ProgrammerModel : 0;
  if (model == 3800 || model == 3900) {
    PinCount = 48;
    Mirrored = false;
  } else {
    PinCount = 40;
    Mirrored = model == 3300 || model == 3400;
  }
  QImage& canvas = Image1->Picture;
  // The whole picture is cleared first, so marks from an earlier call never remain.
  canvas.fill(QApplication::palette().color(QPalette::ToolTipBase));
  QPainter p(&canvas);
  p.setPen(kGreen);
  p.setBrush(kGreen);
  if (!Mirrored) {
    p.drawEllipse(QRect(30, 4, 10, 10));
    p.setPen(Qt::black);
    p.drawText(45, 4 + p.fontMetrics().ascent(), "(Handle)");
  } else {
    p.drawEllipse(QRect(90, 190, 10, 10));
    p.setPen(Qt::black);
    p.drawText(75, 205 + p.fontMetrics().ascent(), "(Handle)");
  }
  for (int pin = 1; pin <= PinCount; ++pin) {
    PinPosition(pin);
    p.fillRect(QRect(X, Y, 10, 4), kGreen);
  }
  // The red list stops at its 0, after PinCount entries, or at once when pins is null. Each red
  // mark sits one pixel inside its green one.
  for (int i = 0; pins && i < PinCount && pins[i] != 0; ++i) {
    PinPosition(pins[i]);
    p.fillRect(QRect(X + 1, Y + 1, 8, 2), kRed);
  }
  p.end();
  Image1->update();
}

int TShowBadPin::ShowModal() {
  // Result is preset to Cancel, so a run that ends without a button press returns Cancel.
  Result = ResultCancel;
  platform::ShowModal(*this);
  return Result;
}

void TShowBadPin::Button1Click() {
  Result = ResultCancel;
  done(Result);
}

void TShowBadPin::Button2Click() {
  Result = ResultIgnore;
  done(Result);
}

void TShowBadPin::Button3Click() {
  Result = ResultAgain;
  done(Result);
}

void TShowBadPin::reject() { Button1Click(); }

TShowBadPin& BadPinWindow() {
  // Later calls return the same window until ResetShowBadPinGlobals deletes it.
  if (!ShowBadPin) ShowBadPin = new TShowBadPin;
  return *ShowBadPin;
}

void ResetShowBadPinGlobals() {
  delete ShowBadPin;
  ShowBadPin = nullptr;
}
