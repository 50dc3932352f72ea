// Windows on Qt widgets: classes, creation and destruction, geometry, focus, the message
// queue with its classic GetMessage loop, and timers.
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QWindow>
#include <QScreen>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/qt/qt_backend.h"
#include "platform/text_encoding.h"
#include "platform/qt/qt_platform.h"

const char* const IDC_ARROW = "IDC_ARROW";

struct WinInstance {};

namespace {

// Client size of a top-level window created with CW_USEDEFAULT.
constexpr int kDefaultClientWidth = 760;
constexpr int kDefaultClientHeight = 540;
// A child window's frame (WS_BORDER or WS_CAPTION) and the caption strip of WS_CAPTION.
constexpr int kChildFrame = 1;
constexpr int kCaptionHeight = 20;  // at least; a large desktop font takes more
constexpr int kCaptionTextPad = 2;  // between the caption's text and the strip's edges
constexpr const char* kHandleProperty = "yv_hwnd";
constexpr const char* kListSizeProperty = "yv_list_size";  // the most entries of a list submenu
// A list submenu's entry is shortened in its middle to this width; its tip shows it whole.
constexpr int kListEntryPixels = 480;

struct WindowClass {
  WNDCLASS wc;           // its strings are not kept: the copies below are
  std::string name;
  std::string menuName;
  QIcon icon;
};

std::map<std::string, WindowClass>& classes() {
  static std::map<std::string, WindowClass> c;
  return c;
}

std::map<HWND, std::unique_ptr<WinWindow>>& registry() {
  static std::map<HWND, std::unique_ptr<WinWindow>> r;
  return r;
}

std::string lower(const char* s) {
  std::string out = s ? s : "";
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// --- The message queue ------------------------------------------------------------------
std::deque<MSG> postedQueue;
bool quitPosted = false;
int quitCode = 0;
bool inGetMessage = false;

// Posted messages that arrive while no GetMessage loop is waiting (a modal dialog's loop, or
// a program without the classic loop) are dispatched from Qt's own loop.
void dispatch_posted() {
  if (inGetMessage) return;
  // Ends: only the messages queued now are dispatched; those their handlers post come with
  // a call of their own.
  for (size_t n = postedQueue.size(); n > 0 && !postedQueue.empty(); --n) {
    MSG m = postedQueue.front();
    postedQueue.pop_front();
    DispatchMessage(&m);
  }
}

void wake_loop() {
  if (auto* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

// --- Timers -----------------------------------------------------------------------------
struct TimerEntry {
  QTimer* timer;
  TIMERPROC proc;
  bool busy = false;  // a tick is being handled; a nested loop must not deliver another
};
std::map<std::pair<HWND, UINT>, TimerEntry> timers;
UINT nextThreadTimerId = 1;

void fire_timer(HWND hwnd, UINT id) {
  auto it = timers.find({hwnd, id});
  if (it == timers.end() || it->second.busy) return;
  if (hwnd && !is_live(hwnd)) return;
  it->second.busy = true;
  TIMERPROC proc = it->second.proc;
  if (proc)
    proc(hwnd, WM_TIMER, id, 0);
  else
    deliver(hwnd, WM_TIMER, id, 0);
  auto again = timers.find({hwnd, id});  // the handler may have killed it
  if (again != timers.end()) again->second.busy = false;
}

void kill_timers_of(HWND hwnd) {
  for (auto it = timers.begin(); it != timers.end();) {
    if (it->first.first == hwnd) {
      it->second.timer->stop();
      it->second.timer->deleteLater();
      it = timers.erase(it);
    } else {
      ++it;
    }
  }
}

// --- Window placement -------------------------------------------------------------------
// A top-level window of default place and size comes back where it was when its last one of
// the same class closed: the place, the size and whether it was maximised, kept in the program's
// settings.
QString placement_key(const std::string& className) {
  return QString("windows/%1/geometry").arg(QString::fromStdString(className));
}

void restore_placement(QWidget* top, const std::string& className) {
  const QByteArray kept = settings_for_reading().value(placement_key(className)).toByteArray();
  if (!kept.isEmpty()) top->restoreGeometry(kept);  // it keeps the window on a screen
}

void save_placement(HWND hwnd) {
  if (hwnd->kind != WinKind::Custom || !hwnd->outer || !hwnd->outer->isWindow()) return;
  QSettings().setValue(placement_key(hwnd->className), hwnd->outer->saveGeometry());
}

// --- Menus ------------------------------------------------------------------------------
// Splits "Cu&t\tCtrl-X" into the item text and the key name shown beside it.
std::pair<QString, QString> split_menu_text(const char* text) {
  QString all = QString::fromLatin1(text);
  int tab = all.indexOf('\t');
  if (tab < 0) return {all, QString()};
  return {all.left(tab), all.mid(tab + 1)};
}

// The object name of a list submenu, by which SetMenuList finds it.
QString list_name(int id) { return QString("yv_list_%1").arg(id); }
// The object name of a command's menu item, by which CheckMenuCommand finds it.
QString command_name(int id) { return QString("yv_command_%1").arg(id); }

void send_command(HWND hwnd, int id) {
  if (is_live(hwnd)) deliver(hwnd, WM_COMMAND, WPARAM(id), 0);
}

QAction* command_action(QObject* owner, HWND hwnd, const MenuItemTemplate& item) {
  auto [label, key] = split_menu_text(item.text);
  auto* action = new QAction(label, owner);
  if (!key.isEmpty()) {
    // Shown; bound only when the accelerator table has the key (bind_accelerators).
    action->setShortcut(QKeySequence(key.replace('-', '+')));
    action->setShortcutContext(Qt::WidgetShortcut);
  }
  const int id = item.id;
  action->setObjectName(command_name(id));
  QObject::connect(action, &QAction::triggered, owner, [hwnd, id] { send_command(hwnd, id); });
  return action;
}

// Level-0 items with children are popups; level-0 items with an id and no children are
// commands on the menu bar itself. Returns the command actions by id.
std::map<int, QAction*> build_menu(QMenuBar* bar, HWND hwnd, const MenuTemplate* menu) {
  std::map<int, QAction*> actions;
  if (!menu || !menu->items) return actions;
  QMenu* popup = nullptr;
  for (int i = 0; i < menu->count; ++i) {
    const MenuItemTemplate& item = menu->items[i];
    const bool hasChildren = i + 1 < menu->count && menu->items[i + 1].level > 0;
    if (item.level == 0) {
      popup = nullptr;
      if (!item.text) continue;
      if (hasChildren)
        popup = bar->addMenu(split_menu_text(item.text).first);
      else if (item.id != 0)
        bar->addAction(actions[item.id] = command_action(bar, hwnd, item));
    } else if (popup) {
      if (!item.text) {
        popup->addSeparator();
      } else if (item.list > 0) {
        QMenu* list = popup->addMenu(split_menu_text(item.text).first);
        list->setObjectName(list_name(item.id));
        list->setProperty(kListSizeProperty, item.list);
        list->setToolTipsVisible(true);
        list->setEnabled(false);  // until the program fills it
      } else {
        popup->addAction(actions[item.id] = command_action(popup, hwnd, item));
      }
    }
  }
  return actions;
}

// The accelerator table's keys work anywhere in the window. A command's keys go on its menu
// item (which then shows the first of them), so that a key never has two bindings, which Qt
// would take as ambiguous and ignore; a command without an item gets an action of its own.
// A focused edit box still takes the keys it uses itself (Ctrl+Z, Ctrl+C, Delete...).
void bind_accelerators(QWidget* top, HWND hwnd, const AcceleratorTemplate* accel,
                       std::map<int, QAction*>& actions) {
  if (!accel || !accel->items) return;
  std::map<int, QList<QKeySequence>> keys;
  for (int i = 0; i < accel->count; ++i)
    keys[accel->items[i].id] << QKeySequence(QString::fromLatin1(accel->items[i].key));
  for (auto& [id, list] : keys) {
    QAction*& action = actions[id];
    if (!action) {
      action = new QAction(top);
      top->addAction(action);
      const int cmd = id;
      QObject::connect(action, &QAction::triggered, top, [hwnd, cmd] { send_command(hwnd, cmd); });
    }
    action->setShortcuts(list);
    action->setShortcutContext(Qt::WindowShortcut);
  }
}

// The caption strip of a child window holds its bold text whole in the desktop's font.
int caption_height() {
  QFont bold = QApplication::font();
  bold.setBold(true);
  return std::max(kCaptionHeight, QFontMetrics(bold).height() + 2 * kCaptionTextPad);
}

HWND create_custom(const WindowClass& cls, const char* windowName, DWORD style, int x, int y,
                   int width, int height, HWND parent, int id) {
  HWND hwnd = new_window(WinKind::Custom);
  hwnd->className = cls.name;
  const bool themed = cls.wc.hbrBackground != nullptr && cls.wc.hbrBackground == GetSysColorBrush(COLOR_BTNFACE);
  hwnd->style = style;
  hwnd->parent = parent;
  hwnd->proc = cls.wc.lpfnWndProc;
  hwnd->id = id;
  hwnd->text = windowName ? windowName : "";
  if (!(style & WS_CHILD) || !parent) {
    install_session_end();
    const int cw = width == CW_USEDEFAULT ? kDefaultClientWidth : width;
    const int ch = height == CW_USEDEFAULT ? kDefaultClientHeight : height;
    auto* top = new TopWidget(hwnd);
    std::map<int, QAction*> actions =
        build_menu(top->menu_bar(), hwnd, FindMenuTemplate(cls.menuName.c_str()));
    bind_accelerators(top, hwnd, FindAcceleratorTemplate(cls.menuName.c_str()), actions);
    auto* client = new ClientWidget(hwnd, top, 0, 0);
    client->set_themed(themed);
    top->set_client(client, cw, ch);
    top->setWindowTitle(window_caption(hwnd->text));
    if (!cls.icon.isNull()) top->setWindowIcon(cls.icon);
    if (x != CW_USEDEFAULT && y != CW_USEDEFAULT) top->move(x, y);
    if (x == CW_USEDEFAULT && width == CW_USEDEFAULT) restore_placement(top, cls.name);
    hwnd->outer = top;
    hwnd->client = client;
    attach(hwnd, top);
    attach(hwnd, client);
    client->sync_backing();
  } else {
    const bool captioned = (style & WS_CAPTION) == WS_CAPTION;
    const int frame = (style & (WS_BORDER | WS_CAPTION)) ? kChildFrame : 0;
    auto* client =
        new ClientWidget(hwnd, child_host(parent), frame, captioned ? caption_height() : 0);
    client->set_themed(themed);
    const QPoint origin = client_origin(parent);
    client->setGeometry(origin.x() + x, origin.y() + y, std::max(width, 0), std::max(height, 0));
    hwnd->outer = client;
    hwnd->client = client;
    attach(hwnd, client);
    client->sync_backing();
  }
  if (deliver(hwnd, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (is_live(hwnd) && (style & WS_CHILD) && (style & WS_VISIBLE)) hwnd->outer->show();
  return is_live(hwnd) ? hwnd : nullptr;
}

// Runs an action after each resize of the widget it watches.
class ResizeWatch : public QObject {
 public:
  ResizeWatch(QObject* parent, std::function<void()> action)
      : QObject(parent), action_(std::move(action)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) action_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> action_;
};

// The surface scrolls inside the area. The windows on it draw only what shows of them, so
// a scroll shows them anew, and so does a resize of the view: it follows the area's size and
// the scroll bars that come and go, which move no window on the surface.
HWND create_scroll_host(DWORD style, int x, int y, int width, int height, HWND parent, int id) {
  HWND hwnd = new_window(WinKind::ScrollHost);
  hwnd->className = kScrollHostClass;
  hwnd->style = style;
  hwnd->parent = parent;
  hwnd->id = id;
  auto* area = new QScrollArea(child_host(parent));
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(false);
  area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette white = area->palette();
  white.setColor(QPalette::Window, Qt::white);
  area->viewport()->setPalette(white);
  area->viewport()->setAutoFillBackground(true);
  auto* surface = new QWidget();
  surface->setPalette(white);
  surface->setAutoFillBackground(true);
  area->setWidget(surface);
  auto redraw = [surface] {
    for (ClientWidget* c : surface->findChildren<ClientWidget*>(Qt::FindDirectChildrenOnly))
      c->sync_backing();
  };
  QObject::connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, area, redraw);
  QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, area, redraw);
  area->viewport()->installEventFilter(new ResizeWatch(area, redraw));
  const QPoint origin = client_origin(parent);
  area->setGeometry(origin.x() + x, origin.y() + y, std::max(width, 0), std::max(height, 0));
  hwnd->outer = area;
  hwnd->surface = surface;
  attach(hwnd, area);
  attach(hwnd, surface);
  fit_surface(hwnd);
  if (style & WS_VISIBLE) area->show();
  return hwnd;
}

}  // namespace

// --- Registry -----------------------------------------------------------------------------
HWND new_window(WinKind kind) {
  static uint64_t serial = 0;
  if (serial == 0) install_accessibility();
  auto w = std::make_unique<WinWindow>();
  w->kind = kind;
  w->serial = ++serial;
  HWND h = w.get();
  registry().emplace(h, std::move(w));
  return h;
}

bool is_live(HWND hwnd) { return hwnd && registry().count(hwnd) != 0; }

void attach(HWND hwnd, QWidget* widget) {
  widget->setProperty(kHandleProperty, QVariant::fromValue(reinterpret_cast<quintptr>(hwnd)));
}

HWND hwnd_of(const QWidget* widget) {
  // Ends: every widget chain reaches a top-level widget, whose parent is null.
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    QVariant v = w->property(kHandleProperty);
    if (v.isValid()) {
      HWND h = reinterpret_cast<HWND>(v.value<quintptr>());
      if (is_live(h)) return h;
    }
  }
  return nullptr;
}

LRESULT deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!is_live(hwnd)) return 0;
  switch (hwnd->kind) {
    case WinKind::Custom:
      return hwnd->proc ? hwnd->proc(hwnd, msg, wParam, lParam)
                        : DefWindowProc(hwnd, msg, wParam, lParam);
    case WinKind::Dialog:
      return hwnd->dlgProc ? hwnd->dlgProc(hwnd, msg, wParam, lParam) : 0;
    case WinKind::Edit:
      return edit_message(hwnd, msg, wParam, lParam);
    case WinKind::Control:
      return control_message(hwnd, msg, wParam, lParam);
    case WinKind::ScrollHost:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  return 0;
}

QWidget* child_host(HWND parent) {
  if (!is_live(parent)) return nullptr;
  if (parent->surface) return parent->surface;
  if (parent->client) return parent->client;
  return parent->outer;
}

QPoint client_origin(HWND hwnd) {
  if (is_live(hwnd) && hwnd->client && hwnd->client == hwnd->outer)
    return hwnd->client->client_rect().topLeft();
  return QPoint(0, 0);
}

QWidget* owner_widget(HWND owner) {
  if (!is_live(owner) || !owner->outer) return nullptr;
  return owner->outer->window();
}

void send_size_if_changed(HWND hwnd) {
  if (!is_live(hwnd) || hwnd->kind != WinKind::Custom) return;
  RECT r;
  GetClientRect(hwnd, &r);
  if (r.right == hwnd->lastWidth && r.bottom == hwnd->lastHeight) return;
  hwnd->lastWidth = r.right;
  hwnd->lastHeight = r.bottom;
  deliver(hwnd, WM_SIZE, 0, LPARAM(MAKELONG(WORD(r.right), WORD(r.bottom))));
}

std::vector<HWND> children_of(HWND parent) {
  std::vector<HWND> kids;
  for (auto& [h, w] : registry())
    if (w->parent == parent) kids.push_back(h);
  std::sort(kids.begin(), kids.end(), [](HWND a, HWND b) { return a->serial < b->serial; });
  return kids;
}

std::vector<HWND> top_level_windows() {
  std::vector<HWND> tops;
  for (HWND h : children_of(nullptr))
    if (h->kind == WinKind::Custom) tops.push_back(h);
  return tops;
}

void destroy_children(HWND parent) {
  for (HWND k : children_of(parent)) DestroyWindow(k);
}

namespace {
// The first local file a drag carries, as the system's bytes; empty when none.
QByteArray dragged_file(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return QByteArray();
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return QFile::encodeName(url.toLocalFile());
  return QByteArray();
}
}  // namespace

void wait_until_placed(QWidget* top) {
  if (top == nullptr || !top->isVisible() || top->windowHandle() == nullptr) return;
  QElapsedTimer waited;
  waited.start();
  // Ends: the window manager maps a shown window at once; kPlaceWaitMs caps one that does not.
  while (!top->windowHandle()->isExposed() && waited.elapsed() < kPlaceWaitMs)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
}

void place_over(QWidget* window, QWidget* owner) {
  const bool owner_shown = owner != nullptr && owner->isVisible();
  QScreen* screen = owner_shown ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect room = screen->availableGeometry();
  const QRect frame = window->frameGeometry();
  // The frame around the inside, as the window manager adds it (none before the first show).
  const QSize extra = frame.size() - window->size();
  QSize inside = window->size().boundedTo(room.size() - extra);
  if (inside != window->size()) window->resize(inside);
  const QSize whole = inside + extra;
  const QPoint centre = owner_shown ? owner->frameGeometry().center() : room.center();
  QPoint at(centre.x() - whole.width() / 2, centre.y() - whole.height() / 2);
  at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - whole.width())));
  at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - whole.height())));
  window->move(at);
}

