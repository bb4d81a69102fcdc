#pragma once
// TW29cx: Winbond W29C256 to W29C040 page-write flash with software data
// protection; a page is loaded with one write strobe per byte.
#include "families/memory/parallel/pagewrite/PageWriteFlashFrame.h"

class TW29cx : public TPageWriteFlashFrame {
  Q_OBJECT
 public:
  explicit TW29cx(QWidget* parent = nullptr);
  ~TW29cx() override;

 public slots:
  void EraseClick() override;

 protected:
  void FamilyOptions() override;
  void BeforePages(int address) override;
  void QueuePage(int a, int f) override;
  // The strobe 0x2B pulses the base bitstream's WE# pin, whatever the row says.
  int ProgramStrobePin() const override { return 35; }
};

extern TW29cx* W29cx;
