#pragma once
// The family windows as the dispatcher sees them: a top-level window that is
// built once on the first dispatch of one of its keys, shown and started on
// every dispatch, and only hidden when closed.
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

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

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The first show places the window at its form size in the middle of the screen.
  void showEvent(QShowEvent* event) override;

 private:
  bool placed_ = false;
};

using FamilyFormFactory = std::function<TFamilyForm*()>;

// Every family key the dispatcher knows, and the window class it names.
struct FamilyKeyRow {
  const char* key;
  const char* windowClass;
};
const std::vector<FamilyKeyRow>& FamilyKeyTable();
// The window class a key names (exact comparison), or nullptr.
const char* FamilyWindowClass(const std::string& key);

// Makes the window of a key available to the dispatcher. Keys that share a
// window class share its factory and its one instance. Returns false (and
// registers nothing) for a key outside the table.
bool RegisterFamilyWindow(const std::string& key, FamilyFormFactory factory);
// Whether the window that the key names is built into the program.
bool FamilyWindowBuilt(const std::string& key);
// The key's window, created on first use; nullptr for a key without a window.
TFamilyForm* FamilyWindow(const std::string& key);
// The key's window when it exists already, else nullptr (never creates).
TFamilyForm* ExistingFamilyWindow(const std::string& key);

// What the dispatcher says for a key of the table whose window this version
// does not build.
extern const char* const NotBuiltFamilyText;

// Destroys the windows made so far (the program's end; tests).
void DestroyFamilyWindows();

// The registered factory of every window class, for tests that stand in a
// window of their own under a real key and must put the real one back.
using FamilyFactories = std::vector<std::pair<std::string, FamilyFormFactory>>;
FamilyFactories SavedFamilyFactories();
// Destroys the windows made so far and registers exactly the saved factories.
void RestoreFamilyFactories(const FamilyFactories& saved);