bool drags_files(const QMimeData* data) { return !dragged_file(data).isEmpty(); }

bool drop_files(HWND hwnd, const QMimeData* data) {
  const QByteArray file = dragged_file(data);
  if (file.isEmpty()) return false;
  // Ends: every parent chain reaches a window without one.
  HWND top = hwnd;
  while (is_live(top) && is_live(top->parent)) top = top->parent;
  if (!is_live(top)) return false;
  // The drag's source waits until the drop returns; the window's questions come after it.
  QTimer::singleShot(0, qApp, [top, file] {
    if (is_live(top)) deliver(top, WM_DROPFILES, reinterpret_cast<WPARAM>(file.constData()), 0);
  });
  return true;
}

// --- Public helpers for the program and its tests ----------------------------------------
namespace qtwin {
HINSTANCE instance() {
  static WinInstance inst;
  return &inst;
}
QWidget* widget(HWND hwnd) { return is_live(hwnd) ? hwnd->outer.data() : nullptr; }
HWND window_of(const QWidget* widget) { return hwnd_of(widget); }

void set_up_editor_application() {
  QApplication::setApplicationName("yorvane-editor");
  QApplication::setOrganizationName("Yorvane");  // settings: ~/.config/Yorvane/yorvane-editor.conf
  QApplication::setWindowIcon(clock_icon());
  // The main window's procedure decides when the program ends: PostQuitMessage.
  QApplication::setQuitOnLastWindowClosed(false);
}
}  // namespace qtwin

