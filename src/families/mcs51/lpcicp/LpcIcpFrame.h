#pragma once
// TLpcIcpFrame: what the in-circuit windows of the LPC9xx flash 8051s share.
// The chip sits over its own package pins with VCC and ground on two socket
// pins of its row or package (no VPP), and is worked through a bitstream of
// its own. Every access powers the chip up into programming mode anew and
// ends with VCC off. The "Config" group holds the UCFG1 boxes (a ticked box
// is a 1 bit) and StringGrid1, whose column 1 holds the boot vector, the boot
// status and the sector security bytes as two-digit hex cells. Run is one
// pass of the ticked steps.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "families/kit/FamilyWindow.h"
#include "link/LinkGlobals.h"

class QGroupBox;
class QLabel;
class QTableWidget;

class TLpcIcpFrame : public TFamilyWindow {
  Q_OBJECT
 public:
  ~TLpcIcpFrame() override;

  // --- published components ---------------------------------------------------
  QGroupBox* GroupBox2 = nullptr;  // "Config"
  QLabel* Label1 = nullptr;        // "UCFG1(Checked=1):"
  // UCFG1 bits 0..7.
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QCheckBox* CheckBox5 = nullptr;
  QCheckBox* CheckBox6 = nullptr;
  QCheckBox* CheckBox7 = nullptr;
  QCheckBox* CheckBox8 = nullptr;
  QLabel* Label2 = nullptr;               // the grid's label
  QTableWidget* StringGrid1 = nullptr;    // names in column 0, hex bytes in column 1
  QGroupBox* GroupBox1 = nullptr;         // the Run group
  QCheckBox* CheckEra = nullptr;          // "Erase"
  QCheckBox* CheckWri = nullptr;          // "Programe"
  QCheckBox* CheckCon = nullptr;          // "Config"
  QPushButton* Button1 = nullptr;         // "Run"

  // The chosen row's or package's pins and mask, and the start's levels and size.
  int VccPin = 0, GndPin = 0;
  std::uint32_t MaskLo = 0, MaskHi = 0;
  int VccLevel = 0;     // mV
  int LastAddress = 0;  // the flash's last address ("len=" - 1)

  // The text of a grid cell as "%02x" reads it: up to two hex digits after
  // any blanks, the low 8 bits; false when it does not begin with a hex digit.
  static bool ParseHexByte(const QString& text, std::uint8_t& value);
  std::uint8_t Ucfg1FromBoxes() const;
  // Column 1 of every grid row; false after refusing the first cell that is
  // no hex byte (message, OpAbort := 1): nothing may be written then.
  bool GridBytes(std::vector<std::uint8_t>& bytes);

  std::vector<FormatText> FormatTexts() const override;

 protected:
  // The grid's label and row names; the UCFG1 value the boxes start with.
  TLpcIcpFrame(QWidget* parent, const char* gridLabel, const std::vector<const char*>& gridNames,
               std::uint8_t startUcfg1);

  long long ProgressMax() const override { return LastAddress; }
  int ContactGndPin() const override { return GndPin; }
  std::uint64_t ContactMask() const override { return PinMask(MaskLo, MaskHi); }

  // The start's display: the device title, "OK ", the buffer window (a new
  // one when none is open) and the window shown.
  void ShowStarted();
  // The buffer window's end at the flash's last address.
  void SizeBufferWindow();
  // Program without a buffer window: the kit's text in a box, OpAbort := 1.
  bool BufferWindowOpen();
  // The 19 configuration bytes, in index order, into UsbReply, VCC off;
  // false after a short reply (its message stands).
  virtual bool ReadConfigBytes() = 0;
  // Whether Read ID and the configuration dump check the contacts first.
  virtual bool ConfigReadChecksContacts() const = 0;
  // Read ID: ReadIdBytes from configuration bytes 16 to 18 and "ID: ..";
  // false when the read failed.
  bool ReadId();
  // The configuration bytes as "%02x," each in the message edit.
  void ShowConfigBytes();
  // The chosen entry's ID bytes against those read (the expected ones after them).
  void ShowSignatures();
  void ShowReadId();
  // Bytes as "%02x," each.
  static QString HexList(const unsigned char* bytes, int count);
  // The Run group: its boxes (all ticked) and Button1 running `run`.
  void BuildRunGroup(const char* title, const std::vector<QCheckBox**>& boxes, const std::vector<const char*>& captions,
                     const std::function<void()>& run);
  // A button of the window with its handler.
  QPushButton* AddButton(const QString& caption, const std::function<void()>& handler);
  // The column of visible buttons, the Run and Config groups beside it, the
  // device, address and message edits and the bar below.
  void LayOut(const std::vector<QPushButton*>& column);
  // A Yes/No question; true for Yes.
  static bool Confirmed(const char* question);
  std::array<QCheckBox*, 8> Ucfg1Boxes() const;
};
