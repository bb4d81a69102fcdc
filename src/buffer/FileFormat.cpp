/*
 * A modal dialog where the file commands choose a format, a buffer start and end address, a byte
 * lane and a fill mode. The commands call SelectFormatByExtension and then ShowModal, and after it
 * returns they read SelectedKey, LoadStartAddress, LoadMask, LoadMatch and FillMode. An empty key
 * means the dialog was cancelled. Keys are the first four characters of a format label in upper
 * case, and ExtensionKey builds the same form from a file name so the two can be compared.
 */
#include "buffer/FileFormat.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cctype>

#include "buffer/BinFile.h"
#include "platform/Modal.h"

// The only format dialog; LoadFileClick and SaveBufClick return before showing it while this is
// null.
TFileFormat* FileFormat = nullptr;

TFileFormatRadioGroup::TFileFormatRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
  auto* layout = new QVBoxLayout(this);
  auto* group = new QButtonGroup(this);
  for (const QString& item : items) {
    auto* b = new QRadioButton(item, this);
    group->addButton(b);
    layout->addWidget(b);
    buttons_.push_back(b);
    // Each button's click is passed on as the group's Clicked signal, so the dialog connects once
    // per group.
    connect(b, &QRadioButton::clicked, this, &TFileFormatRadioGroup::Clicked);
  }
}

// Returns the first checked button's index, or -1 when none is checked, as after a cancel.
int TFileFormatRadioGroup::ItemIndex() const {
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

// An index outside 0 to Count()-1 unchecks every button, which is how a cancel is recorded.
void TFileFormatRadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < Count()) {
    buttons_[static_cast<std::size_t>(index)]->setChecked(true);
    return;
  }
  // An exclusive group does not let its last checked button go: lift it for a moment.
  for (auto* b : buttons_) {
    if (!b->isChecked()) continue;
    QButtonGroup* g = b->group();
    if (g) g->setExclusive(false);
    b->setChecked(false);
    if (g) g->setExclusive(true);
  }
}

QString TFileFormatRadioGroup::Item(int index) const {
  return index >= 0 && index < Count() ? buttons_[static_cast<std::size_t>(index)]->text() : QString();
}

// The dot is kept and must follow the last slash: "a/b.hex" gives ".HEX", "dir.v2/file" gives "".
std::string UpperExtension(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string ext = fileName.substr(dot);
  for (char& ch : ext) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return ext;
}

// Cut to four characters to match the labels' left(4): ".hexx" gives ".HEX".
std::string ExtensionKey(const std::string& fileName) { return UpperExtension(fileName).substr(0, 4); }

TFileFormat::TFileFormat(QWidget* parent) : QDialog(parent) {
  setModal(true);
  RadioGroup1 = new TFileFormatRadioGroup(
      "File format", {".BIN   Binarry", ".HEX   Intel HEX", ".JED   PLD format(jeced) ", ".CDS   EMC format"}, this);
  Label1 = new QLabel("Buffer start address:", this);
  Edit1 = new QLineEdit("0", this);
  Label2 = new QLabel("Buffer end address:", this);
  Edit2 = new QLineEdit("ffffff", this);
  RadioGroup2 = new TFileFormatRadioGroup("Load mode",
                                          {"All", "Defualt", "1th char of word16", "2th char of word16",
                                           "1th char of word32", "2th char of word32", "3th char of word32",
                                           "4th char of word32"},
                                          this);
  RadioGroup3 = new TFileFormatRadioGroup("Fill mode", {"No fill", "Fill with \"00\"", "Fill with \"FFh\""}, this);
  OKBtn = new QPushButton("Yes", this);
  CancelBtn = new QPushButton("Cancel", this);

  auto* addresses = new QGridLayout;
  addresses->addWidget(Label1, 0, 0);
  addresses->addWidget(Edit1, 0, 1);
  addresses->addWidget(Label2, 1, 0);
  addresses->addWidget(Edit2, 1, 1);
  auto* left = new QVBoxLayout;
  left->addWidget(RadioGroup1);
  left->addLayout(addresses);
  left->addWidget(RadioGroup3);
  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addWidget(RadioGroup2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);

  connect(RadioGroup1, &TFileFormatRadioGroup::Clicked, this, &TFileFormat::OnRadioClick);
  connect(RadioGroup2, &TFileFormatRadioGroup::Clicked, this, &TFileFormat::OnClick2);
  connect(OKBtn, &QPushButton::clicked, this, &TFileFormat::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TFileFormat::CancelBtnClick);
}

// ".BIN   Binarry" gives ".BIN"; with nothing checked the key is empty and the callers stop.
std::string TFileFormat::SelectedKey() const {
  const int i = RadioGroup1->ItemIndex();
  if (i < 0) return std::string();
  std::string key = RadioGroup1->Item(i).left(4).toUpper().toStdString();
  return key;
}

int TFileFormat::FillMode() const {
  const int i = RadioGroup3->ItemIndex();
  return i < 0 ? 0 : i;
}

void TFileFormat::ShowModal() {
  // Closing the dialog by its close box or Esc cancels, as "Cancel" does;
  // otherwise the load or save would go on with the preselected format.
  if (platform::ShowModal(*this) != QDialog::Accepted) RadioGroup1->SetItemIndex(-1);
}

void TFileFormat::SelectFormatByExtension(const std::string& fileName) {
  setWindowTitle(QString::fromStdString(fileName));
  const std::string key = ExtensionKey(fileName);
  // A name whose key matches no label falls back to item 0, ".BIN".
  int chosen = 0;
  for (int i = 0; i < RadioGroup1->Count(); ++i)
    if (RadioGroup1->Item(i).left(4).toUpper().toStdString() == key) chosen = i;
  // Choosing an item in code acts as a click does: the edits follow the format.
  RadioGroup1->SetItemIndex(chosen);
  OnRadioClick();
}

void TFileFormat::OnRadioClick() {
  const std::string key = SelectedKey();
  // The address edits are off for ".JED" and ".CDS", and only ".BIN" takes a load mode.
  const bool addresses = !(key == ".JED" || key == ".CDS");
  Edit1->setEnabled(addresses);
  Edit2->setEnabled(addresses);
  RadioGroup2->setEnabled(key == ".BIN");
}

void TFileFormat::OnClick2() {
  // Each row gives a (mask, match) lane for LoadBinImage. Rows 0 and 1 take every byte. Row 3 is
  // mask 1, match 1, which takes file bytes 1, 3, 5 and so on. Row 6 is mask 3, match 2, which
  // takes bytes 2, 6, 10 and so on.
  static constexpr int kMask[8] = {0, 0, 1, 1, 3, 3, 3, 3};
  static constexpr int kMatch[8] = {0, 0, 0, 1, 0, 1, 2, 3};
  const int i = RadioGroup2->ItemIndex();
  // Until a load-mode button is clicked, LoadMask and LoadMatch keep the values they already had.
  if (i < 0) return;
  LoadMask = kMask[i];
  LoadMatch = kMatch[i];
}

void TFileFormat::OKBtnClick() {
  // Read before accept, so the value is set when ShowModal returns; text with no hex digit gives
  // 0.
  LoadStartAddress = ReadHexText(Edit1->text().toStdString());
  accept();
}

void TFileFormat::CancelBtnClick() {
  // Clearing the format leaves SelectedKey empty, so the calling command stops without loading or
  // saving.
  RadioGroup1->SetItemIndex(-1);
  reject();
}