// --- Classes and windows --------------------------------------------------------------------
ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName) return 0;
  std::string key = lower(wc->lpszClassName);
  if (key == "edit" || classes().count(key)) return 0;
  WindowClass cls{*wc, wc->lpszClassName, wc->lpszMenuName ? wc->lpszMenuName : "", QIcon()};
  cls.wc.lpszClassName = nullptr;
  cls.wc.lpszMenuName = nullptr;
  if (wc->hIcon) cls.icon = wc->hIcon->icon;
  classes().emplace(key, std::move(cls));
  return ATOM(classes().size());
}

HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU hMenu, HINSTANCE, void*) {
  const int id = int(reinterpret_cast<intptr_t>(hMenu));
  const std::string key = lower(className);
  if (key == "edit") {
    if (!is_live(parent)) return nullptr;
    HWND h = create_edit(style, x, y, width, height, parent, id);
    if (windowName) edit_set_text(h, windowName);
    return h;
  }
  if (key == lower(kScrollHostClass)) {
    if (!is_live(parent)) return nullptr;
    return create_scroll_host(style, x, y, width, height, parent, id);
  }
  auto it = classes().find(key);
  if (it == classes().end()) return nullptr;
  if ((style & WS_CHILD) && !is_live(parent)) return nullptr;
  return create_custom(it->second, windowName, style, x, y, width, height, parent, id);
}

