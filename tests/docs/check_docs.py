#!/usr/bin/env python3
"""Runs the examples of the documentation and checks its links, so that the pages cannot drift.

The pages are README.md, DEVELOPERS.md and docs/*.md. In them:

- A fenced block marked `console` is an example: each line that begins with "$ " is a command
  (a line ending in a backslash continues on the next), and the lines up to the next command
  are exactly what it writes: its standard output, then its standard error (spaces at the end
  of a line apart, which editors strip). An output line that is just "..." stands for any
  number of lines. Durations ("0.02 s") and rates ("26083 comparisons per second", "63689 per
  second") are compared as placeholders, since they are timings.
- A fenced block whose info string holds `file=NAME` (```java file=Example.java) is written to
  NAME before the page's later commands run.
- Any other block holding a line that begins with "$ " is refused, so that no example shown with
  its output escapes the run.

The commands of one page run in order in one bash, in a fresh folder of their own that holds a
copy of examples/ and a link build/ci to the build tree under test, as the pages name them;
trel-compare, java and javac are found on the PATH; without --java (a build without the JNI
library) the java and javac commands are skipped, and the run says so. Every relative link and picture of a page
must name a file of the repository, and a "#fragment" a heading of the page it points to.

Exit status 0 when every example gives its output and every link resolves, 1 otherwise.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

FENCE = re.compile(r"^(\s*)(`{3,})(.*)$")
# One placeholder for any number of seconds or of things per second.
TIMINGS = [
    (re.compile(r"\b\d+(?:\.\d+)? s\b"), "<seconds> s"),
    (re.compile(r"\b\d+(?:\.\d+)? ((?:\w+ )?per second)\b"), r"<rate> \1"),
]
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
HTML_LINK = re.compile(r"""<(?:img|a)\b[^>]*\b(?:src|href)="([^"]+)\"""")


def pages(source):
    found = [source / "README.md", source / "DEVELOPERS.md"]
    found += sorted((source / "docs").glob("*.md"))
    return [p for p in found if p.exists()]


def blocks(text):
    """Yields (info string, first line number, lines) of each fenced block of a page."""
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        indent, fence, info = m.group(1), m.group(2), m.group(3).strip()
        body = []
        j = i + 1
        while j < len(lines) and not lines[j].strip().startswith(fence):
            body.append(lines[j][len(indent) :] if lines[j].startswith(indent) else lines[j])
            j += 1
        yield info, i + 1, body
        i = j + 1


def prose(text, keep_code=False):
    """The page's lines without its fenced blocks and (unless kept) its inline code."""
    kept = []
    inside = None
    for line in text.split("\n"):
        m = FENCE.match(line)
        if m and (inside is None or m.group(2).startswith(inside)):
            inside = None if inside else m.group(2)
            kept.append("")
            continue
        kept.append("" if inside else line if keep_code else re.sub(r"`[^`]*`", "", line))
    return kept


def examples(info, body):
    """The (command, expected output lines) of a console block."""
    result = []
    i = 0
    while i < len(body):
        line = body[i]
        if not line.startswith("$ "):
            raise ValueError(f"output before the first command: {line!r}")
        command = [line[2:]]
        while command[-1].endswith("\\") and i + 1 < len(body):
            i += 1
            command.append(body[i])
        i += 1
        output = []
        while i < len(body) and not body[i].startswith("$ "):
            output.append(body[i])
            i += 1
        result.append(("\n".join(command), output))
    return result


def without_timings(text):
    for pattern, placeholder in TIMINGS:
        text = pattern.sub(placeholder, text)
    return text


def matches(expected_lines, actual):
    """True iff the actual output is the expected one, "..." lines standing for any lines."""
    pattern = ""
    for line in expected_lines:
        if line == "...":
            pattern += r"(?:[^\n]*\n)*?"
        else:
            pattern += re.escape(without_timings(line).rstrip()) + r"\n"
    actual = "".join(line.rstrip() + "\n" for line in actual.splitlines())
    return re.fullmatch(pattern, without_timings(actual)) is not None


