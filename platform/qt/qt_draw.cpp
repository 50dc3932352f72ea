// Drawing: each window of a registered class keeps a backing image that device contexts paint
// into at any time; the widget shows it, and invalid parts become WM_PAINT from the event loop.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QStringDecoder>
#include <QTimer>
#include <array>
#include <optional>
#include <utility>
#include <climits>
#include <cstdint>
#include <sys/mman.h>
#include <cstdlib>

#include "platform/qt/clock_icon.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_platform.h"
#include "platform/text_encoding.h"

struct WinDC {
  HWND hwnd = nullptr;  // null: a context that measures only
  bool fixed = false;  // in the fixed font
  // The colours set on it; the window's own until set.
  std::optional<QColor> text, back;
  int mode = OPAQUE;
};

namespace {

constexpr QRgb kBackground = 0xFFFFFFFF;  // the class brush of every window: white
constexpr QRgb kCaptionColour = 0xFF1F4E8C;
constexpr QRgb kFrameColour = 0xFF000000;
// The cells of the fixed font: 8 pixels wide, as a PC text screen's system font and the headless
// backend's; the pixel sizes looked through for them.
constexpr int kFixedCellWidth = 8;
constexpr int kFixedLargestPixels = 24;
constexpr int kFixedSmallestPixels = 6;
// The byte drawn for a control byte (line breaks included): a blank, so that measuring and
// drawing agree on a width for every byte.
constexpr char16_t kControlGlyph = u' ';
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

ClientWidget* surface(HDC hdc) {
  if (!hdc || !is_live(hdc->hwnd)) return nullptr;
  return hdc->hwnd->client;
}

}  // namespace

// The font is made once: every measure and every drawn line uses it. Kerning and shaping are
// off, so that the width of a text is the sum of the widths of its characters, which both the
// measure and the drawing then agree on.
QFont dc_font() {
  static const QFont font = [] {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
  }();
  return font;
}

// The system's font of one width at the largest size whose cells are kFixedCellWidth pixels
// wide (where no size is, the size nearest to it); kerning off as in dc_font.
QFont dc_fixed_font() {
  static const QFont font = [] {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferNoShaping);
    int best = f.pixelSize() > 0 ? f.pixelSize() : kFixedLargestPixels, best_off = INT_MAX;
    for (int px = kFixedLargestPixels; px >= kFixedSmallestPixels && best_off != 0; --px) {
      f.setPixelSize(px);
      const int off = std::abs(QFontMetrics(f).horizontalAdvance(QLatin1Char('M')) - kFixedCellWidth);
      if (off < best_off) best = px, best_off = off;
    }
    f.setPixelSize(best);
    return f;
  }();
  return font;
}

namespace {

const QFontMetrics& dc_metrics() {
  static const QFontMetrics metrics(dc_font());
  return metrics;
}

const QFontMetrics& fixed_metrics() {
  static const QFontMetrics metrics(dc_fixed_font());
  return metrics;
}

// The width of a cell of the fixed font: the advance of a letter, at least a pixel.
int fixed_cell_width() {
  static const int width = std::max(1, fixed_metrics().horizontalAdvance(QLatin1Char('M')));
  return width;
}

const QFontMetrics& metrics_of(HDC hdc) { return hdc && hdc->fixed ? fixed_metrics() : dc_metrics(); }

COLORREF colorref_of(const QColor& c) { return RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())); }
QColor colour_of(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The width of text drawn in the font: the sum of the advances of its characters, each
// measured once. The layout measures every run of text at every redraw, so a byte below 0x80
// is a look-up in a table, and any other character in a table that keeps what it measured.
// A byte's advance is measured the first time the byte is met: measuring all 128 at once would
// load the glyph of every one, far more than a start-up shows.
int text_width(const char* text, int count) {
  static constexpr qreal kNotMeasured = -1;  // no advance is negative
  static std::array<qreal, 128> advance = [] {
    std::array<qreal, 128> a;
    a.fill(kNotMeasured);
    return a;
  }();
  static QHash<char32_t, qreal> wider;
  qreal width = 0;
  // Ends: every round takes one character, at least one byte.
  for (int i = 0; i < count;) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      qreal& a = advance[b];
      if (a == kNotMeasured) {
        const char c = char(b);
        a = QFontMetricsF(dc_font()).horizontalAdvance(drawn_text(&c, 1).at(0));
      }
      width += a;
      ++i;
      continue;
    }
    int len = 1;
    const char32_t c = char_at(text + i, size_t(count - i), &len);
    auto at = wider.constFind(c);
    if (at == wider.constEnd())
      at = wider.insert(c, QFontMetricsF(dc_font()).horizontalAdvance(QString::fromUcs4(&c, 1)));
    width += *at;
    i += len;
  }
  return qRound(width);
}

}  // namespace

