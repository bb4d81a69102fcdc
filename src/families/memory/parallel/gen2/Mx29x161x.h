#pragma once
// TMx29x161x1: the MX29F1610-class 16-Mbit page-program flash in SOP44, worked
// byte-wide through "mx1611sop44.bit": chip erase, a 128-byte page program
// streamed through the programmer's ports, ID, and the unprotect command
// sequence ("Unpro"). Reads, blank checks, verifies and ID reads run at their
// own supply level ("rvc="), erase and program at "vcc=".
#include "families/memory/parallel/gen2/Gen2MemoryFrame.h"

class TMx29x161x1 : public TGen2MemoryFrame {
  Q_OBJECT
 public:
  explicit TMx29x161x1(QWidget* parent = nullptr);
  ~TMx29x161x1() override;

  static constexpr int PageSize = 128;

  QPushButton* Button2 = nullptr;  // "Unpro"

  int EraseDelay = 0;  // "dly=": 100 ms waits of the chip erase
  int ProgramVcc = 0;  // "vcc=": erase, program and the start
  int ReadVcc = 0;     // "rvc=": read, blank check, verify and ID

  void InitDeviceTable() override;
  void StartSession() override;
  bool EnterProgramMode() override;
  // The second ID compare of Verify: the first two ID bytes, its own question.
  bool ConfirmDeviceId();
  // One command byte written at an unlock address of the byte-wide bus.
  void WriteUnlockByteAAAA(int value);
  void WriteUnlockByte5554(int value);

 public slots:
  void EraseClick() override;
  void WriteClick() override;
  void MFGClick() override;
  void Button1Click() override;
  void Button2Click();

 protected:
  bool ReadWindowParams() override;
  void StartSupplies() override;
  bool ReadChipId() override;
  bool OpeningCheck(Gen2Op op) override;
  void ShowEraseWait(int i, int delay) override;
  // Pages are streamed by WriteClick itself.
  void ProgramStep(long long, long long, const unsigned char*, bool) override {}

 private:
  void WriteUnlockByte(int address, int value);
};

extern TMx29x161x1* Mx29x161x1;
