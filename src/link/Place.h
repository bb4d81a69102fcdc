#pragma once
// The chip-placement window: shows the user where a chip goes in the socket,
// either as a prepared picture or as a drawing of the socket with the chip's
// outline over the rows it covers and its pin-1 mark. Shown modally until the
// user clicks it or presses Enter or Esc.
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <string>

// A picture the program draws on; clicking it reports Click.
class TImage : public QLabel {
  Q_OBJECT

 public:
  TImage(int width, int height, QWidget* owner);
  QImage Picture;
  // Shows what has been drawn on Picture.
  void Refresh();

 signals:
  void Click();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class TPlace1 : public QDialog {
  Q_OBJECT

 public:
  explicit TPlace1(QWidget* owner = nullptr);

  TImage* Image1 = nullptr;  // 145 x 233, at (16, 16)

  // Draws AppDir + "Place\" (or "Place2\" on the models 617 and 3300) + name
  // at (0, 0); a missing file is reported and the picture stays as it was.
  void LoadPicture(const std::string& name);
  // Draws the socket with a chip of pinCount pins from socket row firstRow
  // (counted from 1 at the lever end); pin1Side 0 puts pin 1 at the chip's end
  // nearer the lever, 1 at the far end. The third argument is not used.
  void DrawDiagram(int firstRow, int pinCount, int unused, int pin1Side);

 public slots:
  void Image1Click();
  void FormMouseDown();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

extern TPlace1* Place1;

// The placement folder of the identified model: "Place2\" on the models whose
// socket sits reversed (617, 3300), "Place\" on the others.
std::string PlaceFolder();
// Whether the model's socket is mounted upside down.
bool SocketUpsideDown(int model);

void ShowPlacePicture(const std::string& name);
void ShowPlaceDiagram(int firstRow, int pinCount, int unused, int pin1Side);

void ResetPlaceGlobals();