namespace {

// A character at the end of s, in one UTF-16 unit or a surrogate pair, without a string of its own.
void append_char(QString* s, char32_t c) {
  if (QChar::requiresSurrogates(c)) {
    const QChar pair[2] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
    s->append(pair, 2);
  } else {
    s->append(QChar(char16_t(c)));
  }
}

}  // namespace

QString drawn_text(const char* text, int count) {
  QString s;
  if (!text || count <= 0) return s;
  s.reserve(count);
  // Ends: every round takes one character, at least one byte.
  for (int i = 0; i < count;) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {  // printable ASCII, the most of any text
      s.append(QLatin1Char(char(b)));
      ++i;
      continue;
    }
    int len = 1;
    const char32_t c = char_at(text + i, size_t(count - i), &len);
    if (c < 0x20 || c == 0x7F)
      s.append(QChar(kControlGlyph));
    else
      append_char(&s, c);
    i += len;
  }
  return s;
}

QString qt_text(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  QString s;
  s.reserve(qsizetype(bytes.size()));
  // Ends: every round takes one character, at least one byte.
  for (size_t i = 0; i < bytes.size();) {
    int len = 1;
    const char32_t c = char_at(bytes.data() + i, bytes.size() - i, &len);
    append_char(&s, c);
    i += size_t(len);
  }
  return s;
}

QString window_caption(const std::string& bytes) {
  // Bytes that are not UTF-8 (a file name of another encoding) show as replacement characters,
  // and the rest of the title, its dash too, as it is.
  return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

std::string text_bytes(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), size_t(utf8.size()));
}

QString strip_mnemonics(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;  // "&&" keeps one "&"
    out.append(text[i]);
  }
  return out;
}

namespace {

// The clock icon in every size, each picture drawn only when something first asks for it:
// drawing the large sizes takes a few milliseconds and starts the painter's threads, a window
// system that shows no icons (or a program that never opens a window) never asks, and one that
// does asks for the sizes it sends. It names its sizes from the start, and answers every question
// as an icon of all its pictures does.
class ClockIconEngine : public QIconEngine {
 public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    if (mode == QIcon::Normal && state == QIcon::Off)
      if (const QPixmap* picture = picture_of(size)) return *picture;
    return drawn().pixmap(size, mode, state);
  }
  // The size asked is in device pixels; the icon's own question takes it in its logical size.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return drawn().pixmap(scale > 0 ? size / scale : size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return drawn().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    // The pictures are drawn for the normal look; the others are made from them when asked.
    if (mode != QIcon::Normal || state != QIcon::Off) return drawn().availableSizes(mode, state);
    QList<QSize> sizes;
    for (int size : kIconSizes) sizes.append(QSize(size, size));
    return sizes;
  }
  QIconEngine* clone() const override { return new ClockIconEngine; }
  QString key() const override { return QStringLiteral("ClockIconEngine"); }
  bool isNull() override { return false; }

 private:
  // The picture of a size the icon is drawn in, drawn alone when first asked for: a window
  // system asks for each size it sends the icon in, in turn, and an icon of the pictures answers
  // such a question with that very picture. Null for any other size.
  static const QPixmap* picture_of(const QSize& size) {
    static std::array<QPixmap, std::size(kIconSizes)> pictures;
    for (size_t i = 0; i < pictures.size(); ++i) {
      if (size != QSize(kIconSizes[i], kIconSizes[i])) continue;
      if (pictures[i].isNull()) pictures[i] = QPixmap::fromImage(clock_image(kIconSizes[i]));
      return &pictures[i];
    }
    return nullptr;
  }
  // One set of pictures for every copy of the icon, for every other question.
  static const QIcon& drawn() {
    static const QIcon icon = [] {
      QIcon i;
      for (int size : kIconSizes) i.addPixmap(*picture_of(QSize(size, size)));
      return i;
    }();
    return icon;
  }
};

}  // namespace

