// The display in a full-screen Qt window, for a wall display or a kiosk: the same cells in a
// monospace font scaled so that the text block fills the screen, black around it.
#include "platform/text_encoding.h"
#include "show/window.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "host/cli.h"
#include "show/display.h"
#include "screen/screen.h"

namespace {

constexpr int kReferencePixels = 100;  // the font size the cell's proportions are measured at
constexpr int kMinPixels = 6;          // the smallest font drawn, however large the block

QColor colour_of(uint8_t c) { return QColor::fromRgb(QRgb(kPaletteRgb[c % kPaletteSize])); }

// One border piece or half block in the cell r: its bars in the foreground colour.
void draw_piece(QPainter* p, const cell& c, const QRect& r) {
  bar_rect bars[kMaxPieceBars];
  const int n = piece_bars(c, r.x(), r.y(), r.width(), r.height(), bars);
  for (int i = 0; i < n; ++i) p->fillRect(QRect(bars[i].x, bars[i].y, bars[i].w, bars[i].h), colour_of(c.fg));
}

}  // namespace

ShowWindow::ShowWindow() {
  setCursor(Qt::BlankCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font_.setStyleHint(QFont::Monospace);
  font_.setFixedPitch(true);
  font_.setPixelSize(kReferencePixels);
  const QFontMetricsF fm(font_);
  aspect_ = fm.horizontalAdvance(QLatin1Char('M')) / fm.height();
  height_per_pixel_ = fm.height() / kReferencePixels;
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
  tick();
}

bool ShowWindow::show_full_screen() {
  const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (s == nullptr) return false;
  setGeometry(s->geometry());
  showFullScreen();
  return true;
}

// Esc or q alone (Shift aside) close the window; with --kiosk no key does.
void ShowWindow::keyPressEvent(QKeyEvent* e) {
  if (show_kiosk) return;
  const bool plain = (e->modifiers() & ~Qt::ShiftModifier & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Q)) close();
}

// A character in its colour on a transparent cell, drawn once for the font in force: cells are
// painted from these, which is much cheaper than laying out a string for each cell.
const QImage& ShowWindow::glyph(char32_t c, uint8_t fg) {
  QImage& img = glyphs_[uint64_t(c) * kPaletteSize + fg % kPaletteSize];
  if (img.isNull()) {
    img = QImage(cw_ * cell_width(c), ch_, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setFont(font_);
    p.setPen(colour_of(fg));
    const char32_t shown = shown_char(c);
    p.drawText(0, QFontMetrics(font_).ascent(), QString::fromUcs4(&shown, 1));
  }
  return img;
}

void ShowWindow::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  fit();
  // The paint a tick asked for shows the frame that tick composed; any other paint (an expose,
  // a grab) composes the frame of the moment.
  const bool ticked = fresh_ && ticked_blink_ == blink_shown && ticked_.cols == cols_ && ticked_.rows == rows_;
  fresh_ = false;
  if (!ticked) display_frame(&grid_, cols_, rows_, 1);
  const grid& shown = ticked ? ticked_ : grid_;
  const QRect cells(x0_, y0_, cols_ * cw_, rows_ * ch_);
  // Only the cells the repaint covers: a tick repaints the cells that changed.
  for (const QRect& area : e->region()) {
    if (!cells.contains(area)) p.fillRect(area, Qt::black);
    const int x1 = std::max(0, (area.left() - x0_) / cw_), x2 = std::min(shown.cols, (area.right() - x0_) / cw_ + 1);
    const int y1 = std::max(0, (area.top() - y0_) / ch_), y2 = std::min(shown.rows, (area.bottom() - y0_) / ch_ + 1);
    const auto tail = [](const cell& c) { return c.part == piece::none && c.ch == kWideTail; };
    for (int y = y1; y < y2; ++y)
      // The right half of a wide character is painted with its left half: an area that starts
      // inside one paints it from its left half.
      for (int first = x1 > 0 && tail(shown.at(x1, y)) ? x1 - 1 : x1, x = first; x < x2; ++x) {
        const cell& c = shown.at(x, y);
        // The background of the cells from here on in the same colour, in one fill.
        if (x == first || shown.at(x - 1, y).bg != c.bg) {
          int end = x + 1;
          while (end < x2 && shown.at(end, y).bg == c.bg) ++end;
          p.fillRect(QRect(x0_ + x * cw_, y0_ + y * ch_, (end - x) * cw_, ch_), colour_of(c.bg));
        }
        if (tail(c)) continue;
        const QRect r(x0_ + x * cw_, y0_ + y * ch_, cw_, ch_);
        if (c.part != piece::none) {
          draw_piece(&p, c, r);
        } else if (c.ch != U' ') {
          if (cell_width(c.ch) == 2 && x + 1 < shown.cols)
            p.fillRect(r.translated(cw_, 0), colour_of(shown.at(x + 1, y).bg));
          p.drawImage(r.topLeft(), glyph(c.ch, c.fg));
        }
      }
  }
}

