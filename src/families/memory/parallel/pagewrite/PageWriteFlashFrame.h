#pragma once
// What the page-write flash windows share (AT29C, SST29EE, W29C, EM29SF,
// AT29C256): a table with the page size and the WE# pin of each row, 28-pin
// and 32-pin chips in one table (VccPin 34 picks the 28-pin address map),
// edits aligned to the page, Program by whole pages with a wait the user
// picks, one page in every 1 KB read back where the family does, and the
// software-data-protection sequences with the reload of page 0.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "families/kit/DeviceTable.h"
#include "families/memory/parallel/JedecCommands.h"
#include "families/memory/parallel/ParallelMemoryFrame.h"

class QRadioButton;

class TPageWriteFlashFrame : public TParallelMemoryFrame {
  Q_OBJECT
 public:
  struct PageRecord : DeviceRecord {
    int PageMask = 0;  // page size - 1
    int WePin = 0;     // socket pin of the chip's WE#, held low while a page is loaded
  };
  static PageRecord Row(const DeviceRecord& common, int pageMask, int wePin) {
    PageRecord r;
    static_cast<DeviceRecord&>(r) = common;
    r.PageMask = pageMask;
    r.WePin = wePin;
    return r;
  }

  static constexpr int MaxRows = 16;

  // The window's constant rows (row 0 the placeholder): every start fills the
  // table from them, and they are the rows the device lists may name.
  template <std::size_t N>
  TPageWriteFlashFrame(QWidget* parent, const std::array<PageRecord, N>& rows)
      : TPageWriteFlashFrame(parent, std::span<const PageRecord>(rows)) {
    static_assert(N <= MaxRows, "more rows than the table holds");
  }

  DeviceTable<PageRecord, MaxRows> Devices;
  const DeviceRecord& Record() const override { return Devices[CurrentRow()]; }
  const PageRecord& Chosen() const { return Devices[CurrentRow()]; }
  void InitDeviceTable() override { Devices.Fill(rows_); }
  int DeviceRowCount() const override { return static_cast<int>(rows_.size()); }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  std::string DeviceRowName(int row) const override { return family::RowNameAt(rows_, row); }
  int Page() const { return Chosen().PageMask + 1; }
  bool TwentyEightPins() const { return Record().VccPin == 34; }

  // "Speed" ("Delay" in some windows): the wait after each page, its item
  // index + 2 pauses of 10 ms. Null in windows without it.
  QGroupBox* Speed = nullptr;
  std::vector<QRadioButton*> SpeedItems;
  int SpeedIndex() const;

  QCheckBox* CheckBox5 = nullptr;   // "Unprotect" (Run item)
  QCheckBox* CheckBox6 = nullptr;   // "Protect" (Run item)
  QPushButton* Protect = nullptr;    // "Protect"
  QPushButton* Unprotect = nullptr;  // "Unprotect"

  // Address maps: 28-pin chips drive bits 8-14 and end with VCC and WE# high.
  std::vector<int> AddressPins32{jedec::AddressPins32.begin(), jedec::AddressPins32.end()};
  int HighAfter32 = 35;
  void SetAddress(int address) override;

 public slots:
  void WriteClick() override;
  virtual void UnprotectClick();
  virtual void ProtectClick();

 protected:
  TPageWriteFlashFrame(QWidget* parent, std::span<const PageRecord> rows);

  struct PageTexts {
    const char* readBackError = "%06x:Error: (File=%02x,Device=%02x)";  // buffer offset, buffer byte, chip byte
    const char* sdpOffDone = "已解除保护!";
    const char* sdpOnDone = "已加保护!";
  } PageText;

