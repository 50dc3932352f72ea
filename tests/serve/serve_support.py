"""What the scripts of yorvane-show --serve share: a server started on a free port over a data
file of their own, and an event-stream reader."""
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
START_SECONDS = 10


def fail(why):
    print("FAIL: " + why, file=sys.stderr)
    sys.exit(1)


class Server:
    """yorvane-show --serve on 127.0.0.1 at a port the system chooses, over a data file in a
    folder of its own; stopped by SIGTERM when the with-block ends."""

    def __init__(self, program, text, args=(), port=0, env=None):
        self.program = program
        self.dir = tempfile.mkdtemp(prefix="yv_serve_")
        self.file = os.path.join(self.dir, "shown.dat")
        self.write(text)
        self.args = list(args)
        self.port = port
        self.env = dict(os.environ, TZ="EST5EDT", **(env or {}))
        self.proc = None

    def write(self, text, rename=True):
        """Writes the data file as the editor saves it: a temporary file renamed over it."""
        tmp = self.file + ".tmp" if rename else self.file
        with open(tmp, "wb") as f:
            f.write(text if isinstance(text, bytes) else text.encode("latin-1"))
        if rename:
            os.rename(tmp, self.file)

    def start(self):
        self.proc = subprocess.Popen(
            [self.program, "--serve", "127.0.0.1:%d" % self.port, *self.args, self.file],
            stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=self.env)
        line = b""
        deadline = time.time() + START_SECONDS
        while b"\n" not in line and time.time() < deadline:
            r, _, _ = select.select([self.proc.stderr], [], [], 0.2)
            if r:
                b = os.read(self.proc.stderr.fileno(), 1)
                if not b:
                    break
                line += b
        m = re.search(rb"http://127\.0\.0\.1:(\d+)/", line)
        if not m:
            self.proc.kill()
            fail("the server did not say where it serves: %r" % line)
        self.port = int(m.group(1))
        return self

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
                fail("the server did not end within 10 seconds of SIGTERM")
        return self.proc.returncode if self.proc else None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)


def connect(port, timeout=5):
    s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    return s


class EventReader:
    """Reads the events of GET /events on a socket of its own."""

    def __init__(self, port, query=""):
        self.sock = connect(port)
        self.sock.sendall(("GET /events%s HTTP/1.1\r\nHost: x\r\n\r\n" % query).encode())
        self.buf = b""
        self.head = self._until(b"\r\n\r\n")
        self.chunked = b"transfer-encoding: chunked" in self.head.lower()

    def _fill(self, deadline):
        self.sock.settimeout(max(0.01, deadline - time.time()))
        b = self.sock.recv(65536)
        if not b:
            raise EOFError
        self.buf += b

    def _until(self, mark, deadline=None):
        deadline = deadline or time.time() + 5
        while mark not in self.buf:
            self._fill(deadline)
        i = self.buf.index(mark) + len(mark)
        out, self.buf = self.buf[:i], self.buf[i:]
        return out

    def _body(self, deadline):
        """The stream's body bytes, without the chunk framing."""
        if not self.chunked:
            if not self.buf:
                self._fill(deadline)
            out, self.buf = self.buf, b""
            return out
        size = int(self._until(b"\r\n", deadline).strip(), 16)
        while len(self.buf) < size + 2:
            self._fill(deadline)
        out, self.buf = self.buf[:size], self.buf[size + 2:]
        return out

    def event(self, timeout=5):
        """The next event with data: (id, [data lines])."""
        deadline = time.time() + timeout
        if not hasattr(self, "text"):
            self.text = b""
        while True:
            while b"\n\n" not in self.text:
                self.text += self._body(deadline)
            block, self.text = self.text.split(b"\n\n", 1)
            lines = block.decode("ascii").split("\n")
            data = [l[6:] for l in lines if l.startswith("data: ")]
            ids = [l[4:] for l in lines if l.startswith("id: ")]
            if data:
                return (int(ids[0]) if ids else None), data

    def close(self):
        self.sock.close()


def row_text(html):
    """The text of one row of the page's markup, its character references read."""
    import html as h
    return h.unescape(re.sub(r"<[^>]*>", "", html))
