#!/usr/bin/env python3
"""Figures of the game as a player runs it, measured from outside the process (bench/report prints them).

  player_figures.py window BINARY WIDTH HEIGHT [SECONDS]   (under a display: bench/report uses xvfb-run)
      The real game in a window of that size, a returning player on level 850 (the largest board):
      exec to the first frame shown, CPU on the home screen and on level 850 standing (R starts it),
      each over SECONDS (default 20), and the process's peak RSS.
  player_figures.py headless BINARY
      Exec to exit of `--headless --frames 1`.
  player_figures.py autoplay BINARY STEP
      Wall time of `--headless --autoplay --levels 1-850` at STEP game seconds per frame.

Each prints "name value unit" lines. Memory is in MB (10^6 bytes); /proc reports kB of 1024 bytes.
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

LEVEL = 850


def data_dir(level):
    d = tempfile.mkdtemp(prefix="serpentine-figures-")
    with open(os.path.join(d, "store.txt"), "w") as f:
        f.write("serpentine-store 1\nCurrentLevel=%d\nHasPlayedBefore=1\n" % level)
    return d


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime (fields 14 and 15 of the whole line)


def peak_rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024 / 1e6
    return float("nan")


def cpu_share(pid, seconds):
    tck = os.sysconf("SC_CLK_TCK")
    a = cpu_ticks(pid)
    time.sleep(seconds)
    b = cpu_ticks(pid)
    return (b - a) / (seconds * tck) * 100


def press(key):
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class", "serpentine", "windowfocus", "--sync",
                    "key", key], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)


def window(binary, width, height, seconds):
    d = data_dir(LEVEL)
    start = time.perf_counter()
    proc = subprocess.Popen([binary, "--width", str(width), "--height", str(height), "--data-dir", d],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    shown = threading.Event()
    first = [float("nan")]

    def read():
        for line in proc.stderr:
            if not shown.is_set() and "First frame shown" in line:
                first[0] = time.perf_counter() - start
                shown.set()
    threading.Thread(target=read, daemon=True).start()
    try:
        shown.wait(30)
        print("first_frame %.4f s" % first[0])
        time.sleep(5)  # the loading screen (at least 1.5 s), then the home screen settles
        print("home_cpu %.2f %%" % cpu_share(proc.pid, seconds))
        press("r")
        time.sleep(4)  # the board is built and framed
        print("board_cpu %.2f %%" % cpu_share(proc.pid, seconds))
        print("peak_rss %.1f MB" % peak_rss_mb(proc.pid))
    finally:
        proc.terminate()
        proc.wait(10)


def headless(binary):
    d = data_dir(1)
    start = time.perf_counter()
    subprocess.run([binary, "--headless", "--frames", "1", "--data-dir", d], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    print("headless_frames_1 %.4f s" % (time.perf_counter() - start))


def autoplay(binary, step):
    d = data_dir(1)
    start = time.perf_counter()
    subprocess.run([binary, "--headless", "--autoplay", "--levels", "1-850", "--autoplay-step", step, "--data-dir", d],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    print("autoplay_1_850 %.2f s" % (time.perf_counter() - start))


def main(argv):
    if len(argv) >= 5 and argv[1] == "window":
        window(argv[2], int(argv[3]), int(argv[4]), float(argv[5]) if len(argv) > 5 else 20.0)
    elif len(argv) == 3 and argv[1] == "headless":
        headless(argv[2])
    elif len(argv) == 4 and argv[1] == "autoplay":
        autoplay(argv[2], argv[3])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
