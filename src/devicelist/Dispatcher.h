#pragma once
// The family dispatcher: every family key of the device lists, the window
// class it names, and the one instance of each window. Family windows register
// themselves here (one factory per window class); the selection dialog opens
// the window of the chosen entry's key.
#include <functional>
#include <string>
#include <vector>

class TFamilyForm;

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
TFamilyForm* FamilyWindowFor(const std::string& key);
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
