// The user's road for every built family window: the program's own start-up on
// a virtual programmer with the chip in its socket (power test and self-test
// included where the model runs them), a shipped device-list entry picked in
// the selection dialog, a HEX file loaded from the main window, then Program,
// Verify and Read through the window's own handlers at their default settings;
// what Read brings back equals the file; and each read of Program, Verify and
// Read lost in turn. On the same road, with an empty socket: a reload of the
// window's design whose reply is lost, met by every button; and a Program
// refused for want of a chip.
//
// A family window adds its keys to kRoads below: one row per key.
#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "app/MainForm.h"
#include "app/Startup.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileFormat.h"
#include "buffer/FileWin.h"
#include "devicelist/DeviceList.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "families/kit/FamilyWindow.h"
#include "families/mcs51/w79e82x/W79e82x.h"
#include "families/memory/parallel/ParallelMemoryFrame.h"
#include "families/othermcu/holtek/HoltekOtpImage.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "platform/Modal.h"
#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"
#include "support/Fixture.h"
#include "tools/Setting1.h"

namespace {

// How the bytes read back are held against the file.
enum class Compare {
  Bytes,      // every byte
  PicWords14,  // little-endian program words of 14 bits (the chip keeps no more)
  PicWords12,  // little-endian program words of 12 bits
  Em78Words13,  // little-endian program words of 13 bits
  Pic30Pads    // four bytes an instruction, the fourth a pad the chip does not keep (read as 0)
};

struct Road {
  const char* key;     // family key
  int model;           // programmer model whose shipped list carries the entry
  const char* device;  // the entry's device name in that list
  const char* chip;    // BURNIX_SOCKET name of the chip in the socket
  long long size;      // bytes of the chip's main memory the road covers
  // A fixture under tests/fixtures/ made by a real tool chain (or, where no
  // tool chain is packaged, by the script beside it); nullptr: a pattern over
  // the whole of size, written as a HEX file.
  const char* file = nullptr;
  Compare compare = Compare::Bytes;
  const char* program = "WriteClick";
  const char* verify = "VerifyClick";
  const char* read = "ReadRom";  // nullptr: the window has no Read
  // Why the key cannot take the road (a write-only part, ...); nullptr: it can.
  const char* why = nullptr;
  // The question the window asks on the road, answered Yes (the EM78 windows
  // ask whether to program a file that is no ".CDS" file); nullptr: none.
  const char* question = nullptr;
  // Presses of Program: the MDT windows stop after converting the HEX file to
  // their ".BIN" image, and the next press programs it.
  int programPresses = 1;
};

const char* const kCdsQuestion = "Not a *.CDS file,\nContinue?\n";
const char* const kCdsQuestionZh = "文件后缀不是“*.CDS”\n烧写以后可能不能运行!\n继续烧写吗？\n";
const char* const kMdtOtpQuestion = "Change *.HEX to *.BIN of MICON?";
const char* const kMdtIspQuestion = "“*.HEX”Can not be writing!\n\nChange it to .BIN?";

// One row per built family key that has a chip model. Append new keys at the end.
const Road kRoads[] = {
    {"P89C51", 3900, "AT89C51", "at89c51", 0x1000},
    {"P89C5WD", 3900, "AT89C55WD", "at89c55wd", 0x5000},
    {"AT89X8252", 3900, "AT89LS8252", "at89ls8252", 0x2000},
    {"AT89S5X", 3900, "AT89S52", "at89s52", 0x2000},
    {"PHI8758", 3900, "87C52", "87c52", 0x2000},
    {"PHI87591", 3900, "87C591", "87c591", 0x4000},
    {"V87C58", 3900, "V87C58", "v87c58", 0x8000},
    {"IS89C52", 3900, "IS89C52A", "is89c52a", 0x2000},
    {"ATMEGAX", 3900, "ATMEGA8", "atmega8", 0x2000, "atmega8_blink.hex"},
    {"ATMEGA48", 3900, "ATMEGA48", "atmega48", 0x1000},
    {"ATMEGA161", 3900, "ATMEGA161", "atmega161", 0x4000},
    {"ATMEGA162", 3900, "ATMEGA162", "atmega162", 0x4000},
    {"ATMEGA163", 3900, "ATMEGA163", "atmega163", 0x4000},
    {"AT90S8515", 3900, "AT90S8515", "at90s8515", 0x2000},
    {"AT90S8535", 3900, "AT90S8535", "at90s8535", 0x2000},
    {"AT90S2333", 3900, "AT90S2333", "at90s2333", 0x800},
    {"AT90S", 3900, "AT90S2313", "at90s2313", 0x800},
    {"ATTINY28", 3900, "ATTINY28", "attiny28", 0x800},
    {"ATTINY2313", 3900, "ATTINY2313", "attiny2313", 0x800},
    {"AT90S8515S", 617, "AT90S8515", "at90s8515", 0x2000},
    {"P16C84", 3900, "PIC16F84A", "16f84a", 0x800, "pic16f84a_blink.hex", Compare::PicWords14, "WriteClick",
     "VerifyClick", "ReadToFileClick"},
    {"P16F87X", 3900, "PIC16F877", "16f877", 0x4000, "pic16f877_table.hex", Compare::PicWords14, "WriteClick",
     "VerifyClick", "ReadToFileClick"},
    {"P16F628", 3900, "PIC16F628", "16f628", 0x1000, nullptr, Compare::PicWords14, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"P16F7X", 3900, "PIC16F74", "16f74", 0x2000, nullptr, Compare::PicWords14, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"P16C61", 3900, "PIC16C64", "16c64", 0x1000, nullptr, Compare::PicWords14, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"PIC16FEE", 3900, "PIC16F88", "16f88", 0x2000, nullptr, Compare::PicWords14, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"PIC1687XA", 3900, "PIC16F877A", "16f877a", 0x4000, nullptr, Compare::PicWords14, "WriteClick",
     "VerifyClick", "ReadToFileClick"},
    {"PIC16F", 3900, "PIC16F716", "16f716", 0x1000, nullptr, Compare::PicWords14, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"P16CXXX", 3900, "PIC16C554", "16c554", 0x400, nullptr, Compare::PicWords14, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"PIC16F630", 3900, "PIC16F630", "16f630", 0x7FE, nullptr, Compare::PicWords14, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"PIC12F", 3900, "PIC12F629", "12f629", 0x7FE, nullptr, Compare::PicWords14, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"P16F628A", 3900, "PIC16F628A", "16f628a", 0x1000, nullptr, Compare::PicWords14, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"PIC12F6XX", 3900, "PIC12F683", "12f683", 0x1000, nullptr, Compare::PicWords14, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"PIC16F882", 3900, "PIC16F886", "16f886", 0x4000, nullptr, Compare::PicWords14, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"P24", 3900, "AT24C256", "24c256", 0x8000},
    {"P24C617", 617, "AT24C02", "24c02", 0x100},
    {"P93", 3900, "AT93C66 512x8", "93c66", 0x200},
    {"P93X16", 3900, "AT93C86 1Kx16 (16-bit window)", "93c86", 0x800},
    {"ST93S", 3900, "ST93S66 256x16", "93s66", 0x200},
    {"P93C617", 617, "AT93C66 512x8", "93c66", 0x200},
    {"P93C617X16", 617, "AT93C86 1Kx16 (16-bit window)", "93c86", 0x800},
    {"AT25SPI", 3900, "AT25256", "at25256", 0x8000},
    {"SST25", 3900, "SST25VF040", "sst25vf040", 0x80000},
    {"ACTRANS25", 3900, "AC25LV040", "ac25lv040", 0x80000},
    {"AK64SCI", 3900, "AK6480A", "ak6480", 0x400},
    {"BR90", 3900, "BR9080", "br9080", 0x400},
    {"X5045", 3900, "X5045", "x5045", 0x200},
    {"AMD29f040", 3900, "AM29F040", "29f040", 0x80000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick",
     "ReadClick"},
    {"P29F", 3900, "29F010", "29f010", 0x20000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick"},
    {"MX29F", 3900, "MX29F040", "29f040", 0x80000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick",
     "ReadClick"},
    {"AT29CX", 3900, "AT29C010A", "29c010", 0x20000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick",
     "ReadClick"},
    {"AT29C256", 3900, "AT29C256 (12V erase)", "29c256", 0x8000, nullptr, Compare::Bytes, "WriteClick",
     "VerifyClick", "ReadClick"},
    {"SST29EE", 3900, "SST29EE010", "29ee010", 0x20000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick",
     "ReadClick"},
    {"W29C", 3900, "W29C040", "w29c040", 0x80000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick",
     "ReadClick"},
    {"EMTC29SF002", 3900, "EM29SF002", "em29sf002", 0x40000, nullptr, Compare::Bytes, "WriteClick",
     "VerifyClick", "ReadClick"},
    {"AT28C256", 3900, "AT28C256", "28c256", 0x8000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick",
     "ReadClick"},
    {"AT28CX", 3900, "28C010", "28c010", 0x20000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick",
     "ReadClick"},
    {"X28C", 3900, "X28C256", "28c256", 0x8000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick",
     "the window has no path for data between the chip and the buffer: Read, Program and Verify refuse"},
    {"P2816", 3900, "2864A", "2864a", 0x2000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick"},
    {"PI28F", 3900, "28F010", "28f010", 0x20000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick",
     "ReadClick"},
    {"PI28F001", 3900, "28F002BC-T", "28f002t", 0x40000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick",
     "ReadClick"},
    {"SST28VF040", 3900, "SST28SF040A", "28sf040", 0x80000, nullptr, Compare::Bytes, "WriteClick",
     "VerifyClick", "ReadClick"},
    {"P27", 3900, "27C256 12.7v", "27c256", 0x8000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick"},
    {"PW27", 3900, "W27E512 (64Kx8)", "w27e512", 0x10000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick",
     "ReadClick"},
    {"SST27SF", 3900, "SST27SF512 (64Kx8)", "sst27sf512", 0x10000, nullptr, Compare::Bytes, "WriteClick",
     "VerifyClick", "ReadClick"},
    {"SST49LF008", 3900, "SST49LF004A", "sst49lf004a", 0x80000, nullptr, Compare::Bytes, "WriteClick",
     "VerifyClick", "ReadClick"},
    {"I82802", 3900, "N82802AB", "82802ab", 0x80000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick",
     "ReadClick"},
    {"AT49F", 3900, "AT49F040", "29f040", 0x80000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick"},
    {"SST29XF", 3900, "SST29SF040", "29f040", 0x80000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick"},
    {"V29C51004", 3900, "V29C51004T", "29f040", 0x80000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick"},
    {"P29EEX", 3900, "SST29LE010", "29ee010", 0x20000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick"},
    {"P29F640", 3900, "AM29LV160DT(TSOP48)", "29lv160-tsop48", 0x200000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick"},
    {"F640", 3900, "28F160B3T(TSOP48)", "28f160b3-tsop48", 0x200000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick"},
    {"MX29X161X", 3900, "MX29F1610(SOP44)", "mx29f1610-sop44", 0x200000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick"},
    {"I27CX", 3900, "AT27C4096(DIP40)", "27c4096-dip40", 0x80000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick"},
    {"HN29AND", 3900, "HN29V25611(TSOP48)", "", 0, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick",
     "no chip model of the HN29V25611 yet"},
    {"DSRAM", 3900, "DS1230Y/AB (32Kx8)", "", 0, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick",
     "no chip model of a static RAM yet"},
    {"TESTRAM", 3900, "62512 (64Kx8)", "", 0, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick",
     "a RAM test writes and reads its own patterns, not a file"},
    {"ICTEST", 3900, "74xxx", "", 0, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick", "the IC tester tests logic ICs against vectors; it holds no data"},
    {"GAL3M", 3900, "GAL16V8", "gal16v8", 0, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick",
     "a GAL takes a JEDEC fuse map, not a HEX file"},
    {"P22V10", 3900, "GAL22V10", "gal22v10", 0, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick",
     "a 22V10 takes a JEDEC fuse map, not a HEX file: Pld22V10RoadTest takes its road"},
    {"AMI22CV10", 3900, "22CV10", "22cv10", 0, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick",
     "a 22CV10 takes a JEDEC fuse map, not a HEX file: Pld22V10RoadTest takes its road"},
    {"PALCEGAL", 3900, "PALCE16V8H", "", 0, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadClick",
     "a PAL takes a JEDEC fuse map, not a HEX file, and has no chip model yet"},
    // The 12-bit parts' last word is their factory calibration, which the
    // windows keep: the road stops before it.
    {"P12C508", 3900, "PIC12C508", "12c508", 0x3FE, "pic12c508_blink.hex", Compare::PicWords12, "WriteClick",
     "VerifyClick", "ReadToFileClick"},
    {"P16C505", 3900, "PIC16C505", "16c505", 0x7FE, nullptr, Compare::PicWords12, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"P12F508", 3900, "PIC12F508", "12f508", 0x3FE, "pic12f508_blink.hex", Compare::PicWords12, "WriteClick",
     "VerifyClick", "ReadToFileClick"},
    {"PIC16F5XX", 3900, "PIC16F505", "16f505", 0x7FE, nullptr, Compare::PicWords12, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"PIC16F5X", 3900, "PIC16F54", "16f54", 0x400, "pic16f54_count.hex", Compare::PicWords12, "WriteClick",
     "VerifyClick", "ReadToFileClick"},
    {"P16C54", 3900, "PIC16C54", "16c54", 0x400, "pic16c54_count.hex", Compare::PicWords12, "WriteClick",
     "VerifyClick", "ReadToFileClick"},
    {"P16C57", 3900, "PIC16C57", "16c57", 0x1000, nullptr, Compare::PicWords12, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"EMC78P156E", 3900, "EM78P156", "em78p156", 0x800, nullptr, Compare::Em78Words13, "WriteClick", "VerifyClick",
     "ReadToFileClick", nullptr, kCdsQuestion},
    {"EMC78P447", 3900, "EM78P447SB", "em78p447", 0x2000, nullptr, Compare::Em78Words13, "WriteClick", "VerifyClick",
     "ReadToFileClick", nullptr, kCdsQuestion},
    {"EMC78P451", 3900, "EM78P451", "em78p451", 0x2000, nullptr, Compare::Em78Words13, "WriteClick", "VerifyClick",
     "ReadToFileClick", nullptr, kCdsQuestion},
    {"EMC78P153", 3900, "EM78P153", "em78p153", 0x400, nullptr, Compare::Em78Words13, "WriteClick", "VerifyClick",
     "ReadToFileClick", nullptr, kCdsQuestionZh},
    {"EMC78P458", 3900, "EM78P458", "em78p458", 0x2000, nullptr, Compare::Em78Words13, "WriteClick", "VerifyClick",
     "ReadToFileClick", nullptr, kCdsQuestionZh},
    // The Philips windows walk whole 256-byte blocks up to the buffer window's
    // end, which the sdcc program sets: the road covers those blocks.
    {"PHI89C51", 3900, "P89C58Uxx", "p89c58u", 0x100, "p89c5x_count.hex"},
    {"PHI89NEW", 3900, "P89C52BP", "p89c52bp", 0x100, "p89c5x_count.hex"},
    {"PHI89RX2", 3900, "P89C51RD2(Rx2H)", "p89c51rd2", 0x8100, "p89c5x_count_8000.hex"},
    {"P89C51RX2XX", 3900, "P89C51RD2*P44(RX2XX)", "p89c51rd2xxp44", 0x8100, "p89c5x_count_8000.hex"},
    {"AT90S2323", 3900, "AT90S2323", "at90s2323", 0x800, "at90s2323_toggle.hex"},
    {"ATTINY1", 3900, "ATTINY12", "attiny12", 0x400},
    {"ATTINY2", 3900, "ATTINY26", "attiny26", 0x800, "attiny26_count.hex"},
    {"AT90S2323HI", 3900, "AT90S2343 12V", "at90s2343hv", 0x800},
    {"P18FXX2", 3900, "PIC18F452", "pic18f452", 0x8000, "pic18f452_table.hex", Compare::Bytes, "WriteClick",
     "VerifyClick", "ReadToFileClick"},
    {"P18F4XXX", 3900, "PIC18F4520", "pic18f4520", 0x8000, "pic18f4520_rows.hex", Compare::Bytes, "WriteClick",
     "VerifyClick", "ReadToFileClick"},
    {"P18CXXX", 3900, "PIC18C452", "pic18c452", 0x8000, "pic18c452_otp.hex", Compare::Bytes, "WriteClick",
     "VerifyClick", "ReadToFileClick"},
    // The W78E516B's file holds an APROM program and a loader moved to the
    // LDROM after it; the walks end with the block of its last byte.
    {"W78E516", 3900, "W78E516B", "w78e516b", 0x10100, "w78e516b_both.hex"},
    {"W7851", 3900, "W78E58", "w78e58", 0x8000},
    {"PHI87LP", 3900, "P87LP762", "p87lp762", 0x800, "p87lp762_count.hex", Compare::Bytes, "WriteClick",
     "VerifyClick", "ReadToFileClick"},
    // The SyncMOS ISP-area windows read and program whole blocks up to the
    // buffer window's end: the road covers the blocks of the boot part the
    // sdcc program places at the top of the code, in the ISP area of code 2.
    {"SM59064", 3900, "SM59064", "sm59064", 0xFD00, "sm59_boot_fc00.hex"},
    {"SM59128", 3900, "SM59128*P44", "sm59128p44", 0x1FD00, "sm59_boot_1fc00.hex"},
    {"SM59D04", 3900, "SM89D04G2", "sm89d04g2", 0x4000, "p89c5x_count.hex"},
    // The 20-pin windows program and read the whole row, whatever the file holds.
    {"P2051", 3900, "AT89C2051", "at89c2051", 0x800, "at89c2051_walk.hex"},
    {"P97C2051", 3900, "GMS97C2051", "97c2051", 0x800},
    {"SM894051", 3900, "SM894051", "sm894051", 0x1000},
    // The page-mode windows program the 128-byte pages up to the buffer window's
    // end, which the sdcc program sets, and read the 256-byte blocks up to its.
    {"T89C51RD2", 3900, "T89C51RD2", "t89c51rd2", 0x2100, "rd2_pages.hex"},
    {"T89C51RC2", 3900, "AT89C51RC2", "t89c51rc2", 0x100, "p89c5x_count.hex"},
    {"AT89C51RD2", 3900, "AT89C51RD2*P44", "at89c51rd2p44", 0x2100, "rd2_pages.hex"},
    // The SST89 host-mode windows walk the chip's blocks whatever the file:
    // the 564RD's block 1 (buffer 0x10000 on) is on the road too.
    {"SST89E564", 3900, "SST89E564RD", "sst89e564rd", 0x12000},
    {"P89V51RD2", 3900, "P89V51RD2*P44", "p89v51rd2p44", 0x12000},
    {"SST89E554", 3900, "SST89E554RC(E554)", "sst89e554rc", 0x8000, "sst89_table.hex"},
    {"SST89C5X", 3900, "SST89C58(C5X)", "sst89c58", 0x8000},
    // The W79E82x window reads whole 64-byte chunks up to the buffer window's
    // end, which the sdcc program sets; the STC12C5x window reads the whole part.
    {"W79E82X", 3900, "W79E825(DIP20)", "w79e825", 0xC0, "mcs51_incircuit_walk.hex"},
    {"STC12CX", 3900, "STC12C2052", "stc12c2052", 0x800, "mcs51_incircuit_walk.hex"},
    // The P89LPC93x window programs the whole 8 KB row; Read and Verify end with
    // the chunk of the buffer window's end, the sdcc program's table at 1FC0h.
    {"P89LPC932", 3900, "P89LPC932(DIP28)", "p89lpc932", 0x2000, "p89lpc932_pages.hex"},
    {"LPC901", 3900, "P89LPC916", "lpc916", 0, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadRom",
     "the LPC90x flash cannot be read in circuit (Read refuses): Lpc90xTest takes the shipped entries' road"},
    {"SN8P1602", 3900, "SN8P1602", "sn8p1602", 0x800, nullptr, Compare::Bytes, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"SN8P2602", 3900, "SN8P2602", "sn8p2602", 0x800, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", "ReadRom"},
    {"MDT2000", 3900, "MDT2020", "mdt2020", 0x1000, nullptr, Compare::PicWords14, "WriteClick", "VerifyClick",
     "ReadToFileClick", nullptr, kMdtOtpQuestion, 2},
    {"MDT2051", 3900, "MDT2051", "mdt2051", 0x800, nullptr, Compare::PicWords14, "WriteClick", "VerifyClick",
     "ReadToFileClick", nullptr, kMdtOtpQuestion, 2},
    {"MDT10P7X", 3900, "MDT10P73", "mdt10p73", 0x2000, nullptr, Compare::PicWords14, "WriteClick", "VerifyClick",
     "ReadRom", nullptr, kMdtIspQuestion, 2},
    {"MDT10P8PIN", 3900, "MDT10P53(8PIN)", "mdt10p53", 0x800, nullptr, Compare::PicWords14, "WriteClick",
     "VerifyClick", "ReadRom", nullptr, kMdtIspQuestion, 2},
    // The dsPIC30F image is four bytes an instruction; no dsPIC tool chain is
    // in the setup, so the road takes the pattern.
    {"PIC30F", 3900, "DSPIC30F2010", "dspic30f2010", 0x4000, nullptr, Compare::Pic30Pads, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    {"P17C4X", 3900, "PIC17C44", "pic17c44", 0x4000, "pic17c44_count.hex", Compare::Bytes, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    // The DS89C4x0 window's Read is hidden: its Verify compares the whole chip.
    {"DS89C4X0", 3900, "DS89C450", "ds89c450", 0x10000, nullptr, Compare::Bytes, "WriteClick", "VerifyClick", nullptr},
    {"DS87C520", 3900, "DS87C520", "ds87c520", 0x4000},
    // The Topro windows read the whole row whatever the file; the TP2808's
    // file is the sdcc program moved to the PT2808's upper bank.
    {"TP2804", 3900, "PT2804", "pt2804", 0x100, "tp2804_walk.hex"},
    {"TP2808", 3900, "PT2808", "pt2808", 0x10100, "tp2808_walk_10000.hex"},
    // An ".OTP" file in the layout Read builds: the whole image comes back.
    {"HTOTP", 3900, "HT48R05A-1(18DIP)", "ht48r05a1", 2143, "ht48r05a1_road.OTP", Compare::Bytes, "WriteClick",
     "VerifyClick", "ReadToFileClick"},
    {"CR80PX00", 3900, "CR80P200", "cr80p200", 0x1000, nullptr, Compare::PicWords14, "WriteClick", "VerifyClick",
     "ReadToFileClick"},
    // The byte-programmed SyncMOS windows read whole blocks up to the buffer
    // window's end, which the sdcc program sets: 256 bytes, or 64 on the MSU2964
    // (whose Program covers the whole row all the same).
    {"SM8951", 3900, "SM89516C", "sm89516c", 0x100, "syncmos_lamp.hex"},
    {"SM89516", 3900, "SM8958", "sm8958", 0x8000},
    {"PSM2952", 3900, "SM2954*P44", "sm2954p44", 0x4000},
    {"MSU2958", 3900, "MSU2958", "msu2958", 0x8000},
    {"MSU2964", 3900, "MSU2964", "msu2964", 0xC0, "syncmos_lamp.hex"},
    // The STC89C516RC+ has no gap between its AP and ISP areas: the road
    // covers both; the STC89LE5xAD/X2 reads a byte a strobe.
    {"STC89", 3900, "STC89C516RC+", "stc89c516rc", 0xFC00},
    {"STC516X2", 3900, "STC89LE52AD/X2", "stc89le52adx2", 0x2000},
    // The sdcc program carries data EEPROM bytes at 3000h, after the 12 KB of code.
    {"AT89S8253", 3900, "AT89S8253", "at89s8253", 0x3100, "at89s8253_eeprom.hex"},
};

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(BURNIX_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A HEX file of size bytes (16 a record) that no address-line fault, stuck bit
// or wrong page leaves unseen: every byte differs from its neighbours and from
// the same offset of the other 64 KB banks.
std::string PatternHex(long long size, Compare compare) {
  std::string out;
  char line[80];
  for (long long at = 0; at < size; at += 16) {
    if ((at & 0xFFFF) == 0) {
      const int upper = static_cast<int>(at >> 16);
      std::snprintf(line, sizeof line, ":02000004%04X%02X\r\n", upper,
                    (0x100 - (6 + (upper >> 8) + (upper & 0xFF))) & 0xFF);
      out += line;
    }
    const int n = static_cast<int>(std::min<long long>(16, size - at));
    int sum = n + ((at >> 8) & 0xFF) + (at & 0xFF);
    std::snprintf(line, sizeof line, ":%02X%04X00", n, static_cast<int>(at & 0xFFFF));
    out += line;
    for (int i = 0; i < n; ++i) {
      const long long a = at + i;
      int b = static_cast<int>((a * 7 + (a >> 8) * 13 + (a >> 16) * 29 + 0x5A) & 0xFF);
      if (compare == Compare::PicWords14 && (a & 1)) b &= 0x3F;
      sum += b;
      std::snprintf(line, sizeof line, "%02X", b);
      out += line;
    }
    std::snprintf(line, sizeof line, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    out += line;
  }
  return out + ":00000001FF\r\n";
}

// The entry of a device in a shipped list, with the class it sits in.
struct ListedEntry {
  DeviceEntry entry;
  int classIndex = -1;
};
ListedEntry FindEntry(int model, const std::string& device, const std::string& key) {
  ListedEntry found;
  const std::string path = std::string(BURNIX_LISTS_DIR) + "/" + DeviceListFileName(model);
  for (int c = 0; c < DeviceClassCount && found.classIndex < 0; ++c) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    std::string line;
    while (f && ReadDeviceListLine(f, line))
      if (auto e = ParseDeviceLine(line, DeviceClasses[c].code); e && e->device == device &&
                                                                 ParseDeviceParams(e->params.c_str()).key == key) {
        found = {*e, c};
        break;
      }
    if (f) std::fclose(f);
  }
  return found;
}

int RowOf(const QListWidget* list, const std::string& text) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text().toStdString() == text) return i;
  return -1;
}

// The program started on a virtual programmer, its dialogs answered as a user does.
class RoadFixture : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    // The file-format dialog of a load, answered with OK as it opens; the
    // chip-placement picture, clicked away.
    platform::SetModalHandler([](QDialog& shown) {
      if (auto* place = qobject_cast<TPlace1*>(&shown)) {
        place->Image1Click();
        return 1;
      }
      auto* d = qobject_cast<TFileFormat*>(&shown);
      EXPECT_NE(d, nullptr) << "an unexpected dialog: " << shown.windowTitle().toStdString();
      if (!d) return 0;
      d->OKBtnClick();
      return d->result();
    });
  }
  void TearDown() override {
    platform::SetModalHandler(nullptr);
    BurnixTest::TearDown();
  }

  // The selection dialog as the user works it: class, manufacturer, device, Yes.
  void Choose(const ListedEntry& e) {
    ASSERT_NE(TypeDlg, nullptr);
    TypeDlg->RadioGroup1->SetItemIndex(e.classIndex);
    TypeDlg->Radio1OnClick();
    const int maker = RowOf(TypeDlg->ListBox1, e.entry.manufacturer);
    ASSERT_GE(maker, 0) << e.entry.manufacturer;
    TypeDlg->ListBox1->setCurrentRow(maker);
    TypeDlg->OnMouseUp();
    const int device = RowOf(TypeDlg->ListBox2, e.entry.device);
    ASSERT_GE(device, 0) << e.entry.device;
    TypeDlg->ListBox2->setCurrentRow(device);
    TypeDlg->OKBtnClick();
  }

  // Starts the program on the road's programmer with an empty socket and
  // picks the road's entry: its window, started.
  TFamilyWindow* OpenOnRoad(const Road& road) {
    const ListedEntry e = FindEntry(road.model, road.device, road.key);
    EXPECT_GE(e.classIndex, 0) << road.device << " is not in the list of the " << road.model;
    if (e.classIndex < 0) return nullptr;
    UseShippedData();
    Attach(road.model);
    vp->KeepHistory(false);
    RunStartup();
    EXPECT_NE(MainForm, nullptr);
    if (!MainForm) return nullptr;
    dialogs.Clear();
    Choose(e);
    return dynamic_cast<TFamilyWindow*>(ExistingFamilyWindow(road.key));
  }

  // The buffer after a Read holds the file, in the bits the chip keeps.
  static void ExpectReadEqualsFile(const Road& road, const std::vector<unsigned char>& file) {
    long long differ = 0, first = -1;
    for (long long a = 0; a < road.size; ++a) {
      unsigned char want = file[a], got = DataBuffer[a];
      if (road.compare == Compare::PicWords14 && (a & 1)) want &= 0x3F, got &= 0x3F;
      if (road.compare == Compare::PicWords12 && (a & 1)) want &= 0x0F, got &= 0x0F;
      if (road.compare == Compare::Em78Words13 && (a & 1)) want &= 0x1F, got &= 0x1F;
      if (road.compare == Compare::Pic30Pads && (a & 3) == 3) continue;
      if (want != got && differ++ == 0) first = a;
    }
    EXPECT_EQ(differ, 0) << "first at 0x" << std::hex << first << ": file " << int(file[first]) << ", read "
                         << int(DataBuffer[first]);
  }

  void Invoke(TFamilyWindow* w, const char* handler, const char* step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(QMetaObject::invokeMethod(w, handler, Qt::DirectConnection)) << "no slot " << handler;
    EXPECT_EQ(OpAbort, 0) << handler << ": " << w->Msg->text().toStdString() << "\nboxes: "
                          << testing::PrintToString(dialogs.Texts());
  }

  // Starts the program on the model with the road's chip in the socket.
  void StartProgram(const Road& road) {
    UseShippedData();
    Attach(road.model);
    vp->KeepHistory(false);
    ASSERT_TRUE(sim::InsertSocketChip(*vp, road.chip)) << road.chip;
    RunStartup();
    ASSERT_NE(MainForm, nullptr);
    ASSERT_EQ(dialogs.endedWith, std::nullopt);
    dialogs.Clear();
  }

  // Starts the program with the road's chip in the socket and picks the
  // road's entry: its window (nullptr when a step failed).
  TFamilyWindow* OpenWithChip(const Road& road) {
    const ListedEntry e = FindEntry(road.model, road.device, road.key);
    EXPECT_GE(e.classIndex, 0) << road.device << " is not in the list of the " << road.model;
    if (e.classIndex < 0) return nullptr;
    StartProgram(road);
    if (HasFatalFailure()) return nullptr;
    Choose(e);
    if (HasFatalFailure()) return nullptr;
    return dynamic_cast<TFamilyWindow*>(ExistingFamilyWindow(road.key));
  }

  // Loads the text from the main window as a file named after the road's
  // fixture (whose extension chooses the format).
  void LoadFile(const Road& road, const std::string& text) {
    const std::string fixture = road.file ? road.file : "";
    const auto dot = fixture.rfind('.');
    dialogs.files.push_back(
        WriteFile("road" + (dot == std::string::npos ? std::string(".hex") : fixture.substr(dot)), text));
    MainForm->LoadFileClick();
    ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{});
  }
};

class UserRoadTest : public RoadFixture, public ::testing::WithParamInterface<Road> {};

TEST_P(UserRoadTest, PickedFromTheListProgrammedVerifiedAndReadBack) {
  const Road& road = GetParam();
  if (road.why) GTEST_SKIP() << road.why;
  ASSERT_TRUE(FamilyWindowBuilt(road.key)) << road.key;
  const ListedEntry e = FindEntry(road.model, road.device, road.key);
  ASSERT_GE(e.classIndex, 0) << road.device << " is not in the list of the " << road.model;
  ASSERT_EQ(ParseDeviceParams(e.entry.params.c_str()).key, road.key) << e.entry.params;

  TFamilyWindow* w = OpenWithChip(road);
  ASSERT_NE(w, nullptr);
  ASSERT_GE(w->CurrentRow(), 0) << w->Msg->text().toStdString();
  // It stays above the main window when the user goes back there to load a
  // file, and does not hold the main window off.
  ASSERT_NE(w->windowHandle(), nullptr);
  EXPECT_EQ(w->windowHandle()->transientParent(), MainForm->windowHandle());
  // The window manager hears of the owner only from a dialog-type window.
  EXPECT_EQ(w->windowHandle()->type(), Qt::Dialog);
  EXPECT_EQ(w->windowModality(), Qt::NonModal);

  const std::string hex = road.file ? Fixture(road.file) : PatternHex(road.size, road.compare);
  ASSERT_FALSE(hex.empty());
  // A fixture keeps its extension, by which the file-format dialog chooses
  // how the main window loads it (an ".OTP" file byte for byte).
  LoadFile(road, hex);
  if (HasFatalFailure()) return;
  const std::vector<unsigned char> file(DataBuffer, DataBuffer + road.size);

  for (int press = 0; press < road.programPresses; ++press) Invoke(w, road.program, "Program");
  Invoke(w, road.verify, "Verify");
  // A window without a Read (its button hidden) stands on its Verify, which
  // compares the whole chip with the buffer.
  if (road.read) {
    std::fill(DataBuffer, DataBuffer + road.size, 0x00);
    Invoke(w, road.read, "Read");
  }

  ExpectReadEqualsFile(road, file);
  EXPECT_EQ(dialogs.Texts(), road.question ? std::vector<std::string>{road.question} : std::vector<std::string>{});
  EXPECT_EQ(vp->VccPin(), 0) << "a supply is left on the socket";
  // A file shorter than the chip left the buffer window's end at its last
  // byte: the read moves it on, or the window would not show, sum or save it.
  ASSERT_NE(FileWin, nullptr);
  EXPECT_GE(FileWin->LastAddress, road.size - 1);
}

void PrintTo(const Road& road, std::ostream* os) { *os << road.key << " (" << road.device << ")"; }

std::string RoadName(const ::testing::TestParamInfo<Road>& info) {
  std::string name = info.param.key;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryBuiltKey, UserRoadTest, ::testing::ValuesIn(kRoads), RoadName);

// The commands a lost reply leaves behind it: the supplies off.
bool SuppliesOff(const std::string& c) {
  return c == "07" || c == "1b" || c == "0e 12 00 00" || c == "0e 13 00 00" || c == "0e 14 00 00" ||
         c == "0e 15 00 00";
}

// Keeps the first commands the box takes, fillers left out. Past them it
// pulls the cable: a window that went on working the chip would otherwise
// send its whole stream, kept command by command, before the test could say so.
class FirstCommands : public sim::SocketModel {
 public:
  static constexpr std::size_t kKept = 64;
  void OnCommand(sim::VirtualProgrammer& vp, const sim::Command& c) override {
    if (c.kind == sim::Command::Normal && c.op() == 0) return;
    if (texts.size() < kKept)
      texts.push_back(c.Text());
    else
      vp.faults.detached = true;
  }
  std::vector<std::string> texts;
};

// Another window loaded its design since this one started, and the reply to
// the start of the reload is lost: the FPGA holds neither design. No button
// of the window may work the chip through it, nor end in its success text:
// each that touches the programmer stops at the reload with the link's text.
class LostReloadReplyTest : public UserRoadTest {};

TEST_P(LostReloadReplyTest, NoButtonWorksTheChipOrSaysItDid) {
  const Road& road = GetParam();
  if (road.model == 617) GTEST_SKIP() << "the 617 has no FPGA to load";
  TFamilyWindow* w = OpenOnRoad(road);
  ASSERT_NE(w, nullptr);
  ASSERT_GE(w->CurrentRow(), 0) << w->Msg->text().toStdString();
  if (w->OwnBitstream.empty()) GTEST_SKIP() << "the window loads no bitstream: it has none to reload";
  // Whatever a button opens (a picture, the bad-pin window) is closed.
  platform::SetModalHandler([](QDialog&) { return 0; });
  bool lose = false;
  vp->OnControl(Ctl::FpgaLoadStart, [&lose](sim::VirtualProgrammer& p, const sim::Command&) {
    if (std::exchange(lose, false)) p.faults.shortReply = 0;
  });
  // Another window's design: the IC tester's, or for the IC tester the base design.
  const std::string other = w->OwnBitstream == "ictest.bit" ? "vela3100.bit" : "ictest.bit";
  int touching = 0;
  for (QPushButton* b : w->findChildren<QPushButton*>()) {
    if (b == w->CancelBtn || !b->isVisibleTo(w) || !b->isEnabled()) continue;
    SCOPED_TRACE("button \"" + b->text().toStdString() + "\"");
    LoadBitstream(other);
    ASSERT_EQ(LoadedBitstream, other);
    auto sent = std::make_shared<FirstCommands>();
    vp->Insert(sent);
    dialogs.Clear();
    OpAbort = 0;
    w->Msg->setText("before");
    lose = true;
    b->click();
    lose = false;
    UsbFlush();
    vp->ClearSocket();
    vp->faults.detached = false;
    if (sent->texts.empty()) continue;  // the button does not touch the programmer
    ++touching;
    EXPECT_EQ(sent->texts.front(), "0e 21 00 00") << "sent before the window's design was back";
    for (std::size_t i = 1; i < sent->texts.size(); ++i)
      EXPECT_TRUE(SuppliesOff(sent->texts[i])) << i << ": " << sent->texts[i];
    EXPECT_EQ(w->Msg->text().toStdString(), "Read USB bad!");
    EXPECT_EQ(OpAbort, 1);
    // A question the button asks before it starts may come first.
    EXPECT_EQ(dialogs.LastText(), "Read USB bad!");
  }
  EXPECT_GT(touching, 0) << "no button reached the programmer";
}

INSTANTIATE_TEST_SUITE_P(EveryBuiltKey, LostReloadReplyTest, ::testing::ValuesIn(kRoads), RoadName);

// Tells each read the box is asked for by the two commands before it (the
// command that asked, and the one that set up what it asks for), and keeps
// the commands that come after the read that was lost. Past kKept of those it
// pulls the cable, as FirstCommands does.
class ReadWatch : public sim::SocketModel {
 public:
  static constexpr std::size_t kKept = 64;
  void OnCommand(sim::VirtualProgrammer& vp, const sim::Command& c) override {
    if (c.kind == sim::Command::Normal && c.op() == 0) return;
    if (lost >= 0 && vp.reads > lost) {
      if (after.size() < kKept)
        after.push_back(c.Text());
      else
        vp.faults.detached = true;
      return;
    }
    // Every command of a long walk passes here: the kind is kept as two op
    // bytes (0x100 for bitstream data) and spelled out only when asked.
    const int op = c.kind == sim::Command::Normal ? c.op() : 0x100;
    const auto read = static_cast<std::size_t>(vp.reads);
    if (kinds.size() <= read) kinds.resize(read + 1, -1);
    kinds[read] = before << 9 | op;
    before = op;
  }
  // The kind of the read with this number, as "09>20" (the command before
  // the one that asked for it, and that one).
  std::string Kind(int read) const {
    if (read < 0 || static_cast<std::size_t>(read) >= kinds.size() || kinds[read] < 0) return "?";
    char text[16];
    std::snprintf(text, sizeof text, "%02x>%02x", kinds[read] >> 9, kinds[read] & 0x1FF);
    return text;
  }
  int lost = -1;                    // the read lost, as the box counts them
  std::vector<std::string> after;   // commands after it
  std::vector<int> kinds;           // by read number: the two commands before it
  int before = 0;
};

// What may follow a lost read: the supplies off, what ends a contact
// measurement the lost read broke off (the supply switch and register 1B
// back, the levels as they were: a level reaches no chip with no pin
// selected), and the ground pin grounded, as after any refused contact
// check. The first command past that, or -1.
int FirstChipWork(const std::vector<std::string>& after) {
  for (std::size_t i = 0; i < after.size(); ++i) {
    const std::string& c = after[i];
    if (SuppliesOff(c) || c == "0e 28 00 00" || c == "0e 28 01 00" || c == "0a 1b 00" || c == "0a 1b ff") continue;
    const bool control = c.size() == 11 && c.rfind("0e ", 0) == 0 && c.compare(9, 2, "00") == 0;
    if (control && (c.compare(3, 2, "12") == 0 || c.compare(3, 2, "13") == 0)) continue;
    if (control && c.compare(3, 2, "16") == 0) {
      // SelectGndPin drives the pin it grounds low.
      if (i + 1 < after.size() && after[i + 1] == "09 " + c.substr(6, 2)) ++i;
      continue;
    }
    return static_cast<int>(i);
  }
  return -1;
}

// The reply of one read of Program, Verify and Read, each in turn, never
// comes: the operation fails with the link's text and OpAbort, does no
// further chip work than taking the supplies off, asks nothing from the
// zeros in its place, counts no chip and leaves no supply on the socket.
//
// Every read up to kEveryReadUpTo is lost, and after it the first read of
// each kind not met before (told by the commands that asked for it). The
// reads after that bound repeat the same request in the same loop (a block
// or a status poll of a long walk) as one already lost: they go the same
// way through the window, and losing each of them would cost the square of
// a walk of thousands of blocks.
class LostReadRoadTest : public RoadFixture, public ::testing::WithParamInterface<Road> {
 protected:
  static constexpr int kEveryReadUpTo = 8;

  struct Press {
    const char* what;
    const char* handler;
    int presses;
  };

  // Presses the handler the given times; stops after the press that met the
  // lost read.
  void Do(TFamilyWindow* w, const Press& p) {
    for (int i = 0; i < p.presses; ++i) {
      ASSERT_TRUE(QMetaObject::invokeMethod(w, p.handler, Qt::DirectConnection)) << "no slot " << p.handler;
      UsbFlush();
      if (watch->lost >= 0 && vp->reads > watch->lost) return;
    }
  }

  // A fresh chip of the road's in the socket, and the watch beside it.
  void FreshChip(const Road& road) {
    vp->ClearSocket();
    ASSERT_TRUE(sim::InsertSocketChip(*vp, road.chip)) << road.chip;
    watch = std::make_shared<ReadWatch>();
    vp->Insert(watch);
  }

  // The reads to lose of an operation that asked for `count` from `first` on.
  std::vector<int> ReadsToLose(int first, int count) const {
    std::vector<int> lose;
    std::set<std::string> met;
    for (int k = 0; k < count; ++k) {
      const std::string kind = watch->Kind(first + k);
      if (k < kEveryReadUpTo || met.count(kind) == 0) lose.push_back(k);
      met.insert(kind);
    }
    return lose;
  }

  // The operation as it goes when every reply comes: the reads to lose.
  struct Counted {
    int count = 0;
    std::vector<int> lose;
    std::map<int, std::string> kinds;  // from read 0 of the operation
  };
  Counted Count(TFamilyWindow* w, const Press& p) {
    SCOPED_TRACE(p.what);
    Counted c;
    const int first = vp->reads;
    OpAbort = 0;
    Do(w, p);
    EXPECT_EQ(OpAbort, 0) << p.what << ": " << w->Msg->text().toStdString();
    c.count = vp->reads - first;
    c.lose = ReadsToLose(first, c.count);
    for (int k : c.lose) c.kinds[k] = watch->Kind(first + k);
    reads += c.count;
    return c;
  }

  // Loses each chosen read of the operation in turn. `fresh`: each try on a
  // fresh chip (Program); else on the chip as it is (Verify, Read).
  void LoseEachRead(TFamilyWindow* w, const Road& road, const Press& p, const Counted& c, bool fresh,
                    const std::vector<std::string>& asked) {
    SCOPED_TRACE(p.what);
    const std::string counted = MainForm->Edit1->text().toStdString();
    for (int k : c.lose) {
      SCOPED_TRACE("read " + std::to_string(k) + " of " + std::to_string(c.count) + ": " +
                   (c.kinds.count(k) ? c.kinds.at(k) : std::string("?")));
      if (fresh) FreshChip(road);
      if (HasFatalFailure()) return;
      const int at = vp->reads;
      watch->after.clear();
      watch->lost = at + k;
      vp->faults.loseRead = at + k;
      dialogs.Clear();
      OpAbort = 0;
      w->Msg->setText("before");
      Do(w, p);
      watch->lost = -1;
      vp->faults.detached = false;
      vp->faults.loseRead = -1;
      if (HasFatalFailure()) return;
      ++tries;
      ASSERT_GT(vp->reads, at + k) << "the operation did not come to that read";
      const std::string msg = w->Msg->text().toStdString();
      EXPECT_TRUE(msg == "Read USB bad!" || msg == "Read error") << msg;
      EXPECT_EQ(OpAbort, 1);
      EXPECT_EQ(FirstChipWork(watch->after), -1) << "after the lost read: " << testing::PrintToString(watch->after);
      for (const std::string& t : dialogs.Texts())
        EXPECT_TRUE(t == "Read USB bad!" || t == "Read error" ||
                    std::find(asked.begin(), asked.end(), t) != asked.end())
            << "asked after a lost read: " << t;
      EXPECT_EQ(vp->VccPin(), 0) << "a supply is left on the socket";
      EXPECT_EQ(MainForm->Edit1->text().toStdString(), counted);
      if (HasFailure()) return;  // one read tells; the rest would say the same
    }
  }

  std::shared_ptr<ReadWatch> watch;
  int reads = 0;  // reads counted
  int tries = 0;  // reads lost
};

TEST_P(LostReadRoadTest, EachReadLostFailsItsOperation) {
  const Road& road = GetParam();
  if (road.why) GTEST_SKIP() << road.why;
  const ListedEntry e = FindEntry(road.model, road.device, road.key);
  ASSERT_GE(e.classIndex, 0) << road.device << " is not in the list of the " << road.model;
  StartProgram(road);
  if (HasFatalFailure()) return;
  Choose(e);
  auto* w = dynamic_cast<TFamilyWindow*>(ExistingFamilyWindow(road.key));
  ASSERT_NE(w, nullptr);
  ASSERT_GE(w->CurrentRow(), 0) << w->Msg->text().toStdString();
  LoadFile(road, road.file ? Fixture(road.file) : PatternHex(road.size, road.compare));
  if (HasFatalFailure()) return;
  const std::vector<std::string> asked =
      road.question ? std::vector<std::string>{road.question} : std::vector<std::string>{};

  // Verify and Read on a chip Program wrote whole, then Program on fresh chips.
  const Press program{"Program", road.program, road.programPresses};
  const Press verify{"Verify", road.verify, 1};
  const Press read{"Read", road.read, 1};
  FreshChip(road);
  const Counted programmed = Count(w, program);
  const Counted verified = Count(w, verify);
  const Counted readBack = road.read ? Count(w, read) : Counted{};
  if (HasFailure()) return;
  LoseEachRead(w, road, verify, verified, false, asked);
  if (road.read) LoseEachRead(w, road, read, readBack, false, asked);
  LoseEachRead(w, road, program, programmed, true, asked);
  if (HasFailure()) return;
  // The window works the next chip as it did the first, without the device
  // picked again: a lost reply took the supplies off the socket, not the
  // levels the window set when it started.
  FreshChip(road);
  if (HasFatalFailure()) return;
  const std::vector<unsigned char> file(DataBuffer, DataBuffer + road.size);
  dialogs.Clear();
  OpAbort = 0;  // as a Run pass starts; a lone handler leaves it to the next
  for (int i = 0; i < road.programPresses; ++i) Invoke(w, road.program, "Program after the lost reads");
  Invoke(w, road.verify, "Verify after the lost reads");
  if (road.read) {
    std::fill(DataBuffer, DataBuffer + road.size, 0x00);
    Invoke(w, road.read, "Read after the lost reads");
    ExpectReadEqualsFile(road, file);
  }
  RecordProperty("reads", reads);
  RecordProperty("lost", tries);
}

INSTANTIATE_TEST_SUITE_P(EveryBuiltKey, LostReadRoadTest, ::testing::ValuesIn(kRoads), RoadName);

// Program with "Detect pin status" ticked and nothing in the socket: a window
// that checks the contacts and is refused shows the refusal in its message
// line, not the "OK" it held before.
class NoChipRoadTest : public UserRoadTest {};

TEST_P(NoChipRoadTest, AProgramRefusedForNoChipSaysSo) {
  const Road& road = GetParam();
  if (road.model == 617) GTEST_SKIP() << "the 617 checks no contacts";
  TFamilyWindow* w = OpenOnRoad(road);
  ASSERT_NE(w, nullptr);
  ASSERT_GE(w->CurrentRow(), 0) << w->Msg->text().toStdString();
  ASSERT_NE(Setting1, nullptr);
  Setting1->CheckBox4->setChecked(true);
  platform::SetModalHandler([](QDialog&) { return 0; });
  w->Msg->setText("OK");
  dialogs.Clear();
  OpAbort = 0;
  if (w->metaObject()->indexOfMethod((std::string(road.program) + "()").c_str()) < 0)
    GTEST_SKIP() << "the window has no " << road.program;
  ASSERT_TRUE(QMetaObject::invokeMethod(w, road.program, Qt::DirectConnection));
  const std::vector<std::string> shown = dialogs.Texts();
  if (std::find(shown.begin(), shown.end(), "No chip placed!\n") == shown.end())
    GTEST_SKIP() << "Program checks no contacts here: " << w->Msg->text().toStdString();
  EXPECT_EQ(w->Msg->text().toStdString(), "No chip placed!");
  EXPECT_EQ(OpAbort, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryBuiltKey, NoChipRoadTest, ::testing::ValuesIn(kRoads), RoadName);

// What the box takes from the second load a press starts on: the reload of
// the window's design after "chkpin.bit" and the contact check. Fillers and
// the load's data packets are left out; past kKept commands it pulls the
// cable, as FirstCommands does.
class AfterCheckReload : public sim::SocketModel {
 public:
  static constexpr std::size_t kKept = 64;
  void OnCommand(sim::VirtualProgrammer& vp, const sim::Command& c) override {
    if (c.kind == sim::Command::Normal && c.op() == 0) return;
    const std::string text = c.Text();
    if (text == "0e 21 00 00") ++starts;
    if (starts < 2 || text == "0e 22 00 00") return;
    if (texts.size() < kKept)
      texts.push_back(text);
    else if (cut)
      vp.faults.detached = true;
  }
  bool cut = true;
  int starts = 0;
  std::vector<std::string> texts;
};

// The 16-bit flash and EPROM windows on a 3800 check the contacts through
// "chkpin.bit" and then load their own design again. When that reload fails
// (its end status 0, its end reply lost, its first packet lost), no chip
// command goes through the contact check's design: the press stops with the
// link's text and asks nothing about the chip's type; the next press sends
// the design again and works the chip.
class FailedReloadAfterContactCheckTest : public UserRoadTest {};

TEST_P(FailedReloadAfterContactCheckTest, StopsWithTheLinksTextAndSendsNoChipCommand) {
  const Road& road = GetParam();
  TFamilyWindow* w = OpenWithChip(road);
  ASSERT_NE(w, nullptr);
  ASSERT_GE(w->CurrentRow(), 0) << w->Msg->text().toStdString();
  const std::string own = w->OwnBitstream;
  ASSERT_FALSE(own.empty());
  // The 29F/29LV window checks only with a settings box ticked.
  ASSERT_NE(Setting1, nullptr);
  Setting1->CheckBox4->setChecked(true);
  platform::SetModalHandler([](QDialog&) { return 0; });

  enum class Way { StatusZero, EndReplyLost, FirstPacketLost };
  const struct {
    Way way;
    const char* name;
    const char* text;  // the message line after the press
  } kWays[] = {{Way::StatusZero, "end status 0", "Load bit status error!"},
               {Way::EndReplyLost, "end reply lost", "Read USB bad!"},
               {Way::FirstPacketLost, "first packet lost", "Write USB bad!"}};
  std::shared_ptr<AfterCheckReload> sent;
  Way way = Way::StatusZero;
  bool failing = false;
  // The press's second load is the reload after the check.
  int loads = 0;
  vp->OnControl(Ctl::FpgaLoadStart, [&](sim::VirtualProgrammer& p, const sim::Command&) {
    if (++loads == 2 && failing && way == Way::FirstPacketLost) p.faults.loseWrites = 1;
  });
  vp->OnControl(Ctl::FpgaLoadEnd, [&](sim::VirtualProgrammer& p, const sim::Command&) {
    if (!failing || loads != 2) return;
    if (way == Way::StatusZero) {
      p.UseDesign(sim::kBaseDesign);
      p.SetReply({0});
    }
    if (way == Way::EndReplyLost) p.faults.shortReply = 0;
  });
  const auto press = [&](QPushButton* b, bool fail) {
    sent = std::make_shared<AfterCheckReload>();
    sent->cut = fail;
    vp->Insert(sent);
    dialogs.Clear();
    OpAbort = 0;
    w->Msg->setText("before");
    failing = fail;
    loads = 0;
    b->click();
    failing = false;
    UsbFlush();
    vp->socket.erase(std::find(vp->socket.begin(), vp->socket.end(), sent));
    vp->faults.detached = false;
    vp->faults.shortReply = -1;
    vp->faults.loseWrites = 0;
  };

  for (const auto& c : kWays) {
    SCOPED_TRACE(c.name);
    int checking = 0;
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
      if (b == w->CancelBtn || !b->isVisibleTo(w) || !b->isEnabled()) continue;
      SCOPED_TRACE("button \"" + b->text().toStdString() + "\"");
      LoadBitstream(own);
      ASSERT_EQ(LoadedBitstream, own);
      way = c.way;
      press(b, true);
      if (sent->starts < 2) continue;  // the button makes no contact check
      ++checking;
      ASSERT_GE(sent->texts.size(), 2u);
      EXPECT_EQ(sent->texts[0], "0e 21 00 00");
      EXPECT_EQ(sent->texts[1], "0e 23 00 00");
      for (std::size_t i = 2; i < sent->texts.size(); ++i)
        EXPECT_TRUE(SuppliesOff(sent->texts[i])) << i << ": " << sent->texts[i] << " after the failed reload";
      EXPECT_EQ(w->Msg->text().toStdString(), c.text);
      EXPECT_EQ(OpAbort, 1);
      const std::vector<std::string> shown = dialogs.Texts();
      EXPECT_EQ(std::count(shown.begin(), shown.end(), "Type error\nContinue?"), 0);
      EXPECT_NE(LoadedBitstream, own);
    }
    EXPECT_GE(checking, 4) << "Read, Blank, Program, Verify and Run check the contacts";

    // After a Read that failed so, the next press sends the design again,
    // checks and reads the chip.
    auto* frame = dynamic_cast<TParallelMemoryFrame*>(w);
    ASSERT_NE(frame, nullptr);
    QPushButton* read = frame->ReadButton;
    LoadBitstream(own);
    press(read, true);
    ASSERT_NE(LoadedBitstream, own);
    vp->KeepHistory(true);
    vp->ClearTrace();
    press(read, false);
    EXPECT_EQ(loads, 3) << "the design, chkpin.bit, the design";
    EXPECT_EQ(LoadedBitstream, own);
    EXPECT_EQ(OpAbort, 0) << w->Msg->text().toStdString();
    const std::vector<std::string> all = vp->CommandTexts();
    EXPECT_EQ(all.front(), "0e 21 00 00");
    EXPECT_NE(std::find(all.begin(), all.end(), "41 80"), all.end()) << "the chip was not read";
    vp->KeepHistory(false);
  }
}

const Road kSixteenBitOn3800[] = {
    {"P29F640", 3800, "AM29LV160DT(TSOP48)", "29lv160-tsop48", 0x200000},
    {"F640", 3800, "28F160B3T(TSOP48)", "28f160b3-tsop48", 0x200000},
    {"MX29X161X", 3800, "MX29F1610(SOP44)", "mx29f1610-sop44", 0x200000},
    {"I27CX", 3800, "AT27C4096(DIP40)", "27c4096-dip40", 0x80000},
};
INSTANTIATE_TEST_SUITE_P(On3800, FailedReloadAfterContactCheckTest, ::testing::ValuesIn(kSixteenBitOn3800), RoadName);

// The road's entry with one level key set above what the programmer's level
// byte holds (33004 mV would go out as 22.8 V): a window that takes the key
// refuses the start naming it, one that takes its levels elsewhere starts as
// it would; none sends the wrapped level.
class LevelAboveTheByteRoadTest : public UserRoadTest {};

TEST_P(LevelAboveTheByteRoadTest, NoWindowSendsAWrappedLevel) {
  const Road& road = GetParam();
  TFamilyWindow* w = OpenOnRoad(road);
  ASSERT_NE(w, nullptr);
  ASSERT_GE(w->CurrentRow(), 0) << w->Msg->text().toStdString();
  // A picture or a question a start shows is put away.
  platform::SetModalHandler([](QDialog&) { return 1; });
  const std::string shipped(ParamsView(DeviceParams));
  vp->KeepHistory(true);
  // After the key and the row number, so that the entry's own value of the
  // key, found later, is not the one read.
  std::size_t at = shipped.find(' ');
  if (at != std::string::npos) at = shipped.find(' ', at + 1);
  if (at == std::string::npos) at = shipped.size();
  // The level control each key's value would go out with. A number too
  // large for an int is read as the largest int: refused all the same, and
  // named as the list writes it.
  const struct {
    const char* given;
    int control;
  } kLevels[] = {{"vcc=33004", 0x13},        {"vcc=330040", 0x13},       {"vpp=330040", 0x12},
                 {"vpv=330040", 0x12},       {"vcc=99999999999", 0x13},  {"vpp=99999999999", 0x12}};
  for (const auto& level : kLevels) {
    SCOPED_TRACE(level.given);
    SetDeviceParams(shipped.substr(0, at) + " " + level.given + shipped.substr(at));
    const long long mv = std::min<long long>(std::strtoll(std::strchr(level.given, '=') + 1, nullptr, 10), INT_MAX);
    char wrapped[16];
    std::snprintf(wrapped, sizeof wrapped, "0e %02x %02x 00", level.control, static_cast<int>((mv / 100) & 0xFF));
    vp->ClearTrace();
    dialogs.Clear();
    w->StartSession();
    UsbFlush();
    for (const std::string& t : vp->CommandTexts()) EXPECT_NE(t, wrapped);
    if (w->CurrentRow() < 0) {
      EXPECT_NE(w->Msg->text().toStdString().find(level.given), std::string::npos)
          << "refused without naming the key: " << w->Msg->text().toStdString();
    }
  }
  SetDeviceParams(shipped);
}

INSTANTIATE_TEST_SUITE_P(EveryBuiltKey, LevelAboveTheByteRoadTest, ::testing::ValuesIn(kRoads), RoadName);

// A window is not done until a user can take it from the device list: every
// built key is on the road, or its row says why it cannot be.
TEST(UserRoadTable, EveryBuiltKeyHasARow) {
  for (const FamilyKeyRow& k : FamilyKeyTable()) {
    if (!FamilyWindowBuilt(k.key)) continue;
    const bool listed = std::any_of(std::begin(kRoads), std::end(kRoads),
                                    [&](const Road& r) { return std::string(r.key) == k.key; });
    EXPECT_TRUE(listed) << k.key << " (" << k.windowClass << ") has no row in kRoads";
  }
}

// The start-up self-test of the 3500 and 3900 drives the socket's VCC pins
// high, among them the I2C chips' address inputs: after it the chips must still
// answer to their own address (a 24C02 takes A0 to A2, a 24C256 A0 and A1).
const Road kI2cAfterSelfTest[] = {
    {"P24", 3500, "AT24C02", "24c02", 0x100},
    {"P24", 3500, "AT24C256", "24c256", 0x8000},
    {"P24", 3900, "AT24C02", "24c02", 0x100},
};
INSTANTIATE_TEST_SUITE_P(I2cAfterSelfTest, UserRoadTest, ::testing::ValuesIn(kI2cAfterSelfTest),
                         [](const ::testing::TestParamInfo<Road>& info) {
                           return std::string(info.param.chip) + "_on_" + std::to_string(info.param.model);
                         });

// --- a saved read ----------------------------------------------------------------------

// Tool-chain files whose ID and configuration records lie above the code (the
// 12-bit part's at 0x400 and 0x1FFE, the PIC18's at 0x200000 and 0x300000,
// the 14-bit part's at 0x4000 and 0x400E, inside its window's layout): after
// a Read, Save proposes the end of what the chip gave and writes nothing
// else, whether the file was loaded before or after the device was picked.
struct SavedRead {
  const char* key;     // a row of kRoads
  long long readLast;  // the last buffer byte the window's Read fills
  bool loadFirst;      // the file loaded before the device is picked
};
void PrintTo(const SavedRead& c, std::ostream* os) {
  *os << c.key << (c.loadFirst ? " file loaded first" : " device picked first");
}

const SavedRead kSavedReads[] = {
    {"P12F508", 0x3FF, false}, {"P18FXX2", 0x7FFF, false}, {"P16C84", 0x7FF, false},
    {"P12F508", 0x3FF, true},  {"P18FXX2", 0x7FFF, true},  {"P16C84", 0x7FF, true},
};

// The bytes of a HEX file by address (extended linear addresses applied).
std::map<long long, int> HexBytes(const std::string& text) {
  std::map<long long, int> bytes;
  std::istringstream in(text);
  std::string line;
  long long base = 0;
  while (std::getline(in, line)) {
    if (line.size() < 11 || line[0] != ':') continue;
    const auto at = [&line](std::size_t i) { return std::stoi(line.substr(i, 2), nullptr, 16); };
    const int n = at(1), type = at(7);
    const long long address = std::stoll(line.substr(3, 4), nullptr, 16);
    if (type == 4) base = static_cast<long long>(at(9) << 8 | at(11)) << 16;
    if (type == 0)
      for (int i = 0; i < n; ++i) bytes[base + address + i] = at(9 + 2 * static_cast<std::size_t>(i));
  }
  return bytes;
}

class SavedReadTest : public RoadFixture, public ::testing::WithParamInterface<SavedRead> {};

TEST_P(SavedReadTest, HoldsWhatTheChipGaveAndNothingElse) {
  const SavedRead& c = GetParam();
  const Road* found = std::find_if(std::begin(kRoads), std::end(kRoads),
                                   [&](const Road& r) { return std::string(r.key) == c.key; });
  ASSERT_NE(found, std::end(kRoads));
  const Road& road = *found;
  const ListedEntry e = FindEntry(road.model, road.device, road.key);
  ASSERT_GE(e.classIndex, 0);
  const std::string hex = Fixture(road.file);
  const std::map<long long, int> file = HexBytes(hex);
  ASSERT_GT(file.rbegin()->first, c.readLast) << "the fixture holds records above the code";

  StartProgram(road);
  if (HasFatalFailure()) return;
  if (c.loadFirst) LoadFile(road, hex);
  Choose(e);
  auto* w = dynamic_cast<TFamilyWindow*>(ExistingFamilyWindow(road.key));
  ASSERT_NE(w, nullptr);
  if (!c.loadFirst) LoadFile(road, hex);
  if (HasFatalFailure()) return;
  Invoke(w, road.program, "Program");
  Invoke(w, road.read, "Read");

  const std::string saved = appDir + "saved.hex";
  dialogs.files.push_back(saved);
  MainForm->SaveBufClick();
  EXPECT_EQ(FileFormat->Edit2->text().toStdString(), QString::asprintf("%06llx", c.readLast).toStdString())
      << "the end Save proposes";
  const std::map<long long, int> back = HexBytes(ReadFile(saved));
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back.begin()->first, 0);
  // Nothing of the file's ID and configuration records comes back as the chip's.
  EXPECT_EQ(back.rbegin()->first, c.readLast) << "the saved file's last address";
  EXPECT_EQ(back.size(), static_cast<std::size_t>(c.readLast + 1));
}

INSTANTIATE_TEST_SUITE_P(ToolChainFiles, SavedReadTest, ::testing::ValuesIn(kSavedReads),
                         [](const ::testing::TestParamInfo<SavedRead>& info) {
                           return std::string(info.param.key) + (info.param.loadFirst ? "_FileFirst" : "_DeviceFirst");
                         });

// The W79E825's chip: 16 KB of program flash from 0, 256 bytes of data flash
// at FC00h, nothing between them and its configuration bytes at FD00h, which
// never enter the buffer. A 16 KB image (and data bytes) is programmed from a
// file that also holds bytes where the chip has none; then the buffer changes
// as the user may change it before a Read, and the saved read holds the chip:
// its program flash whole, 0FFh where it has no cells, its data flash when
// "Enable data" is ticked, and nothing past the last byte read.
struct SavedChipRead {
  const char* name;
  enum Before { SmallHexFilled, SmallHexOverOld, NothingMore, DevicePickedAgain, NothingLoaded } before;
  bool dataFlash;  // "Enable data"
};
void PrintTo(const SavedChipRead& c, std::ostream* os) { *os << c.name; }

const SavedChipRead kSavedChipReads[] = {
    // A small HEX loaded with "Fill with FFh": the read ends no longer at its end.
    {"SmallHexFilled", SavedChipRead::SmallHexFilled, true},
    {"SmallHexFilledCodeOnly", SavedChipRead::SmallHexFilled, false},
    // Loaded without a fill: the older file's bytes stay between the areas.
    {"SmallHexOverOld", SavedChipRead::SmallHexOverOld, true},
    // Read over the file that was programmed.
    {"ProgrammedFile", SavedChipRead::NothingMore, true},
    // The device picked again: a new buffer, its end past the configuration bytes.
    {"NewBuffer", SavedChipRead::DevicePickedAgain, true},
    // No file loaded since the program started: an erased chip read.
    {"NoFileEver", SavedChipRead::NothingLoaded, true},
    {"NoFileEverCodeOnly", SavedChipRead::NothingLoaded, false},
};

class SavedChipReadTest : public RoadFixture, public ::testing::WithParamInterface<SavedChipRead> {};

TEST_P(SavedChipReadTest, W79e825ReadSavesTheChip) {
  const SavedChipRead& c = GetParam();
  const Road* road = std::find_if(std::begin(kRoads), std::end(kRoads),
                                  [](const Road& r) { return std::string(r.key) == "W79E82X"; });
  ASSERT_NE(road, std::end(kRoads));
  ASSERT_EQ(std::string(road->chip), "w79e825");
  const ListedEntry e = FindEntry(road->model, road->device, road->key);
  ASSERT_GE(e.classIndex, 0);
  constexpr long long kCodeLast = 0x3FFF, kDataFlash = 0xFC00, kDataLast = 0xFCFF;

  StartProgram(*road);
  if (HasFatalFailure()) return;
  Choose(e);
  auto* w = dynamic_cast<TW79e82x1*>(ExistingFamilyWindow(road->key));
  ASSERT_NE(w, nullptr);
  w->EnEE->setChecked(c.dataFlash);
  // Every byte up to the data flash's last, the gap the chip lacks included.
  const bool programmed = c.before != SavedChipRead::NothingLoaded;
  const std::map<long long, int> image = HexBytes(PatternHex(kDataLast + 1, Compare::Bytes));
  if (programmed) {
    LoadFile(*road, PatternHex(kDataLast + 1, Compare::Bytes));
    if (HasFatalFailure()) return;
    Invoke(w, "WriteClick", "Program");
  }

  const std::string small = Fixture(road->file);
  ASSERT_LT(HexBytes(small).rbegin()->first, 0x200) << "the small file ends early in the program flash";
  switch (c.before) {
    case SavedChipRead::SmallHexFilled:
      FileFormat->RadioGroup3->SetItemIndex(2);  // "Fill with "FFh""
      LoadFile(*road, small);
      break;
    case SavedChipRead::SmallHexOverOld:
      FileFormat->RadioGroup3->SetItemIndex(0);  // "No fill"
      LoadFile(*road, small);
      break;
    case SavedChipRead::NothingMore:
    case SavedChipRead::NothingLoaded:
      break;
    case SavedChipRead::DevicePickedAgain:
      Choose(e);
      ASSERT_EQ(FileWin->LastAddress, 0xFFFF) << "the layout's end before the read";
      break;
  }
  if (HasFatalFailure()) return;
  Invoke(w, "ReadRom", "Read");
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");

  const long long last = c.dataFlash ? kDataLast : kCodeLast;
  const std::string saved = appDir + "saved.hex";
  dialogs.files.push_back(saved);
  MainForm->SaveBufClick();
  EXPECT_EQ(FileFormat->Edit2->text().toStdString(), QString::asprintf("%06llx", last).toStdString())
      << "the end Save proposes";
  const std::map<long long, int> back = HexBytes(ReadFile(saved));
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back.begin()->first, 0);
  EXPECT_EQ(back.rbegin()->first, last) << "the saved file's last address";
  EXPECT_EQ(back.size(), static_cast<std::size_t>(last + 1));
  // The first address where the saved file is not the chip, and how many are not.
  long long wrong = 0, firstWrong = -1;
  for (const auto& [a, b] : back) {
    const bool chipHas = programmed && (a <= kCodeLast || a >= kDataFlash);
    if (b == (chipHas ? image.at(a) : 0xFF)) continue;
    if (firstWrong < 0) firstWrong = a;
    ++wrong;
  }
  EXPECT_EQ(wrong, 0) << "bytes that are not the chip's, the first at " << std::hex << firstWrong;
}

INSTANTIATE_TEST_SUITE_P(W79e825, SavedChipReadTest, ::testing::ValuesIn(kSavedChipReads),
                         [](const ::testing::TestParamInfo<SavedChipRead>& info) { return info.param.name; });

// A Holtek chip programmed from an ".OTP" file and read back, saved: the file
// it was programmed from, byte for byte; its option record holds the bytes
// its length announces, and the file ends with them.
class SavedOtpReadTest : public RoadFixture {};

TEST_F(SavedOtpReadTest, IsTheFileTheChipWasProgrammedFrom) {
  const Road* road = std::find_if(std::begin(kRoads), std::end(kRoads),
                                  [](const Road& r) { return std::string(r.key) == "HTOTP"; });
  ASSERT_NE(road, std::end(kRoads));
  const ListedEntry e = FindEntry(road->model, road->device, road->key);
  ASSERT_GE(e.classIndex, 0);
  const std::string file = Fixture(road->file);
  StartProgram(*road);
  if (HasFatalFailure()) return;
  Choose(e);
  auto* w = dynamic_cast<TFamilyWindow*>(ExistingFamilyWindow(road->key));
  ASSERT_NE(w, nullptr);
  LoadFile(*road, file);
  if (HasFatalFailure()) return;
  Invoke(w, "WriteClick", "Program");
  std::fill(DataBuffer, DataBuffer + 0x10000, 0x5A);
  Invoke(w, "ReadToFileClick", "Read");

  const std::string saved = appDir + "saved.OTP";
  dialogs.files.push_back(saved);
  MainForm->SaveBufClick();
  const std::string back = ReadFile(saved);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(back.data());
  const otp::Parsed parsed = otp::Parse(bytes, static_cast<long long>(back.size()));
  ASSERT_EQ(parsed.fault, otp::Fault::None) << otp::Describe(parsed);
  const long long optionLength = bytes[parsed.layout.OptData - 6] | bytes[parsed.layout.OptData - 5] << 8;
  EXPECT_EQ(static_cast<long long>(back.size()), parsed.layout.OptData + optionLength - 5)
      << "bytes after the option record";
  EXPECT_EQ(back.size(), file.size());
  EXPECT_TRUE(back == file) << "the saved read is not the file the chip was programmed from";
}

}  // namespace
