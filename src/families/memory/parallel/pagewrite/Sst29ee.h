#pragma once
// TSst29eex: SST 29EE256 to 29EE040A page-write flash with software data
// protection; reached by the keys "P29EEX" and "SST29EE".
#include "families/memory/parallel/pagewrite/PageWriteFlashFrame.h"

class TSst29eex : public TPageWriteFlashFrame {
  Q_OBJECT
 public:
  explicit TSst29eex(QWidget* parent = nullptr);
  ~TSst29eex() override;

 public slots:
  void EraseClick() override;

 protected:
  bool StartVccLevel(int& vcc) override { return VccFromEntryAtLeast(1800, vcc); }
  void FamilyOptions() override;
  void BeforePages(int address) override;
};

extern TSst29eex* Sst29eex;