BOOL DestroyWindow(HWND hwnd) {
  if (!is_live(hwnd)) return FALSE;
  if (hwnd->destroying) return TRUE;  // asked again from its own WM_DESTROY
  hwnd->destroying = true;
  save_placement(hwnd);
  if (hwnd->kind == WinKind::Custom) deliver(hwnd, WM_DESTROY, 0, 0);
  destroy_children(hwnd);
  kill_timers_of(hwnd);
  auto node = registry().extract(hwnd);
  WinWindow* w = node.mapped().get();
  if (w->client) w->client->detach();
  if (auto* top = qobject_cast<TopWidget*>(w->outer.data())) top->detach();
  if (auto* dlg = qobject_cast<DialogWidget*>(w->outer.data())) dlg->detach();
  // Hiding a dialog ends its loop; its widget belongs to DialogBox, which deletes it then.
  if (w->outer) {
    w->outer->hide();
    if (w->kind != WinKind::Dialog) w->outer->deleteLater();
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return is_live(hwnd) ? TRUE : FALSE; }

BOOL ShowWindow(HWND hwnd, int nCmdShow) {
  if (!is_live(hwnd) || !hwnd->outer) return FALSE;
  const BOOL wasVisible = hwnd->outer->isVisible() ? TRUE : FALSE;
  if (nCmdShow == SW_HIDE) {
    hwnd->outer->hide();
  } else {
    hwnd->outer->show();
    send_size_if_changed(hwnd);
  }
  return wasVisible;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!is_live(hwnd)) return FALSE;
  if (hwnd->client) hwnd->client->deliver_paint();
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
  if (!is_live(hwnd)) return FALSE;
  if (hwnd->client) {
    hwnd->client->invalidate(rect ? QRect(QPoint(rect->left, rect->top),
                                          QPoint(rect->right - 1, rect->bottom - 1))
                                  : QRect());
  } else if (hwnd->outer) {
    hwnd->outer->update();
  }
  return TRUE;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETTEXT:
      return SetWindowText(hwnd, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT:
      return GetWindowText(hwnd, reinterpret_cast<char*>(lParam), int(wParam));
    case WM_GETTEXTLENGTH:
      return GetWindowTextLength(hwnd);
    default:
      return 0;
  }
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return deliver(hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !is_live(hwnd)) return FALSE;
  postedQueue.push_back(MSG{hwnd, msg, wParam, lParam});
  if (qApp) QTimer::singleShot(0, qApp, dispatch_posted);
  wake_loop();
  return TRUE;
}

