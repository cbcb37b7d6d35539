#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Each seed is a named call or file worth starting from: prints that pair and keep the triplet
search busy, and the hostile values and shapes the fuzzers are meant to explore. The byte
encodings follow fuzz/HostileBytes.h and fuzz/HostileCall.h; a seed that decodes to something
else is still a valid input, only a less useful one.
"""
import os
import shutil
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
CORPUS = os.path.join(ROOT, "fuzz", "corpus")

# Indices into HostileBytes::special.
NAN, NEG_NAN, INF, NEG_INF, ZERO, NEG_ZERO, DMAX, NEG_DMAX, DMIN, DENORM = range(10)
HUGE, NEG_HUGE, TINY, SQUARE_OVERFLOWS = range(10, 14)


def grid(v):
    """A whole number 0..255 on the coarse grid."""
    return bytes([0, v])


def fine(v):
    """A multiple of 1/64 from -512 to 512."""
    return bytes([3]) + struct.pack("<h", round(v * 64))


def raw(x):
    return bytes([4]) + struct.pack("<d", x)


def special(i):
    return bytes([5, i])


def usual():
    return bytes([0])


def threshold(number):
    return bytes([192]) + number


def mode(m):
    return bytes([m]) if 0 <= m < 4 else bytes([224]) + struct.pack("<i", m)


def settings(m=1, spread=None, ratio=None, area=None, angle=None, axis=None, value=None):
    out = mode(m)
    for t in (spread, ratio, area, angle, axis, value):
        out += usual() if t is None else threshold(t)
    return out


def i8(v):
    return struct.pack("<b", v)


def ellipse(cx, cy, ux, uy, ratio=100, value=32):
    """Kind 0: centre on the coarse grid, half-axis (ux, uy) in eighths, second axis ratio/255."""
    return bytes([0]) + grid(cx) + grid(cy) + i8(ux) + i8(uy) + bytes([ratio, value])


def copy(index, jx=0, jy=0, dv=0):
    """Kind 2: a copy of the model print's element `index`, jittered by 1/64 units."""
    return bytes([2]) + struct.pack("<H", index) + i8(jx) + i8(jy) + i8(dv)


def numbers(*nine):
    """Kind 3: nine arbitrary numbers."""
    assert len(nine) == 9
    return bytes([3]) + b"".join(nine)


def anchors_numbers(*six):
    return b"".join(six)


TRIANGLE = anchors_numbers(grid(0), grid(0), grid(200), grid(0), grid(0), grid(200))


def reference(elements, anchors=TRIANGLE, shift=(0, 0)):
    return i8(shift[0]) + i8(shift[1]) + anchors + b"".join(elements)


def probe(elements, copy_anchors=True, anchors=None, shift=(0, 0)):
    head = i8(shift[0]) + i8(shift[1])
    head += bytes([0]) if copy_anchors else bytes([255]) + anchors
    return head + b"".join(elements)


SCATTERED = [
    ellipse(20 + 17 * i % 160, 30 + 29 * i % 150, 40 + 3 * i, 8 - i, 60 + 9 * i) for i in range(10)
]


