"""yorvane-show --serve as browsers, kiosks' watchdogs and other clients use it: the page and
its headers, 304 and gzip, keep-alive, HEAD, the paths and methods it answers, the event stream
and a save that shows in it, the connection limit, the idle timeout, and its exit statuses.

usage: http_test.py YORVANE_SHOW SOURCE_DIR"""
import base64
import gzip
import hashlib
import http.client
import os
import re
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_support import EventReader, Server, connect, fail, row_text  # noqa: E402

PROGRAM = sys.argv[1]
TEXT = ('% Title "Web" DOSF%\r\n%FG_LIGHTGREEN BORDER_DOUBLE_FIT CENTER%<script>alert(1)</script> &amp;\r\n'
        '%FG_WHITE%%TimeS%\r\n')
MAX_CONNECTIONS = 1000  # kMaxConnections
IDLE_SECONDS = 10       # kIdleSeconds
checks = 0


def check(ok, what):
    global checks
    checks += 1
    if not ok:
        fail(what)


def request(port, method, path, headers=None):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
    c.request(method, path, headers=headers or {})
    r = c.getresponse()
    body = r.read()
    c.close()
    return r, body


def page_and_headers(port):
    r, body = request(port, "GET", "/")
    check(r.status == 200, "GET / answers %d" % r.status)
    check(r.getheader("Content-Type") == "text/html; charset=utf-8", "the page's type")
    check(r.getheader("X-Content-Type-Options") == "nosniff", "nosniff")
    check(r.getheader("Referrer-Policy") == "no-referrer", "no referrer")
    csp = r.getheader("Content-Security-Policy") or ""
    page = body.decode("utf-8")
    # The policy admits exactly the page's own inline style and script, by their hashes.
    for tag, directive in (("style", "style-src"), ("script", "script-src")):
        inline = re.findall(r"<%s>(.*?)</%s>" % (tag, tag), page, re.S)
        check(len(inline) == 1, "one inline %s" % tag)
        digest = base64.b64encode(hashlib.sha256(inline[0].encode()).digest()).decode()
        check(re.search(r"%s 'sha256-%s';" % (directive, re.escape(digest)), csp), "%s names the page's %s: %s" % (directive, tag, csp))
    check(csp.startswith("default-src 'none';") and "unsafe" not in csp, "the policy: " + csp)
    check(not re.search(r"\b(src|href)\s*=|url\(|@import|https?:", page), "the page loads nothing from outside")
    # HEAD: the same headers, no body.
    h, hbody = request(port, "HEAD", "/")
    check(h.status == 200 and hbody == b"", "HEAD / answers headers only")
    check(h.getheader("Content-Length") == r.getheader("Content-Length"), "HEAD's length is GET's")
    check(h.getheader("ETag") == r.getheader("ETag"), "HEAD's tag is GET's")
    # 304 on an unchanged page, for either form.
    tag = r.getheader("ETag")
    n, nbody = request(port, "GET", "/", {"If-None-Match": tag})
    check(n.status == 304 and nbody == b"", "If-None-Match answers 304, not %d" % n.status)
    g, gbody = request(port, "GET", "/", {"Accept-Encoding": "gzip, deflate"})
    check(g.getheader("Content-Encoding") == "gzip", "gzip when asked")
    check(gzip.decompress(gbody) == body, "the gzip form is the page")
    check(g.getheader("ETag") != tag, "the gzip form has a tag of its own")
    n, _ = request(port, "GET", "/", {"Accept-Encoding": "gzip", "If-None-Match": g.getheader("ETag")})
    check(n.status == 304, "304 for the gzip form")
    z, zbody = request(port, "GET", "/", {"Accept-Encoding": "gzip;q=0, identity"})
    check(z.getheader("Content-Encoding") is None and zbody == body, "no gzip at q=0")