BOOL GetMessage(MSG* msg, HWND, UINT, UINT) {
  // Ends: each pass waits for the next events; it returns once a message was posted or the
  // quit was asked for, which is what the user's actions and the program's handlers cause.
  for (;;) {
    if (quitPosted) {
      quitPosted = false;
      if (msg) *msg = MSG{nullptr, WM_QUIT, WPARAM(quitCode), 0};
      return FALSE;
    }
    if (!postedQueue.empty()) {
      if (msg) *msg = postedQueue.front();
      postedQueue.pop_front();
      return TRUE;
    }
    inGetMessage = true;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    inGetMessage = false;
    // processEvents outside a QEventLoop leaves deleteLater() requests waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !is_live(msg->hwnd)) return 0;
  return deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
  quitPosted = true;
  quitCode = exitCode;
  wake_loop();
}

// --- Text ---------------------------------------------------------------------------------
int GetWindowText(HWND hwnd, char* buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  buffer[0] = '\0';
  if (!is_live(hwnd)) return 0;
  const std::string text = hwnd->kind == WinKind::Edit ? edit_text(hwnd) : hwnd->text;
  const int n = int(char_start(text, std::min<size_t>(text.size(), size_t(maxCount - 1))));
  std::copy(text.begin(), text.begin() + n, buffer);
  buffer[n] = '\0';
  return n;
}

int GetWindowTextLength(HWND hwnd) {
  if (!is_live(hwnd)) return 0;
  return int(hwnd->kind == WinKind::Edit ? edit_text(hwnd).size() : hwnd->text.size());
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  if (!is_live(hwnd)) return FALSE;
  const std::string bytes = text ? text : "";
  switch (hwnd->kind) {
    case WinKind::Edit:
      edit_set_text(hwnd, bytes);
      break;
    case WinKind::Control:
      control_set_text(hwnd, bytes);
      break;
    case WinKind::Custom:
    case WinKind::Dialog:
    case WinKind::ScrollHost:
      hwnd->text = bytes;
      if (hwnd->outer && hwnd->outer->isWindow())
        hwnd->outer->setWindowTitle(window_caption(bytes));
      else if (hwnd->outer)
        hwnd->outer->update();  // the caption strip
      break;
  }
  return TRUE;
}

// --- Menus ---------------------------------------------------------------------------------
BOOL SetMenuList(HWND hwnd, int id, const char* const* texts, int count) {
  if (!is_live(hwnd)) return FALSE;
  auto* top = qobject_cast<TopWidget*>(hwnd->outer.data());
  QMenu* list = top ? top->menu_bar()->findChild<QMenu*>(list_name(id)) : nullptr;
  if (!list) return FALSE;
  list->clear();
  const int most = list->property(kListSizeProperty).toInt();
  for (int k = 0; texts && k < std::min(count, most); ++k) {
    const QString text = window_caption(texts[k] ? texts[k] : "");
    auto* action = new QAction(
        list->fontMetrics().elidedText(text, Qt::ElideMiddle, kListEntryPixels), list);
    action->setToolTip(strip_mnemonics(text));
    const int cmd = id + 1 + k;
    QObject::connect(action, &QAction::triggered, list, [hwnd, cmd] { send_command(hwnd, cmd); });
    list->addAction(action);
  }
  list->setEnabled(!list->isEmpty());
  return TRUE;
}

BOOL CheckMenuCommand(HWND hwnd, int id, BOOL check) {
  if (!is_live(hwnd)) return FALSE;
  auto* top = qobject_cast<TopWidget*>(hwnd->outer.data());
  QAction* action = top ? top->menu_bar()->findChild<QAction*>(command_name(id)) : nullptr;
  if (!action) return FALSE;
  action->setCheckable(true);
  action->setChecked(check != FALSE);
  return TRUE;
}

// --- Focus and family -------------------------------------------------------------------------
HWND GetFocus() { return hwnd_of(QApplication::focusWidget()); }

HWND SetFocus(HWND hwnd) {
  HWND previous = GetFocus();
  if (is_live(hwnd) && hwnd->outer) {
    if (QWidget* top = hwnd->outer->window(); top->isVisible()) top->activateWindow();
    hwnd->outer->setFocus(Qt::OtherFocusReason);
  }
  return previous;
}

HWND GetParent(HWND hwnd) { return is_live(hwnd) ? hwnd->parent : nullptr; }

// --- Geometry -----------------------------------------------------------------------------
BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  *rect = RECT{0, 0, 0, 0};
  if (!is_live(hwnd) || !hwnd->outer) return FALSE;
  QSize size = hwnd->client ? hwnd->client->client_rect().size() : hwnd->outer->size();
  rect->right = size.width();
  rect->bottom = size.height();
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  *rect = RECT{0, 0, 0, 0};
  if (!is_live(hwnd) || !hwnd->outer) return FALSE;
  QRect g;
  if (hwnd->outer->isWindow()) {
    g = hwnd->outer->frameGeometry();
  } else {
    g = hwnd->outer->geometry().translated(-client_origin(hwnd->parent));
  }
  *rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  if (!is_live(hwnd) || !hwnd->outer) return FALSE;
  QWidget* w = hwnd->outer;
  RECT now;
  GetWindowRect(hwnd, &now);
  if (flags & SWP_NOMOVE) {
    x = now.left;
    y = now.top;
  }
  if (flags & SWP_NOSIZE) {
    cx = now.right - now.left;
    cy = now.bottom - now.top;
  }
  cx = std::max(cx, 0);
  cy = std::max(cy, 0);
  if (w->isWindow()) {
    // Outer size includes the window manager's frame; Qt sizes the inside.
    const QSize frameExtra = w->frameGeometry().size() - w->size();
    w->move(x, y);
    w->resize(std::max(cx - frameExtra.width(), 0), std::max(cy - frameExtra.height(), 0));
    if (auto* top = qobject_cast<TopWidget*>(w)) top->place_children();
  } else {
    const QPoint origin = client_origin(hwnd->parent);
    w->setGeometry(origin.x() + x, origin.y() + y, cx, cy);
  }
  // A surface grows with its children first: what a child shows is clipped by it.
  if (is_live(hwnd->parent) && hwnd->parent->surface) fit_surface(hwnd->parent);
  if (hwnd->surface) fit_surface(hwnd);
  if (hwnd->client) hwnd->client->sync_backing();
  send_size_if_changed(hwnd);
  return TRUE;
}

