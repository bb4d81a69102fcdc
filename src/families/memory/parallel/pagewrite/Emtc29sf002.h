#pragma once
// TEmtc29sf00x: EM28SF001, EM29SF002 and three 32K/64K rows, page-write flash
// whose every page is opened by the SDP write command.
#include "families/memory/parallel/pagewrite/PageWriteFlashFrame.h"

class TEmtc29sf00x : public TPageWriteFlashFrame {
  Q_OBJECT
 public:
  explicit TEmtc29sf00x(QWidget* parent = nullptr);
  ~TEmtc29sf00x() override;

 public slots:
  void EraseClick() override;

 protected:
  bool StartVccLevel(int& vcc) override { return VccFromEntryAtLeast(2500, vcc); }
  void FamilyOptions() override;
  QString SessionCaption() const override { return QString(); }
  void BeforePages(int address) override;
  void QueuePage(int a, int f) override;
  RunTable RunItems() override;
};

extern TEmtc29sf00x* Emtc29sf00x;
