#pragma once
// TSst25xxx: SST 25-series SPI flash through "at25spi.bit": byte program
// with a write enable before every byte, chip erase, blank check, ID.
#include "families/memory/serial/engine/EngineMemoryFrame.h"

class TSst25xxx : public TEngineMemoryFrame {
  Q_OBJECT
 public:
  explicit TSst25xxx(QWidget* parent = nullptr);
  void InitDeviceTable() override;

 public slots:
  void WriteClick() override;
  void EraseClick() override;
  void Button5Click() override;

 protected:
  RunTable RunItems() override;

 private:
  // EWSR, then WRSR 0: the block protection the chip powers up with is off.
  void ClearStatus();
};