void fit_surface(HWND host) {
  QWidget* surface = host->surface;
  QRect reach(0, 0, 1, 1);
  for (QWidget* w : surface->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!w->isHidden()) reach |= w->geometry();
  const QSize size(reach.right() + 1, reach.bottom() + 1);
  if (surface->size() == size) return;
  surface->resize(size);
  for (ClientWidget* c : surface->findChildren<ClientWidget*>(Qt::FindDirectChildrenOnly))
    c->sync_backing();
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- Timers -------------------------------------------------------------------------------
UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, TIMERPROC proc) {
  if (hwnd && !is_live(hwnd)) return 0;
  if (!hwnd) id = nextThreadTimerId++;
  auto key = std::make_pair(hwnd, id);
  auto it = timers.find(key);
  if (it == timers.end()) {
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [hwnd, id] { fire_timer(hwnd, id); });
    it = timers.emplace(key, TimerEntry{timer, proc}).first;
  }
  it->second.proc = proc;
  it->second.timer->start(int(std::min<UINT>(elapseMs, INT32_MAX)));
  return id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  auto it = timers.find({hwnd, id});
  if (it == timers.end()) return FALSE;
  it->second.timer->stop();
  it->second.timer->deleteLater();
  timers.erase(it);
  return TRUE;
}

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) { return proc; }
void FreeProcInstance(FARPROC) {}

