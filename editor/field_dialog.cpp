// The field dialog's procedure and its tables: opening shows rs and lia in the controls, each
// control's change updates the working state, and OK composes the field text and writes it back.
#include "editor/field_dialog.h"

#include <cfloat>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dates/c_number.h"
#include "dates/date_parser.h"
#include "editor/field_locator.h"
#include "editor/main_window.h"
#include "editor/resources.h"
#include "markup/scanner.h"

namespace {

// --- Tables --------------------------------------------------------------------------------
template <typename T, int N>
constexpr int count_of(const T (&)[N]) { return N; }

// The "Today's:" list, the operation code of each position, and the keyword of each code.
const char* const oplist[] = {
    "None",   "Date Text", "Weekday", "Month Text", "Month (Numeric)", "Day of Month",
    "Day of Year", "Year", "Hour", "Minute", "Second", "AM or PM", "Time", "Time (Seconds)",
    "Time (Military)", "Time (Military/Seconds)"};
const int opconv[] = {0, 12, 3, 4, 17, 6, 7, 5, 8, 9, 10, 11, 13, 14, 15, 16};
const char* const opout[] = {"",      "Since", "Until", "WDay",   "Month", "Year",
                             "MDay",  "YDay",  "Hour",  "Minute", "Second", "AMPM",
                             "Date",  "Time",  "TimeS", "TimeM",  "TimeMS", "MonthN"};
static_assert(count_of(oplist) == count_of(opconv), "one code per list entry");

// The main unit list: position k is unit code k + 1 and format bit 1 << k.
const char* const wslist[] = {"Seconds", "Minutes", "Hours", "Days", "Weeks", "Months", "Years"};
constexpr char kUnitLetters[] = "SMHDWMY";  // the letter of format bit 1 << k
constexpr int kUnits = count_of(wslist);

const char* const monlist[] = {"Indefinite", "January", "February", "March",     "April",
                               "May",        "June",    "July",     "August",    "September",
                               "October",    "November", "December"};
const char* const daylist[] = {
    "Indefinite", "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "13",
    "14",         "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27",
    "28",         "29", "30", "31", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
    "Friday",     "Saturday"};
constexpr int kFirstWeekday = 32;  // daylist position and lia day of "Sunday"

const char* const malist[] = {"None", "Add to", "Subtract from", "Multiply by", "Divide by"};
const char* const optable[] = {" + ", " - ", " * ", " / "};
static_assert(count_of(optable) == count_of(malist) - 1, "one operator per arithmetic entry");

// Operation codes.
constexpr int kSince = 1;
constexpr int kUntil = 2;
constexpr int kFirstCalendarItem = 3;  // 3 and above: a calendar item, written as its keyword
constexpr int kOperationCode = 0x7F;   // operation without its Add-1 flag

constexpr int kDatePartSize = 24;     // three 16-bit numbers and two slashes, or a weekday
constexpr int kComposeSize = 256;      // scratch room, far beyond any composition
constexpr unsigned kUint16Max = 0xFFFF;

const char kNoUnitMessage[] = "Choose the unit to show in the list of units.";

// The time boxes and the most each takes. The hour is 1 to 12 with AM or PM, or 0 to 23 (an
// hour above 12 is read as a 24-hour one); an empty box is 0.
struct TimeBox {
  int id;
  UINT most;
  const char* message;
};
const TimeBox kTimeBoxes[] = {
    {IDC_HOUR, 23, "The hour must be a number from 1 to 12 with AM or PM, or from 0 to 23."},
    {IDC_MINUTE, 59, "The minute must be a number from 0 to 59."},
    {IDC_SECOND, 59, "The second must be a number from 0 to 59."},
};
const char kTooLongMessage[] =
    "The field code would be too long. Enter a smaller number in \"Figure:\".";

// --- Working state, set afresh at every opening ----------------------------------------------
int todayop;     // IDC_TODAYS or IDC_CALCBELOW
int untsinop;    // IDC_UNTIL or IDC_SINCE
int ampm;        // IDC_AM or IDC_PM
int stat;        // bit 0: Add 1 checked
bool opening;    // WM_INITDIALOG is filling the controls: their notifications are not the user's

// --- Control helpers ---------------------------------------------------------------------
int unit_bit(int k) { return 1 << k; }
int unit_box(int k) { return IDC_SECONDS - k; }

void fill_list(HWND hDlg, int id, const char* const* texts, int count) {
  for (int i = 0; i < count; ++i)
    SendDlgItemMessage(hDlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
}

// Selects position pos, or nothing when pos lies outside the list.
void select_position(HWND hDlg, int id, int pos, int count) {
  const WPARAM none = WPARAM(-1);
  SendDlgItemMessage(hDlg, id, CB_SETCURSEL, pos >= 0 && pos < count ? WPARAM(pos) : none, 0);
}

// The selected position, 0 when nothing is selected.
int selected_or_first(HWND hDlg, int id) {
  const LRESULT pos = SendDlgItemMessage(hDlg, id, CB_GETCURSEL, 0, 0);
  return pos < 0 ? 0 : int(pos);
}

// A box's number as a 16-bit value: read without sign, and taken as the 16-bit integer it
// stands for, so that 65436 is -100. A number above 16 bits is no number (0).
int16_t read_box(HWND hDlg, int id) {
  const UINT v = GetDlgItemInt(hDlg, id, nullptr, FALSE);
  return v > kUint16Max ? int16_t(0) : int16_t(uint16_t(v));
}

// Shows a 16-bit value without sign: -100 shows as 65436.
void show_box(HWND hDlg, int id, int16_t v) { SetDlgItemInt(hDlg, id, UINT(uint16_t(v)), FALSE); }

void limit_box(HWND hDlg, int id, int chars) {
  SendDlgItemMessage(hDlg, id, EM_LIMITTEXT, WPARAM(chars), 0);
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// --- Opening -----------------------------------------------------------------------------
int oplist_position(int code) {
  for (int i = 0; i < count_of(opconv); ++i)
    if (opconv[i] == code) return i;
  return 0;
}

void show_units(HWND hDlg) {
  fill_list(hDlg, IDC_UNIT, wslist, kUnits);
  select_position(hDlg, IDC_UNIT, rs.whatshow - 1, kUnits);
  for (int k = 0; k < kUnits; ++k)
    if (rs.format & unit_bit(k)) CheckDlgButton(hDlg, unit_box(k), 1);
}

// The target date and time of lia. A month above 12 (recorded as written) is December, as the
// parser reads it; values below their lists' range show as "Indefinite".
void show_target(HWND hDlg) {
  fill_list(hDlg, IDC_MONTH, monlist, count_of(monlist));
  fill_list(hDlg, IDC_DAY, daylist, count_of(daylist));
  const int hour = lia[3];
  ampm = hour / 12 == 1 ? IDC_PM : IDC_AM;
  CheckRadioButton(hDlg, IDC_AM, IDC_PM, ampm);
  const int shown_hour = hour % 12 == 0 ? 12 : hour % 12;
  select_position(hDlg, IDC_MONTH, clamp(lia[0], 0, count_of(monlist) - 1), count_of(monlist));
  select_position(hDlg, IDC_DAY, clamp(lia[1], 0, count_of(daylist) - 1), count_of(daylist));
  if (lia[2] != 0) show_box(hDlg, IDC_YEAR, lia[2]);
  show_box(hDlg, IDC_HOUR, int16_t(shown_hour));
  show_box(hDlg, IDC_MINUTE, lia[4]);
  show_box(hDlg, IDC_SECOND, lia[5]);
}

void show_operation(HWND hDlg) {
  const int op = rs.operation;
  fill_list(hDlg, IDC_TODAYLIST, oplist, count_of(oplist));
  select_position(hDlg, IDC_TODAYLIST, op >= kFirstCalendarItem ? oplist_position(op) : 0,
                  count_of(oplist));
  todayop = op == kSince || op == kUntil ? IDC_CALCBELOW : IDC_TODAYS;
  CheckRadioButton(hDlg, IDC_TODAYS, IDC_CALCBELOW, todayop);
  untsinop = op == kSince ? IDC_SINCE : IDC_UNTIL;
  CheckRadioButton(hDlg, IDC_UNTIL, IDC_SINCE, untsinop);
}

void show_arithmetic(HWND hDlg) {
  fill_list(hDlg, IDC_MATH, malist, count_of(malist));
  select_position(hDlg, IDC_MATH, clamp(rs.mult, 0, count_of(malist) - 1), count_of(malist));
  char number[kDialogTextMax];
  write_c_fixed(number, sizeof number, double(rs.multiplier));
  SetDlgItemText(hDlg, IDC_NUMBER, number);
}

// The boxes take no more than the composed code can carry: 16-bit numbers, and a number text
// that fits the read buffer.
void limit_boxes(HWND hDlg) {
  for (int id : {IDC_YEAR, IDC_HOUR, IDC_MINUTE, IDC_SECOND}) limit_box(hDlg, id, kUintBoxMax);
  limit_box(hDlg, IDC_NUMBER, kDialogTextMax - 1);
}

void open_dialog(HWND hDlg) {
  opening = true;
  stat = 0;
  if (rs.operation & kOperationFlag) {
    stat = 1;
    CheckDlgButton(hDlg, IDC_ADD1, 1);
  }
  rs.operation &= kOperationCode;
  show_units(hDlg);
  show_target(hDlg);
  show_operation(hDlg);
  show_arithmetic(hDlg);
  limit_boxes(hDlg);
  opening = false;
}

// --- Reacting to the controls ------------------------------------------------------------
// A single tracked unit is replaced by the new main unit; two or more stay and it joins them.
void change_main_unit(HWND hDlg) {
  const LRESULT pos = SendDlgItemMessage(hDlg, IDC_UNIT, CB_GETCURSEL, 0, 0);
  const int w = pos < 0 || pos >= kUnits ? 0 : int(pos) + 1;
  rs.whatshow = w;
  if (w == 0 || (rs.format & unit_bit(w - 1))) return;
  if (bitsset(rs.format) == 1) {
    for (int k = 0; k < kUnits; ++k) CheckDlgButton(hDlg, unit_box(k), 0);
    rs.format = 0;
  }
  rs.format |= unit_bit(w - 1);
  CheckDlgButton(hDlg, unit_box(w - 1), 1);
}

void choose(HWND hDlg, int* choice, int first, int last, int id) {
  *choice = id;
  CheckRadioButton(hDlg, first, last, id);
}

void hour_changed(HWND hDlg) {
  if (read_box(hDlg, IDC_HOUR) > 12) choose(hDlg, &ampm, IDC_AM, IDC_PM, IDC_PM);
}

// A target, a unit or a direction only means something for a time difference: choosing one
// chooses "Calculation Below", so that the code says what the dialog shows.
void calculation_below(HWND hDlg) {
  choose(hDlg, &todayop, IDC_TODAYS, IDC_CALCBELOW, IDC_CALCBELOW);
}

// --- Composing on OK ---------------------------------------------------------------------
// What OK reads from the controls.
struct Choices {
  int16_t month, day, year, hour, minute, second;
  int unit;         // unit list position, -1 for none
  int operation;    // the code, with the Add-1 flag
  int mult;
  float multiplier;
};

// The Figure box as typed: a number in the C form, or with a decimal comma in place of the
// point, as a user of a decimal-comma locale types it ("2,5" is 2.5). A text with a point keeps
// its commas as they stand.
double read_figure(const char* typed) {
  char number[kDialogTextMax];
  std::snprintf(number, sizeof number, "%s", typed);
  char* comma = std::strchr(number, ',');
  if (comma != nullptr && std::strchr(number, '.') == nullptr && std::strchr(comma + 1, ',') == nullptr) *comma = '.';
  return read_c_number(number);
}

Choices read_choices(HWND hDlg) {
  Choices c;
  c.day = int16_t(selected_or_first(hDlg, IDC_DAY));
  c.month = c.day == 0 ? int16_t(0) : int16_t(selected_or_first(hDlg, IDC_MONTH));
  c.year = read_box(hDlg, IDC_YEAR);
  const int16_t hour = read_box(hDlg, IDC_HOUR);
  const bool pm = hour > 12 || ampm == IDC_PM;
  c.hour = int16_t(hour % 12 + (pm ? 12 : 0));
  c.minute = read_box(hDlg, IDC_MINUTE);
  c.second = read_box(hDlg, IDC_SECOND);

  const LRESULT unit = SendDlgItemMessage(hDlg, IDC_UNIT, CB_GETCURSEL, 0, 0);
  c.unit = unit < 0 || unit >= kUnits ? -1 : int(unit);

  c.operation = todayop == IDC_TODAYS ? opconv[selected_or_first(hDlg, IDC_TODAYLIST)]
                : untsinop == IDC_SINCE ? kSince
                                        : kUntil;
  if (stat & 1) c.operation |= kOperationFlag;

  // A number that a 32-bit float cannot hold is no number: "%f" could not write it back.
  char number[kDialogTextMax];
  GetDlgItemText(hDlg, IDC_NUMBER, number, kDialogTextMax);
  const double value = read_figure(number);
  c.multiplier = std::isfinite(value) && std::fabs(value) <= FLT_MAX ? float(value) : 0.0f;
  c.mult = clamp(selected_or_first(hDlg, IDC_MATH), 0, count_of(malist) - 1);
  if (c.multiplier == 0.0f) c.mult = 0;
  if (c.mult == 0) c.multiplier = 0.0f;
  return c;
}

bool is_time_difference(int operation) {
  return (operation & kOperationCode) < kFirstCalendarItem;
}

void compose_date(const Choices& c, char* out, size_t size) {
  char date[kDatePartSize];
  if (c.day >= kFirstWeekday)
    std::snprintf(date, sizeof date, "%s", daylist[c.day]);
  else if (c.year != 0)
    std::snprintf(date, sizeof date, "%i/%i/%i", c.month, c.day, c.year);
  else
    std::snprintf(date, sizeof date, "%i/%i", c.month, c.day);
  if (c.second != 0)
    std::snprintf(out, size, "%s %i:%.2i:%.2i", date, c.hour, c.minute, c.second);
  else
    std::snprintf(out, size, "%s %i:%.2i", date, c.hour, c.minute);
}

// The letters of the tracked units, from years down to seconds.
void unit_letters(int format, char* out) {
  for (int k = kUnits - 1; k >= 0; --k)
    if (format & unit_bit(k)) *out++ = kUnitLetters[k];
  *out = '\0';
}

// Appends to a text of a given room, counting the length it needs even when the room is short.
struct TextBuilder {
  char* out;
  size_t size;
  int length = 0;
  __attribute__((format(printf, 2, 3))) void add(const char* format, ...) {
    const size_t used = size_t(length) < size ? size_t(length) : size;
    va_list args;
    va_start(args, format);
    length += std::vsnprintf(out + used, size - used, format, args);
    va_end(args);
  }
};

// The field text: a calendar item's keyword alone, or units, direction, target, "As" and the
// unit letters, the arithmetic, and " Plus" when Add 1 is checked, so that the flag survives.
// Returns the length that the text needs.
int compose_text(const Choices& c, const char* target, int format, char* out, size_t size) {
  const int code = c.operation & kOperationCode;
  TextBuilder text{out, size};
  if (!is_time_difference(c.operation)) {
    text.add("%s", opout[code]);
    return text.length;
  }
  char letters[kUnits + 1];
  unit_letters(format, letters);
  // Without a direction ("Today's:" with "None") the words close up: no double blank.
  text.add("%s ", wslist[c.unit]);
  if (opout[code][0] != '\0') text.add("%s ", opout[code]);
  text.add("%s As %s", target, letters);
  if (c.mult != 0) {
    char figure[kDialogTextMax];
    write_c_fixed(figure, sizeof figure, double(c.multiplier));
    text.add("%s%s", optable[c.mult - 1], figure);
  }
  if (c.operation & kOperationFlag) text.add(" Plus");
  return text.length;
}

void warn(HWND hDlg, const char* text) {
  MessageBox(hDlg, text, szTitle, MB_OK | MB_ICONEXCLAMATION);
}

// A box that holds digits alone (blanks around them aside) for a number no greater than most,
// or nothing, which is 0. The box takes kUintBoxMax characters, so the number cannot overflow.
bool box_within(HWND hDlg, int id, UINT most) {
  char text[kUintBoxMax + 1];
  GetDlgItemText(hDlg, id, text, sizeof text);
  const char* digits = text + std::strspn(text, " ");
  const size_t count = std::strspn(digits, "0123456789");
  if (digits[count + std::strspn(digits + count, " ")] != '\0') return false;
  return count == 0 || UINT(std::strtoul(digits, nullptr, 10)) <= most;
}

// The first time box outside its range gets a message and the focus, its text selected for
// typing over; false then.
bool time_boxes_within(HWND hDlg) {
  for (const TimeBox& box : kTimeBoxes) {
    if (box_within(hDlg, box.id, box.most)) continue;
    warn(hDlg, box.message);
    SetFocus(GetDlgItem(hDlg, box.id));
    SendDlgItemMessage(hDlg, box.id, EM_SETSEL, 0, -1);
    return false;
  }
  return true;
}

// Composes the field code from the controls and writes it into the body; the dialog stays open
// with a message when a time difference has no unit or a time outside its range, or the code
// would not fit.
void compose_on_ok(HWND hDlg) {
  const Choices c = read_choices(hDlg);
  if (is_time_difference(c.operation) && c.unit < 0) {
    warn(hDlg, kNoUnitMessage);
    return;
  }
  if (is_time_difference(c.operation) && !time_boxes_within(hDlg)) return;
  char target[kLastDateSize];
  compose_date(c, target, sizeof target);
  const int format = rs.whatshow >= 1 && rs.whatshow <= kUnits
                         ? rs.format | unit_bit(rs.whatshow - 1)
                         : rs.format;
  char text[kComposeSize];
  const int length = compose_text(c, target, format, text, sizeof text);
  if (length >= kFieldStringSize) {
    warn(hDlg, kTooLongMessage);
    return;
  }

  if (c.hour > 12) ampm = IDC_PM;
  std::memcpy(last_date, target, sizeof target);
  const int16_t values[] = {c.month, c.day, c.year, c.hour, c.minute, c.second};
  std::memcpy(lia, values, sizeof values);
  rs.format = format;
  rs.operation = c.operation;
  rs.mult = c.mult;
  rs.multiplier = c.multiplier;
  std::memcpy(fieldstring, text, size_t(length) + 1);
  setfieldstring();
  EndDialog(hDlg, 0);
}

// --- Dispatch ----------------------------------------------------------------------------
// The notification that a user's change of the control sends: a new selection in a list, a
// change of the hour box's text, a click on anything else. Focus and list openings are not.
WORD change_notification(int id) {
  switch (id) {
    case IDC_TODAYLIST:
    case IDC_MONTH:
    case IDC_DAY:
    case IDC_UNIT:
    case IDC_MATH:
      return CBN_SELCHANGE;
    case IDC_YEAR:
    case IDC_HOUR:
    case IDC_MINUTE:
    case IDC_SECOND:
    case IDC_NUMBER:
      return EN_CHANGE;
    default:
      return BN_CLICKED;
  }
}

void on_command(HWND hDlg, int id) {
  switch (id) {
    case IDC_TODAYLIST:
      choose(hDlg, &todayop, IDC_TODAYS, IDC_CALCBELOW, IDC_TODAYS);
      break;
    case IDC_TODAYS:
    case IDC_CALCBELOW:
      choose(hDlg, &todayop, IDC_TODAYS, IDC_CALCBELOW, id);
      break;
    case IDC_UNTIL:
    case IDC_SINCE:
      choose(hDlg, &untsinop, IDC_UNTIL, IDC_SINCE, id);
      calculation_below(hDlg);
      break;
    case IDC_AM:
    case IDC_PM:
      choose(hDlg, &ampm, IDC_AM, IDC_PM, id);
      calculation_below(hDlg);
      break;
    case IDC_HOUR:
      hour_changed(hDlg);
      calculation_below(hDlg);
      break;
    case IDC_MONTH:
    case IDC_DAY:
    case IDC_YEAR:
    case IDC_MINUTE:
    case IDC_SECOND:
      calculation_below(hDlg);
      break;
    case IDC_UNIT:
      change_main_unit(hDlg);
      calculation_below(hDlg);
      break;
    case IDC_ADD1:
      stat ^= 1;
      break;
    case IDC_FIELDHELP:
      WinHelp(hDlg, kHelpFile, HELP_CONTEXT, kHelpFieldDialog);
      break;
    case IDOK:
      compose_on_ok(hDlg);
      break;
    case IDCANCEL:
      EndDialog(hDlg, 0);
      break;
    default:
      if (id >= IDC_YEARS && id <= IDC_SECONDS) {
        rs.format ^= unit_bit(IDC_SECONDS - id);
        calculation_below(hDlg);
      }
      break;
  }
}

}  // namespace

BOOL FIELDDLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      open_dialog(hDlg);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(DWORD(wParam));
      if (!opening && HIWORD(DWORD(lParam)) == change_notification(id)) on_command(hDlg, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}