  // Where the long wait (100 ms) of the SDP sequences goes.
  enum class SdpWait { BeforeRead, BeforeCycles, None };
  SdpWait SdpLongWait = SdpWait::BeforeRead;
  // Ground pin selected again by Program and by the SDP sequences.
  bool GroundInProgram = true;
  bool GroundInSdp = true;
  // One page in every ReadBackEvery bytes (the page at each multiple) is
  // read back right after it is programmed.
  bool ReadBackPages = true;
  int ReadBackEvery = BlockSize;
  // The 28C EEPROM windows: SDP off waits 100 ms where SdpOffWait says (else
  // where SdpLongWait says); SDP on waits again after choosing the write bus.
  std::optional<SdpWait> SdpOffWait;
  bool SdpOnWaitsAfterBusMode = false;
  // The SDP command cycles and the reload of page 0 go out as write cycles
  // strobed on the row's WE# (WriteDataStrobe) instead of the base
  // bitstream's cycle commands and the strobe on pin 35.
  bool SdpByDataStrobes = false;
  // One write cycle: the address, the byte on port 2, the strobe of the row's WE#.
  void WriteDataStrobe(int address, std::uint8_t data);
  // A write cycle strobed by pins, for the byte and address that are set:
  // OE# high, CE# low, the row's WE# pulsed low, CE# high, OE# low (queued).
  void PinStrobedCycle();
  // The strobe command of the row's WE# (0x2B on pin 35, 0x2C on 33, ...).
  std::uint8_t RowStrobe() const;
  // A page written byte by byte: write bus, address, CE# low, OE# high, then
  // per byte the data on port 2, the strobe and the address step.
  void QueueStrobedPage(int a, int f, std::uint8_t strobe);
  // Pauses of 10 ms after each page.
  virtual int PageWaits() const { return SpeedIndex() + 2; }
  // Before the first page (bus mode, address, levels), after the power check.
  virtual void BeforePages(int address) { (void)address; }
  // Queues the load of one page: chip address a, buffer offset f.
  virtual void QueuePage(int a, int f);
  // After a page read back well.
  virtual void AfterPageReadBack() {}
  // The socket pin whose pulse writes a byte of a page (the WE# of the row;
  // 0: not checked).
  virtual int ProgramStrobePin() const { return Chosen().WePin; }
  // The SDP sequences (with their own power-up); false when the power check failed.
  bool SdpOff();
  bool SdpOn();

  // The chip erase by the JEDEC command cycles, as an Erase handler: the
  // socket emptied (VCC off, every pin low) and powered again on pin 36, the
  // cycles at address 0 with OE# high, then waits of 100 ms; VCC off and
  // every pin low after it, "OK". What the windows do on the way differs:
  struct ChipEraseSteps {
    bool sdpOffFirst = true;      // software data protection off before it
    bool groundAgain = true;      // the ground pin selected again after SdpOff
    bool allPinsHigh = true;      // every pin high (after all low) before VCC
    bool ceLowAndSettle = false;  // address, OE# high, CE# low, 100 ms (else OE# high, then the address)
    int waits = 1;                // 100 ms waits after the cycles
  };
  void EraseChip(const ChipEraseSteps& steps);

  std::vector<FormatText> FormatTexts() const override {
    auto texts = TParallelMemoryFrame::FormatTexts();
    texts.push_back({"readBackError", PageText.readBackError, "iii"});  // buffer offset, buffer byte, chip byte
    return texts;
  }
  // Program writes whole pages (WriteClick); there is no byte step.
  void ProgramByte(int, unsigned char) override {}
  std::optional<QString> RowRefusal() const override;
  int AlignEditValue(int field, int value) override;
  QString SessionDeviceText() const override;
  RunTable RunItems() override;
  // Adds the "Speed" group with these items (first selected).
  void AddSpeed(const char* caption, std::initializer_list<const char*> items);

 private:
  // Reads the first 1 KB (the caller has set the pins) into saved.
  bool ReadFirstBlock(unsigned char* saved);
  // The start of both SDP sequences: contact check where the family checks,
  // ground and VCC, the current check, CE# and OE# low, page 0 read into saved.
  bool SdpBegin(Operation& op, unsigned char* saved, bool sdpOff);
  void QueueSdpCycles(std::span<const jedec::Cycle> cycles);
  // After the reload: CE# high, 20 ms, OE# low.
  void SdpEnd();
  // Writes page 0 back from saved: every byte of it, as the SDP command
  // leaves a page write open that loses what is not reloaded.
  void ReloadPage0(const unsigned char* saved);
  bool ReadBackPage(int a, int f);

  std::span<const PageRecord> rows_;
};
