#pragma once
// TP29cx: 5 V page-write flash 29C256 to 29C040A (pages of 64, 128 or 256
// bytes), with software data protection off (Unprotect) and on (Protect).
#include "families/memory/parallel/pagewrite/PageWriteFlashFrame.h"

class TP29cx : public TPageWriteFlashFrame {
  Q_OBJECT
 public:
  explicit TP29cx(QWidget* parent = nullptr);
  ~TP29cx() override;

 public slots:
  void EraseClick() override;
};

extern TP29cx* P29cx;
