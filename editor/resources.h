// The program's resources: the menu, the dialog templates, the icon name and the help document,
// defined as data so that every backend builds the same windows from them.
#pragma once

#include "platform/win.h"

extern const MenuTemplate kMainMenu;          // "YorvaneEditor"
extern const AcceleratorTemplate kMainAccelerators;  // "YorvaneEditor": the menu's keys
extern const DialogTemplate kAboutDlg;        // "AboutDlg"
extern const DialogTemplate kFieldDlg;        // "FieldDlg" (editor/resources_fielddlg.cpp)
extern const DialogTemplate kPreviewAtDlg;    // "PreviewAtDlg": the moment the preview shows
extern const char* const kClockIcon;          // "ClockIco"
extern const char* const kHelpFile;           // "yorv.hlp"
// Help topics, opened with WinHelp's HELP_CONTEXT.
constexpr DWORD kHelpFieldDialog = 1;         // the Field Edit dialog
extern const char kHelpDocument[];            // the bundled reference (generated from editor/help/yorv.html)
