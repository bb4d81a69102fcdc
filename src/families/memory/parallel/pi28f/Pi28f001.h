#pragma once
// TPi28f001x: boot-block 28F flash (28F001BX-T/B, 28F002BC-T/B): block erase
// (0x20 0xD0) over the row's block list with status polling, judged block by
// block; program by 0x40 and the byte; the boot block gets VPP on a pin of
// its own (OE#) while it is erased or programmed. No contact check.
#include "families/memory/parallel/pi28f/Pi28f.h"

class TPi28f001x : public TPi28fxxx {
  Q_OBJECT
 public:
  explicit TPi28f001x(QWidget* parent = nullptr);
  ~TPi28f001x() override;

  // Status polls after a block erase, and the status bits that must read
  // ready, no erase or program error and VPP present.
  static constexpr int StatusPolls = 21;
  static constexpr int StatusMask = 0xB8;
  static constexpr int StatusReady = 0x80;

  int BootVppActive = 0;

  void ResetSocketPins() override;
  void WriteCommand(int address, int cmd);
  // The last status polled after the erase (bit 7 clear: it never read
  // ready); -2 when a reply came back short (the operation has failed).
  int WaitReady();
  // Erases the block at address and returns WaitReady's status.
  int EraseBlock(int address);
  void SwitchBootVpp(int address);

 public slots:
  void EraseClick() override;
  void WriteClick() override;
  void MFGClick() override;
  void OnClose() override { TParallelMemoryFrame::OnClose(); }

 protected:
  bool StartVccLevel(int& vcc) override {
    vcc = 5000;
    return true;
  }
  void FamilyOptions() override;
  bool InBoot(int address) const { return address >= Chosen().BootStart && address <= Chosen().BootEnd; }
  std::vector<FormatText> FormatTexts() const override;
};

extern TPi28f001x* Pi28f001x;