void ShowWindow::tick() {
  display_advance();
  repaint_changes();
  timer_.start(display_wait_ms());
}

// The cells of g the last composition drew blinking text in, but those a notice covered since,
// added with the character each shows, and hidden in the half of the blink that hides them.
void ShowWindow::add_blinking(grid* g, bool shown) {
  std::sort(composed_blinking.begin(), composed_blinking.end());
  size_t last = SIZE_MAX;
  for (const size_t i : composed_blinking) {
    cell& c = g->cells[i];
    if (i == last || !c.blink) continue;
    last = i;
    blinking_.push_back({i, c.ch});
    if (!shown) c.ch = U' ';
  }
}

// The cells of ticked_'s blinking text joined to changed_spans_: each row's span is widened to
// hold them.
void ShowWindow::add_blinking_spans() {
  const size_t cols = size_t(ticked_.cols);
  if (blinking_.empty() || cols == 0) return;
  std::vector<row_cells> blinking;
  // blinking_ is in the order of the cells, so of their rows.
  for (const blinking_cell& b : blinking_) {
    const int y = int(b.at / cols), x = int(b.at % cols);
    if (blinking.empty() || blinking.back().y != y) blinking.push_back({y, x, x + 1});
    blinking.back().x1 = std::min(blinking.back().x1, x);
    blinking.back().x2 = std::max(blinking.back().x2, x + 1);
  }
  std::vector<row_cells> joined;
  auto a = changed_spans_.begin(), b = blinking.begin();
  // Ends: every round takes a span from either list.
  while (a != changed_spans_.end() || b != blinking.end()) {
    if (b == blinking.end() || (a != changed_spans_.end() && a->y < b->y)) {
      joined.push_back(*a++);
    } else if (a == changed_spans_.end() || b->y < a->y) {
      joined.push_back(*b++);
    } else {
      joined.push_back({a->y, std::min(a->x1, b->x1), std::max(a->x2, b->x2)});
      ++a, ++b;
    }
  }
  changed_spans_ = std::move(joined);
}

// The runs of cells of the span that differ between the rows now and was, each handed to
// run(from, to, y).
template <typename Run>
void ShowWindow::add_changed_runs(const cell* now, const cell* was, const row_cells& span, const Run& run) {
  if (same_cells(now + span.x1, was + span.x1, size_t(span.x2 - span.x1))) return;
  for (int x = span.x1; x < span.x2;) {
    if (same_cells(now + x, was + x, 1)) {
      ++x;
      continue;
    }
    const int from = x;
    while (x < span.x2 && !same_cells(now + x, was + x, 1)) ++x;
    run(from, x, span.y);
  }
}

