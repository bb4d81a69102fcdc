/*
 * Drives the device-selection dialog. A class radio group, a manufacturer list and a device list
 * are refilled from the device-list file on each change, filtered by class code and search text.
 * Choosing a device through OK, a double click or the main window's quick list copies that row's
 * parameter text into DeviceParams. OpenFamilyForm then parses it into the selection globals and
 * opens the family window. Each fill also fills the main window's mirror controls under signal
 * blockers, so the mirrors never echo back into these handlers.
 */
#include "devicelist/TypeDlg.h"
#include "protocol/CommandBytes.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cctype>
#include <climits>
#include <cstring>
#include <string_view>

#include "devicelist/DeviceList.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

std::vector<std::string> DeviceParamList;
int ManufacturerCount = 0;
TTypeDlg* TypeDlg = nullptr;

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.c_str()); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

// One "%02x" field at pos: white space skipped, then at most two hex digits.
// A field that is missing or not hexadecimal reads as 0.
unsigned char HexField(std::string_view s, std::size_t pos) {
  while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
  unsigned v = 0;
  // Reads at most two digits. For example, "1f," gives 31, "abc" gives 0xab, and "g" or a position
  // past the end gives 0.
  for (int n = 0; n < 2 && pos < s.size() && std::isxdigit(static_cast<unsigned char>(s[pos])); ++n, ++pos) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[pos])));
    v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return static_cast<unsigned char>(v);
}

struct AdapterMarker {
  const char* marker;
  const char* label;
};
// Later markers win over earlier ones ("44PS" over "44P").
const AdapterMarker AdapterMarkers[] = {
    {"*P44", "ADX-GEN-44"},     {"*Q44", "ADX-GEN-44TQ"},   {"48TSOP", "ADX-GEN-48TS"},
    {"40TSOP", "ADX-GEN-40TS"}, {"44P", "ADX-GEN-44P"},     {"44PS", "ADX-GEN-44PS"},
    {"32TSOP", "ADX-GEN-32TS"}, {"32PLCC", "ADX-GEN-32PLCC"},
};

int SelectedRow(const QListWidget* list) {
  const auto items = list->selectedItems();
  // Returns -1 when nothing is selected.
  return items.isEmpty() ? -1 : list->row(items.first());
}

int ProgrammerModelNow() { return Ep3 ? Ep3->ProgrammerModel : 0; }
bool ProgrammerConnectedNow() { return Ep3 && Ep3->Connected; }

}  // namespace

void ResetDeviceListGlobals() {
  delete TypeDlg;  // clears the global
  DeviceParamList.clear();
  ManufacturerCount = 0;
  DestroyFamilyWindows();
}

ParsedParams ParseDeviceParams(const char* text) {
  ParsedParams p;
  const std::string_view s = ParamsView(text);
  const std::size_t blank = s.find(' ');
  // With no blank the text has no family key, and OpenFamilyForm then only clears the adapter
  // label.
  if (blank == std::string_view::npos) return p;
  p.hasKey = true;
  p.key = std::string(s.substr(0, blank));
  const std::string_view rest = s.substr(blank + 1);
  // AtolView stops at the first non-digit, so for "P89C51 1" the key is "P89C51" and the row is 1.
  p.row = AtolView(rest);
  const std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    // The fields sit at fixed steps of three after '#'. For "#1e,51,06,00" they start at offsets
    // 1, 4, 7 and 10 and read 0x1e, 0x51, 0x06 and 0x00. A field past the end of the text reads 0.
    for (int i = 0; i < 4; ++i) p.id[i] = HexField(rest, hash + 1 + static_cast<std::size_t>(3 * i));
  }
  return p;
}

std::string AdapterLabel(const char* params, const std::string& title) {
  const std::string_view s = ParamsView(params);
  const std::size_t adp = s.find("adp=");
  // An explicit adp= takes precedence over the title markers. Its label is the next 15 characters
  // as they stand, which may run into whatever text follows.
  if (adp != std::string_view::npos) return std::string(s.substr(adp + 4, 15));
  std::string label;
  for (const auto& m : AdapterMarkers)
    if (title.find(m.marker) != std::string::npos) label = m.label;
  return label;
}

