#pragma once
// TP18cxxx: the one-time-programmable PIC18C parts, program memory and the
// sixteen configuration bytes written word by word with a program pulse,
// every operation guarded by the socket contact check alone.
#include "families/pic/catalogue/pic18/Pic18Frame.h"

class TP18cxxx : public TPic18Frame {
  Q_OBJECT
 public:
  explicit TP18cxxx(QWidget* parent = nullptr);
  ~TP18cxxx() override;

  void StartSession() override;

 public slots:
  void WriteClick() override;
  void WtConfigClick() override;

 protected:
  bool Guard(PicOp op) override;
};

extern TP18cxxx* P18cxxx;
