"""A few thousand hostile requests at yorvane-show --serve: garbage bytes, broken request lines
and headers, oversized lines and bodies, bad chunking, requests cut off or trickled; the server
must neither crash nor hang, answer each either with a status or by closing, and still answer
/health and its event stream after them, its memory not grown without bound.

usage: hostile_requests.py YORVANE_SHOW SOURCE_DIR"""
import concurrent.futures
import os
import random
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_support import EventReader, Server, connect, fail  # noqa: E402

PROGRAM = sys.argv[1]
ROUNDS = 3000
SEED = 25
REPLY_SECONDS = 12  # more than the server's idle time: every request ends by then
LEFT_OPEN_SHARE = 0.03
STREAM_READ_SECONDS = 0.2
WORKERS = 200
TEXT = '%FG_YELLOW%%TimeS%\r\n'

FIXED = [
    b"", b"\r\n", b"\r\n\r\n", b"GET\r\n\r\n", b"GET /\r\n\r\n", b"GET / HTTP/9.9\r\n\r\n",
    b"GET / HTTP/1.1\r\n\r\n", b"GET / HTTP/1.0\r\n\r\n", b"get / http/1.1\r\nHost: x\r\n\r\n",
    b"GET  /  HTTP/1.1\r\nHost: x\r\n\r\n", b"GET /\x00 HTTP/1.1\r\nHost: x\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999999\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nabcdef",
    b"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",
    b"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n",
    b"GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, identity\r\n\r\n0\r\n\r\n",
    b"GET / HTTP/1.1\r\n" + b"X: y\r\n" * 5000 + b"\r\n",
    b"GET /" + b"a" * 70000 + b" HTTP/1.1\r\nHost: x\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost: x\r\nX: " + b"v" * 70000 + b"\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost: x\r\n folded\r\n\r\n", b"GET / HTTP/1.1\r\n: empty\r\n\r\n",
    b"GET / HTTP/1.1\nHost: x\n\n", b"GET / HTTP/1.1\rHost: x\r\r",
    b"GET /events?cols=400&rows=400 HTTP/1.1\r\nHost: x\r\n\r\n",
    b"GET /events?cols=%00&rows=%ff HTTP/1.1\r\nHost: x\r\n\r\n",
    b"GET /%zz%%%2 HTTP/1.1\r\nHost: x\r\n\r\n", b"GET /?a=%\xff\xfe HTTP/1.1\r\nHost: x\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost: x\r\nIf-None-Match: " + b"\"" * 3000 + b"\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost: x\r\nAccept-Encoding: " + b",;q=" * 2000 + b"\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 10\r\n\r\n",
    b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + bytes(range(256)),  # a TLS hello
    b"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n",  # HTTP/2's preface
    b"GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n",
    b"GET / HTTP/1.1\r\nHost: x\r\n\r\n" * 50,  # pipelined
]

PIECES = [b"GET", b"HEAD", b"POST", b"/", b"/events", b"/health", b" ", b"HTTP/1.1", b"HTTP/1.0",
          b"\r\n", b"\n", b"\r", b":", b"Host", b"Content-Length", b"Transfer-Encoding", b"chunked",
          b"0", b"-1", b"9" * 30, b"%", b"?", b"&", b"=", b"\x00", b"\xff", b"\t"]


def hostile(rng):
    kind = rng.randrange(4)
    if kind == 0:
        return rng.choice(FIXED)
    if kind == 1:
        return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 400)))
    if kind == 2:
        return b"".join(rng.choice(PIECES) for _ in range(rng.randrange(1, 40)))
    base = bytearray(rng.choice(FIXED) or b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
    for _ in range(rng.randrange(1, 8)):  # a valid request with a few bytes flipped
        if base:
            base[rng.randrange(len(base))] = rng.randrange(256)
    return bytes(base)


def vm_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def send(port, data):
    """Sends data and closes for writing; then reads until the server closes, or for a short
    while once an answer began (an event stream goes on). The time until the first answer or
    the close."""
    s = connect(port, timeout=REPLY_SECONDS)
    start = time.time()
    answered = None
    try:
        s.sendall(data)
        s.shutdown(socket.SHUT_WR)
        while True:
            if answered is not None and time.time() - answered > STREAM_READ_SECONDS:
                break
            s.settimeout(STREAM_READ_SECONDS if answered is not None else REPLY_SECONDS)
            if not s.recv(65536):
                break
            if answered is None:
                answered = time.time()
    except (OSError, socket.timeout):  # reset, or closed before the request was all sent
        pass
    finally:
        s.close()
    return (answered or time.time()) - start


def closed_by_server(s, deadline):
    """Whether the server closes a connection left open, reading whatever it answers."""
    try:
        while True:
            s.settimeout(max(0.01, deadline - time.time()))
            if not s.recv(65536):
                return True
    except (ConnectionResetError, BrokenPipeError):
        return True
    except socket.timeout:
        return False


def main():
    rng = random.Random(SEED)
    # Under the address sanitizer freed memory is held back from reuse for a while; a small
    # quarantine keeps that from reading as growth.
    asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=16"]))
    with Server(PROGRAM, TEXT, env={"ASAN_OPTIONS": asan}) as server:
        pid = server.proc.pid
        before = vm_rss_kib(pid)
        slowest = 0
        left_open = []
        sent = []
        for i in range(ROUNDS):
            data = hostile(rng)
            if rng.random() < LEFT_OPEN_SHARE:
                # Sent and left open: the server must answer and close it, or time it out.
                s = connect(server.port, timeout=REPLY_SECONDS)
                try:
                    s.sendall(data)
                except OSError:
                    pass
                left_open.append((s, data))
            else:
                sent.append(data)
        # Many at once: a request the library waits on until its idle time (one cut off after a
        # bare CR, say) holds up only itself.
        with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
            for data, took in zip(sent, pool.map(lambda d: send(server.port, d), sent)):
                slowest = max(slowest, took)
                if took >= REPLY_SECONDS:
                    fail("no end within %d s for %r" % (REPLY_SECONDS, data[:200]))
        if server.proc.poll() is not None:
            fail("the server ended (status %s)" % server.proc.returncode)
        deadline = time.time() + REPLY_SECONDS
        for s, data in left_open:
            if not closed_by_server(s, deadline) and not data.startswith(b"GET /events"):
                fail("a connection left open after %r was neither closed nor timed out" % data[:200])
            s.close()
        # A request trickled a byte at a time is still served or closed.
        s = connect(server.port, timeout=REPLY_SECONDS)
        for b in b"GET /health HTTP/1.1\r\nHost: x\r\n\r\n":
            s.sendall(bytes([b]))
        if b"200 OK" not in s.recv(4096):
            fail("a trickled request was not answered")
        s.close()
        e = EventReader(server.port)
        e.event()
        e.close()
        after = vm_rss_kib(pid)
        if after - before > 64 * 1024:
            fail("memory grew from %d KiB to %d KiB" % (before, after))
        if server.proc.poll() is not None:
            fail("the server ended")
    print("hostile_requests: %d requests (%d left open), none crashed or hung it (slowest end %.2f s, memory %d -> %d KiB)"
          % (ROUNDS, len(left_open), slowest, before, after))


main()
