#pragma once
// TP29c256: the 28-pin AT29C256 alone, without software data protection;
// pages loaded with strobes, chip erase with 12 V on OE#.
#include "families/memory/parallel/pagewrite/PageWriteFlashFrame.h"

class TP29c256 : public TPageWriteFlashFrame {
  Q_OBJECT
 public:
  explicit TP29c256(QWidget* parent = nullptr);
  ~TP29c256() override;

 public slots:
  void EraseClick() override;

 protected:
  // Socket pins 7 to 34, whatever the row.
  std::uint64_t ContactMask() const override { return 0x3FFFFFFC0ULL; }
  QString SessionCaption() const override { return QString(); }
  int PageWaits() const override { return 1; }
  void PowerUpChip() override;
  void BeforePages(int address) override;
  void QueuePage(int a, int f) override;
  void AfterPageReadBack() override;
  int ProgramStrobePin() const override { return 0; }
  RunTable RunItems() override;
};

extern TP29c256* P29c256;
