#pragma once
// Tv29c51004x: V29C51000 to V29C51004, byte program with the JEDEC cycles,
// boot-block protect and unprotect with 12 V.
#include "families/memory/JedecFlashFrame.h"

class Tv29c51004x : public TJedecFlashFrame {
  Q_OBJECT
 public:
  explicit Tv29c51004x(QWidget* parent = nullptr);
  ~Tv29c51004x() override;

  QCheckBox* CheckBox5 = nullptr;        // "Unprotect" (Run item)
  QCheckBox* CheckBox6 = nullptr;        // "Protect" (Run item)
  QPushButton* UnProtectChip = nullptr;  // "Unprotect"
  QPushButton* Protect = nullptr;        // "Protect"

 public slots:
  void EraseClick() override;
  void UnProtectChipClick();
  void ProtectClick();

 protected:
  void FamilyOptions() override;
  RunTable RunItems() override;
};

extern Tv29c51004x* v29c51004x;
