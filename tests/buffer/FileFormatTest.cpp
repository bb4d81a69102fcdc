/*
 * Checks the TFileFormat dialog. The parameterised cases pass file names to
 * SelectFormatByExtension and compare the chosen key, the window title, and whether the address
 * edits and the load-mode group are enabled. The plain tests check the fixed texts and defaults,
 * then how OK reads the start address and how Cancel clears the selection.
 */
#include "buffer/FileFormat.h"

#include <gtest/gtest.h>

#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

// One file name and what the dialog should show for it: the selected format key, whether both
// address edits are enabled, and whether the load-mode group is enabled.
struct ExtCase {
  const char* name;
  const char* key;
  bool addresses;
  bool loadModes;
};
// Prints each case as "name as key" so a failure names the input.
std::ostream& operator<<(std::ostream& os, const ExtCase& c) { return os << c.name << " as " << c.key; }
class ExtensionTest : public test::BurnixTest, public ::testing::WithParamInterface<ExtCase> {};

TEST_P(ExtensionTest, PreselectsTheFormatAndItsEdits) {
  TFileFormat dlg;
  dlg.SelectFormatByExtension(GetParam().name);
  EXPECT_EQ(dlg.SelectedKey(), GetParam().key);
  EXPECT_EQ(dlg.windowTitle().toStdString(), GetParam().name);
  EXPECT_EQ(dlg.Edit1->isEnabled(), GetParam().addresses);
  EXPECT_EQ(dlg.Edit2->isEnabled(), GetParam().addresses);
  EXPECT_EQ(dlg.RadioGroup2->isEnabled(), GetParam().loadModes);
}

// Case does not matter in extensions (x.BiN gives .BIN). Unknown or missing extensions fall back
// to .BIN, and a dot in a directory name is not an extension. Only .BIN enables the load modes,
// .HEX keeps the address edits, and .JED and .CDS disable both.
INSTANTIATE_TEST_SUITE_P(Names, ExtensionTest,
                         ::testing::Values(ExtCase{"/d/a.bin", ".BIN", true, true}, ExtCase{"A.BIN", ".BIN", true, true},
                                           ExtCase{"x.BiN", ".BIN", true, true}, ExtCase{"notes.txt", ".BIN", true, true},
                                           ExtCase{"noext", ".BIN", true, true},
                                           ExtCase{"/dir.hex/noext", ".BIN", true, true},
                                           ExtCase{"f.hex", ".HEX", true, false}, ExtCase{"f.HEX", ".HEX", true, false},
                                           ExtCase{"f.hexa", ".HEX", true, false},
                                           ExtCase{"f.jed", ".JED", false, false},
                                           ExtCase{"f.Cds", ".CDS", false, false}), test::ParamName());

class FileFormatTest : public test::BurnixTest {};

TEST_F(FileFormatTest, DialogTexts) {
  TFileFormat dlg;
  EXPECT_EQ(dlg.RadioGroup1->title(), "File format");
  EXPECT_EQ(dlg.RadioGroup1->Item(2), ".JED   PLD format(jeced) ");
  EXPECT_EQ(dlg.RadioGroup2->Item(1), "Defualt");
  EXPECT_EQ(dlg.RadioGroup2->Item(7), "4th char of word32");
  EXPECT_EQ(dlg.RadioGroup3->Item(2), "Fill with \"FFh\"");
  // With no fill choice selected, index -1, FillMode still reports 0.
  EXPECT_EQ(dlg.RadioGroup3->ItemIndex(), -1);
  EXPECT_EQ(dlg.FillMode(), 0);
  EXPECT_EQ(dlg.Edit1->text(), "0");
  EXPECT_EQ(dlg.Edit2->text(), "ffffff");
  EXPECT_EQ(dlg.OKBtn->text(), "Yes");
  EXPECT_EQ(dlg.LoadMask, 0);
}

// OK reads Edit1 as hex, so "1A0" becomes 0x1A0 (416), and keeps the format. Cancel then empties
// the key and unselects the group.
TEST_F(FileFormatTest, OkReadsTheStartAsHexAndCancelClearsTheFormat) {
  TFileFormat dlg;
  dlg.SelectFormatByExtension("a.hex");
  dlg.Edit1->setText("1A0");
  dlg.OKBtnClick();
  EXPECT_EQ(dlg.LoadStartAddress, 0x1A0);
  EXPECT_EQ(dlg.SelectedKey(), ".HEX");
  dlg.CancelBtnClick();
  EXPECT_EQ(dlg.SelectedKey(), "");
  EXPECT_EQ(dlg.RadioGroup1->ItemIndex(), -1);
}

}  // namespace
