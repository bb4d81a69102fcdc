#pragma once
// TAt49fx: AT49F010 to AT49F040; contact check before every chip operation,
// 12 V on the pin that "tmp=" names during program and erase, an erase wait of
// "era=" seconds, and the ID bytes from the chip's reply.
#include "families/memory/parallel/jedec/JedecFlashFrame.h"

class TAt49fx : public TJedecFlashFrame {
  Q_OBJECT
 public:
  explicit TAt49fx(QWidget* parent = nullptr);
  ~TAt49fx() override;

  int ResetVppPin = 0;   // "tmp=" at the last start: socket pin 5 or none
  int EraseSeconds = 10;  // "era=" at the last start

 public slots:
  void EraseClick() override;
  void MFGClick() override;

 protected:
  bool StartVccLevel(int& vcc) override;
  void FamilyOptions() override;
  void PowerUpChip() override;
  void ProgramSupplies() override;
  QString SessionCaption() const override;
  RunTable RunItems() override;
};

extern TAt49fx* At49fx;
