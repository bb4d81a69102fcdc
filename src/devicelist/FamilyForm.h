#pragma once
// The family windows as the dispatcher sees them: a top-level window that is
// built once on the first dispatch of one of its keys, shown and started on
// every dispatch, and only hidden when closed.
#include <QWidget>

#include <string>

class QCloseEvent;
class QShowEvent;

class TFamilyForm : public QWidget {
  Q_OBJECT
 public:
  explicit TFamilyForm(QWidget* parent = nullptr);
  ~TFamilyForm() override;

  // Takes the device from the shared selection and readies the programmer and
  // the buffer for it; run right after the window is shown, on every dispatch.
  virtual void StartSession() = 0;

  // Rows of the window's device table, row 0 (the placeholder) included.
  // The shipped device lists may only name rows FirstDeviceRow() to DeviceRowCount() - 1.
  virtual int DeviceRowCount() const { return 0; }
  // The first row an entry may name: 1, after the placeholder row, unless the
  // window's rows have no placeholder.
  virtual int FirstDeviceRow() const { return 1; }
  // The name of a row of the device table as the window shows it; empty for a
  // row beyond the table or a window without names.
  virtual std::string DeviceRowName(int) const { return {}; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The first show places the window at its form size in the middle of the screen.
  void showEvent(QShowEvent* event) override;

 private:
  bool placed_ = false;
};
