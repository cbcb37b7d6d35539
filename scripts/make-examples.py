#!/usr/bin/env python3
"""Writes the sample prints in examples/.

reference.json  ten elements inside an anchor triangle of about 450 units.
probe.json      the reference under a small affine transform (rotation, scale, shear, shift)
                with jitter of up to 0.4 units per coordinate, element 5 missing, one extra
                element, in shuffled order.
unrelated.json  an independent print of the same size.

Each names its synthetic photograph ("image": reference.png and so on), which the tool draws:
`trel-compare photo` (the first argument, or build/dev/tool/trel-compare) is run for each print.

Seeded, so a rerun writes the same files. Numbers are rounded to two decimals for reading.
"""
import json
import math
import os
import random
import subprocess
import sys

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")


def ellipse(cx, cy, first, second, degrees, value):
    """Element centred on (cx, cy): first axis of length `first` along `degrees`, second axis
    of length `second` across it."""
    ux, uy = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    h1, h2 = first / 2, second / 2
    return {
        "axis1": [[cx - ux * h1, cy - uy * h1], [cx + ux * h1, cy + uy * h1]],
        "axis2": [[cx + uy * h2, cy - ux * h2], [cx - uy * h2, cy + ux * h2]],
        "value": value,
    }


def random_print(rng, anchors, centres):
    elements = [
        ellipse(
            cx, cy, rng.uniform(14, 30), rng.uniform(6, 14), rng.uniform(0, 180), rng.uniform(0, 1)
        )
        for cx, cy in centres
    ]
    return {"anchors": anchors, "elements": elements}


def mapped(point, m, rng, jitter):
    x, y = point
    return [
        m[0] * x + m[1] * y + m[2] + rng.uniform(-jitter, jitter),
        m[3] * x + m[4] * y + m[5] + rng.uniform(-jitter, jitter),
    ]


def transformed(print_, m, rng, jitter):
    elements = [
        {
            "axis1": [mapped(p, m, rng, jitter) for p in e["axis1"]],
            "axis2": [mapped(p, m, rng, jitter) for p in e["axis2"]],
            "value": e["value"] + rng.uniform(-0.05, 0.05),
        }
        for e in print_["elements"]
    ]
    return {"anchors": [mapped(a, m, rng, jitter) for a in print_["anchors"]], "elements": elements}


def rounded(x):
    if isinstance(x, float):
        return round(x, 2)
    if isinstance(x, list):
        return [rounded(v) for v in x]
    if isinstance(x, dict):
        return {k: rounded(v) for k, v in x.items()}
    return x


def write(name, print_):
    print_ = rounded(print_)
    lines = [json.dumps(e) for e in print_["elements"]]
    image = os.path.splitext(name)[0] + ".png"
    text = (
        '{\n  "image": '
        + json.dumps(image)
        + ',\n  "anchors": '
        + json.dumps(print_["anchors"])
        + ',\n  "elements": [\n    '
        + ",\n    ".join(lines)
        + "\n  ]\n}\n"
    )
    with open(os.path.join(HERE, name), "w") as f:
        f.write(text)


def main():
    rng = random.Random(20240611)
    anchors = [[40.0, 40.0], [460.0, 60.0], [250.0, 450.0]]
    centres = [
        (110, 90),
        (200, 80),
        (310, 100),
        (400, 110),
        (150, 170),
        (260, 180),
        (360, 190),
        (200, 270),
        (300, 280),
        (250, 370),
    ]
    reference = random_print(rng, anchors, centres)

    angle, scale, shear = math.radians(4.0), 1.03, 0.01
    c, s = math.cos(angle) * scale, math.sin(angle) * scale
    m = (c, -s + shear, 12.0, s, c, -7.0)
    probe = transformed(reference, m, rng, 0.4)
    del probe["elements"][5]
    probe["elements"].append(
        transformed({"anchors": [], "elements": [ellipse(330, 360, 22, 9, 30, 0.5)]}, m, rng, 0.4)[
            "elements"
        ][0]
    )
    rng.shuffle(probe["elements"])

    unrelated_centres = [(rng.uniform(60, 440), rng.uniform(60, 400)) for _ in range(9)]
    unrelated = random_print(rng, [[30.0, 50.0], [470.0, 30.0], [260.0, 470.0]], unrelated_centres)

    names = ["reference.json", "probe.json", "unrelated.json"]
    for name, print_ in zip(names, [reference, probe, unrelated]):
        write(name, print_)

    tool = (
        sys.argv[1]
        if len(sys.argv) > 1
        else os.path.join(HERE, "..", "build", "dev", "tool", "trel-compare")
    )
    for seed, name in enumerate(names, start=1):
        subprocess.run([tool, "photo", os.path.join(HERE, name), "--seed", str(seed)], check=True)


if __name__ == "__main__":
    main()
