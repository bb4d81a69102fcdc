/*
 * Builds the splash window: a frameless splash-screen widget that stacks a drawn picture above a
 * note asking the user to wait.
 */
#include "app/Pic.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

TPicture1* Picture1 = nullptr;

namespace {
// The splash picture: the product name on a plain plate.
QPixmap SplashPicture() {
  // The plate is 360 by 140 pixels, dark blue, with the name in 28-point bold white drawn at its
  // centre.
  QPixmap pm(360, 140);
  pm.fill(QColor(0, 64, 128));
  QPainter p(&pm);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPointSize(28);
  f.setBold(true);
  p.setFont(f);
  p.drawText(pm.rect(), Qt::AlignCenter, "Burnix");
  return pm;
}
}  // namespace

TPicture1::TPicture1(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("Picture1");
  auto* col = new QVBoxLayout(this);
  Image1 = new QLabel(this);
  Image1->setPixmap(SplashPicture());
  Label1 = new QLabel("Install USB...Wait for 1-10s", this);
  Label1->setAlignment(Qt::AlignCenter);
  col->addWidget(Image1);
  col->addWidget(Label1);
}