int TTypeDlg::DevParam(const char* key) { return ::DevParam(key); }

TTypeDlg::TTypeDlg(QWidget* owner, TMainMirror mirror) : QDialog(owner), Mirror(std::move(mirror)) {
  // The global is set first so that code run from StartUpFiles, which checks TypeDlg, finds this
  // dialog.
  TypeDlg = this;
  BuildForm();
  FamilyKey.clear();
  Manufacturer.clear();
  DeviceTitle.clear();
  if (Mirror.Window) move(Mirror.Window->pos() + QPoint(100, 120));

  if (Mirror.ComboBox2) {
    // The blockers keep the main window's change handlers from calling back into this half-built
    // dialog.
    const QSignalBlocker block(Mirror.ComboBox2);
    Mirror.ComboBox2->clear();
  }
  for (int i = 0; i < DeviceClassCount; ++i) {
    if (Mirror.ComboBox2) {
      const QSignalBlocker block(Mirror.ComboBox2);
      Mirror.ComboBox2->addItem(QString::fromUtf8(DeviceClasses[i].name));
    }
    RadioGroup1->SetItem(i, QString::fromUtf8(DeviceClasses[i].name));
  }

  RadioGroup1->SetItemIndex(2);
  // SetItemIndex raises no Click, so Radio1OnClick does not run. The class number is therefore set
  // by hand, and ClassCode is set below to match.
  ClassNo = DeviceClasses[2].classNo;
  SetDeviceParams("P89C51 1");
  ClassCode = "MPU";
  Manufacturer = "ATMEL";

  // Runs before the lists are filled, so whatever it sets in Manufacturer, ClassCode or the
  // selection globals is what FillManufacturers starts from.
  if (Mirror.StartUpFiles) Mirror.StartUpFiles();

  show();
  FillManufacturers();
  if (Mirror.Label2) Mirror.Label2->setText(Q("Type:" + DeviceTitle));
}

TTypeDlg::~TTypeDlg() {
  if (DeviceListFile) std::fclose(DeviceListFile);
  DeviceListFile = nullptr;
  // The global is cleared only while it still points here, so a newer dialog's pointer is left in
  // place.
  if (TypeDlg == this) TypeDlg = nullptr;
}

void TTypeDlg::BuildForm() {
  setWindowTitle("Type");
  RadioGroup1 = new TRadioGroup("Class", DeviceClassCount, this);
  ListBox1 = new QListWidget(this);
  ListBox2 = new QListWidget(this);
  Edit2 = new QLineEdit(this);
  Edit1 = new QLineEdit(this);
  OKBtn = new QPushButton("Yes", this);
  MFR = new QPushButton("Detect", this);

  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel("Search", this));
  search->addWidget(Edit2);
  auto* lists = new QHBoxLayout;
  lists->addWidget(RadioGroup1);
  lists->addWidget(ListBox1);
  lists->addWidget(ListBox2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(MFR);
  buttons->addWidget(Edit1);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(search);
  layout->addLayout(lists, 1);
  layout->addLayout(buttons);
  resize(560, 380);

  connect(RadioGroup1, &TRadioGroup::Click, this, &TTypeDlg::Radio1OnClick);
  connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { OnMouseUp(); });
  // Key releases go through eventFilter, so moving through the manufacturers with the keyboard
  // also refills the devices.
  ListBox1->installEventFilter(this);
  // textEdited ignores setText calls made by the code, so only the user's typing refilters the
  // lists.
  connect(Edit2, &QLineEdit::textEdited, this, [this](const QString&) { OnChange2(); });
  connect(ListBox2, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { OnDblClick(); });
  connect(OKBtn, &QPushButton::clicked, this, &TTypeDlg::OKBtnClick);
  connect(MFR, &QPushButton::clicked, this, &TTypeDlg::MFRClick);
}