QIcon qtwin::clock_icon() {
  static const QIcon icon(new ClockIconEngine);
  return icon;
}

// --- The surface ----------------------------------------------------------------------------
namespace {

// A large window image is made in memory that the kernel may give in huge pages (where it offers
// them on request). A new image is filled at once, and the kernel's first touch of each small page
// costs more than the filling: a main window's image would take four hundred of them.
constexpr size_t kHugePage = size_t(2) << 20;

// Whether an image of this many bytes is made so: when it fills at least three quarters of the
// huge pages it would take, so that no more than a quarter of what is mapped lies beyond it.
bool takes_huge_pages(size_t bytes) {
  const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  return bytes > 0 && bytes * 4 >= length * 3;
}

struct ImageMapping {
  void* at;
  size_t length;
};

void unmap_image(void* info) {
  auto* m = static_cast<ImageMapping*>(info);
  munmap(m->at, m->length);
  delete m;
}

// An image of the window surface's format; one in its own mapping when it is large, an ordinary
// one when it is small or the mapping cannot be made.
QImage backing_image(const QSize& size) {
  const qsizetype line = qsizetype(std::max(size.width(), 0)) * 4;  // RGB32: 4 bytes a pixel
  const size_t bytes = size_t(line) * size_t(std::max(size.height(), 0));
  if (!takes_huge_pages(bytes)) return QImage(size, QImage::Format_RGB32);
  const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  // Room for the mapping to start on a huge page's boundary; the slack either side is given back.
  const size_t mapped = length + kHugePage;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return QImage(size, QImage::Format_RGB32);
  const auto first = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t start = (first + kHugePage - 1) / kHugePage * kHugePage;
  if (start > first) munmap(raw, start - first);
  if (first + mapped > start + length)
    munmap(reinterpret_cast<void*>(start + length), first + mapped - (start + length));
  auto* at = reinterpret_cast<void*>(start);
  madvise(at, length, MADV_HUGEPAGE);  // a request: without huge pages the image is as any other
  return QImage(static_cast<uchar*>(at), size.width(), size.height(), line, QImage::Format_RGB32,
                unmap_image, new ImageMapping{at, length});
}

// Qt's raster engine hands a drawing of more than about a hundred rows of pixels to threads of
// its own and waits for them; for a copy of pixels, as a window's image is, the handover costs
// more than the copy, most of all on a busy machine. The image is drawn in bands of at most this
// many rows of device pixels, each within the part of the window to be painted.
constexpr int kPaintBandRows = 64;

// Draws the image at `at` (in the painter's coordinates), the parts of it inside the region only.
// At a whole-number pixel density the bands meet on whole device pixels; at any other the image
// is drawn in one.
void draw_in_bands(QPainter& p, const QPoint& at, const QImage& image, const QRegion& region) {
  const qreal ratio = image.devicePixelRatio();
  const int whole = int(ratio);
  if (whole < 1 || whole != ratio) {
    p.drawImage(at, image);
    return;
  }
  const QRect drawn(at, image.size() / whole);
  const int band_rows = std::max(kPaintBandRows / whole, 1);
  for (const QRect& part : region) {
    const QRect target = part.intersected(drawn);
    // Ends: every round moves down by band_rows > 0 rows of the finite target.
    for (int y = target.top(); y <= target.bottom(); y += band_rows) {
      const QRect band(target.left(), y, target.width(), std::min(band_rows, target.bottom() + 1 - y));
      const QRect source = band.translated(-at);
      p.drawImage(band, image,
                  QRect(source.topLeft() * whole, source.size() * whole));
    }
  }
}

}  // namespace