// The cells in changed_spans_ composed again in ticked_, those that changed handed to run; the
// blinking cells among them taken anew, hidden in the half of the blink that hides them.
template <typename Run>
void ShowWindow::compose_changed_spans(bool shown, const std::string& notice, const Run& run) {
  const size_t cols = size_t(ticked_.cols);
  if (changed_spans_.empty() || cols == 0) return;
  // Spans come in the order of their rows, one a row.
  const auto in_span = [&](size_t at) {
    const int y = int(at / cols), x = int(at % cols);
    const auto s = std::lower_bound(changed_spans_.begin(), changed_spans_.end(), y,
                                    [](const row_cells& c, int row) { return c.y < row; });
    return s != changed_spans_.end() && s->y == y && x >= s->x1 && x < s->x2;
  };
  std::erase_if(blinking_, [&](const blinking_cell& b) { return in_span(b.at); });
  old_row_.resize(cols);
  for (const row_cells& span : changed_spans_) {
    cell* row = &ticked_.at(0, span.y);
    std::memcpy(old_row_.data() + span.x1, row + span.x1, size_t(span.x2 - span.x1) * sizeof(cell));
    composed_blinking.clear();
    compose_span(&ticked_, span, true, notice);
    add_blinking(&ticked_, shown);
    add_changed_runs(row, old_row_.data(), span, run);
  }
  std::sort(blinking_.begin(), blinking_.end(), [](const blinking_cell& a, const blinking_cell& b) { return a.at < b.at; });
}

void ShowWindow::repaint_changes() {
  const QRect placed(x0_, y0_, cw_, ch_);
  fit();
  const bool replaced = placed != QRect(x0_, y0_, cw_, ch_);
  std::vector<QRect> runs;
  // A run of cells of row y from column from up to x, as the rectangle it covers.
  const auto run = [&](int from, int x, int y) {
    runs.emplace_back(x0_ + from * cw_, y0_ + y * ch_, (x - from) * cw_, ch_);
  };
  QRegion changed;
  if (!replaced && composed_serial_ == display_serial && ticked_.cols == cols_ && ticked_.rows == rows_) {
    // Nothing shown moved on but the blink: its cells show their characters or blanks.
    if (ticked_blink_ != blink_shown) {
      const size_t cols = size_t(std::max(ticked_.cols, 1));
      for (size_t i = 0; i < blinking_.size();) {
        const size_t from = i;
        // Ends: each round takes one cell, and the run the cells next to it in its row.
        do {
          ticked_.cells[blinking_[i].at].ch = blink_shown ? blinking_[i].ch : U' ';
          ++i;
        } while (i < blinking_.size() && blinking_[i].at == blinking_[i - 1].at + 1 &&
                 blinking_[i].at % cols != 0);
        const size_t at = blinking_[from].at;
        run(int(at % cols), int(at % cols) + int(i - from), int(at / cols));
      }
    }
  } else {
    // The frame with the blinking text showing, and beside it each blinking cell's character, so
    // that the next half of the blink needs no new frame.
    const bool shown = blink_shown;
    blink_shown = true;
    const std::string& notice = display_notice();
    frame_inputs& inputs = next_inputs_;
    take_frame_inputs(&inputs, cols_, rows_, true, notice);
    const bool same_grid = !replaced && ticked_.cols == cols_ && ticked_.rows == rows_;
    if (same_grid && spans_changed(ticked_inputs_, inputs, &changed_spans_)) {
      // Only the cells whose runs changed are composed again, in place, and the blinking cells
      // when the half of the blink is another than the one ticked_ shows.
      if (ticked_blink_ != shown) add_blinking_spans();
      compose_changed_spans(shown, notice, run);
    } else {
      grid& next = next_;  // kept between ticks, so that a frame takes no new room
      display_frame(&next, cols_, rows_, 1);
      blinking_.clear();
      add_blinking(&next, shown);
      if (!same_grid || next.cols != ticked_.cols || next.rows != ticked_.rows) {
        changed = rect();
      } else {
        // Each run of changed cells of a row as one rectangle; a row whose bytes are the same as
        // before is the same row, and is passed over whole.
        for (int y = 0; y < next.rows && next.cols > 0; ++y)
          add_changed_runs(&next.at(0, y), &ticked_.at(0, y), {y, 0, next.cols}, run);
      }
      std::swap(ticked_, next_);
    }
    blink_shown = shown;
    std::swap(ticked_inputs_, next_inputs_);
    composed_serial_ = display_serial;
  }
  // The runs come row by row, left to right, none overlapping: the banded order a region keeps.
  if (changed.isEmpty()) changed.setRects(runs.data(), int(runs.size()));
  ticked_blink_ = blink_shown;
  fresh_ = true;
  last_repaint_ = changed;
  if (!changed.isEmpty()) update(changed);
}