bool TTypeDlg::eventFilter(QObject* watched, QEvent* event) {
  // Acts on release, after the key press has already moved the selection. The event is still
  // passed on.
  if (watched == ListBox1 && event->type() == QEvent::KeyRelease) OnKeyUp();
  return QDialog::eventFilter(watched, event);
}

void TTypeDlg::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

void TTypeDlg::SetManufacturerBoxText(const std::string& text) {
  QComboBox* box = Mirror.ComboBox1;
  if (!box) return;
  const QSignalBlocker block(box);
  if (box->isEditable()) {
    box->setEditText(Q(text));
  } else {
    // findText gives -1 for a name that is not in the box, which leaves a non-editable box with no
    // current item.
    box->setCurrentIndex(box->findText(Q(text)));
  }
}

int TTypeDlg::OpenDeviceList() {
  if (Mirror.Label3) Mirror.Label3->setText(Q(std::string("Programmer:") + ProgrammerIdText));
  if (!DeviceListFile) {
    // The path depends on the programmer model at the time of opening. The handle then stays open
    // across fills and is only rewound, until FormClose or the destructor closes it.
    const std::string path = AppDir + DeviceListFileName(ProgrammerModelNow());
    DeviceListFile = std::fopen(path.c_str(), "r");
  }
  if (DeviceListFile) {
    std::rewind(DeviceListFile);
    return 1;
  }
  platform::ShowBox("No DEVICE.LST");
  // Callers stop on 0 and leave their lists as they were.
  return 0;
}

void TTypeDlg::FillManufacturers() {
  if (!OpenDeviceList()) return;
  ListBox1->clear();
  if (Mirror.ComboBox1) {
    const QSignalBlocker block(Mirror.ComboBox1);
    Mirror.ComboBox1->clear();
  }
  ManufacturerCount = 0;
  const std::string search = S(Edit2->text());
  std::vector<std::string> listed;
  std::string line;
  while (ReadDeviceListLine(DeviceListFile, line)) {
    const auto e = ParseDeviceLine(line, ClassCode);
    if (!e || !MatchesSearch(e->text, search)) continue;
    // Each manufacturer is listed once, in the file order of its first matching line. listed
    // matches ListBox1 row for row, so an index into listed is also a list row.
    if (std::find(listed.begin(), listed.end(), e->manufacturer) != listed.end()) continue;
    listed.push_back(e->manufacturer);
    ListBox1->addItem(Q(e->manufacturer));
    if (Mirror.ComboBox1) {
      const QSignalBlocker block(Mirror.ComboBox1);
      Mirror.ComboBox1->addItem(Q(e->manufacturer));
    }
    ++ManufacturerCount;
  }
  // With no manufacturer the device side is emptied too, so DeviceParamList never keeps rows from
  // an earlier list.
  if (ManufacturerCount == 0) {
    ListBox2->clear();
    DeviceParamList.clear();
    if (Mirror.ListBox1) {
      const QSignalBlocker block(Mirror.ListBox1);
      Mirror.ListBox1->clear();
    }
    return;
  }
  // clear() removed the selection. Row 0 is a fallback, replaced below when the saved manufacturer
  // is listed.
  if (SelectedRow(ListBox1) < 0) ListBox1->setCurrentRow(0);
  SetManufacturerBoxText(Manufacturer);
  const auto found = std::find(listed.begin(), listed.end(), Manufacturer);
  if (found != listed.end()) {
    const int row = static_cast<int>(found - listed.begin());
    ListBox1->setCurrentRow(row);
    if (Mirror.ComboBox1) {
      const QSignalBlocker block(Mirror.ComboBox1);
      Mirror.ComboBox1->setCurrentIndex(row);
    }
  } else {
    // A manufacturer that is no longer listed, for example after a class change or a search, is
    // replaced by the first listed one. FillDevices therefore always works with a listed name.
    Manufacturer = listed.front();
  }
  // Set again because Manufacturer may have just changed to the first listed name.
  SetManufacturerBoxText(Manufacturer);
  if (Mirror.ComboBox2) {
    const QSignalBlocker block(Mirror.ComboBox2);
    // ClassIndex is -1 when no class is checked, and the box then shows the first class.
    const int idx = std::max(0, ClassIndex());
    if (Mirror.ComboBox2->isEditable()) {
      Mirror.ComboBox2->setEditText(QString::fromUtf8(DeviceClasses[idx].name));
    } else {
      Mirror.ComboBox2->setCurrentIndex(idx);
    }
  }

  ListBox2->clear();
  FillDevices();
  const auto rows = ListBox2->findItems(Q(SelectedDeviceName), Qt::MatchExactly);
  // The last chosen device is found again by its exact name, so it stays highlighted across
  // refills while its name is still listed.
  if (!SelectedDeviceName.empty() && !rows.isEmpty()) {
    const int row = ListBox2->row(rows.first());
    ListBox2->setCurrentRow(row);
    if (Mirror.ListBox1) {
      const QSignalBlocker block(Mirror.ListBox1);
      Mirror.ListBox1->setCurrentRow(row);
    }
  }
}

