// What the Qt backend offers beyond the windowing calls: the program instance, the widget
// behind a window (for tests and start-up), and the clock icon.
#pragma once

#include <QIcon>
#include <QImage>
#include <QWidget>

#include "platform/win.h"

class QTextBrowser;

namespace qtwin {

HINSTANCE instance();                       // the program's one instance handle
QWidget* widget(HWND hwnd);                 // the outer widget of a live window, else null
HWND window_of(const QWidget* widget);      // the window a widget belongs to, else null
// The application as the editor runs: its names (which name its settings file), the clock icon
// for its windows, and the program's end left to the main window's procedure.
void set_up_editor_application();
QIcon clock_icon();                         // "ClockIco", in the sizes a desktop asks for
QTextBrowser* help_browser();               // the help window's browser while it exists, else null
// DialogBox from a template given directly rather than by name.
int DialogBoxIndirect(HINSTANCE hInstance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc);

}  // namespace qtwin
