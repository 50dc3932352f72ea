"""yorvane-show --serve in a real browser: Debian's chromium, headless, driven through
chromedriver. The page's text equals yorvane-show --once's lines at the same moment; a colour and
a border are checked by pixels on a screenshot; the text moves on after a second; a save by
rename shows within two seconds; the page says it is away while the server is down and comes
back by itself when it starts again; the pointer hides; the grid follows the window's size.
Skipped (status 77) without chromium, chromedriver or python3-selenium.

usage: browser_test.py YORVANE_SHOW SOURCE_DIR"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_support import SKIP, Server, fail  # noqa: E402

PROGRAM = sys.argv[1]
CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
DRIVER = shutil.which("chromedriver")
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    webdriver = None
if not CHROMIUM or not DRIVER or webdriver is None:
    print("SKIP: needs chromium, chromedriver and python3-selenium (deps/debian-packages.txt)")
    sys.exit(SKIP)

# White on blue in a double border fitted round the text, a bright green line, a clock.
TEXT = ('% Title "Browser" DOSF%\r\n%BK_BLUE FG_WHITE BORDER_DOUBLE_FIT CENTER%'
        '%FG_LIGHTGREEN%GREEN LINE <script>x</script>\r\n%FG_WHITE%It is %TimeS% now.\r\n')
BLUE = (0x00, 0x00, 0xAA)
WHITE = (0xFF, 0xFF, 0xFF)
BLACK = (0, 0, 0)
WIDTH, HEIGHT = 1000, 600
checks = 0


def check(ok, what):
    global checks
    checks += 1
    if not ok:
        fail(what)


def browser():
    o = webdriver.ChromeOptions()
    o.binary_location = CHROMIUM
    profile = tempfile.mkdtemp(prefix="yv_chromium_")
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=%d,%d" % (WIDTH, HEIGHT),
                 "--force-device-scale-factor=1"]:
        o.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        o.add_argument("--no-sandbox")  # chromium will not start as root without it
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(DRIVER), options=o), profile


def png_pixels(data):
    """Width, height and a pixel function of an 8-bit RGB or RGBA PNG, as chromium writes them."""
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                fail("a PNG of depth %d colour type %d" % (depth, colour))
            bpp = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])


def page_state(d):
    return d.execute_script("""
        var g = document.getElementById('g'), r = g.getBoundingClientRect();
        return {text: g.innerText, rows: g.children.length,
                cols: g.children.length ? g.children[0].textContent.length : 0,
                left: r.left, top: r.top, width: r.width, height: r.height,
                font: parseFloat(g.style.fontSize), away: !document.getElementById('away').hidden,
                idle: document.body.classList.contains('idle'), w: innerWidth, h: innerHeight};""")


def wait_for(d, what, test, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        s = page_state(d)
        if test(s):
            return s
        time.sleep(0.05)
    fail("%s within %.1f s; the page: %r" % (what, seconds, page_state(d)))


def once_lines(server, cols, rows, moment):
    p = subprocess.run([PROGRAM, "--once", "--size", "%dx%d" % (cols, rows), "--at",
                        time.strftime("%Y-%m-%d %H:%M:%S", moment), server.file],
                       capture_output=True, env=server.env, timeout=10)
    import re
    return re.sub(r"\x1b\[[0-9;]*m", "", p.stdout.decode()).rstrip("\n")


def same_as_once(d, server):
    """The page's text at a moment equals --once's lines at it; the moment is taken on either
    side of reading the page, whose second may have turned between."""
    os.environ["TZ"] = server.env["TZ"]
    time.tzset()
    for _ in range(3):
        before = time.time()
        s = page_state(d)
        after = time.time()
        for t in {int(before) - 1, int(before), int(after)}:
            if once_lines(server, s["cols"], s["rows"], time.localtime(t)) == s["text"].rstrip("\n"):
                return s
    fail("the page's text is not --once's lines:\n%s\n--once:\n%s" %
         (s["text"], once_lines(server, s["cols"], s["rows"], time.localtime(after))))


def pixels(d, s):
    """The border and colours on a screenshot: the blue box round the text, a white double line
    along the box's top edge, the bright green text, black outside the box."""
    w, h, px = png_pixels(d.get_screenshot_as_png())
    cw, ch = s["width"] / s["cols"], s["height"] / s["rows"]
    # The grid is the block with one cell of margin and the border round it: row 0 the top
    # border, row 1 a blank row of the box, row 2 the green line.
    mid_x = int(s["left"] + s["width"] / 2)
    top_cell = [px(mid_x, int(s["top"] + y)) for y in range(int(ch))]
    runs = sum(1 for i, p in enumerate(top_cell) if p == WHITE and (i == 0 or top_cell[i - 1] != WHITE))
    check(runs == 2, "two white lines down the top row's cell, the double border: %s" % top_cell)
    check(px(mid_x, int(s["top"] + ch * 1.5)) == BLUE, "the box is blue: %s" % (px(mid_x, int(s["top"] + ch * 1.5)),))
    green_row = [px(int(s["left"] + x), int(s["top"] + ch * 2.5)) for x in range(int(s["width"]))]
    check((0x55, 0xFF, 0x55) in green_row, "bright green text on row 2")
    check(px(2, 2) == BLACK and px(w - 3, h - 3) == BLACK, "black round the screen")


def main():
    server = Server(PROGRAM, TEXT).start()
    d, profile = browser()
    try:
        d.get("http://127.0.0.1:%d/" % server.port)
        s = wait_for(d, "the first frame", lambda s: "GREEN LINE" in s["text"], 10)
        check("<script>x</script>" in s["text"], "the text's markup shows as text")
        s = same_as_once(d, server)
        check(s["width"] <= s["w"] + 1 and s["height"] <= s["h"] + 1, "the grid fits the window: %r" % s)
        check(s["width"] >= s["w"] * 0.9 or s["height"] >= s["h"] * 0.9, "the grid fills the window: %r" % s)
        pixels(d, s)
        first = s["text"]
        wait_for(d, "the clock moves on", lambda s: s["text"] != first, 2.5)
        wait_for(d, "the pointer hides", lambda s: s["idle"], 5)
        # A save as the editor makes it, by rename.
        server.write(TEXT.replace("GREEN LINE", "SAVED LINE"))
        wait_for(d, "the save shows", lambda s: "SAVED LINE" in s["text"], 2)
        # A narrower window: the text is smaller and the grid still fits.
        font = page_state(d)["font"]
        d.set_window_size(WIDTH // 2, HEIGHT)
        wait_for(d, "the grid follows the window", lambda s: s["font"] < font * 0.7 and s["width"] <= s["w"] + 1, 5)
        # The server goes and comes back on the same port: the page says it is away, then
        # takes the stream up again by itself.
        server.stop()
        wait_for(d, "the page says it is away", lambda s: s["away"], 5)
        back = Server(PROGRAM, TEXT.replace("GREEN LINE", "BACK AGAIN"), port=server.port).start()
        try:
            wait_for(d, "the page comes back", lambda s: "BACK AGAIN" in s["text"] and not s["away"], 15)
        finally:
            back.stop()
        errors = [e for e in d.get_log("browser") if e["level"] == "SEVERE" and "/events" not in e["message"]]
        check(not errors, "no errors on the page's console: %s" % errors)
    finally:
        d.quit()
        server.stop()
        shutil.rmtree(profile, ignore_errors=True)
    print("browser_test: all %d checks passed" % checks)


main()
