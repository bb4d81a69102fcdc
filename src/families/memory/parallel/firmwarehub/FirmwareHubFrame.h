#pragma once
// What the firmware-hub windows share (TSst49lf008x, TI82802ax): the bus of
// "i82802.bit" (FwhBits), where the chip address goes to ports 3 to 5, the
// chip is put in read or write mode with control lines of register 0x12, and
// blocks of 1 KB are read with 0x37 from where the last one ended; program
// mode (contact check, VCC off and on with the current check, the lines, the
// reset on line 6); the ID check before every operation; the close that takes
// every supply and pin down. The chips run at 3.3 V.
#include "families/memory/parallel/ParallelMemoryFrame.h"

class TFirmwareHubFrame : public TParallelMemoryFrame {
  Q_OBJECT
 public:
  explicit TFirmwareHubFrame(QWidget* parent = nullptr);

  // Contact mask and VCC pin of every firmware-hub row (the 32-pin adapter).
  static constexpr std::uint32_t HubPinMaskLo = 0x8DFFFFE0;
  static constexpr std::uint32_t HubPinMaskHi = 0x0F;
  static constexpr int HubVccPin = 36;
  static constexpr int HubVccMv = 3300;

  // The address ports 3, 4 and 5, in that order.
  void SetAddress(int address) override;
  // The whole address goes out on the three ports: no row outgrows them.
  std::optional<QString> RowRefusal() const override { return std::nullopt; }

 public slots:
  void OnClose() override;

 protected:
  // Control line n of the bitstream on or off.
  static void LineOn(int line);
  static void LineOff(int line);
  // Line 1 on, line 3 off: the chip drives the bus for 0x37.
  static void ReadMode();
  // Line 1 off, line 3 on: command cycles and program bytes.
  static void WriteMode();

  // Powers the chip and puts the bus in read mode at address 0; false when
  // the contact or current check failed (it has reported).
  bool EnterProgramMode(Operation& op);
  // The ID check before an operation: true when the handler may go on. With
  // expected ID bytes in the entry the ID is read (ReadId) and compared; a
  // different ID asks IdQuestion(). No ends the handler and, as a failed
  // check, sets OpAbort so that Run stops and counts no chip. An ID read
  // that could not run ends the handler without the question.
  bool CheckSignature();
  virtual QString IdQuestion() const = 0;
  // MFGClick's work: false when it could not read the ID (it has reported).
  virtual bool ReadId() = 0;
  // The end of an ID read, after the window's ID command: read mode, one
  // block, the supplies off (vccFirst: VCC before VPP), ReadIdBytes and the
  // ID text in Message; false on a short read.
  bool FinishIdRead(bool vccFirst);

  // Queues 0x37, sends the queue and reads the 1024 bytes into dest; false
  // on a short read (it has reported).
  bool ReadHubBlock(unsigned char* dest);

  // The frame's byte-by-pin program does not apply: each window programs
  // with its bitstream's program-and-step byte.
  void ProgramByte(int, unsigned char) override {}

  std::vector<FormatText> FormatTexts() const override;

  static constexpr const char* IdText = "MFG ID=%02x,%02x";
};
