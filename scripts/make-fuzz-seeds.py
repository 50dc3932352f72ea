#!/usr/bin/env python3
# Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the data texts of the
# examples and the golden tests and from the field codes and date texts quoted in the tests, and
# the dictionaries (fuzz/<target>.dict) from the words the scanner and the date parser know.
# Seeds named found-* (inputs that a fuzzing run found and that widen the coverage) are kept.
import glob
import hashlib
import os
import re
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
MAX_SEED = 4096  # bytes; larger texts are cut, the fuzzer grows inputs itself

# Wall-clock readings as fuzz::Input::clock() reads them: year - 1971 (mod 66), month - 1,
# day - 1, hour, minute, second, one byte each.
CLOCKS = [(2026, 12, 10, 9, 30, 15), (1995, 12, 26, 10, 0, 0), (2027, 1, 5, 0, 0, 1),
          (2036, 2, 28, 23, 59, 59)]
ZONES = ["EST5EDT", "PST8PDT", "GMT0", ""]


def pick(text, n):
    """A choice among n that depends on the text alone, so that a seed keeps its name (the hash of
    its bytes) when other texts come or go."""
    return int(hashlib.sha1(text).hexdigest()[:8], 16) % n


def clock_bytes(c):
    y, mo, d, h, mi, s = c
    return bytes([y - 1971, mo - 1, d - 1, h, mi, s])


def c_strings(paths):
    """The C string literals of the given sources, with the simple escapes undone."""
    out = []
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in re.finditer(r'"((?:[^"\\\n]|\\.)*)"', text):
            s = m.group(1)
            s = s.replace("\\r", "\r").replace("\\n", "\n").replace("\\t", "\t")
            s = s.replace('\\"', '"').replace("\\\\", "\\")
            out.append(s)
    return out


def hostile_texts():
    """Texts at and past the limits: a lone percent sign, a code of 10,000 characters, more field
    records and more plain text than the stream holds, a title line without quotes, a condition
    that is never closed over many codes."""
    return [
        b"% Title \"P\" DOSF%\r\nHalf %",
        b"%" + b"D" * 10000 + b"%",
        b"% Title \"M\" DOSF%\r\n" + b"%WDay%" * 2000,
        b"x" * 70000,
        b"% Title Plain DOSF%\r\nBody\r\n",
        b"%Title \"t\"%" * 2000 + b"\r\nEnd",
        b"%IF 1/1/1971%" + b"a%Days%" * 3000,
        b"%\"" + b"q" * 5000 + b"\"%%CENTER%" * 3,
    ]


def data_texts():
    texts = hostile_texts()
    for path in sorted(glob.glob(os.path.join(ROOT, "examples", "*.dat")) +
                       glob.glob(os.path.join(ROOT, "tests", "render", "*.dat"))):
        with open(path, "rb") as f:
            texts.append(f.read()[:MAX_SEED])
    return texts


def test_sources():
    return sorted(glob.glob(os.path.join(ROOT, "tests", "*.cpp")) +
                  glob.glob(os.path.join(ROOT, "tests", "qt", "*.cpp")))


def field_codes():
    """Every quoted test string that holds a pair of percent signs."""
    return sorted({s for s in c_strings(test_sources()) if s.count("%") >= 2 and len(s) < 400})


def date_texts():
    """Date texts of the parser's tests: the first string of every table row."""
    path = os.path.join(ROOT, "tests", "dates_date_parser_test.cpp")
    rows = []
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for m in re.finditer(r'\{"([^"]*)",\s*(-?\d+),\s*(-?\d+),\s*(-?\d+),\s*(-?\d+)', text):
        rows.append((m.group(1), *(int(g) for g in m.groups()[1:])))
    for m in re.finditer(r'parse_date\("([^"]*)",\s*(-?\d+),\s*(-?\d+),\s*(-?\d+),\s*(-?\d+)', text):
        rows.append((m.group(1), *(int(g) for g in m.groups()[1:])))
    return sorted(set(rows))


def write(target, seeds):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    # The seeds written here are named by their hash alone; those named found-* were kept from
    # fuzzing runs because they reach code that these do not, and stay.
    for old in glob.glob(os.path.join(folder, "*")):
        if re.fullmatch(r"[0-9a-f]{16}", os.path.basename(old)):
            os.remove(old)
    for seed in seeds:
        name = hashlib.sha1(seed).hexdigest()[:16]
        with open(os.path.join(folder, name), "wb") as f:
            f.write(seed)
    print(f"{target}: {len(set(seeds))} seeds")


def render_seeds():
    texts = data_texts() + [c.encode("latin-1", "replace") for c in field_codes()]
    seeds = []
    for text in texts:
        clock = CLOCKS[pick(text, len(CLOCKS))]
        zone = ZONES[pick(text + b"zone", len(ZONES))]
        seeds.append(clock_bytes(clock) + zone.encode() + b"\n" + text)
    return seeds


def date_seeds():
    # fuzz_date reads dow, operation, pm, doif (16 bits each, little-endian), a clock reading,
    # a zone byte (odd: PST8PDT), then the text.
    seeds = []
    for text, dow, op, pm, doif in date_texts():
        key = text.encode()
        head = struct.pack("<hhhh", dow, op, pm, doif)
        seeds.append(head + clock_bytes(CLOCKS[pick(key, len(CLOCKS))]) + bytes([pick(key, 2)]) + key)
    return seeds


def locator_seeds():
    # fuzz_locator reads the caret (16 bits, little-endian), a flags byte, the field text up
    # to '\n', then the data text.
    seeds = []
    fields = ["Days Until 12/25", "Title \"New\" DOSF", "CENTER", "If 12/25", ""]
    texts = data_texts() + [c.encode("latin-1", "replace") for c in field_codes()]
    for text in texts:
        caret = pick(text, min(len(text) + 1, 0x10000))
        field = fields[pick(text, len(fields))]
        flags = pick(text + b"flags", 4)
        seeds.append(struct.pack("<H", caret) + bytes([flags]) + field.encode() + b"\n" + text)
    return seeds


def keywords():
    """The upper-case words quoted in the scanner's and the date parser's sources."""
    words = set()
    for path in glob.glob(os.path.join(ROOT, "markup", "*.cpp")) + glob.glob(os.path.join(ROOT, "dates", "*.cpp")):
        with open(path, encoding="utf-8") as f:
            words.update(re.findall(r'"([A-Z][A-Z_]{1,14})"', f.read()))
    return sorted(words)


def dict_char(c):
    """A character as a libFuzzer dictionary entry writes it."""
    if c in '\\"' or not " " <= c <= "~":
        return "\\x%02X" % ord(c)
    return c


def write_dict(target, tokens):
    with open(os.path.join(ROOT, "fuzz", target + ".dict"), "w", encoding="ascii") as f:
        f.write("# Written by scripts/make-fuzz-seeds.py.\n")
        for t in tokens:
            f.write('"' + "".join(dict_char(c) for c in t) + '"\n')


def main():
    write("fuzz_render", render_seeds())
    write("fuzz_date", date_seeds())
    write("fuzz_locator", locator_seeds())
    code_tokens = keywords() + ["%", "%%", " ", "\"", "\r\n", "12/25", "@10:30", "1/1/2000"]
    write_dict("fuzz_render", code_tokens)
    write_dict("fuzz_locator", code_tokens + ["% Title \"", "\" DOSF%"])
    write_dict("fuzz_date", ["/", "@", ":", "AM", "PM", "-", "+", "1970", "2037", "12/31", "2/29", "23:59:59"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
