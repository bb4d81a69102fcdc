#pragma once
// The splash window shown while the programmer is being opened.
#include <QWidget>

class QLabel;

class TPicture1 : public QWidget {
  Q_OBJECT
 public:
  explicit TPicture1(QWidget* parent = nullptr);
  QLabel* Label1;  // "Install USB...Wait for 1-10s"
  QLabel* Image1;
};

extern TPicture1* Picture1;
