#pragma once
// TAt28c256x: 5 V parallel EEPROMs AT28C64B and 28C256 in 28-pin DIP: pages
// of 64 bytes loaded with the page-load command while WE# is held low,
// software data protection off (Unpro) and on (Protect), chip clear with
// 12 V on OE#, and Run with auto-run.
#include "families/memory/parallel/pagewrite/PageWriteFlashFrame.h"

class TAt28c256x : public TPageWriteFlashFrame {
  Q_OBJECT
 public:
  explicit TAt28c256x(QWidget* parent = nullptr);
  ~TAt28c256x() override;

  // The 28-pin EEPROM: address bits 8 to 14 on these socket pins.
  static constexpr std::array<int, 7> AddressPins28 = {31, 30, 27, 29, 8, 32, 7};

  QPushButton* Button2 = nullptr;  // "Read" (the frame's ReadButton)

  void SetAddress(int address) override;

 public slots:
  void Button2Click() { ReadClick(); }
  void EraseClick() override;

 protected:
  QString SessionCaption() const override { return QString(); }
  bool StartVccLevel(int& vcc) override { return VccFromEntryAtLeast(2500, vcc); }
  std::optional<QString> RowRefusal() const override { return std::nullopt; }
  void BeforePages(int address) override;
  void AfterPageReadBack() override;
  RunTable RunItems() override;
};

extern TAt28c256x* At28c256x;