def run_page(page, steps, args, folder):
    """Runs a page's steps in one bash; returns the failures as lines."""
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    shutil.copytree(args.source / "examples", folder / "examples", symlinks=True)
    (folder / "build").mkdir()
    os.symlink(args.build.resolve(), folder / "build" / "ci")

    java_prefix = " ".join(f"{k}={v}" for k, v in (e.split("=", 1) for e in args.java_env))
    script = []
    commands = []
    for step in steps:
        if step[0] == "file":
            _, name, content, where = step
            script.append(
                f"cat > {safe_file_name(name)} <<'TREL_DOCS_EOF'\n{content}\nTREL_DOCS_EOF"
            )
            continue
        _, command, expected, where = step
        if not args.java and re.match(r"(java|javac)\b", command):
            print(f"{where}: skipped, this build has no JNI library: {command}")
            continue
        index = len(commands)
        commands.append((command, expected, where))
        if java_prefix and re.match(r"(java|javac)\b", command):
            command = f"{java_prefix} {command}"
        # Standard output, then standard error; the status stays the next command's $?.
        script.append(
            f'{{ {command}\n}} >"$TREL_DOCS_OUT" 2>"$TREL_DOCS_ERR"; trel_status=$?\n'
            f'cat "$TREL_DOCS_OUT" "$TREL_DOCS_ERR"; printf \'\\036%d\\036\\n\' {index}\n'
            "(exit $trel_status)"
        )

    env = dict(os.environ)
    path = [str(Path(args.tool).resolve().parent)] + [str(Path(p).parent) for p in args.java]
    env["PATH"] = os.pathsep.join(path + [env.get("PATH", "")])
    env["LC_ALL"] = "C.UTF-8"
    env["TREL_DOCS_OUT"] = str(folder.resolve()) + ".out"
    env["TREL_DOCS_ERR"] = str(folder.resolve()) + ".err"
    done = subprocess.run(
        ["bash", "--noprofile", "--norc"],
        input="\n".join(script) + "\n",
        capture_output=True,
        text=True,
        cwd=folder,
        env=env,
        timeout=900,
    )
    parts = re.split(r"\x1e(\d+)\x1e\n", done.stdout)
    outputs = {int(parts[k]): parts[k - 1] for k in range(1, len(parts), 2)}
    failures = []
    for index, (command, expected, where) in enumerate(commands):
        actual = outputs.get(index)
        if actual is None:
            failures.append(f"{where}: `{command}` did not run")
        elif not matches(expected, actual):
            failures.append(
                f"{where}: `{command}` wrote\n{actual}--- where the page shows\n"
                + "\n".join(expected)
                + "\n---"
            )
    return failures, len(commands)


def safe_file_name(name):
    if not re.fullmatch(r"[\w./-]+", name):
        raise ValueError(f"file name {name!r}")
    return name


def slug(heading):
    text = re.sub(r"`([^`]*)`", r"\1", heading.strip().lower())
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(page):
    seen = {}
    result = set()
    for line in prose(page.read_text(encoding="utf-8"), keep_code=True):
        m = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if not m:
            continue
        base = slug(m.group(1))
        n = seen.get(base, 0)
        seen[base] = n + 1
        result.add(base if n == 0 else f"{base}-{n}")
    return result


def check_links(page, source):
    failures = []
    count = 0
    for number, line in enumerate(prose(page.read_text(encoding="utf-8")), 1):
        for target in LINK.findall(line) + HTML_LINK.findall(line):
            count += 1
            where = f"{page.relative_to(source)}:{number}"
            if re.match(r"[a-z]+:", target):
                continue  # another site: not fetched here, the machine may have no network
            path, _, fragment = target.partition("#")
            file = (page.parent / path).resolve() if path else page.resolve()
            if not file.exists() or source.resolve() not in [file, *file.parents]:
                failures.append(f"{where}: {target} names no file of the repository")
            elif fragment and file.suffix == ".md" and fragment not in anchors(file):
                failures.append(f"{where}: {target}: no heading #{fragment} in {file.name}")
    return failures, count


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source", type=Path, required=True, help="the repository")
    parser.add_argument("--build", type=Path, required=True, help="the build tree under test")
    parser.add_argument("--tool", required=True, help="the trel-compare program")
    parser.add_argument("--work", type=Path, required=True, help="a scratch folder")
    parser.add_argument("--java", action="append", default=[], help="java and javac")
    parser.add_argument(
        "--java-env",
        action="append",
        default=[],
        help="NAME=VALUE for the JVM (a sanitizer's runtime)",
    )
    parser.add_argument("--links-only", action="store_true")
    args = parser.parse_args()

    failures = []
    ran = links = 0
    for page in pages(args.source):
        name = page.relative_to(args.source)
        page_failures, page_links = check_links(page, args.source)
        failures += page_failures
        links += page_links
        steps = []
        for info, first, body in blocks(page.read_text(encoding="utf-8")):
            where = f"{name}:{first}"
            words = info.split()
            file = next((w[5:] for w in words if w.startswith("file=")), None)
            if file:
                steps.append(("file", file, "\n".join(body), where))
            elif words[:1] == ["console"]:
                try:
                    steps += [("run", c, o, where) for c, o in examples(info, body)]
                except ValueError as e:
                    failures.append(f"{where}: {e}")
            elif any(line.startswith("$ ") for line in body):
                failures.append(f"{where}: a block shows commands but is not marked console")
        if steps and not args.links_only:
            folder = args.work / str(name).replace("/", "_")
            page_failures, page_ran = run_page(page, steps, args, folder)
            failures += page_failures
            ran += page_ran
    for failure in failures:
        print(failure)
    print(f"{ran} documented commands run, {links} links checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