def paths_and_methods(port):
    r, body = request(port, "GET", "/health")
    check(r.status == 200 and body == b"ok\n", "/health answers 200 ok")
    for path in ["/index.html", "/x", "/events/", "//", "/../etc/passwd", "/%2e%2e/etc/passwd",
                 "/health/x", "/" + "a" * 2000, "/shown.dat", "/?file=/etc/passwd&x"]:
        r, body = request(port, "GET", path)
        want = 200 if path.startswith("/?") else 404
        check(r.status == want, "GET %s answers %d, not %d" % (path[:40], r.status, want))
        check(b"root:" not in body, "no file is read for " + path[:40])
    for method in ["POST", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE", "CONNECT", "BREW"]:
        r, _ = request(port, method, "/")
        check(r.status == 405, "%s answers %d" % (method, r.status))
        check(r.getheader("Allow") == "GET, HEAD", "405 says what it allows")


def keep_alive(port):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
    socks = []
    for path in ["/health", "/", "/nothing", "/health"]:
        c.request("GET", path)
        r = c.getresponse()
        r.read()
        socks.append(c.sock)
        check(r.getheader("Connection", "").lower() != "close", "keep-alive after " + path)
    check(all(s is socks[0] for s in socks), "four requests on one connection")
    c.close()


def events(server):
    port = server.port
    r, _ = request(port, "HEAD", "/events")
    check(r.status == 200 and r.getheader("Content-Type") == "text/event-stream", "HEAD /events")
    e = EventReader(port)
    check(b"text/event-stream" in e.head and b"200 OK" in e.head, "the stream's head: %r" % e.head)
    first_id, first = e.event()
    meta = [int(v) for v in first[0].split()]
    check(len(meta) == 4 and meta[0] == meta[2] and meta[1] == meta[3], "a stream without a size has the block's: %s" % first[0])
    text = [row_text(l) for l in first[1:]]
    check(any("<script>alert(1)</script> &amp;" in t for t in text), "the text's markup shows as text: %s" % text)
    check(all("<script>" not in l for l in first[1:]), "no markup of the text reaches the page")
    second_id, second = e.event(3)
    check(second_id > first_id and second != first, "a second later the clock moved")
    # A save by rename shows within a second or so.
    server.write(TEXT.replace("alert(1)", "saved"))
    deadline = time.time() + 2.5
    seen = False
    while time.time() < deadline and not seen:
        _, d = e.event(3)
        seen = any("saved" in row_text(l) for l in d[1:])
    check(seen, "the saved text shows within two seconds")
    e.close()
    # A size asked for: the grid has it, the block's size still said.
    s = EventReader(port, "?cols=60&rows=12")
    _, d = s.event()
    meta = [int(v) for v in d[0].split()]
    check(meta[:2] == [60, 12] and len(d) == 13 and all(len(row_text(l)) == 60 for l in d[1:]), "60 x 12 asked: %s" % d[0])
    s.close()
    for query in ["?cols=0&rows=5", "?cols=401&rows=5", "?cols=-3&rows=5", "?cols=60", "?cols=1e3&rows=2"]:
        s = EventReader(port, query)
        _, d = s.event()
        check([int(v) for v in d[0].split()][:2] == meta[2:], "a size not served, %s, gets the block's: %s" % (query, d[0]))
        s.close()


def raise_files():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = MAX_CONNECTIONS + 200
    if soft < want:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(want, hard), hard))


def limit(port):
    """The connection past the limit is answered 503; once others close, it is served again."""
    raise_files()
    # The streams closed before are found closed at their next frame, a second at most later.
    time.sleep(2)
    held = []
    for _ in range(MAX_CONNECTIONS):
        held.append(connect(port))
    # Every held connection has been accepted once one of them is answered.
    held[-1].sendall(b"GET /health HTTP/1.1\r\nHost: x\r\n\r\n")
    held[-1].settimeout(10)
    got = held[-1].recv(4096)
    check(b"200 OK" in got, "the last connection within the limit is served: %r" % got[:200])
    r, body = request(port, "GET", "/health")
    check(r.status == 503 and r.getheader("Retry-After"), "past the limit: 503, not %d" % r.status)
    for s in held:
        s.close()
    deadline = time.time() + 5
    status = 0
    while time.time() < deadline and status != 200:
        status = request(port, "GET", "/health")[0].status
        time.sleep(0.1)
    check(status == 200, "served again once connections closed")


