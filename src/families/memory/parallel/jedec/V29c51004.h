#pragma once
// Tv29c51004x: V29C51000 to V29C51004, byte program with the JEDEC cycles,
// boot-block protect and unprotect with 12 V.
#include <cstdint>
#include <functional>

#include "families/memory/parallel/jedec/JedecFlashFrame.h"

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
 private:
  // The boot-block unprotect and protect: 12 V, the byte on port 2, VCC, the
  // boot address and the sequence's high-voltage pins, the current check,
  // the sequence's pulse, then CE# high and every supply off; "End".
  void BootBlockSequence(const char* text, std::uint8_t data, const std::function<void()>& highVoltage,
                         const std::function<void()>& pulse);
};

extern Tv29c51004x* v29c51004x;