void TTypeDlg::FillDevices() {
  if (!OpenDeviceList()) return;
  ListBox2->clear();
  DeviceParamList.clear();
  if (Mirror.ListBox1) {
    const QSignalBlocker block(Mirror.ListBox1);
    Mirror.ListBox1->clear();
  }
  // The whole name between blanks, however long, so that a long name never
  // matches another manufacturer that merely shares its beginning.
  const std::string pattern = " " + Manufacturer + " ";
  const std::string search = S(Edit2->text());
  std::string line;
  while (ReadDeviceListLine(DeviceListFile, line)) {
    const auto e = ParseDeviceLine(line, ClassCode);
    // Class code, manufacturer and search text must all match. Each line that passes adds one
    // device row, and its parameter text is pushed in the same order, so DeviceParamList[i]
    // belongs to ListBox2 row i.
    if (!e || e->text.find(pattern) == std::string::npos || !MatchesSearch(e->text, search)) continue;
    ListBox2->addItem(Q(e->device));
    if (Mirror.ListBox1) {
      const QSignalBlocker block(Mirror.ListBox1);
      Mirror.ListBox1->addItem(Q(e->device));
    }
    DeviceParamList.push_back(e->params);
  }
  if (SelectedRow(ListBox2) < 0 && ListBox2->count() > 0) ListBox2->setCurrentRow(0);
  // The dialog's list defaults to row 0. The main quick list gets the last chosen row back if that
  // row still exists.
  if (Mirror.ListBox1 && ChosenDeviceIndex >= 0 && ChosenDeviceIndex < Mirror.ListBox1->count()) {
    const QSignalBlocker block(Mirror.ListBox1);
    Mirror.ListBox1->setCurrentRow(ChosenDeviceIndex);
  }
}

void TTypeDlg::Radio1OnClick() {
  int idx = ClassIndex();
  if (idx < 0) idx = 0;
  // The clamp keeps a missing check (-1) or an id past the table within the bounds of
  // DeviceClasses.
  if (idx >= DeviceClassCount) idx = DeviceClassCount - 1;
  ClassNo = DeviceClasses[idx].classNo;
  ClassCode = DeviceClasses[idx].code;
  if (Mirror.ComboBox2) {
    const QSignalBlocker block(Mirror.ComboBox2);
    Mirror.ComboBox2->setCurrentIndex(idx);
  }
  FillManufacturers();
}

void TTypeDlg::OnMouseUp() {
  const int row = SelectedRow(ListBox1);
  if (row < 0) return;
  Manufacturer = S(ListBox1->item(row)->text());
  SetManufacturerBoxText(Manufacturer);
  FillDevices();
}

