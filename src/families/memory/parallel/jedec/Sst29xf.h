#pragma once
// Tsst29xf1: SST 29F and 39LF/39VF parts, 5 V and 3.3 V rows; contact check
// before every chip operation, every 1 KB-aligned block read back after it is
// programmed.
#include "families/memory/parallel/jedec/JedecFlashFrame.h"

class Tsst29xf1 : public TJedecFlashFrame {
  Q_OBJECT
 public:
  explicit Tsst29xf1(QWidget* parent = nullptr);
  ~Tsst29xf1() override;

 public slots:
  void EraseClick() override;

 protected:
  bool StartVccLevel(int& vcc) override;
  void FamilyOptions() override;
  void BeforeRead() override;
  RunTable RunItems() override;
};

extern Tsst29xf1* sst29xf1;
