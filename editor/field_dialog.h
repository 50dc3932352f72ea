// The field dialog: composes the text of one field code from choices in controls, shows the
// model that the field-code locator loaded, and writes the composed code back on OK.
#pragma once

#include "platform/win.h"

// Control ids of "FieldDlg".
enum : int {
  IDC_TODAYLIST = 102,   // "Today's:" list (oplist)
  IDC_FRAME = 104,       // "Choose Operation:", "Target Period:" and "Track:" frames
  IDC_MATHFRAME = 119,   // "Math:" frame
  IDC_TODAYS = 124,      // radio "Today's:"
  IDC_CALCBELOW = 125,   // radio "Calculation Below"
  IDC_MONTH = 126,       // month list (monlist)
  IDC_DAY = 127,         // day list (daylist)
  IDC_YEAR = 128,        // year box
  IDC_HOUR = 129,        // hour box
  IDC_MINUTE = 130,      // minute box
  IDC_SECOND = 131,      // second box
  IDC_AM = 132,          // radio "AM"
  IDC_PM = 133,          // radio "PM"
  IDC_UNIT = 134,        // main unit list (wslist)
  IDC_UNTIL = 135,       // radio "Until Target Period"
  IDC_SINCE = 136,       // radio "Since Target Period"
  IDC_YEARS = 137,       // tracked-unit boxes: 137 Years .. 143 Seconds
  IDC_SECONDS = 143,
  IDC_MATH = 144,        // arithmetic list (malist)
  IDC_NUMBER = 145,      // the number box
  IDC_ADD1 = 148,        // Add 1 ("Day 1" calculations)
  IDC_FIELDHELP = 306,   // "Help"
};

constexpr int kOperationFlag = 0x80;   // operation's "PLUS" flag, the Add 1 box
constexpr int kDialogTextMax = 80;     // GetDlgItemText limit of the number box, zero included
constexpr int kUintBoxMax = 5;         // year and time boxes: a 16-bit number has 5 digits

BOOL FIELDDLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
