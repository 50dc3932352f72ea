#!/usr/bin/env python3
"""CPU of idle yorvane-show processes as a share of one core, over SECONDS after a settling
second: on a pseudo-terminal at 80x25 and 200x60, and in a full-screen window on Xvfb at
1920x1080 and 3840x2160, each window paired with the minimal full-screen Qt clock of bench/
(yv_qt_clock) at the same size, one after the other. The CPU is the scheduler's count
(/proc/PID/schedstat). Usage: scripts/idle-cpu.py BUILD DISPLAY_NUMBER [SECONDS]"""
import os, pty, select, signal, struct, subprocess, sys, termios, fcntl, time

build, display = sys.argv[1], sys.argv[2]
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 60.0
show = os.path.join(build, "yorvane-show")
clock = os.path.join(build, "bench", "yv_qt_clock")
here = os.path.dirname(os.path.abspath(__file__))
blinking = os.path.join(here, "..", "examples", "blinking_notice.dat")
headline = "/tmp/yv_idle_headline.dat"
subprocess.run([os.path.join(build, "bench", "show_bench"), "--yv-write-headline", headline], check=True)

def cpu_seconds(pid):
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9

def watch(pid, drain=None):
    """The share of a core pid takes over `seconds`, after one settling second."""
    def wait(until):
        while time.monotonic() < until:
            if drain is None:
                time.sleep(0.1)
                continue
            r, _, _ = select.select([drain], [], [], 0.1)
            if r:
                try:
                    os.read(drain, 65536)
                except OSError:
                    return
    wait(time.monotonic() + 1)
    c0, t0 = cpu_seconds(pid), time.monotonic()
    wait(t0 + seconds)
    return 100 * (cpu_seconds(pid) - c0) / (time.monotonic() - t0)

def terminal(cols, rows, data):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.execv(show, [show, data])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    share = watch(pid, fd)
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    return share

def window(screen, argv):
    env = dict(os.environ, DISPLAY=f":{display}.{screen}", QT_QPA_PLATFORM="xcb")
    p = subprocess.Popen(argv, env=env)
    share = watch(p.pid)
    p.terminate()
    p.wait()
    return share

xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1920x1080x24",
                         "-screen", "1", "3840x2160x24", "-nolisten", "tcp"],
                        stderr=subprocess.DEVNULL)
time.sleep(1)
try:
    for cols, rows in ((80, 25), (200, 60)):
        for name, data in (("blinking notice", blinking), ("headline text", headline)):
            print(f"terminal {cols}x{rows} {name}: {terminal(cols, rows, data):.3f} %", flush=True)
    for screen, size in ((0, "1920x1080"), (1, "3840x2160")):
        for name, data in (("blinking notice", blinking), ("headline text", headline)):
            s = window(screen, [show, "--window", data])
            c = window(screen, [clock])
            print(f"window {size} {name}: {s:.3f} %, Qt clock {c:.3f} %, ratio {s / c:.2f}", flush=True)
finally:
    xvfb.terminate()