def idle(port):
    """A request never finished is closed after the idle time; the server answers meanwhile."""
    s = connect(port, timeout=IDLE_SECONDS + 5)
    s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
    start = time.time()
    check(request(port, "GET", "/health")[0].status == 200, "answers while a request stalls")
    try:
        got = s.recv(4096)
    except socket.timeout:
        got = None
    took = time.time() - start
    check(got is not None and b"200 OK" not in got, "the stalled request is closed, not answered: %r" % got)
    check(IDLE_SECONDS - 2 <= took <= IDLE_SECONDS + 3, "closed after about %d s: %.1f s" % (IDLE_SECONDS, took))
    s.close()


def statuses(server):
    def run(*args):
        p = subprocess.run([PROGRAM, *args], capture_output=True, timeout=10, env=server.env)
        return p.returncode, p.stderr.decode()
    rc, err = run("--serve", "127.0.0.1:%d" % server.port, server.file)
    check(rc == 1 and "Address already in use" in err, "a port in use: %d %s" % (rc, err))
    rc, err = run("--serve", "300.1.1.1:8080", server.file)
    check(rc == 1 and "not an address" in err, "a bad address: %d %s" % (rc, err))
    rc, err = run("--serve", "port", server.file)
    check(rc == 1 and "port" in err, "a bad port: %d %s" % (rc, err))
    rc, err = run("--serve", "10.255.255.1:8080", server.file)
    check(rc == 1 and "cannot listen on 10.255.255.1:8080" in err, "an address not of this machine: %d %s" % (rc, err))
    rc, err = run(server.file, "--serve")
    check(rc == 2 and "--serve takes" in err, "--serve without a value: %d %s" % (rc, err))
    rc, err = run("--serve", "0", "--once", server.file)
    check(rc == 2 and "excludes" in err, "--serve with --once: %d %s" % (rc, err))
    rc, err = run("--serve", "0", "--scale", "2", server.file)
    check(rc == 2 and "--scale" in err, "--serve with --scale: %d %s" % (rc, err))
    rc, err = run("--serve", "0", "-")
    check(rc == 2, "--serve of standard input: %d %s" % (rc, err))


def rotation():
    """Several files are shown in turn on the page too, each for --every seconds."""
    other = tempfile.NamedTemporaryFile(suffix=".dat", delete=False)
    other.write(b"FIRST FILE\r\n")
    other.close()
    try:
        with Server(PROGRAM, "SECOND FILE\r\n", args=["--every", "1", other.name]) as server:
            e = EventReader(server.port)
            seen = set()
            deadline = time.time() + 6
            while time.time() < deadline and len(seen) < 2:
                _, d = e.event(3)
                seen |= {w for l in d[1:] for w in ("FIRST FILE", "SECOND FILE") if w in row_text(l)}
            e.close()
            check(seen == {"FIRST FILE", "SECOND FILE"}, "both files shown in turn: %s" % seen)
    finally:
        os.unlink(other.name)


def main():
    rotation()
    with Server(PROGRAM, TEXT) as server:
        page_and_headers(server.port)
        paths_and_methods(server.port)
        keep_alive(server.port)
        events(server)
        statuses(server)
        limit(server.port)
        idle(server.port)
        check(server.proc.poll() is None, "the server still runs")
        # Ended while streams are open, one of them waiting for its next frame.
        streams = [EventReader(server.port) for _ in range(3)]
        for e in streams:
            e.event()
        rc = server.stop()
        for e in streams:
            e.close()
        check(rc == 128 + signal.SIGTERM, "SIGTERM ends it with %d, not %s" % (128 + signal.SIGTERM, rc))
    print("http_test: all %d checks passed" % checks)


main()
