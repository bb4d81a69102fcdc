// The catalogue-driven check-box windows (TP16fEEx, TP16f87xa1, TP16fx): the
// entry's parameters into the row, the package tables, the caption rows, the
// two-byte option file, their own word, erase and configuration sequences,
// and round trips on a 16F88, a 16F877A and a 16F737.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/RadioGroup.h"
#include "families/pic/catalogue/calibration/P16f882.h"
#include "families/pic/catalogue/Pic16cxxx.h"
#include "families/pic/catalogue/Pic16f.h"
#include "families/pic/catalogue/Pic16f87xa.h"
#include "families/pic/catalogue/Pic16fEe.h"
#include "families/pic/PicWindowSupport.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "platform/Modal.h"

namespace {

// Fixture for the catalogue window tests. Image and ExpectImageIn use the same formulas, so an
// image written through a window can be checked word by word against the simulated chip.
class PicCatalogueTest : public test::PicWindowTest {
 protected:
  // Program word i gets (i * 97 + 11) masked to 14 bits, so word 100 is 9711 (0x25EF). Data byte
  // k, placed from DataBuffer offset 0x4200, gets k * 5 + 2 cut to a byte, so byte 255 is 1277 mod
  // 256 = 253.
  static void Image(int words, int eeBytes) {
    for (int i = 0; i < words; ++i) PutWord(i, (i * 97 + 11) & 0x3FFF);
    for (int k = 0; k < eeBytes; ++k) DataBuffer[0x4200 + k] = static_cast<unsigned char>(k * 5 + 2);
  }
  // ASSERT_EQ stops at the first mismatch, and the streamed index names the word or byte that
  // differed.
  static void ExpectImageIn(const sim::Pic14Serial& chip, int words, int eeBytes) {
    for (int i = 0; i < words; ++i)
      ASSERT_EQ(chip.program[static_cast<std::size_t>(i)], (i * 97 + 11) & 0x3FFF) << "word " << i;
    for (int k = 0; k < eeBytes; ++k)
      ASSERT_EQ(chip.eeprom[static_cast<std::size_t>(k)], static_cast<unsigned char>(k * 5 + 2)) << "byte " << k;
  }
};

// Each key must open a TPicFrame with 20 device rows and the listed caption. The windows are
// destroyed once after the loop, not per case.
TEST_F(PicCatalogueTest, EveryCatalogueKeyOpensItsWindow) {
  struct Case {
    const char* key;
    const char* caption;
  };
  for (const Case& c : {Case{"PIC16FEE", "P16fEEx"}, Case{"PIC1687XA", "P16f87xa1"}, Case{"PIC16F", "P16fx"},
                        Case{"P16CXXX", "P16cxxx1"}, Case{"PIC16F630", "P16f630x"}, Case{"PIC12F", "P12fxxx"},
                        Case{"P16F628A", "P16f628a1"}, Case{"PIC12F6XX", "P12f16f6xx1"},
                        Case{"PIC16F882", "P16f882n"}}) {
    TFamilyForm* form = FamilyWindowFor(c.key);
    ASSERT_NE(dynamic_cast<TPicFrame*>(form), nullptr) << c.key;
    // Twenty rows fit the RefusedEntries test, where only rows 1 to 19 are accepted.
    EXPECT_EQ(form->DeviceRowCount(), 20) << c.key;
    EXPECT_EQ(form->windowTitle().toStdString(), c.caption);
  }
  DestroyFamilyWindows();
}

// Each key fills the row: units, defaults and clamps.
TEST_F(PicCatalogueTest, EntryParametersMakeTheRow) {
  TP16fEEx w;
  // fla counts words: 1024 words give CodeLast 2 * 1024 - 1 = 2047, while ee=64 gives EeLast 63.
  // dly=4 goes straight into WriteWaits.
  Start(w, "PIC16FEE 3 fla=1024 ee=64 dly=4 cfg=11 pkg=18 vcc=3300");
  EXPECT_EQ(w.Row().CodeLast, 2047);
  EXPECT_EQ(w.Row().EeLast, 63);
  EXPECT_EQ(w.Row().WriteWaits, 4);
  // The 18-pin package sets pins 15, 25 and 16, the same as the 18-pin rows of
  // PackagesOfEveryWindow.
  EXPECT_EQ(w.Row().VppPin, 15);
  EXPECT_EQ(w.Row().VccPin, 25);
  EXPECT_EQ(w.Row().GndPin, 16);
  EXPECT_EQ(w.ConfigBoxes[4]->text().toStdString(), "CP0");  // cfg=11 names row 0
  EXPECT_EQ(vp->VccMv(), 3300);
  // The vcc= value sets only VCC; VPP stays at 12700 mV.
  EXPECT_EQ(vp->VppMv(), 12700);
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/pic16dip18.bit");
  EXPECT_EQ(FileWin->LastAddress, 0x4300);
  EXPECT_TRUE(w.RdData->isEnabled());
  EXPECT_TRUE(w.CheckBoxrWrData->isChecked());
  // Without "ee=" or "fla=": no EEPROM controls and nothing to walk; 5000 mV.
  Start(w, "PIC16FEE 3 pkg=40 cfg=8");
  // With no fla= the word count is 0, so CodeLast is 0 * 2 - 1 = -1 and the range is empty.
  EXPECT_EQ(w.Row().CodeLast, -1);
  EXPECT_FALSE(w.RdData->isEnabled());
  EXPECT_FALSE(w.WrData->isEnabled());
  EXPECT_FALSE(w.RadioGroup2->isEnabled());
  EXPECT_FALSE(w.CheckBoxrWrData->isChecked());
  EXPECT_FALSE(w.CheckBoxrWrData->isEnabled());
  // cfg=8 is a row inside this window's table, so box 12 takes that row's caption instead of
  // falling back to row 0.
  EXPECT_EQ(w.ConfigBoxes[12]->text().toStdString(), "CCPMX");
  EXPECT_EQ(vp->VccMv(), 5000);
  // The 40-pin mask ends at socket pin 40.
  EXPECT_EQ(w.Row().MaskHi, 0xFFu);
  EXPECT_EQ(w.Row().MaskLo, 0xFFFFFFFFu);
}

// A row outside 1 to 19 and sizes the buffer cannot hold are refused, and no
// operation runs on them.
TEST_F(PicCatalogueTest, RefusedEntries) {
  TP16fEEx w;
  // The first two entries put the row below 1 and above 19. The last two ask for code or EEPROM
  // sizes too large for DataBuffer.
  for (const char* entry : {"PIC16FEE 0 fla=1024 pkg=18", "PIC16FEE 20 fla=1024 pkg=18",
                            "PIC16FEE 2 fla=4194306 pkg=18", "PIC16FEE 2 fla=1024 ee=8388000 pkg=18"}) {
    Choose(entry);
    w.StartSession();
    EXPECT_EQ(w.CurrentRow(), -1) << entry;
    // Flushing and clearing the trace first means an empty trace after ReadToFileClick proves that
    // the refused row sent nothing.
    UsbFlush();
    vp->ClearTrace();
    w.ReadToFileClick();
    EXPECT_TRUE(Trace().empty()) << entry;
  }
}

TEST_F(PicCatalogueTest, PackageZeroSaysBadPackageAndKeepsTheDefaultPins) {
  TP16f87xa1 w;
  // With no pkg= the package is 0. The message is shown and the pins stay 1 and 32, the defaults
  // that an unknown package code also keeps in PackagesOfEveryWindow.
  Start(w, "PIC1687XA 2 fla=2048 ee=64");
  EXPECT_EQ(dialogs.LastText(), "Bad Package! ");
  EXPECT_EQ(w.Row().VppPin, 1);
  EXPECT_EQ(w.Row().VccPin, 32);
}

// The two-byte file: high byte first; a missing byte reads as 0xFF; without
// a file the word is what the unticked boxes say, so closing writes no
// protection bit.
TEST_F(PicCatalogueTest, TwoByteOptionFile) {
  {
    TP16fx w;
    // With no option file the word starts at 0xFFFF and every box is unticked. A ticked box stands
    // for a 0 bit, as the checks at 132 and 133 show.
    EXPECT_EQ(w.ConfigWord, 0xFFFF);
    for (QCheckBox* b : w.ConfigBoxes) EXPECT_FALSE(b->isChecked());
    w.OnClose();
  }
  // OnClose saves the word into appDir as two raw bytes, high byte first.
  EXPECT_EQ(ReadFile(appDir + "noname.CON"), std::string("\xFF\xFF", 2));
  WriteFile("noname.CON", std::string("\x3F\x31", 2));
  {
    TP16fx w;
    // The bytes 0x3F and 0x31 read back as 0x3F31. 0x31 is binary 110001, so bit 0 is 1 and bit 1
    // is 0.
    EXPECT_EQ(w.ConfigWord, 0x3F31);
    EXPECT_TRUE(w.ConfigBoxes[1]->isChecked());   // bit 1 is 0
    EXPECT_FALSE(w.ConfigBoxes[0]->isChecked());  // bit 0 is 1
  }
  WriteFile("noname.fee", std::string("\x3F", 1));
  TP16fEEx e;
  // The .fee file holds a single byte, so the low byte is missing and reads as 0xFF. The word
  // becomes 0x3FFF, which the label shows in lowercase hex with a trailing space.
  EXPECT_EQ(e.ConfigWord, 0x3FFF);
  EXPECT_EQ(e.Label3->text().toStdString(), "Config = 3fff ");
}

TEST_F(PicCatalogueTest, WaitsPerWordBySpeed) {
  TP16fEEx w;
  struct Case {
    const char* entry;
    const char* speed;
    int waits;
  };
  // The "1a" waits per word follow dly at Quick (4) and double at Slow (8). With no dly= the count
  // is 1, so the waits are 1 and 2.
  for (const Case& c : {Case{"PIC16FEE 1 fla=1024 dly=4 pkg=18", "Quick", 4},
                        Case{"PIC16FEE 1 fla=1024 dly=4 pkg=18", "Slow", 8},
                        Case{"PIC16FEE 1 fla=1024 pkg=18", "Quick", 1}, Case{"PIC16FEE 1 fla=1024 pkg=18", "Slow", 2}}) {
    // The same window is started again for each case. The trace is cleared at the end of each
    // pass, so front() and back() belong to this word only.
    Start(w, c.entry);
    w.SpeedBox->setEditText(c.speed);
    w.ProgramWord(0x1234);
    const auto trace = Trace();
    // The load carries 0x1234 shifted left one bit, 0x2468, with its low byte first ("68 24").
    EXPECT_EQ(trace.front(), "33 f2 68 24");
    EXPECT_EQ(trace[1], "31 18");
    EXPECT_EQ(Count(trace, "1a"), c.waits) << c.entry << " " << c.speed;
    EXPECT_EQ(trace.back(), "31 f6");
    vp->ClearTrace();
  }
}

TEST_F(PicCatalogueTest, EraseModesOfTheEepromWindow) {
  TP16fEEx w;
  Start(w, "PIC16FEE 1 #07,60,00,00 fla=4096 ee=256 dly=2 cfg=8 pkg=18");
  // The chip gets non-blank program, EEPROM and configuration values, so mode 3 must visibly clear
  // all three.
  auto chip = Insert(w, "16f88");
  chip->program[9] = 0x0123;
  chip->eeprom[3] = 0x12;
  chip->ConfigWord() = 0x0000;
  w.RadioGroup2->SetItemIndex(3);  // Code+Data+Config
  w.EraseClick();
  const std::vector<std::string> all = {"33 f0 fe ff", "31 f6", "31 f6", "31 f6", "31 f6", "31 f6", "31 f6",
                                        "31 f6",       "31 01", "31 07", "31 08", "1b",    "31 01", "31 07"};
  // This checks the stretch of the trace that starts at the first "33 f0 fe ff" and is as long as
  // the expected list.
  EXPECT_EQ(From("33 f0 fe ff", all.size()), all);
  EXPECT_EQ(chip->program[9], 0x3FFF);
  EXPECT_EQ(chip->eeprom[3], 0xFF);
  EXPECT_EQ(chip->ConfigWord(), 0x3FFF);
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  // Without EEPROM every mode takes the bulk erase.
  vp->ClearTrace();
  // With ee=1 this window takes the same bulk erase sequence it uses without EEPROM.
  Start(w, "PIC16FEE 1 fla=4096 ee=1 dly=2 pkg=18");
  w.EraseClick();
  EXPECT_EQ(From("31 f9", 5), (std::vector<std::string>{"31 f9", "33 f2 fe ff", "31 f8", "1c", "1c"}));
}

TEST_F(PicCatalogueTest, ChipEraseItemsOf87xA) {
  TP16f87xa1 w;
  Start(w, "PIC1687XA 8 #0e,20,00,00 fla=8192 ee=256 dly=2 cfg=1 pkg=40");
  auto chip = Insert(w, "16f877a");
  // Every pass first puts back non-blank values on the chip. Item 0 then erases program and EEPROM
  // but keeps configuration 0x0001; item 1 erases the configuration as well.
  for (int item : {0, 1}) {
    chip->program[0] = 0x0001;
    chip->eeprom[0] = 0x01;
    chip->ConfigWord() = 0x0001;
    w.RadioGroup2->SetItemIndex(item);
    w.EraseClick();
    const std::string load = item == 0 ? "33 02 fe ff" : "33 00 fe ff";
    EXPECT_EQ(From(load, 4), (std::vector<std::string>{load, "31 1f", "31 08", "1b"}));
    EXPECT_EQ(chip->program[0], 0x3FFF);
    EXPECT_EQ(chip->eeprom[0], 0xFF);
    EXPECT_EQ(chip->ConfigWord(), item == 0 ? 0x0001 : 0x3FFF);
    // Clearing the trace lets From find this pass's own load command, not the previous pass's.
    vp->ClearTrace();
  }
}

TEST_F(PicCatalogueTest, RoundTripOnA16F877A) {
  TP16f87xa1 w;
  Start(w, "PIC1687XA 8 #0e,20,00,00 fla=8192 ee=256 dly=2 cfg=1 pkg=40");
  auto chip = Insert(w, "16f877a");
  // Word 100 is made non-blank so that the blank check after EraseClick shows the erase reached
  // it.
  chip->program[100] = 0x0000;
  Image(8192, 256);
  w.EraseClick();
  w.BlankClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  w.WriteClick();
  w.VerifyClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  w.WrDataClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  ExpectImageIn(*chip, 8192, 256);
  w.Edit1->setText("12ab");
  w.ConfigBoxes[13]->setChecked(true);  // CP
  w.WtConfigClick();
  // Ticking the CP box clears bit 13: 0x3FFF - 0x2000 = 0x1FFF.
  EXPECT_EQ(chip->ConfigWord(), 0x1FFF);
  EXPECT_EQ(chip->config[0], 0x01);
  EXPECT_EQ(chip->config[3], 0xAB);
  // Zeroing 0x4400 bytes clears both the program image and the EEPROM bytes at 0x4200, so the
  // values checked next must come from the chip.
  std::fill(DataBuffer, DataBuffer + 0x4400, 0);
  w.ReadToFileClick();
  w.RdDataClick();
  // Word 100 must read back as (100 * 97 + 11) & 0x3FFF = 9711.
  EXPECT_EQ(Word(100), (100 * 97 + 11) & 0x3FFF);
  EXPECT_EQ(DataBuffer[0x4200 + 255], static_cast<unsigned char>(255 * 5 + 2));
  w.RdConfigClick();
  // "0e20" matches the "#0e,20" written in the entry.
  EXPECT_EQ(w.Edit2->text().toStdString(), "0e20");
  // failedCycles must be zero, so no programming cycle on the simulated chip failed during the
  // whole sequence.
  EXPECT_EQ(chip->failedCycles, 0);
}

TEST_F(PicCatalogueTest, RoundTripOnA16F88WithEeprom) {
  TP16fEEx w;
  Start(w, "PIC16FEE 1 #07,60,00,00 fla=4096 ee=256 dly=2 cfg=8 pkg=18");
  auto chip = Insert(w, "16f88");
  Image(4096, 256);
  // Button1Click runs the full sequence chosen by the operation boxes. Success shows "Achieved!"
  // and the simulated chip then holds the whole image.
  w.Button1Click();
  EXPECT_EQ(w.Msg->text().toStdString(), "Achieved!");
  ExpectImageIn(*chip, 4096, 256);
  EXPECT_EQ(chip->failedCycles, 0);
}

// The second configuration word: nine words read and written, its boxes shown.
TEST_F(PicCatalogueTest, SecondConfigurationWordOf16F7x7) {
  TP16fx w;
  Start(w, "PIC16F 4 #0b,a0,00,00 fla=4096 cfg=7 cf2=1 pkg=28");
  // With cf2=1 the second word's boxes are shown and take that row's captions.
  EXPECT_FALSE(w.CheckBox17->isHidden());
  EXPECT_EQ(w.CheckBox17->text().toStdString(), "FCMEN");
  EXPECT_EQ(w.CheckBox19->text().toStdString(), "BORSEN");
  auto chip = Insert(w, "16f737");
  // The second word sits at config[8]. Reading it fills ConfigWord2, the message and the boxes,
  // while the first word keeps its erased value 3fff.
  chip->config[8] = 0x3FBC;
  w.RdConfigClick();
  EXPECT_EQ(w.ConfigWord2, 0x3FBC);
  EXPECT_EQ(w.Msg->text().toStdString(), "Config1=3fff, Config2=3fbc");
  EXPECT_TRUE(w.CheckBox17->isChecked());
  EXPECT_TRUE(w.CheckBox19->isChecked());
  w.EraseClick();
  // Erase also returns the second word to 0x3FFF.
  EXPECT_EQ(chip->config[8], 0x3FFF);
  vp->ClearTrace();
  w.CheckBox17->setChecked(false);
  w.WtConfigClick();
  // The number of "31 f8" commands follows the number of configuration words written: nine with
  // cf2=, eight without it.
  EXPECT_EQ(Count(Trace(), "31 f8"), 9);
  EXPECT_EQ(chip->config[8], 0x0001);
  // Without "cf2=" eight words and no boxes.
  Start(w, "PIC16F 4 #0b,a0,00,00 fla=4096 cfg=7 pkg=28");
  EXPECT_TRUE(w.CheckBox17->isHidden());
  w.WtConfigClick();
  EXPECT_EQ(Count(Trace(), "31 f8"), 8);
}

TEST_F(PicCatalogueTest, RoundTripOnA16F737) {
  TP16fx w;
  Start(w, "PIC16F 4 #0b,a0,00,00 fla=4096 cfg=7 cf2=1 pkg=28");
  auto chip = Insert(w, "16f737");
  // Word 7 and the configuration start non-blank, so the full sequence must erase and rewrite
  // them. Image(4096, 0) writes no EEPROM bytes.
  chip->program[7] = 0x0000;
  chip->ConfigWord() = 0x0000;
  Image(4096, 0);
  w.Button1Click();
  EXPECT_EQ(w.Msg->text().toStdString(), "Achieved!");
  ExpectImageIn(*chip, 4096, 0);
  EXPECT_EQ(chip->failedCycles, 0);
}

// Package 8 repeats on the chip in the socket: no contact check, and with
// "Auto run" each further pass is the user's choice, so the loop can end.
TEST_F(PicCatalogueTest, EightPinAutoRunStaysStoppable) {
  TP16fEEx w;
  Start(w, "PIC16FEE 1 fla=1024 ee=128 dly=3 pkg=8");
  // Unticking every operation leaves the pass with nothing to do except repeat on the chip in the
  // socket.
  for (QCheckBox* b : {w.CheckBoxErase, w.CheckBoxWrite, w.CheckBoxVer, w.CheckBoxrWrData, w.CheckBoxConfig})
    b->setChecked(false);
  settings.autoRun = true;
  // The scripted answers give Ok, which runs one more pass, then Cancel, which ends the loop. So
  // exactly two dialogs appear and Button1Click returns.
  dialogs.answers.push_back(platform::mrOk);
  dialogs.answers.push_back(platform::mrCancel);
  w.Button1Click();
  // settings.waits stays 0, showing that no contact check ran on the 8-pin package.
  EXPECT_EQ(settings.waits, 0);
  EXPECT_EQ(dialogs.shown.size(), 2u);
}

// What the catalogue's tables give each window: the package's bitstream,
// pins and contact mask, its placement picture or diagram, and the caption
// rows with their fallback to row 0.
class PicCatalogueTablesTest : public PicCatalogueTest {
 protected:
  // The windows come from FamilyWindowFor, and TearDown destroys them before the base fixture
  // tears down.
  TPicFrame& Window(const char* key) {
    auto* w = dynamic_cast<TPicFrame*>(FamilyWindowFor(key));
    EXPECT_NE(w, nullptr) << key;
    return *w;
  }
  void TearDown() override {
    DestroyFamilyWindows();
    PicCatalogueTest::TearDown();
  }
};

TEST_F(PicCatalogueTablesTest, PackagesOfEveryWindow) {
  int shown = 0;
  // Each modal dialog is counted and accepted at once, so placement pictures never block. The
  // count is compared with Case::pictures, and the handler is reset at the end.
  platform::SetModalHandler([&shown](QDialog&) {
    ++shown;
    return int(QDialog::Accepted);
  });
  struct Case {
    const char* entry;
    const char* bitstream;  // nullptr: none loaded (a code not in the table)
    int vpp, vcc, gnd;
    std::uint32_t maskLo, maskHi;
    int pictures;  // placement pictures and diagrams shown
  };
  // A mask has one bit per socket contact. For example, the 18-pin 0x1FFFF800 sets bits 11 to 28,
  // which is 18 bits, and the 8-pin 0x00FF0000 sets bits 16 to 23.
  const Case cases[] = {
      {"PIC16FEE 1 fla=1024 pkg=44", "pic16plcc44.bit", 22, 11, 10, 0x00248600, 0, 1},
      {"PIC16FEE 1 fla=1024 pkg=45", "pic16qfp44.bit", 22, 11, 10, 0x00290600, 0, 1},
      // The 40-pin mask reaches socket pin 40, as in every other window.
      {"PIC16FEE 1 fla=1024 pkg=40", "pic16dip40.bit", 1, 32, 31, 0xFFFFFFFF, 0xFF, 0},
      {"PIC16FEE 2 fla=1024 pkg=28", "pic16dip28.bit", 7, 26, 25, 0xFFFFFF80, 0x3, 0},
      {"PIC16FEE 1 fla=1024 pkg=8", "pic16dip8.bit", 20, 17, 24, 0x1FFFF800, 0, 0},
      {"PIC1687XA 2 fla=1024 pkg=18", "pic16dip18.bit", 15, 25, 16, 0x1FFFF800, 0, 0},
      // A code outside the window's table keeps the default row.
      {"PIC1687XA 2 fla=1024 pkg=8", nullptr, 1, 32, 31, 0xFFFFFFFF, 0xFF, 0},
      {"PIC16F 3 fla=1024 pkg=40", "pic16dip40.bit", 1, 32, 31, 0xFFFFFFFF, 0xFF, 0},
      {"PIC16F630 1 fla=1024 pkg=14", "pic16dip14.bit", 30, 27, 14, 0xDC003F80, 0x1, 1},
      {"PIC16F630 1 fla=1024 pkg=8", "pic16dip8.bit", 20, 17, 24, 0x00FF0000, 0, 0},
      {"PIC12F 1 fla=1024 pkg=14", "pic16dip14.bit", 30, 27, 14, 0xDC003F80, 0x1, 0},
      {"PIC12F 1 fla=1024 pkg=8", "pic16dip08.bit", 20, 17, 24, 0, 0, 0},
      {"P16F628A 1 fla=1024 pkg=14", "pic16dip14.bit", 30, 27, 14, 0xDC003F80, 0x1, 0},
      {"PIC12F6XX 1 fla=1024 pkg=20", "pic16dip14.bit", 30, 27, 14, 0x1C003C00, 0, 1},
      {"PIC12F6XX 1 fla=1024 pkg=8", "pic16dip08.bit", 20, 17, 24, 0x00FF0000, 0, 0},
      {"PIC16F882 3 fla=1024 pkg=8", "pic16dip08.bit", 20, 17, 24, 0x00FF0000, 0, 1},
      {"PIC16F882 3 fla=1024 pkg=14", "pic16dip14.bit", 30, 27, 14, 0xDC003F80, 0x1, 1},
  };
  for (const Case& c : cases) {
    const std::string entry = c.entry;
    // The window key is the entry's text up to its first space.
    TPicFrame& w = Window(entry.substr(0, entry.find(' ')).c_str());
    // The path is cleared first, so an entry that loads no bitstream reads back as an empty
    // string.
    LastBitstreamPath.clear();
    shown = 0;
    Start(w, entry);
    EXPECT_EQ(LastBitstreamPath, c.bitstream ? appDir + "BLib2/" + c.bitstream : std::string()) << entry;
    EXPECT_EQ(w.Row().VppPin, c.vpp) << entry;
    EXPECT_EQ(w.Row().VccPin, c.vcc) << entry;
    EXPECT_EQ(w.Row().GndPin, c.gnd) << entry;
    EXPECT_EQ(w.Row().MaskLo, c.maskLo) << entry;
    EXPECT_EQ(w.Row().MaskHi, c.maskHi) << entry;
    EXPECT_EQ(shown, c.pictures) << entry;
  }
  platform::SetModalHandler(nullptr);
}

// A caption row beyond the window's table names row 0; a row the table
// does not fill leaves the captions empty.
TEST_F(PicCatalogueTablesTest, CaptionRowsAndTheirFallback) {
  struct Case {
    const char* entry;
    int bit;
    const char* caption;
  };
  const Case boxes[] = {
      {"PIC16FEE 1 fla=1024 cfg=9 pkg=18", 12, "BG0"},
      {"PIC16FEE 1 fla=1024 cfg=10 pkg=18", 4, "CP0"},
      {"PIC1687XA 1 fla=1024 cfg=9 pkg=18", 0, ""},
      {"PIC1687XA 1 fla=1024 cfg=5 pkg=18", 7, "DP"},
      {"PIC16F 1 fla=1024 cfg=6 pkg=18", 6, "BOREN"},
      {"PIC16F 1 fla=1024 cfg=7 pkg=18", 8, "BORV1"},
      {"PIC16F 1 fla=1024 cfg=8 pkg=18", 0, ""},
      {"PIC16F 1 fla=1024 cfg=12 pkg=18", 5, "CP1"},
      {"PIC16F630 1 fla=1024 cfg=11 pkg=18", 13, "BG1"},
      {"P16F628A 1 fla=1024 cfg=0 pkg=18", 13, "CP"},
      {"PIC12F6XX 1 fla=1024 cfg=1 pkg=18", 12, "WURE"},
      {"PIC12F6XX 1 fla=1024 cfg=2 pkg=18", 12, "-"},
  };
  // Only the box named by bit is checked; an empty caption marks a row that the window's table
  // leaves unfilled.
  for (const Case& c : boxes) {
    const std::string entry = c.entry;
    auto& w = dynamic_cast<TPicCatalogueFrame&>(Window(entry.substr(0, entry.find(' ')).c_str()));
    Start(w, entry);
    EXPECT_EQ(w.ConfigBoxes[static_cast<std::size_t>(c.bit)]->text().toStdString(), c.caption) << entry;
  }
  // The second word's row: one outside the table is no second word at all.
  auto& fx = dynamic_cast<TP16fx&>(Window("PIC16F"));
  // cf2=12 lies outside the second word's table, so Config2Names is 0 and the second word's boxes
  // stay hidden.
  Start(fx, "PIC16F 4 fla=4096 cfg=7 cf2=12 pkg=28");
  EXPECT_EQ(fx.Config2Names, 0);
  EXPECT_TRUE(fx.CheckBox17->isHidden());
  // The OTP grid has five rows, the 16F88x grid ten sets.
  auto& otp = dynamic_cast<TP16cxxx1&>(Window("P16CXXX"));
  Start(otp, "P16CXXX 7 fla=1024 cfg=3 pkg=18");
  // The OTP window shows captions in column 0 of its grid, not in boxes. The row chosen by cfg=
  // fills cells, and unused bits show "-".
  EXPECT_EQ(otp.StringGrid1->item(10, 0)->text().toStdString(), "BORV0");
  Start(otp, "P16CXXX 7 fla=1024 cfg=5 pkg=18");
  EXPECT_EQ(otp.StringGrid1->item(4, 0)->text().toStdString(), "CP");
  EXPECT_EQ(otp.StringGrid1->item(5, 0)->text().toStdString(), "-");
  auto& grid = dynamic_cast<TP16f882n&>(Window("PIC16F882"));
  Start(grid, "PIC16F882 3 fla=2048 ee=128 cfg=10 pkg=28");
  // Clicking cell (1, 1) explains that bit as "name = value". With cfg=1 the name is empty, so
  // only " = 0" is left.
  grid.StringGrid1Click(1, 1);
  EXPECT_EQ(grid.ConfigMsg->text().toStdString(), "DEBUG = 0");
  Start(grid, "PIC16F882 3 fla=2048 ee=128 cfg=1 pkg=28");
  grid.StringGrid1Click(1, 1);
  EXPECT_EQ(grid.ConfigMsg->text().toStdString(), " = 0");
}

// Each window's program word, byte for byte (word 0x1234 goes out as 0x2468).
TEST_F(PicCatalogueTablesTest, ProgramWordOfEveryWindow) {
  struct Case {
    const char* entry;
    const char* speed;  // nullptr: the window has no speed choice
    std::vector<std::string> stream;
  };
  // The wait counts show the speed rule per window. PIC16FEE at Slow doubles dly=2 to four waits,
  // PIC1687XA at Quick keeps two, and PIC16F630 at Slow gives six for dly=3. P16CXXX waits with
  // "19" instead of "1a".
  const Case cases[] = {
      {"PIC16FEE 1 fla=1024 dly=2 pkg=18", "Slow", {"33 f2 68 24", "31 18", "1a", "1a", "1a", "1a", "31 f6"}},
      {"PIC1687XA 1 fla=1024 dly=2 pkg=18", "Quick", {"33 02 68 24", "31 18", "1a", "1a", "31 17", "31 06"}},
      {"PIC16F 1 fla=1024 dly=9 pkg=18", nullptr, {"33 f2 68 24", "31 f8", "1a", "1a", "1a", "31 fe", "31 f6"}},
      {"P16CXXX 7 fla=1024 pkg=18", nullptr, {"33 02 68 24", "31 08", "19", "19", "31 0e", "31 06"}},
      {"PIC16F630 1 fla=1024 dly=3 pkg=18", "Slow",
       {"33 02 68 24", "31 08", "1a", "1a", "1a", "1a", "1a", "1a", "31 06"}},
      {"PIC12F 1 fla=1024 pkg=18", "Quick", {"33 02 68 24", "31 08", "1a", "31 06"}},
      {"P16F628A 1 fla=1024 pkg=18", "Slow", {"33 02 68 24", "31 08", "1a", "1a", "31 06"}},
      {"PIC12F6XX 1 fla=1024 dly=3 pkg=18", nullptr, {"33 02 68 24", "31 08", "1a", "1a", "1a", "31 06"}},
  };
  for (const Case& c : cases) {
    const std::string entry = c.entry;
    TPicFrame& w = Window(entry.substr(0, entry.find(' ')).c_str());
    Start(w, entry);
    // Only windows with a speed choice are cast to TPicCatalogueFrame to set SpeedBox.
    if (c.speed) dynamic_cast<TPicCatalogueFrame&>(w).SpeedBox->setEditText(c.speed);
    w.ProgramWord(0x1234);
    EXPECT_EQ(Trace(), c.stream) << entry;
    vp->ClearTrace();
  }
}

// Program mode as each window enters it: the start byte after VCC, or first
// with VPP before VCC for the parts whose MCLR pin can be an input (the
// 12F6xx/16F6xx/16F88x must see VPP before their code can run).
TEST_F(PicCatalogueTablesTest, ProgramModeEntryOfEveryWindow) {
  // Only the "34" entries and the pin commands "0e 14", "0e 15" and "0e 16" are kept. The value is
  // read at characters 6 and 7, and a value of "00" is dropped, so only the order of switch-ons
  // remains, for example "vpp 0f".
  const auto pins = [this] {
    std::vector<std::string> seen;
    for (const std::string& t : Trace()) {
      if (t == "34") seen.push_back(t);
      for (const auto& [prefix, name] : {std::pair{"0e 14 ", "vpp "}, {"0e 15 ", "vcc "}, {"0e 16 ", "gnd "}})
        if (t.rfind(prefix, 0) == 0 && t.substr(6, 2) != "00") seen.push_back(name + t.substr(6, 2));
    }
    return seen;
  };
  using V = std::vector<std::string>;
  // For PIC16F630 the "34" comes first and VPP is switched on before VCC. For PIC16FEE no ground
  // pin is driven and "34" follows VCC.
  const std::pair<const char*, V> cases[] = {
      {"PIC16FEE 1 fla=1024 pkg=18", V{"vcc 19", "34"}},
      {"PIC1687XA 1 fla=1024 pkg=18", V{"gnd 10", "vcc 19", "34"}},
      {"PIC16F 1 fla=1024 pkg=18", V{"gnd 10", "vcc 19", "34"}},
      {"P16CXXX 7 fla=1024 pkg=18", V{"gnd 10", "vcc 19", "34"}},
      {"PIC16F630 1 fla=1024 pkg=18", V{"34", "gnd 10", "vpp 0f", "vcc 19"}},
      {"P16F628A 1 fla=1024 pkg=18", V{"34", "gnd 10", "vpp 0f", "vcc 19"}},
      {"PIC12F6XX 1 fla=1024 pkg=18", V{"34", "vpp 0f", "vcc 19"}},
      {"PIC16F882 1 fla=1024 pkg=18", V{"34", "vpp 0f", "vcc 19"}},
  };
  for (const auto& [entry, order] : cases) {
    const std::string e = entry;
    TPicFrame& w = Window(e.substr(0, e.find(' ')).c_str());
    Start(w, e);
    // The trace is cleared after each case, so a case's pin order is never mixed with the previous
    // case's traffic.
    w.EnterProgramMode();
    EXPECT_EQ(pins(), order) << e;
    vp->ClearTrace();
  }
}

}  // namespace