ClientWidget::ClientWidget(HWND hwnd, QWidget* parent, int frame, int caption)
    : QWidget(parent), hwnd_(hwnd), frame_(frame), caption_(caption) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
}

QRect ClientWidget::client_rect() const {
  const int w = std::max(width() - 2 * frame_, 0);
  const int h = std::max(height() - 2 * frame_ - caption_, 0);
  return QRect(frame_, frame_ + caption_, w, h);
}

// The part of the client area inside every ancestor, in client coordinates: only it can be
// seen, so only it is kept. A pane taller than its parent (the preview of a long text) would
// otherwise keep an image of every row.
QRect ClientWidget::visible_client() const {
  QRect r = client_rect();
  for (const QWidget* w = this; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
    const QWidget* p = w->parentWidget();
    r &= QRect(mapFrom(p, QPoint(0, 0)), p->size());
  }
  return r.translated(-client_rect().topLeft());
}

// The backing holds the device pixels of the screen the window is on, so that text drawn on a
// screen of two device pixels to a point is as sharp as the screen makes it.
void ClientWidget::sync_backing() {
  const QRect keep = visible_client();
  const qreal ratio = devicePixelRatioF();
  if (keep == kept_ && backing_.size() == keep.size() * ratio && backing_.devicePixelRatio() == ratio)
    return;
  QImage next = backing_image(keep.size() * ratio);
  next.setDevicePixelRatio(ratio);
  next.fill(background());
  if (!backing_.isNull() && !next.isNull()) {
    QPainter p(&next);
    p.drawImage(kept_.topLeft() - keep.topLeft(), backing_);
  }
  backing_ = next;
  kept_ = keep;
  invalidate(QRect());
  // What the children can see follows what this window shows.
  for (ClientWidget* child : findChildren<ClientWidget*>(Qt::FindDirectChildrenOnly))
    child->sync_backing();
}

void ClientWidget::set_themed(bool themed) {
  themed_ = themed;
  if (!backing_.isNull()) backing_.fill(background());
  invalidate(QRect());
}

QColor ClientWidget::background() const {
  return themed_ ? palette().color(QPalette::Window) : QColor::fromRgb(kBackground);
}

QColor ClientWidget::foreground() const {
  return themed_ ? palette().color(QPalette::WindowText) : QColor(Qt::black);
}

// A theme that changes its colours while the program runs has the themed windows drawn again.
void ClientWidget::changeEvent(QEvent* event) {
  if (themed_ && event->type() == QEvent::PaletteChange) {
    if (!backing_.isNull()) backing_.fill(background());
    invalidate(QRect());
  }
  QWidget::changeEvent(event);
}

void ClientWidget::record_run(const QRect& cell, const QString& text) {
  if (cell.isEmpty()) return;
  forget_runs(QRegion(cell));
  runs_[{cell.top(), cell.left()}] = DrawnRun{cell, text};
  runHeight_ = std::max(runHeight_, cell.height());
}

// Only the runs that start less than the tallest run's height above a part can reach into it,
// so a line drawn over a long text looks at its own row's runs, not at every row.
void ClientWidget::forget_runs(const QRegion& erased) {
  for (const QRect& part : erased) {
    auto it = runs_.lower_bound({part.top() - runHeight_ + 1, INT_MIN});
    while (it != runs_.end() && it->first.first <= part.bottom()) {
      if (it->second.cell.intersects(part))
        it = runs_.erase(it);
      else
        ++it;
    }
  }
}

