#pragma once
// TSST89e554x: the SST89E51RD to SST89V564RD in host mode within the 64 KB
// address space: the main block, then the second block, the gap between them
// skipped; no block select and no auxiliary supply (EA at logic high is
// enough). Row 0 is a device.
#include "families/mcs51/sst89/Sst89Frame.h"

class TSST89e554x : public TSst89Frame {
  Q_OBJECT
 public:
  explicit TSST89e554x(QWidget* parent = nullptr);
  ~TSST89e554x() override;

  QCheckBox* CheckBox12 = nullptr;  // Run item "Security"

  void InitDeviceTable() override;
  int FirstDeviceRow() const override { return 0; }

 protected:
  void StartLevels() override;
  std::vector<ConfigCommand> ConfigCommands() const override;
  RunTable RunItems() override;
};

extern TSST89e554x* SST89e554x;
