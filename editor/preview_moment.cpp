// The moment the preview shows: live (the clock), or a moment the user chose with "Preview at...",
// which every one-second tick moves on by a second; and the dialog that takes it.
#include "editor/preview_moment.h"


#include "editor/main_window.h"
#include "editor/status_bar.h"
#include "markup/scanner.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"

bool preview_live = true;
clock_reading preview_reading{};

namespace {

constexpr int kFieldMax = 40;  // the most characters read from either box
constexpr const char* kBadMoment =
    "Enter the date as YYYY-MM-DD, a year from 1970 to 2199, and the time as HH:MM:SS "
    "(the seconds may be left out).";
// The message for a reading of the right form in a year the preview does not show.
const std::string kMomentOutOfRange = std::string("The preview shows moments ") + kReadingRangeText + ".";

// The text and the preview follow the new moment at once, not at the next tick.
void show_moment() {
  clock_hold();
  take_box_changes();
  parse_file();
  render_ob(0);
  pane_draw();
  clock_release();
  status_show_moment();
}

std::string item_text(HWND hDlg, int id) {
  char text[kFieldMax + 1];
  GetDlgItemText(hDlg, id, text, sizeof text);
  std::string s = text;
  const size_t a = s.find_first_not_of(' ');
  const size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// "9:30" is "09:30:00": a one-digit hour and missing seconds are what people type.
std::string full_time(std::string t) {
  if (t.size() >= 2 && t[1] == ':') t.insert(0, "0");
  if (t.size() == 5) t += ":00";
  return t;
}

void fill(HWND hDlg, const clock_reading& r) {
  const std::string text = clock_text(r);
  SetDlgItemText(hDlg, IDC_ATDATE, text.substr(0, 10).c_str());
  SetDlgItemText(hDlg, IDC_ATTIME, text.substr(11).c_str());
}

}  // namespace

void moment_set(const clock_reading& r) {
  preview_live = false;
  preview_reading = r;
  clock_fix(r);
  show_moment();
}

void moment_go_live() {
  preview_live = true;
  clock_use_host();
  show_moment();
}

void moment_tick() {
  if (preview_live) return;
  preview_reading = reading_plus(preview_reading, 1);
  clock_fix(preview_reading);
  status_show_moment();
}

void moment_reset() { preview_live = true; }

std::string moment_text() {
  return preview_live ? "Live" : "Preview at " + clock_text(preview_reading);
}

BOOL PREVIEWATDLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      fill(hDlg, preview_live ? wall_clock() : preview_reading);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(DWORD(wParam)) == IDOK) {
        clock_reading r;
        const std::string text = item_text(hDlg, IDC_ATDATE) + " " + full_time(item_text(hDlg, IDC_ATTIME));
        if (!parse_clock_text(text, &r)) {
          MessageBox(hDlg, clock_text_out_of_range(text) ? kMomentOutOfRange.c_str() : kBadMoment, szTitle,
                     MB_OK | MB_ICONEXCLAMATION);
          return TRUE;
        }
        EndDialog(hDlg, IDOK);
        moment_set(r);
      } else if (LOWORD(DWORD(wParam)) == IDCANCEL) {
        EndDialog(hDlg, IDCANCEL);
      }
      return TRUE;
    default:
      return FALSE;
  }
}