def compare_arrays_seeds():
    def call(s, ref, prb, spare=0):
        return s + bytes([len(ref), len(prb), spare]) + reference(ref) + probe(prb)

    copies = [copy(i, jx=(i * 7) % 5 - 2, jy=(i * 3) % 5 - 2) for i in range(8)]
    return {
        "identical-prints": call(settings(), SCATTERED, [copy(i) for i in range(10)]),
        "shifted-copies": s_shift(copies),
        "mode-0": call(settings(0), SCATTERED, copies),
        "mode-3-values": call(settings(3), SCATTERED, [copy(i, dv=40) for i in range(8)]),
        "mode-int-min": call(settings(-(2**31)), SCATTERED[:6], copies[:6]),
        "nan-thresholds": call(settings(1, *([special(NAN)] * 6)), SCATTERED, copies),
        "infinite-thresholds": call(
            settings(
                1,
                special(INF),
                special(INF),
                special(NEG_INF),
                special(INF),
                special(NEG_INF),
                special(INF),
            ),
            SCATTERED,
            copies,
        ),
        "nan-coordinates": call(
            settings(),
            SCATTERED[:5]
            + [
                numbers(
                    special(NAN),
                    grid(5),
                    grid(9),
                    grid(5),
                    grid(7),
                    grid(3),
                    grid(7),
                    grid(7),
                    grid(1),
                )
            ],
            copies[:6],
        ),
        "infinite-and-huge": call(
            settings(),
            [
                numbers(
                    special(INF),
                    grid(1),
                    special(NEG_INF),
                    grid(1),
                    grid(2),
                    grid(2),
                    grid(3),
                    grid(3),
                    grid(0),
                ),
                numbers(
                    special(HUGE),
                    special(HUGE),
                    special(NEG_HUGE),
                    special(HUGE),
                    special(SQUARE_OVERFLOWS),
                    grid(0),
                    grid(0),
                    special(SQUARE_OVERFLOWS),
                    grid(0),
                ),
                numbers(
                    special(TINY),
                    special(DENORM),
                    special(DMIN),
                    grid(0),
                    special(DENORM),
                    special(NEG_ZERO),
                    grid(0),
                    special(TINY),
                    special(DMAX),
                ),
            ]
            + SCATTERED[:4],
            [copy(i) for i in range(7)],
        ),
        "zero-length-axes": call(
            settings(),
            [
                ellipse(50, 50, 0, 0),
                ellipse(60, 60, 16, 0, ratio=0),
                ellipse(70, 70, 0, 16),
                ellipse(80, 80, 16, 16, ratio=255),
            ],
            [copy(i) for i in range(4)],
        ),
        "duplicate-elements": call(settings(), [ellipse(50, 50, 30, 6)] * 6, [copy(0)] * 5),
        "coincident-anchors": s_anchors(anchors_numbers(*([grid(7)] * 6))),
        "collinear-anchors": s_anchors(
            anchors_numbers(grid(0), grid(0), grid(50), grid(50), grid(100), grid(100))
        ),
        "nan-anchors": s_anchors(
            anchors_numbers(special(NAN), grid(0), grid(200), grid(0), grid(0), grid(200))
        ),
        "empty-prints": call(settings(), [], [], spare=3),
    }


def s_shift(copies):
    return (
        settings()
        + bytes([len(SCATTERED), len(copies), 1])
        + reference(SCATTERED)
        + probe(copies, shift=(40, -24))
    )


def s_anchors(anchors):
    """Identical prints whose probe anchors are `anchors`."""
    ref = SCATTERED[:6]
    return (
        settings()
        + bytes([len(ref), len(ref), 0])
        + reference(ref)
        + probe([copy(i) for i in range(len(ref))], copy_anchors=False, anchors=anchors)
    )


def compare_two_seeds():
    NEEDED = bytes([0])

    def call(s, ref_count, probe_count, ref, prb, lengths=(NEEDED,) * 5, nulls=0, failure=0):
        return (
            s
            + ref_count
            + probe_count
            + bytes([nulls, failure])
            + reference(ref)
            + probe(prb)
            + b"".join(lengths)
        )

    def small(n):
        return bytes([n])

    def edge(i):
        """decodeCount's edge value number i: -1, MIN, MAX, 996, 997, 998, 999, 1000, ..."""
        return bytes([200 + (i - 200 % 13) % 13])

    ref, prb = SCATTERED[:6], [copy(i, jx=1) for i in range(5)]
    valid = dict(ref_count=small(6), probe_count=small(5), ref=ref, prb=prb)

    def short(by):
        """A length `by` (1 to 9) below the needed one."""
        return bytes([192 + (by - 1 - 192 % 9) % 9])

    def fail(n):
        """The JVM fails the Get number n (0 to 4)."""
        return 225 + n

    return {
        "valid": call(settings(), **valid),
        "valid-with-room-to-spare": call(
            settings(), **valid, lengths=(NEEDED, bytes([167]), NEEDED, bytes([165]), bytes([163]))
        ),
        "null-arrays": call(settings(), **valid, nulls=0xF5),
        "every-array-null": call(settings(), **valid, nulls=0xFF),
        "short-reference-elements": call(
            settings(), **valid, lengths=(NEEDED, short(1), NEEDED, NEEDED, NEEDED)
        ),
        "short-pair-codes": call(settings(), **valid, lengths=(NEEDED,) * 4 + (short(1),)),
        "short-anchors": call(settings(), **valid, lengths=(short(1),) + (NEEDED,) * 4),
        "negative-count": call(settings(), edge(0), small(5), ref, prb),
        "min-count": call(settings(), small(6), edge(1), ref, prb),
        "max-count": call(settings(), edge(2), small(5), ref, prb),
        "count-998": call(settings(), edge(5), small(5), ref, prb),
        "count-wrapping-to-32": call(settings(), small(6), edge(10), ref, prb),
        "jvm-fails-third-get": call(settings(), **valid, failure=fail(2)),
        "jvm-fails-last-get": call(settings(), **valid, failure=fail(4)),
        "nan-thresholds": call(settings(1, *([special(NAN)] * 6)), **valid),
        "empty-prints": call(settings(), small(0), small(0), [], []),
    }


