#include "devicelist/TypeDlg.h"

// Buffer window, state file and reload of the last file: these join when the
// main window and the file loaders are in the program.
void TypeDlgStartUpFiles() {}
