// The "FieldDlg" template: every control of the field dialog with its id, text, rectangle in
// dialog units and style, in template order, which is also the tab order. The drop-down lists
// are wide enough for their longest entries ("Time (Military/Seconds)", "September",
// "Wednesday", "Subtract from") beside the arrow of a desktop style. The labels' mnemonics move
// the focus to the control each labels; the boxes and lists no label says have a name of their
// own for screen readers.
#include "editor/field_dialog.h"
#include "editor/resources.h"

namespace {

constexpr DWORD kTab = WS_TABSTOP;  // controls the Tab key stops at
constexpr DWORD kNoTab = 0;         // labels and the three lower frames
constexpr int kNoId = -1;           // labels have no id of their own

using K = ControlKind;

const ControlTemplate kFieldControls[] = {
    {K::GroupBox, IDC_FRAME, "Choose Operation:", 8, 4, 236, 29, kTab},
    {K::RadioButton, IDC_TODAYS, "Today's:", 15, 16, 38, 12, kTab},
    {K::ComboList, IDC_TODAYLIST, "", 58, 16, 98, 52, kTab, "Today's value"},
    {K::RadioButton, IDC_CALCBELOW, "Calculation Below", 162, 16, 76, 12, kTab},
    {K::ComboList, IDC_MONTH, "", 34, 50, 58, 76, kTab},
    {K::ComboList, IDC_DAY, "", 118, 50, 60, 64, kTab},
    {K::Edit, IDC_YEAR, "", 206, 50, 30, 12, kTab},
    {K::Edit, IDC_HOUR, "", 35, 70, 14, 12, kTab, "Hour"},
    {K::Edit, IDC_MINUTE, "", 62, 70, 14, 12, kTab, "Minute"},
    {K::Edit, IDC_SECOND, "", 92, 70, 14, 12, kTab, "Second"},
    {K::RadioButton, IDC_AM, "AM", 116, 70, 22, 12, kTab},
    {K::RadioButton, IDC_PM, "PM", 148, 70, 22, 12, kTab},
    {K::ComboList, IDC_UNIT, "", 20, 105, 56, 72, kTab, "Main unit"},
    {K::RadioButton, IDC_UNTIL, "Until Target Period", 18, 127, 72, 12, kTab},
    {K::RadioButton, IDC_SINCE, "Since Target Period", 18, 139, 74, 12, kTab},
    {K::CheckBox, IDC_YEARS, "Years", 108, 105, 30, 12, kTab},
    {K::CheckBox, IDC_YEARS + 1, "Months", 108, 117, 34, 12, kTab},
    {K::CheckBox, IDC_YEARS + 2, "Weeks", 108, 129, 36, 12, kTab},
    {K::CheckBox, IDC_YEARS + 3, "Days", 108, 141, 28, 12, kTab},
    {K::CheckBox, IDC_YEARS + 4, "Hours", 154, 105, 28, 12, kTab},
    {K::CheckBox, IDC_YEARS + 5, "Minutes", 154, 117, 34, 12, kTab},
    {K::CheckBox, IDC_SECONDS, "Seconds", 154, 129, 40, 12, kTab},
    {K::ComboList, IDC_MATH, "", 50, 168, 66, 44, kTab},
    {K::Edit, IDC_NUMBER, "", 156, 168, 56, 12, kTab},
    {K::CheckBox, IDC_ADD1, "Add 1 (\"Day 1\" calculations)", 14, 182, 96, 12, kTab},
    {K::DefPushButton, IDOK, "OK", 18, 200, 50, 14, kTab},
    {K::PushButton, IDCANCEL, "&Cancel", 80, 200, 50, 14, kTab},
    {K::PushButton, IDC_FIELDHELP, "Help", 186, 200, 50, 14, kTab},
    {K::GroupBox, IDC_FRAME, "Target Period:", 6, 38, 238, 50, kNoTab},
    {K::Label, kNoId, "&Month", 12, 52, 20, 8, kNoTab},
    {K::Label, kNoId, "&Day", 98, 52, 16, 8, kNoTab},
    {K::Label, kNoId, "&Year", 184, 52, 18, 8, kNoTab},
    {K::Label, kNoId, ":", 54, 72, 4, 8, kNoTab},
    {K::Label, kNoId, ":", 82, 72, 4, 8, kNoTab},
    {K::Label, kNoId, "&Time:", 12, 69, 18, 8, kNoTab},
    {K::GroupBox, IDC_FRAME, "Track:", 8, 94, 236, 60, kNoTab},
    {K::Label, kNoId, "Also Tracked:", 102, 94, 46, 8, kNoTab},
    {K::GroupBox, IDC_MATHFRAME, "Math:", 8, 159, 236, 36, kNoTab},
    {K::Label, kNoId, "&Operation:", 12, 170, 34, 8, kNoTab},
    {K::Label, kNoId, "&Figure:", 124, 170, 28, 8, kNoTab},
};

}  // namespace

const DialogTemplate kFieldDlg = {
    "FieldDlg", "Yorvane Date Field", "MS Sans Serif", 8, 30, 21, 253, 225,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    kFieldControls, int(sizeof kFieldControls / sizeof kFieldControls[0])};