// --- Named objects --------------------------------------------------------------------------
HICON LoadIcon(HINSTANCE, const char* name) {
  if (lower(name) != "clockico") return nullptr;
  static WinObject icon{qtwin::clock_icon(), false, QColor()};
  return &icon;
}

HCURSOR LoadCursor(HINSTANCE, const char*) {
  static WinObject arrow{};
  return &arrow;
}

HBRUSH GetSysColorBrush(int index) {
  // The face colour is the one the backend knows; the drawing reads it from the theme.
  static WinObject face{};
  return index == COLOR_BTNFACE ? &face : nullptr;
}

BOOL SetAccessibleName(HWND hwnd, const char* name, AccessibleRole role) {
  if (!is_live(hwnd) || !hwnd->outer) return FALSE;
  hwnd->accessRole = role;
  hwnd->outer->setAccessibleName(QString::fromUtf8(name ? name : ""));
  return TRUE;
}

HGDIOBJ GetStockObject(int object) {
  // The white brush and the two fonts are the backend's only stock objects, and windows are
  // always erased to white (or the theme's face).
  static WinObject stock{};
  static WinObject fixed{};
  return object == SYSTEM_FIXED_FONT ? &fixed : &stock;
}

BOOL SetWindowFont(HWND hwnd, HFONT font) {
  if (!is_live(hwnd) || hwnd->kind != WinKind::Custom) return FALSE;
  hwnd->fixedFont = font != nullptr && font == GetStockObject(SYSTEM_FIXED_FONT);
  return TRUE;
}