void TTypeDlg::OnKeyUp() {
  const int row = SelectedRow(ListBox1);
  if (row < 0) return;
  Manufacturer = S(ListBox1->item(row)->text());
  FillDevices();
}

void TTypeDlg::OnChange2() {
  // A search can drop or reorder manufacturers, so the selection is read again after the refill
  // before the device list follows it.
  FillManufacturers();
  const int row = SelectedRow(ListBox1);
  if (row < 0) return;
  Manufacturer = S(ListBox1->item(row)->text());
  SetManufacturerBoxText(Manufacturer);
  FillDevices();
}

void TTypeDlg::OKBtnClick() {
  const int row = SelectedRow(ListBox2);
  if (row < 0) return;
  const std::string text = S(ListBox2->item(row)->text());
  if (!text.empty() && text[0] == '-') return;  // a separator row

  DeviceTitle = Manufacturer + ": " + text;
  if (Mirror.Label2) Mirror.Label2->setText(Q("Type:   " + DeviceTitle));
  if (Mirror.SetStatusPanel) {
    Mirror.SetStatusPanel(2, Q(Manufacturer));
    Mirror.SetStatusPanel(3, Q(text));
  }
  // The chosen indices are kept for the state file, and FillDevices uses ChosenDeviceIndex to
  // restore the quick list.
  ChosenManufacturerIndex = SelectedRow(ListBox1);
  ChosenDeviceIndex = row;
  if (Mirror.ListBox1 && row < Mirror.ListBox1->count()) {
    const QSignalBlocker block(Mirror.ListBox1);
    Mirror.ListBox1->setCurrentRow(row);
  }
  ChosenClassIndex = ClassIndex();
  SelectedDeviceName = text;
  // A row past DeviceParamList gives an empty text. OpenFamilyForm then finds no key and opens no
  // window.
  SetDeviceParams(row < static_cast<int>(DeviceParamList.size()) ? DeviceParamList[static_cast<std::size_t>(row)]
                                                                  : std::string());
  // The family window opens first. The dialog then hides and closes its list file, which the next
  // fill opens again.
  OpenFamilyForm();
  hide();
  FormClose();
}

void TTypeDlg::OnDblClick() { OKBtnClick(); }

void TTypeDlg::FormClose() {
  if (DeviceListFile) std::fclose(DeviceListFile);
  DeviceListFile = nullptr;
}

void TTypeDlg::OpenFamilyForm() {
  if (Mirror.Label4) Mirror.Label4->clear();
  const ParsedParams p = ParseDeviceParams(DeviceParams);
  if (!p.hasKey) return;
  SelectedDeviceIndex = p.row;
  FamilyKey = p.key;
  std::memcpy(ExpectedIdBytes, p.id, sizeof ExpectedIdBytes);
  // A key that has a window shows it and starts its session. A key that only FamilyWindowClass
  // knows shows NotBuiltFamilyText, and any other key shows nothing.
  if (TFamilyForm* w = FamilyWindowFor(FamilyKey)) {
    w->show();
    w->raise();
    w->activateWindow();
    w->StartSession();
  } else if (FamilyWindowClass(FamilyKey)) {
    platform::ShowBox(NotBuiltFamilyText);
  }
  if (Mirror.Label4) Mirror.Label4->setText(Q(AdapterLabel(DeviceParams, DeviceTitle)));
}

