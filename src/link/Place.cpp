// The chip-placement window.
#include "link/Place.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "link/Ep3.h"
#include "platform/Dialogs.h"
#include "platform/Modal.h"
#include "platform/Paths.h"

TPlace1* Place1 = nullptr;

namespace {

constexpr int kImageWidth = 145;
constexpr int kImageHeight = 233;
constexpr int kRows = 20;

// Gives 0 when no hardware object exists, so the window can draw before any connection.
int Model() { return Ep3 ? Ep3->ProgrammerModel : 0; }

// These models get four more socket rows drawn above row 1, and the lever moves to the top.
bool HasExtraRows(int model) { return model == 3800 || model == 3900; }

// Row 1 sits at y 50 and each row is 8 px lower, so row 20 is at 202.
int RowY(int row) { return 50 + 8 * (row - 1); }

// Outlines and ellipses are given by their corners as the window system takes
// them: the right and bottom edges are not part of the shape.
void Outline(QPainter& p, int x1, int y1, int x2, int y2) {
  p.setBrush(Qt::white);
  p.drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
}

void Ellipse(QPainter& p, int x1, int y1, int x2, int y2) {
  p.setBrush(Qt::white);
  p.drawEllipse(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
}

// A line from (x1, y) up to, but not including, x2.
void HLine(QPainter& p, int x1, int x2, int y) { p.drawLine(x1, y, x2 - 1, y); }

void Text(QPainter& p, int x, int y, const QString& text) {
  p.drawText(QRect(x, y, kImageWidth, 20), Qt::AlignLeft | Qt::AlignTop, text);
}

// Draws two 20 px pads, 4 px high, one on each side of the centre, leaving a 20 px gap for the
// chip body.
void SocketRow(QPainter& p, int cx, int y) {
  Outline(p, cx - 30, y, cx - 10, y + 4);
  Outline(p, cx + 10, y, cx + 30, y + 4);
}

}  // namespace

// The picture starts white, and the label's size is fixed to it.
TImage::TImage(int width, int height, QWidget* owner) : QLabel(owner), Picture(width, height, QImage::Format_RGB32) {
  Picture.fill(Qt::white);
  setFixedSize(width, height);
  Refresh();
}

void TImage::Refresh() { setPixmap(QPixmap::fromImage(Picture)); }

void TImage::mousePressEvent(QMouseEvent* event) {
  event->accept();
  emit Click();
}

bool SocketUpsideDown(int model) { return model == 617 || model == 3300; }

std::string PlaceFolder() { return SocketUpsideDown(Model()) ? "Place2\\" : "Place\\"; }

TPlace1::TPlace1(QWidget* owner) : QDialog(owner) {
  setWindowTitle("PLace position");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  Image1 = new TImage(kImageWidth, kImageHeight, this);
  Image1->move(16, 16);
  // A 16 px margin on every side gives a 177 x 265 window.
  setFixedSize(kImageWidth + 32, kImageHeight + 32);
  connect(Image1, &TImage::Click, this, &TPlace1::Image1Click);
}

void TPlace1::mousePressEvent(QMouseEvent* event) {
  event->accept();
  FormMouseDown();
}

// The window has no button, so a dialog's Enter (its default button) would do
// nothing: Enter puts the picture away as Esc does.
void TPlace1::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The keypad modifier is dropped so the keypad Enter key counts too; Enter with Shift or Ctrl
  // goes to the dialog's own handling.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (enter && mods == Qt::NoModifier) {
    event->accept();
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TPlace1::Image1Click() { close(); }

void TPlace1::FormMouseDown() { close(); }

void TPlace1::LoadPicture(const std::string& name) {
  const std::string path = platform::AppPath(PlaceFolder() + name);
  QImage picture;
  if (!platform::FileExists(path) || !picture.load(QString::fromStdString(path))) {
    platform::ShowBox("Can not find " + path);
    return;
  }
  // The file is painted over the existing picture at (0, 0), so any area it does not cover keeps
  // what was drawn before.
  QPainter p(&Image1->Picture);
  p.drawImage(0, 0, picture);
  p.end();
  Image1->Refresh();
}

void TPlace1::DrawDiagram(int f, int n, int /*unused*/, int s) {
  const int model = Model();
  const int cx = kImageWidth / 2;
  QPainter p(&Image1->Picture);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(0, 0, kImageWidth, kImageHeight, Qt::white);
  // Pen width 0 is the one-pixel cosmetic pen. Empty socket rows are green and the chip is black.
  p.setPen(QPen(Qt::green, 0));
  // h is the number of rows the chip covers, one per pin pair: 28 pins cover 14 rows.
  const int h = n / 2;

  int mirrored = 0;
  if (SocketUpsideDown(model)) {
    mirrored = 1;
    // For a 28-pin chip at row 1, h is 14 and f becomes 22 - 1 - 14 = 7: rows 1..14 counted from
    // one end are rows 7..20 from the other end of the 20-row socket.
    f = 22 - f - h;  // the same socket rows, counted from the other end
  }

  const QString lever = QString::fromUtf8("(扳手)");
  int leverX = cx - 40;
  int leverY = 30;
  // The lever goes at the top above the extra rows, at the bottom right on reversed sockets, and
  // at the upper left otherwise.
  if (HasExtraRows(model)) {
    leverY = 3;
    for (int y : {18, 26, 34, 42}) SocketRow(p, cx, y);
  } else if (mirrored) {
    leverX = cx + 30;
    leverY = 210;
  }
  Ellipse(p, leverX, leverY, leverX + 10, leverY + 10);
  Text(p, leverX + 15, leverY, lever);

  for (int row = 1; row <= kRows; ++row) SocketRow(p, cx, RowY(row));

  p.setPen(QPen(Qt::black, 0));
  for (int row = 1; row <= kRows; ++row) {
    // Only rows the chip covers get the inner ends of their pads outlined in black, which marks
    // its legs.
    if (row < f || row >= f + h) continue;
    const int y = RowY(row);
    Outline(p, cx - 14, y, cx - 10, y + 4);
    Outline(p, cx + 10, y, cx + 14, y + 4);
  }

  // The body starts 2 px above row f's pads (RowY(f) is 8f + 42) and spans 8 px per row: f 7 and h
  // 14 give 96 to 208.
  const int yu = 8 * f + 40;
  const int yl = yu + 8 * h;
  Outline(p, cx - 10, yu, cx + 10, yl);

  // Pin 1: a circle on the body's edge whose outer half is cut away (a notch).
  const bool upper = mirrored == s;
  // Pin 1 is at the top when the socket is not reversed and s is 0, or reversed and s is 1;
  // otherwise it is at the bottom.
  const int edge = upper ? yu : yl;
  Ellipse(p, cx - 4, edge - 4, cx + 4, edge + 4);
  if (upper)
    Text(p, 10, yu - 4, "Pin 1");
  else
    Text(p, cx + 35, yl - 10, "Pin 1");
  p.setPen(QPen(Qt::white, 0));
  // White lines over the five pixel rows beyond the edge erase the circle's outer half, which
  // leaves the notch.
  for (int k = 0; k <= 4; ++k) HLine(p, cx - 4, cx + 4, upper ? edge - k : edge + k);
  p.end();
  Image1->Refresh();
}

void ShowPlacePicture(const std::string& name) {
  // One window is created on first use and reused by every later picture or diagram.
  if (!Place1) Place1 = new TPlace1;
  Place1->LoadPicture(name);
  platform::ShowModal(*Place1);
}

void ShowPlaceDiagram(int firstRow, int pinCount, int unused, int pin1Side) {
  if (!Place1) Place1 = new TPlace1;
  Place1->DrawDiagram(firstRow, pinCount, unused, pin1Side);
  platform::ShowModal(*Place1);
}

// Only forgets the pointer; the next Show call creates a new window.
void ResetPlaceGlobals() { Place1 = nullptr; }