// --- Widgets --------------------------------------------------------------------------------
TopWidget::TopWidget(HWND hwnd) : QWidget(nullptr), hwnd_(hwnd), bar_(new QMenuBar(this)) {
  bar_->setNativeMenuBar(false);  // the menu stays in the window, where the client is measured
  setAcceptDrops(true);  // files dropped anywhere on the window, its boxes aside
}

void TopWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (drags_files(event->mimeData())) event->acceptProposedAction();
}

void TopWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (drags_files(event->mimeData())) event->acceptProposedAction();
}

void TopWidget::dropEvent(QDropEvent* event) {
  if (drop_files(hwnd_, event->mimeData())) event->acceptProposedAction();
}

void TopWidget::set_client(ClientWidget* client, int clientWidth, int clientHeight) {
  client_ = client;
  resize(clientWidth, clientHeight + menu_height());
  place_children();
}

int TopWidget::menu_height() const { return bar_->sizeHint().height(); }

void TopWidget::place_children() {
  const int mh = menu_height();
  bar_->setGeometry(0, 0, width(), mh);
  if (client_) client_->setGeometry(0, mh, width(), std::max(height() - mh, 0));
}

void TopWidget::closeEvent(QCloseEvent* event) {
  // The window procedure decides; DestroyWindow closes.
  event->ignore();
  if (is_live(hwnd_)) deliver(hwnd_, WM_CLOSE, 0, 0);
}

void TopWidget::resizeEvent(QResizeEvent*) { place_children(); }

// Coming to the front or leaving it is told on the next turn of the loop, so that what the
// procedure does then (a question) does not run inside the window system's own activation.
bool TopWidget::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
    const WPARAM state = event->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE;
    QPointer<TopWidget> self(this);
    QTimer::singleShot(0, this, [self, state] {
      if (self && is_live(self->hwnd_)) deliver(self->hwnd_, WM_ACTIVATE, state, 0);
    });
  }
  return QWidget::event(event);
}