void ClientWidget::invalidate(const QRect& clientRect) {
  const QRect all(QPoint(0, 0), client_rect().size());
  invalid_ += clientRect.isEmpty() ? all : clientRect.intersected(all);
  if (paintQueued_) return;
  paintQueued_ = true;
  // WM_PAINT comes from the event loop, after the messages being handled now, as it does
  // when a queue runs empty.
  QTimer::singleShot(0, this, [this] {
    paintQueued_ = false;
    deliver_paint();
  });
}

QRect ClientWidget::take_invalid() {
  const QRect r = invalid_.boundingRect();
  if (!invalid_.isEmpty() && !backing_.isNull()) {
    QPainter p(&backing_);
    p.translate(-kept_.topLeft());
    for (const QRect& part : invalid_) p.fillRect(part, background());
  }
  forget_runs(invalid_);
  invalid_ = QRegion();
  update();
  return r;
}

void ClientWidget::deliver_paint() {
  if (!is_live(hwnd_) || invalid_.isEmpty()) return;
  deliver(hwnd_, WM_PAINT, 0, 0);  // BeginPaint validates
}

void ClientWidget::show_client(const QRect& clientRect) {
  update(clientRect.translated(client_rect().topLeft()));
}

void ClientWidget::paintEvent(QPaintEvent* event) {
  // Moved to a screen of another pixel density: drawn again in its pixels.
  if (backing_.devicePixelRatio() != devicePixelRatioF()) sync_backing();
  QPainter p(this);
  if (caption_ > 0 || frame_ > 0) {
    p.fillRect(rect(), themed_ ? palette().color(QPalette::Mid) : QColor::fromRgb(kFrameColour));
    if (caption_ > 0) {
      const QRect bar(frame_, frame_, std::max(width() - 2 * frame_, 0), caption_);
      p.fillRect(bar, QColor::fromRgb(kCaptionColour));
      p.setPen(Qt::white);
      QFont f = font();
      f.setBold(true);
      p.setFont(f);
      const std::string title = is_live(hwnd_) ? hwnd_->text : std::string();
      p.drawText(bar.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, qt_text(title));
    }
  }
  draw_in_bands(p, client_rect().topLeft() + kept_.topLeft(), backing_, event->region());
}

void ClientWidget::resizeEvent(QResizeEvent*) {
  sync_backing();
  send_size_if_changed(hwnd_);
}

void ClientWidget::moveEvent(QMoveEvent*) { sync_backing(); }

void ClientWidget::showEvent(QShowEvent*) { invalidate(QRect()); }

// --- Device contexts ------------------------------------------------------------------------
HDC GetDC(HWND hwnd) {
  HDC hdc = new WinDC;
  hdc->hwnd = is_live(hwnd) ? hwnd : nullptr;
  hdc->fixed = hdc->hwnd && hdc->hwnd->fixedFont;
  return hdc;
}

// A window of a registered class draws into its backing, which keeps what was drawn until a
// paint erases the invalid part.
BOOL KeepsDrawing(HWND hwnd) { return is_live(hwnd) && hwnd->client != nullptr; }

int ReleaseDC(HWND, HDC hdc) {
  delete hdc;
  return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  HDC hdc = GetDC(hwnd);
  RECT rc{0, 0, 0, 0};
  if (ClientWidget* c = surface(hdc)) {
    const QRect r = c->take_invalid();
    rc = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  }
  if (ps) *ps = PAINTSTRUCT{hdc, FALSE, rc};
  return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps) ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  if (!hdc || !tm) return FALSE;
  const QFontMetrics& fm = metrics_of(hdc);
  tm->tmHeight = fm.height();
  tm->tmAscent = fm.ascent();
  tm->tmDescent = fm.descent();
  tm->tmExternalLeading = std::max(fm.leading(), 0);
  tm->tmAveCharWidth = hdc->fixed ? fixed_cell_width() : fm.averageCharWidth();
  tm->tmMaxCharWidth = hdc->fixed ? fixed_cell_width() : fm.maxWidth();
  return TRUE;
}