void TTypeDlg::MFRClick() {
  Edit1->clear();
  // Detection runs only with a programmer connected and a ClassIndex of 1 or less, which includes
  // -1 when no class is checked.
  if (!ProgrammerConnectedNow() || ClassIndex() > 1) return;
  // A 32-pin parallel chip at the bottom of the socket (chip pin 1 in socket
  // pin 5): 12.5 V on A9 puts it in its identification mode.
  Ep3->SelectGndPin(20);
  Ep3->SetVpp(12500);
  TEp3::Pause10ms();
  Ep3->SetAllPins(0);
  Ep3->PinHigh(5);
  Ep3->PinHigh(7);
  Ep3->PinHigh(36);
  Ep3->SelectVccPin(36);
  Ep3->SetBusMode(12);
  Ep3->WritePort(2, 0xFF);
  Ep3->SelectVppPin(30);
  // A0 low: manufacturer code; A0 high: device code; A1 high: a third byte.
  Ep3->PinLow(16);
  // Three samples are queued, one for each address state, and one read then fetches the replies.
  // Only the first two bytes are stored.
  UsbPut1(BaseBits::DataSample);
  Ep3->PinHigh(16);
  UsbPut1(BaseBits::DataSample);
  Ep3->PinLow(16);
  Ep3->PinHigh(15);
  UsbPut1(BaseBits::DataSample);
  UsbRead64(UsbReply);
  DetectedMfrCode = UsbReply[0];
  DetectedTypeCode = UsbReply[1];
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  char text[16];
  // For example, codes 0x1f and 0x51 give "1f,51".
  std::snprintf(text, sizeof text, "%02x,%02x", DetectedMfrCode, DetectedTypeCode);
  Edit1->setText(text);
}

void TTypeDlg::MainComboBox2Change() {
  if (!Mirror.ComboBox2) return;
  int idx = Mirror.ComboBox2->currentIndex();
  if (idx < 0) idx = 0;
  // SetItemIndex raises no Click, so Radio1OnClick is called directly to take over the new class.
  RadioGroup1->SetItemIndex(idx);
  Radio1OnClick();
}

void TTypeDlg::MainComboBox1Change() {
  if (!Mirror.ComboBox1) return;
  int idx = Mirror.ComboBox1->currentIndex();
  if (idx < 0) idx = 0;
  // An empty box reports -1, which becomes 0 and is then rejected here.
  if (idx >= Mirror.ComboBox1->count()) return;
  const QString name = Mirror.ComboBox1->itemText(idx);
  {
    const QSignalBlocker block(Mirror.ComboBox1);
    Mirror.ComboBox1->setCurrentIndex(idx);
    if (Mirror.ComboBox1->isEditable()) Mirror.ComboBox1->setEditText(name);
  }
  // The main box and the dialog list share their row order because FillManufacturers fills both in
  // one loop.
  if (idx < ListBox1->count()) ListBox1->setCurrentRow(idx);
  Manufacturer = S(name);
  FillDevices();
}

void TTypeDlg::MainListChoose() {
  if (!Mirror.ListBox1) return;
  const int row = SelectedRow(Mirror.ListBox1);
  // The rows line up because FillDevices fills both lists together. OKBtnClick then takes the
  // device from ListBox2.
  if (row < 0 || row >= ListBox2->count()) return;
  ListBox2->setCurrentRow(row);
  OKBtnClick();
}

void TTypeDlg::MainIDClick() {
  if (ClassIndex() > 1) {
    platform::ShowBox("Only EPROM/EEPROM(27xxx,28xxx,29xxx) can be detect!");
    return;
  }
  // The codes shown are those left in DetectedMfrCode and DetectedTypeCode, which MFRClick updates
  // only when it reaches the read.
  MFRClick();
  char text[64];
  std::snprintf(text, sizeof text, "MFG = %02x,    Type = %02x", DetectedMfrCode, DetectedTypeCode);
  platform::ShowBox(text);
}

void TTypeDlg::MainProgClick() {
  const int dialogRow = SelectedRow(ListBox2);
  // A quick-list row that differs from the dialog's row shows the hint, and the quick list is set
  // back to the dialog's row. The current DeviceParams are opened either way.
  if (Mirror.ListBox1 && SelectedRow(Mirror.ListBox1) != dialogRow) {
    platform::ShowBox("Please double click!");
    const QSignalBlocker block(Mirror.ListBox1);
    if (dialogRow >= 0 && dialogRow < Mirror.ListBox1->count()) {
      Mirror.ListBox1->setCurrentRow(dialogRow);
    } else {
      Mirror.ListBox1->clearSelection();
    }
  }
  OpenFamilyForm();
}
