#pragma once
// TShowBadPin: the socket drawn with the pins that gave no contact in red.
// The user chooses Again (measure anew), Cancel or Ignore.
#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

// The drawing area: a fixed-size picture that the window paints as it is.
class TSocketImage : public QWidget {
  Q_OBJECT
 public:
  TSocketImage(int width, int height, QWidget* parent = nullptr);
  QImage Picture;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TShowBadPin : public QDialog {
  Q_OBJECT

 public:
  enum { ResultCancel = 0, ResultIgnore = 2, ResultAgain = 3 };

  explicit TShowBadPin(QWidget* owner = nullptr);

  TSocketImage* Image1 = nullptr;  // 121 x 233
  QLabel* Label1 = nullptr;        // "No connected pins(red):"
  QPushButton* Button3 = nullptr;  // "Again"
  QPushButton* Button1 = nullptr;  // "Cancel"
  QPushButton* Button2 = nullptr;  // "Ignore"

  int Result = ResultCancel;
  int X = 0;  // upper-left corner of the pin mark last placed
  int Y = 0;
  int ColumnX = 40;  // offsets of the pin columns inside the picture
  int ColumnY = 50;
  int PinCount = 40;  // 40 or 48
  bool Mirrored = false;

  // Draws the socket of the connected model with the pins of the 0-terminated
  // list in red.
  void DrawSocket(const int* pins);
  // Places X, Y at the upper-left corner of the pin's mark.
  void PinPosition(int pin);
  // Shows the window modally and returns the button's result.
  int ShowModal();

 public slots:
  void Button1Click();  // Cancel
  void Button2Click();  // Ignore
  void Button3Click();  // Again

 protected:
  // Esc or a close request from the window manager counts as Cancel.
  void reject() override;
};

extern TShowBadPin* ShowBadPin;
// The bad-pin window, created on first use when start-up has not made it yet.
TShowBadPin& BadPinWindow();
void ResetShowBadPinGlobals();
