// The Qt backend's inner parts shared by its files: the structure behind a window handle, the
// widgets that carry windows, and the conversions between the editor's bytes and Qt text.
#pragma once

#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/win.h"

class QMenuBar;
class QMimeData;

// The key that closes a dialog (as Escape does) and the help window.
constexpr const char* kCloseKey = "Ctrl+W";
class ClientWidget;

// What a handle stands for; it decides which messages the window understands.
enum class WinKind {
  Custom,   // a window of a registered class: a drawing surface with a window procedure
  Edit,     // an "EDIT" box, one line or multi-line
  Dialog,   // a modal dialog built from a template
  Control,  // any other dialog control: button, list, label, frame, icon
  ScrollHost,  // kScrollHostClass: a scroll area whose surface holds the children
};

// Icons, cursors, brushes and fonts: an icon carries its image, a brush its colour.
struct WinObject {
  QIcon icon;
  bool brush = false;  // made by CreateSolidBrush, freed by DeleteObject
  QColor colour;
};

struct WinWindow {
  WinKind kind = WinKind::Custom;
  uint64_t serial = 0;       // creation order, which decides the order of siblings
  std::string className;
  DWORD style = 0;
  int id = 0;                // child id, or a dialog control's id
  HWND parent = nullptr;
  WNDPROCFN proc = nullptr;  // Custom windows
  DLGPROC dlgProc = nullptr; // Dialogs
  ControlKind control = ControlKind::Label;  // Controls
  QPointer<QWidget> outer;   // what GetWindowRect measures and SetWindowPos moves
  QPointer<ClientWidget> client;  // Custom windows: the drawing surface that holds the children
  QPointer<QWidget> surface;  // ScrollHost: the scrolled surface that holds the children
  std::string text;          // caption, or a control's text, bytes as given
  AccessibleRole accessRole = AccessibleRole::Default;  // SetAccessibleName
  bool fixedFont = false;    // SetWindowFont: its device contexts start in the fixed font
  int lastWidth = -1, lastHeight = -1;  // client size of the last WM_SIZE sent
  bool destroying = false;   // DestroyWindow is under way

  // Edit boxes.
  bool modified = false;     // set by the user's changes, read with EM_GETMODIFY
  int limit = 0;             // EM_LIMITTEXT; 0 = none
  DWORD eventMask = 0;       // EM_SETEVENTMASK

  // Dialogs.
  bool ended = false;
  int result = 0;
};

// --- Window registry (qt_windows.cpp) ------------------------------------------------------
HWND new_window(WinKind kind);             // registers a new live handle
bool is_live(HWND hwnd);
HWND hwnd_of(const QWidget* widget);       // the window a widget (or its nearest ancestor) carries
void attach(HWND hwnd, QWidget* widget);   // marks the widget as carrying the window
LRESULT deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // to the window's procedure
QWidget* child_host(HWND parent);          // where a child of the window is placed
QPoint client_origin(HWND hwnd);           // offset of the client area inside the outer widget
QWidget* owner_widget(HWND owner);         // the top-level widget to centre questions over
void send_size_if_changed(HWND hwnd);
// A scroll host's surface: as large as its area or as far as its children reach.
void fit_surface(HWND host);
void destroy_children(HWND parent);
std::vector<HWND> children_of(HWND parent);  // live children in creation order
std::vector<HWND> top_level_windows();      // live windows of registered classes without a parent

// Places a window that is about to show centred over owner (the screen's middle when there is
// no owner on show yet), and moves and shrinks it as needed to keep it whole on that screen.
void place_over(QWidget* window, QWidget* owner);
// Runs the event loop, without the user's input, until a top-level window that is shown has been
// placed on the screen by the window manager (it is exposed), for at most kPlaceWaitMs.
void wait_until_placed(QWidget* top);
constexpr int kPlaceWaitMs = 1000;

// Files dropped on a widget of the window: the first local file among them goes to the window's
// top-level window as WM_DROPFILES once the drop has ended. False when the drop holds none.
bool drop_files(HWND hwnd, const QMimeData* data);
// Whether a drag carries a local file that drop_files would take.
bool drags_files(const QMimeData* data);

// --- The session's end (qt_session.cpp) ------------------------------------------------------
// Sends WM_ENDSESSION at SIGTERM, SIGHUP, the session manager's request and the application's
// quitting; done once, when the first top-level window is made.
void install_session_end();

// --- Edit boxes (qt_edit.cpp) ---------------------------------------------------------------
HWND create_edit(DWORD style, int x, int y, int width, int height, HWND parent, int id);
LRESULT edit_message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
std::string edit_text(HWND hwnd);
void edit_set_text(HWND hwnd, const std::string& text);

// --- Dialog controls (qt_dialog.cpp) ---------------------------------------------------------
LRESULT control_message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void control_set_text(HWND hwnd, const std::string& text);
// Tells the window that holds the control (a dialog, or the window of an edit box) about a
// user's action: WM_COMMAND with the control's id and the notification code.
void notify_parent(HWND control, WORD code);

// --- Settings (qt_settings.cpp) --------------------------------------------------------------
// The settings that reads take: one object for all the reads of one turn of the event loop, so
// that a start-up's many reads open and check the settings files once; the next turn's reads get
// a new one, which sees what other programs have written since. What this program writes, through
// any object, every reader sees at once.
class QSettings;
QSettings& settings_for_reading();

// --- Drawing (qt_draw.cpp) -------------------------------------------------------------------
QFont dc_font();  // the default font of every drawing context
QFont dc_fixed_font();  // the stock font of one width (SYSTEM_FIXED_FONT)
// The text drawn and measured for bytes: UTF-8 characters (text_encoding.h's char_at), control
// characters blanks.
QString drawn_text(const char* text, int count);

