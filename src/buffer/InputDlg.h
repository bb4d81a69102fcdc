#pragma once
// The fill dialog: start, end and value, read as hexadecimal. Each command that
// uses it enables the edits it needs first; the edits keep their texts between uses.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TInputHexDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TInputHexDlg(QWidget* parent = nullptr);

  QLabel* Label1;  // "Start addr"
  QLineEdit* Edit1;
  QLabel* Label2;  // "End addr"
  QLineEdit* Edit2;
  QLabel* Label3;  // "Input Hex"
  QLineEdit* Edit3;
  QPushButton* OKBtn;      // "Yes"
  QPushButton* CancelBtn;  // "No"

  int StartAddress = 0;
  int EndAddress = 0;
  unsigned char FillValue = 0;
  int Accepted = 0;

  // Enables (and disables) the start, end and value edits with their labels.
  void EnableEdits(bool start, bool end, bool value);
  // Enables the edits, shows the dialog modally; returns Accepted.
  int Ask(bool start, bool end, bool value);

 public slots:
  void OKBtnClick();
  void CancelBtnClick();
};

extern TInputHexDlg* InputHexDlg;
// The fill dialog, created on first use when start-up has not made it yet.
TInputHexDlg& TheInputHexDlg();
