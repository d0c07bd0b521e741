#!/usr/bin/env python3
"""Runs the command lines README.md and docs/*.md show, as they are written, and checks they do what the
text says.

Every command line of the documents is found (lines of ``` and ```sh blocks, and inline `code` that starts
with a program: ./play.sh, build/serpentine, tools/X.sh, python3, cmake ...). Each must match one rule
below: a rule runs the command and checks its result, or names where it is run instead (CI, the browser
test, the benchmarks) and why not here. A command no rule knows fails the check, so a new line in the
documents gets a rule with it. ```scenario blocks are run as scenario scripts saved at the root.

The commands run from a scratch folder that mirrors the repository (links to its folders; Resources/, docs/
and tools/ copied, since some commands write there or next to themselves) with HOME and XDG_DATA_HOME in the scratch folder, which
must be as empty afterwards as before: no example writes a player's save.

Usage: tools/check_docs.py [--full] [--list]   (after a build in build/)
  --full   also runs the slow lines as written (the level designer's 850 levels, some minutes; the test
           filters and ctest -R lines); without it the designer writes levels 1-40, compared the same
           way, and the test lines are only checked to name tests (the suite runs those)
  --list   prints each command line with its rule and runs nothing
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCS = ["README.md"] + sorted("docs/" + f for f in os.listdir(os.path.join(ROOT, "docs")) if f.endswith(".md"))

# A line or span is a command when it starts with one of these.
PROGRAM = re.compile(r"^(\./\S+|build/\S+|bench/\S+|tools/\S+\.(sh|py)\b|python3 |cmake |cd build|\.ci/run|"
                     r"taskset |sox |SERVE_ADDRESS=|hostname |adb )")
PLACEHOLDER = re.compile(r"\[|\.\.\.|\bFILE\b|\bDIR\b|\bSECONDS\b|\bOUT\b|\bW H\b|<|\*")


def commands():
    """(file, line number, text) of every command line and ('scenario', file, line, text) blocks."""
    found, scenarios = [], []
    for doc in DOCS:
        lines = open(os.path.join(ROOT, doc), encoding="utf-8").read().split("\n")
        block, info, start = None, "", 0
        for n, line in enumerate(lines, 1):
            if line.startswith("```"):
                if block is None:
                    block, info, start = [], line[3:].strip(), n
                else:
                    if info == "scenario":
                        scenarios.append((doc, start, "\n".join(block) + "\n"))
                    elif info in ("", "sh"):
                        for i, b in enumerate(block):
                            cmd = re.sub(r"\s+#.*$", "", b).strip()
                            if cmd and PROGRAM.match(cmd):
                                found.append((doc, start + 1 + i, cmd))
                    block = None
                continue
            if block is not None:
                block.append(line)
                continue
            for span in re.findall(r"`([^`]+)`", line):
                span = span.strip()
                # A bare mention of a program file (no arguments, not a shell script) is not a command.
                if PROGRAM.match(span) and (" " in span or span.endswith(".sh") or span in (".ci/run",)):
                    found.append((doc, n, span))
    return found, scenarios


def is_png(path):
    try:
        with open(path, "rb") as f:
            head = f.read(24)
        return head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24])[0] > 0
    except OSError:
        return False


class Run:
    def __init__(self, scratch, full):
        self.scratch, self.full = scratch, full
        self.env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="offscreen",
                        HOME=os.path.join(scratch, "home"), XDG_DATA_HOME=os.path.join(scratch, "home", "xdg"))
        self.env.pop("SERPENTINE_DATA_DIR", None)

    def sh(self, cmd, timeout=600, env=None):
        return subprocess.run(["bash", "-c", cmd], cwd=self.scratch, env=env or self.env, capture_output=True,
                              text=True, timeout=timeout)


def expect(cond, why):
    if not cond:
        raise AssertionError(why)


# ---------------------------------------------------------------- what each command must do

def exits(code, *fragments):
    def check(run, cmd):
        r = run.sh(cmd)
        out = r.stdout + r.stderr
        expect(r.returncode == code, f"exit {r.returncode}, expected {code}: {out[-600:]}")
        for f in fragments:
            expect(f in out, f"no '{f}' in its output: {out[-600:]}")
        return f"exit {code}"
    return check


def play_without_display(run, cmd):
    env = {k: v for k, v in run.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["PATH"] = run.env["PATH"]
    r = run.sh(cmd, env=env, timeout=30)
    expect(r.returncode == 1, f"exit {r.returncode}, expected 1")
    expect("no display found" in r.stderr and "nothing was installed or built" in r.stderr, r.stderr)
    return "no display: says so and exits 1 before installing or building"


def headless_screenshot(run, cmd):
    target = os.path.join(run.scratch, cmd.split("--screenshot")[1].split()[0])
    if os.path.exists(target):
        os.remove(target)
    exits(0)(run, cmd)
    expect(is_png(target), f"{target} is not a PNG")
    return "exit 0, PNG written"


def autoplay_all_cleared(run, cmd):
    r = run.sh(cmd)
    expect(r.returncode == 0, f"exit {r.returncode}: {r.stdout[-400:]}")
    m = re.search(r"^autoplay: (\d+) levels, (\d+) cleared, 0 stuck", r.stdout, re.M)
    expect(m and m.group(1) == m.group(2), f"not every level cleared: {r.stdout[-400:]}")
    expect("[info]" not in r.stderr, "info lines printed by default under --autoplay")
    return f"exit 0, {m.group(1)} levels cleared, no info lines"


# The suite runs every test itself; without --full these two only check that the line still names tests
# (a renamed test leaves a filter that matches nothing, and passes).
def gtest_runs_some(run, cmd):
    if not run.full:
        r = run.sh(cmd + " --gtest_list_tests")
        named = [l for l in r.stdout.splitlines() if l.startswith("  ")]
        expect(r.returncode == 0 and named, "the filter matches no test")
        return f"matches {len(named)} tests, which the suite runs"
    r = run.sh(cmd)
    expect(r.returncode == 0, f"exit {r.returncode}: {r.stdout[-600:]}")
    m = re.search(r"\[  PASSED  \] (\d+) test", r.stdout)
    expect(m and int(m.group(1)) > 0, "the filter matches no test")
    return f"{m.group(1)} tests passed"


def ctest_runs_some(run, cmd):
    if not run.full:
        r = run.sh(cmd.replace("ctest ", "ctest -N "))
        m = re.search(r"Total Tests: (\d+)", r.stdout)
        expect(r.returncode == 0 and m and int(m.group(1)) > 0, f"no tests match: {r.stdout[-300:]}")
        return f"matches {m.group(1)} tests, which the suite runs"
    r = run.sh(cmd)
    expect(r.returncode == 0, f"exit {r.returncode}: {r.stdout[-600:]}")
    m = re.search(r"100% tests passed, 0 tests failed out of (\d+)", r.stdout)
    expect(m and int(m.group(1)) > 0, f"no tests ran: {r.stdout[-300:]}")
    return f"{m.group(1)} tests passed"


def level_designer(run, cmd):
    # Seeded and reproducible: the levels it writes are the shipped ones, byte for byte.
    out = os.path.join(run.scratch, "Resources", "JsonLevels")
    if not run.full:
        cmd += " --levels 1-40"
    shutil.rmtree(out)
    os.makedirs(out)
    exits(0)(run, cmd)
    written = sorted(os.listdir(out))
    expect(len(written) == (850 if run.full else 40), f"{len(written)} files written")
    for name in written:
        with open(os.path.join(out, name), "rb") as a, open(os.path.join(ROOT, "Resources/JsonLevels", name), "rb") as b:
            expect(a.read() == b.read(), f"{name} differs from the shipped file")
    return f"{len(written)} levels written, identical to the shipped ones" + ("" if run.full else " (levels 1-40)")


def screenshots(run, cmd):
    shots = os.path.join(run.scratch, "docs", "screenshots")
    shutil.rmtree(shots, ignore_errors=True)
    exits(0)(run, cmd)
    for name in ("home", "level", "win", "large"):
        expect(is_png(os.path.join(shots, name + ".png")), f"{name}.png not written")
    return "four PNGs written"


def shell_syntax(run, cmd):
    word = next(w for w in cmd.split() if w.endswith(".sh"))
    script = os.path.join(ROOT, word[2:] if word.startswith("./") else word)
    r = subprocess.run(["bash", "-n", script], capture_output=True, text=True)
    expect(r.returncode == 0, r.stderr)
    return None


# (pattern, check or None, where it runs instead). A check returning None means: not run here, and why.
RULES = [
    (r"^\./play\.sh$", play_without_display, ""),
    (r"^\./play\.sh --headless", None, "installs packages and configures build/ without its tests; tried by "
                                          "hand in a fresh bookworm chroot (README)"),
    (r"^\./test\.sh$", None, ".ci/run runs it"),
    (r"^(taskset -c 0,1 )?\.ci/run$", None, "CI itself"),
    (r"^build/serpentine --headless --scenario tests/e2e/scenarios/\S+\.scenario$", exits(0), ""),
    (r"^build/serpentine --headless --autoplay --levels \S+ --seed \d+$", autoplay_all_cleared, ""),
    (r"^build/serpentine --headless --frames \d+ --screenshot \S+\.png$", headless_screenshot, ""),
    (r"^build/serpentine --scene DemoPath$", None, "opens a window; the DemoPath scene is played by "
                                                    "tests/e2e/scenarios/demo_path_drag.scenario"),
    (r"^build/serpentine(_tests)? .*(\[|FILE|level\.scenario)", None, "a form with placeholders"),
    (r"^build/serpentine_tests --gtest_filter=\S+$", gtest_runs_some, ""),
    (r"^cd build && ctest -R \S+$", ctest_runs_some, ""),
    (r"^cmake --preset (clang-asan|tsan)", None, ".ci/run builds and runs the sanitizer trees"),
    (r"^cmake --build build --target make_sounds && build/make_sounds Resources/Sounds$", exits(0), ""),
    (r"^sox Resources/Sounds/\S+\.ogg -n stat$", exits(0), ""),
    (r"^(taskset -c \S+ )?bench/report", None, "the benchmarks (minutes; run by hand, figures in the README)"),
    (r"^bench/board_instructions", None, "callgrind counts (minutes; docs/PERFORMANCE.md)"),
    (r"^python3 tools/level_designer\.py$", level_designer, ""),
    (r"^python3 tools/level_check\.py --binary build/serpentine", None,
     "CTest runs the same checks as levels.rules_and_curve and levels.autoplay.*"),
    (r"^tools/fuzz\.sh", None, ".ci/run runs tools/fuzz.sh 30"),
    (r"^tools/soak\.sh", None, "the soak run (about 30 minutes; docs/RELIABILITY.md)"),
    (r"^(\./)?tools/install-deps\.sh( --play| --web)?$", shell_syntax,
     "installs packages: ./test.sh and .ci/run run it; checked for shell syntax here"),
    (r"^(SERVE_ADDRESS=\S+ |taskset -c \S+ )?(\./)?tools/(build-web|serve-web|test-web)\.sh", shell_syntax,
     "the browser build, its server and its test: .ci/run runs tools/test-web.sh; checked for shell syntax here"),
    (r"^hostname -I$", exits(0), ""),
    (r"^adb reverse tcp:\d+ tcp:\d+$", None, "needs an Android phone on USB with debugging on"),
    (r"^tools/screenshots\.sh$", screenshots, ""),
    (r"^tools/check-format\.sh", shell_syntax, ".ci/run runs it first; checked for shell syntax here"),
    (r"^python3 tools/check_docs\.py$", None, "this check itself: CTest runs it as docs.command_lines"),
]


def rule_for(cmd):
    for pattern, check, why in RULES:
        if re.search(pattern, cmd):
            return check, why
    return "unknown", ""


def make_scratch():
    scratch = tempfile.mkdtemp(prefix="serpentine-docs-")
    for entry in os.listdir(ROOT):
        if entry in (".git",):
            continue
        src = os.path.join(ROOT, entry)
        if entry in ("Resources", "docs", "tools"):
            shutil.copytree(src, os.path.join(scratch, entry), symlinks=True)
        else:
            os.symlink(src, os.path.join(scratch, entry))
    os.makedirs(os.path.join(scratch, "home", "xdg"))
    return scratch


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--full", action="store_true")
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()
    found, scenarios = commands()
    failures, ran, elsewhere, syntax = [], 0, 0, 0
    scratch = None if args.list else make_scratch()
    run = None if args.list else Run(scratch, args.full)
    try:
        for doc, line, cmd in found:
            check, why = rule_for(cmd)
            where = f"{doc}:{line}: {cmd}"
            if check == "unknown":
                failures.append(f"{where}: no rule says how to run this command or where it runs")
                continue
            if args.list:
                print(f"{where}\n    {'runs here' if check not in (None, shell_syntax) else why or 'runs here'}")
                continue
            if check is None:
                print(f"elsewhere  {where}  ({why})")
                elsewhere += 1
                continue
            try:
                began = time.monotonic()
                result = check(run, cmd)
                if result:
                    print(f"ok         {where}  ({result}; {time.monotonic() - began:.1f} s)")
                    ran += 1
                else:
                    print(f"syntax ok  {where}  ({why})")
                    syntax += 1
            except (AssertionError, subprocess.TimeoutExpired) as e:
                failures.append(f"{where}: {e}")
        for doc, line, text in scenarios:
            where = f"{doc}:{line}: scenario block"
            if args.list:
                print(f"{where}\n    runs here, saved at the root")
                continue
            path = os.path.join(scratch, "example.scenario")
            with open(path, "w") as f:
                f.write(text)
            try:
                exits(0)(run, "build/serpentine --headless --scenario example.scenario")
                print(f"ok         {where}  (build/serpentine --headless --scenario FILE: exit 0)")
                ran += 1
            except (AssertionError, subprocess.TimeoutExpired) as e:
                failures.append(f"{where}: {e}")
        if not args.list:
            left = [os.path.join(d, f) for d, _, fs in os.walk(os.path.join(scratch, "home")) for f in fs]
            if left:
                failures.append(f"the examples wrote into the player's data folders: {left[:5]}")
    finally:
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)
    if args.list:
        for f in failures:
            print("FAILED     " + f)
        return 1 if failures else 0
    print(f"check_docs: {ran} command lines run and checked, {syntax} scripts checked for syntax only, "
          f"{elsewhere} run elsewhere, {len(failures)} failed")
    for f in failures:
        print("FAILED     " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