void ShowWindow::fit() {
  int need_cols = 0, need_rows = 0;
  screen_needed(&need_cols, &need_rows);
  need_cols = std::max(need_cols, 1);
  need_rows = std::max(need_rows, 1);
  const QSize fitted_for(need_cols, need_rows);
  if (fitted_for == fitted_for_ && size() == fitted_size_) return;
  fitted_for_ = fitted_for;
  fitted_size_ = size();
  const double by_height = double(height()) / need_rows;
  const double by_width = double(width()) / (need_cols * aspect_);
  int pixels = std::max(kMinPixels, int(std::min(by_height, by_width) / height_per_pixel_) + 1);
  const int drawn_pixels = font_.pixelSize();
  // Ends: the size falls by one each round and stops at the smallest.
  for (;; --pixels) {
    font_.setPixelSize(pixels);
    const QFontMetrics fm(font_);
    cw_ = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    ch_ = std::max(1, fm.height());
    cols_ = width() / cw_;
    rows_ = height() / ch_;
    if (pixels <= kMinPixels || (cols_ >= need_cols && rows_ >= need_rows)) break;
  }
  // As many spare cells on either side of the block: the grid centres it to a whole cell.
  if (cols_ > need_cols && (cols_ - need_cols) % 2 != 0) --cols_;
  if (rows_ > need_rows && (rows_ - need_rows) % 2 != 0) --rows_;
  x0_ = (width() - cols_ * cw_) / 2;
  y0_ = (height() - rows_ * ch_) / 2;
  if (font_.pixelSize() != drawn_pixels) glyphs_.clear();  // drawn again in the new size when first needed
}
namespace {

// Qt ends a program that cannot reach its display with a fatal message and an abort; the display
// says why in one line and ends with the status of a display that cannot be used.
// The first warning Qt gave while it looked for the display: the reason the fatal message follows.
QString first_warning;

void on_qt_message(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    if (first_warning.isEmpty()) first_warning = message.section(QLatin1Char('\n'), 0, 0);
    return;
  }
  const QString first = !first_warning.isEmpty() ? first_warning : message.section(QLatin1Char('\n'), 0, 0);
  std::fprintf(stderr, "yorvane-show: cannot open a window: %s\n", first.toLocal8Bit().constData());
  std::fflush(stderr);
  std::_Exit(cli::exit_status(cli::outcome::display));
}

}  // namespace

int run_window(char* program) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "yorvane-show: no display to open a window on (DISPLAY is not set)\n");
    return cli::exit_status(cli::outcome::display);
  }
  qInstallMessageHandler(on_qt_message);
  // The window takes none of the command line: it was read already.
  int argc = 1;
  char* argv[] = {program, nullptr};
  QApplication app(argc, argv);
  qInstallMessageHandler(nullptr);
  if (QGuiApplication::primaryScreen() == nullptr) {
    std::fprintf(stderr, "yorvane-show: cannot open a window: the display has no screen\n");
    return cli::exit_status(cli::outcome::display);
  }
  ShowWindow w;
  w.setWindowTitle("yorvane-show");
  if (!w.show_full_screen()) {
    std::fprintf(stderr, "yorvane-show: cannot open a window: the display has no screen\n");
    return cli::exit_status(cli::outcome::display);
  }
  return app.exec();
}