namespace {

// The width count bytes take in the context's font: in the fixed one a cell a character.
int extent_of(HDC hdc, const char* text, int count) {
  if (count <= 0 || !text) return 0;
  if (!hdc->fixed) return text_width(text, count);
  const size_t chars = char_count(std::string_view(text, size_t(count)));
  return int(std::min<size_t>(chars * size_t(fixed_cell_width()), INT_MAX));
}

}  // namespace

DWORD GetTextExtent(HDC hdc, const char* text, int count) {
  if (!hdc) return 0;
  const int width = extent_of(hdc, text, count);
  return MAKELONG(WORD(std::clamp(width, 0, 0xFFFF)), WORD(metrics_of(hdc).height()));
}

BOOL TextOut(HDC hdc, int x, int y, const char* text, int count) {
  if (!hdc || count < 0 || (count > 0 && !text)) return FALSE;
  ClientWidget* c = surface(hdc);
  if (!c || count == 0) return TRUE;  // nothing to draw
  const QFontMetrics& fm = metrics_of(hdc);
  const QRect cell(x, y, extent_of(hdc, text, count), fm.height());
  const QString shown = drawn_text(text, count);
  // Kept wherever it is drawn: a reader reads the lines a scroll has not brought into view too.
  c->record_run(cell, shown);
  if (c->backing().isNull() || !cell.intersects(c->kept())) return TRUE;  // cannot be seen
  QPainter p(&c->backing());
  p.translate(-c->kept().topLeft());
  // Opaque: blanks cover what was there.
  if (hdc->mode == OPAQUE) p.fillRect(cell, hdc->back.value_or(c->background()));
  p.setFont(hdc->fixed ? dc_fixed_font() : dc_font());
  p.setPen(hdc->text.value_or(c->foreground()));
  if (!hdc->fixed) {
    p.drawText(QPoint(x, y + fm.ascent()), shown);
  } else {
    // Each character from the left of its own cell; a blank draws nothing.
    const int cw = fixed_cell_width();
    int at = x;
    for (qsizetype i = 0; i < shown.size(); ++i) {
      const bool pair = shown[i].isHighSurrogate() && i + 1 < shown.size();
      const QString one = shown.mid(i, pair ? 2 : 1);
      if (pair) ++i;
      if (one != QLatin1String(" ")) p.drawText(QPoint(at, y + fm.ascent()), one);
      at += cw;
    }
  }
  p.end();
  c->show_client(cell);
  return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
  if (!hdc) return 0;
  ClientWidget* c = surface(hdc);
  const COLORREF before = colorref_of(hdc->text.value_or(c ? c->foreground() : QColor(Qt::black)));
  hdc->text = colour_of(colour);
  return before;
}

COLORREF SetBkColor(HDC hdc, COLORREF colour) {
  if (!hdc) return 0;
  ClientWidget* c = surface(hdc);
  const COLORREF before = colorref_of(hdc->back.value_or(c ? c->background() : QColor(Qt::white)));
  hdc->back = colour_of(colour);
  return before;
}

int SetBkMode(HDC hdc, int mode) {
  if (!hdc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  return std::exchange(hdc->mode, mode);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  auto* brush = new WinObject{};
  brush->brush = true;
  brush->colour = colour_of(colour);
  return brush;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!object || !object->brush) return FALSE;
  delete object;
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (!hdc || !rect || !brush || !brush->brush) return 0;
  ClientWidget* c = surface(hdc);
  const QRect r(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
  if (!c || r.isEmpty()) return 1;
  c->cover_runs(r);
  if (c->backing().isNull() || !r.intersects(c->kept())) return 1;
  QPainter p(&c->backing());
  p.translate(-c->kept().topLeft());
  p.fillRect(r, brush->colour);
  p.end();
  c->show_client(r);
  return 1;
}
