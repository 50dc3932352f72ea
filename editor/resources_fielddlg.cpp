// Placeholder: the field dialog's template lands with its own change.
#include "editor/resources.h"
const DialogTemplate kFieldDlg = {"FieldDlg", "Yorvane Date Field", "MS Sans Serif", 8, 30, 21, 219, 225, 0, nullptr, 0};
