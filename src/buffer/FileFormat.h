#pragma once
// The file-format dialog: format, buffer addresses, byte-lane load mode and
// fill mode of a load or save.
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <string>
#include <vector>

// A titled group of radio buttons with one index chosen (-1 for none).
class TFileFormatRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TFileFormatRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
  int ItemIndex() const;
  void SetItemIndex(int index);  // -1 clears the choice
  QString Item(int index) const;
  int Count() const { return static_cast<int>(buttons_.size()); }
  std::vector<QRadioButton*> Buttons() const { return buttons_; }

 signals:
  void Clicked();  // the user chose an item

 private:
  std::vector<QRadioButton*> buttons_;
};

class TFileFormat : public QDialog {
  Q_OBJECT
 public:
  explicit TFileFormat(QWidget* parent = nullptr);

  TFileFormatRadioGroup* RadioGroup1;  // "File format"
  QLabel* Label1;
  QLineEdit* Edit1;  // "Buffer start address:"
  QLabel* Label2;
  QLineEdit* Edit2;  // "Buffer end address:"
  TFileFormatRadioGroup* RadioGroup2;  // "Load mode"
  TFileFormatRadioGroup* RadioGroup3;  // "Fill mode"
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

  // Byte-lane mask and match of the chosen load mode; 0 until the user chooses.
  int LoadMask = 0;
  int LoadMatch = 0;
  // The start address the last "Yes" read from Edit1.
  long long LoadStartAddress = 0;

  // The chosen format's key (".BIN", ".HEX", ".JED", ".CDS"), empty for none.
  std::string SelectedKey() const;
  // The fill mode index, 0 when none is chosen.
  int FillMode() const;

  // Shows the dialog modally (through the modal service tests play).
  void ShowModal();

 public slots:
  void SelectFormatByExtension(const std::string& fileName);
  void OnRadioClick();
  void OnClick2();
  void OKBtnClick();
  void CancelBtnClick();
};

extern TFileFormat* FileFormat;

// A file name's extension from its last '.', upper-cased; empty when none.
std::string UpperExtension(const std::string& fileName);
// The format key of a file name: the first four characters of its extension.
std::string ExtensionKey(const std::string& fileName);