def print_file_seeds():
    seeds = {}
    for name in ("reference", "probe", "unrelated"):
        with open(os.path.join(ROOT, "examples", name + ".json"), "rb") as f:
            seeds[name + ".json"] = f.read()
    one = '{"anchors": [[0, 0], [100, 0], [0, 100]], "elements": [%s]}'
    element = '{"axis1": [[%s, 10], [20, 10]], "axis2": [[15, 8], [15, 12]], "value": %s}'
    seeds.update(
        {
            "empty.json": (one % "").encode(),
            "extreme-numbers.json": (
                one
                % ", ".join(
                    [
                        element % ("1.7976931348623157e308", "-0.0"),
                        element % ("4.9e-324", "2.2250738585072014e-308"),
                        element % ("-1e-400", "123456789012345678901234567890"),
                    ]
                )
            ).encode(),
            "overflowing-number.json": (one % (element % ("1e400", "0"))).encode(),
            "escapes-and-extra-keys.json": (
                '{"\\u0061nchors": 1, "anchors": [[0, 0], [1, 0], '
                '[0, 1]], "x": {"y": [null, true, "\\ud83d\\ude00"]}, '
                '"elements": []}'
            ).encode(),
            "deep-nesting.json": b"[" * 4000 + b"]" * 4000,
            "truncated.json": (one % (element % ("10", "1")))[:70].encode(),
            "bytes.bin": bytes(range(256)),
        }
    )
    return seeds


def encounter_fields_seeds():
    """The first byte picks the field (fuzz/EncounterFieldsFuzz.cpp: date, site, latitude,
    longitude, side, observer, quality); the rest is a cell and a --where expression."""
    DATE, SITE, LATITUDE, _, SIDE, OBSERVER, QUALITY = range(7)
    cells = {
        "date-offset": (DATE, "2024-05-01T23:10-03:00"),
        "date-fraction": (DATE, "2024-05-01T00:30:05,25+14:00"),
        "latitude": (LATITUDE, "-41.2999"),
        "side": (SIDE, "Left"),
        "quality": (QUALITY, " 3 "),
        "where-site": (SITE, "site=North\\, reef,"),
        "where-date": (DATE, "date>=2024-04-01"),
        "where-observer": (OBSERVER, "observer=J. Smith"),
    }
    return {name: bytes([field]) + text.encode() for name, (field, text) in cells.items()}


def png_chunk(kind, data):
    crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def png(width, height, pixels=True):
    """A grey PNG of the declared size; with pixels, its (zero) image data too."""
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    data = zlib.compress(b"".join(b"\0" + bytes(width) for _ in range(height))) if pixels else b""
    return (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", header)
        + (png_chunk(b"IDAT", data) if pixels else b"")
        + png_chunk(b"IEND", b"")
    )


def jpeg(width, height, marker=0xC0, extra=b""):
    """A JPEG's markers up to its frame header, then its end: no image data."""
    frame = (
        bytes([0xFF, marker, 0, 11, 8]) + struct.pack(">HH", height, width) + b"\x01\x01\x11\x00"
    )
    app0 = b"\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
    return b"\xff\xd8" + app0 + extra + frame + b"\xff\xd9"


def image_header_seeds():
    return {
        "png-4x3.png": png(4, 3),
        "png-huge-declared.png": png(100000, 100000, pixels=False),
        "png-zero.png": png(0, 0, pixels=False),
        "png-truncated.png": png(4, 3)[:30],
        "jpeg-baseline.jpg": jpeg(640, 480),
        "jpeg-progressive.jpg": jpeg(640, 480, marker=0xC2),
        "jpeg-huffman-first.jpg": jpeg(8, 8, extra=b"\xff\xc4\x00\x03\x00"),
        "jpeg-fill-bytes.jpg": jpeg(8, 8, extra=b"\xff\xff\xff"),
        "jpeg-no-end.jpg": jpeg(8, 8)[:-2],
        "text.txt": b"not an image\n",
    }


def main():
    targets = {
        "compare_arrays": compare_arrays_seeds(),
        "compare_two": compare_two_seeds(),
        "print_file": print_file_seeds(),
        "encounter_fields": encounter_fields_seeds(),
        "image_header": image_header_seeds(),
    }
    for target, seeds in targets.items():
        directory = os.path.join(CORPUS, target)
        shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(directory)
        for name, data in seeds.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)
        print(f"{directory}: {len(seeds)} seeds", file=sys.stderr)


if __name__ == "__main__":
    main()