// --- Assistive technology (qt_access.cpp) ---------------------------------------------------
// Hands Qt the accessible interfaces of the backend's own widgets; the first window calls it.
void install_accessibility();
// Marks a dialog's group frame, which a reader knows as a group named by its caption.
constexpr const char* kFrameProperty = "yv_frame";
// A text drawn on a window's surface, kept so that assistive technology can read it.
struct DrawnRun {
  QRect cell;    // in client coordinates
  QString text;  // as drawn
};
// The runs of a surface by their top and left edges: row by row, each row from left to right.
using DrawnRuns = std::map<std::pair<int, int>, DrawnRun>;
// The drawn runs read as text: rows from top to bottom, each row its runs from left to right
// (a tab between runs with room between them), without blanks at either end; the empty rows
// above the first text and below the last are left out.
QString drawn_rows(const DrawnRuns& runs);

// --- Bytes and Qt text -----------------------------------------------------------------------
// The program's texts are UTF-8; a byte that begins no UTF-8 character is its Windows-1252 one.
QString qt_text(std::string_view bytes);
std::string text_bytes(const QString& text);  // UTF-8
// A top-level window's title: UTF-8 text (file names, the title's dash) where the bytes are
// UTF-8, else each byte one Latin-1 character.
QString window_caption(const std::string& bytes);
QString strip_mnemonics(const QString& text);  // "&Ok" -> "Ok", "&&" -> "&"

// The surface of a window of a registered class: a backing image that GetDC and BeginPaint
// draw into at any time, shown by the paint event, and an invalid region that is turned into
// WM_PAINT from the event loop. A child with WS_CAPTION draws its own caption strip above it.
class ClientWidget : public QWidget {
  Q_OBJECT
 public:
  ClientWidget(HWND hwnd, QWidget* parent, int frame, int caption);
  void detach() { hwnd_ = nullptr; }
  QRect client_rect() const;        // in widget coordinates
  QImage& backing() { return backing_; }
  void invalidate(const QRect& clientRect);  // empty = the whole client area
  QRect take_invalid();             // the invalid bounding rectangle, which is then erased
  bool has_invalid() const { return !invalid_.isEmpty(); }
  void deliver_paint();             // WM_PAINT now, when something is invalid
  void sync_backing();              // fits the backing to the visible part of the client area
  QRect kept() const { return kept_; }  // that part, in client coordinates
  void show_client(const QRect& clientRect);  // shows freshly drawn backing pixels
  int frame() const { return frame_; }
  int caption() const { return caption_; }
  // The colours it draws in: the theme's face and text on faces, or black on white.
  void set_themed(bool themed);
  QColor background() const;
  QColor foreground() const;
  // What TextOut drew that is still there: a new text covers the runs under it, and erasing
  // takes away the runs in the erased part.
  void record_run(const QRect& cell, const QString& text);
  void cover_runs(const QRect& cell) { forget_runs(QRegion(cell)); }  // a fill drew over them
  const DrawnRuns& runs() const { return runs_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QRect visible_client() const;
  void forget_runs(const QRegion& erased);

  HWND hwnd_;
  int frame_, caption_;
  bool themed_ = false;
  DrawnRuns runs_;
  int runHeight_ = 0;  // the tallest run kept: how far above a cell a run can start and reach it
  QImage backing_;
  QRect kept_;  // the part of the client area that backing_ holds, in client coordinates
  QRegion invalid_;
  bool paintQueued_ = false;
};

// A top-level window: its menu bar across the top and the client surface below it.
class TopWidget : public QWidget {
  Q_OBJECT
 public:
  explicit TopWidget(HWND hwnd);
  void detach() { hwnd_ = nullptr; }
  QMenuBar* menu_bar() const { return bar_; }
  void set_client(ClientWidget* client, int clientWidth, int clientHeight);
  int menu_height() const;
  void place_children();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  HWND hwnd_;
  QMenuBar* bar_;
  ClientWidget* client_ = nullptr;
};

// A one-line "EDIT" box; without ES_AUTOHSCROLL it refuses input that would not fit its width.
class LineEditBox : public QLineEdit {
  Q_OBJECT
 public:
  LineEditBox(HWND hwnd, QWidget* parent, bool fitWidth);
  bool fits(const QString& text) const;
  bool fit_width() const { return fitWidth_; }  // no ES_AUTOHSCROLL: the text fits the width
  qsizetype accepted_length() const { return acceptedLength_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  HWND hwnd_;
  bool fitWidth_;
  qsizetype acceptedLength_ = 0;  // length of the text before the change being validated
};

// A multi-line "EDIT" box: wraps at its width, scrolls vertically. quiet() brackets the
// program's own changes, which do not set the modify flag.
class TextEditBox : public QPlainTextEdit {
  Q_OBJECT
 public:
  TextEditBox(HWND hwnd, QWidget* parent);
  void begin_quiet() { ++quiet_; }
  void end_quiet() { --quiet_; }
  int room() const;  // bytes the limit still admits; INT_MAX without a limit

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  HWND hwnd_;
  int quiet_ = 0;
};

// A modal dialog built from a template. Escape and the close box ask the dialog procedure
// (WM_COMMAND IDCANCEL) instead of closing.
class DialogWidget : public QDialog {
  Q_OBJECT
 public:
  DialogWidget(HWND hwnd, QWidget* parent);
  void detach() { hwnd_ = nullptr; }
  void reject() override;

 private:
  HWND hwnd_;
};
