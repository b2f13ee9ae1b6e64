#!/usr/bin/python3
"""CPU per frame and launch time of the real app in a window.

Runs build/app/tonvale under X (Xvfb when DISPLAY is unset) with a script and reads the
process's CPU time (user + system, every thread: the audio thread and the GL rasteriser's
threads count too) from /proc/PID/stat at two marker lines the script prints, so start-up is
not part of the span. The X server's CPU over the span is given beside it where its process
can be found (the display's lock file names it): putting frames on screen costs it too.

  idle        the instrument on screen, nothing touched, N frames
  glissando   two fingers sliding across the natural bars in opposite directions, N frames
  launch      process start until the first frame is presented (cold and warm picture cache)

GL runs on Mesa's software rasteriser (LIBGL_ALWAYS_SOFTWARE=1), the machine without a GPU the
figures are about. Each configuration (render driver x window size) runs R times, runs of the configurations
alternated; the figure is the median with the spread (min..max). CPU is process CPU time per
frame; the frame rate is the loop's frames per second of wall time over the span.

  app_frames.py [--runs R] [--frames N] [--cpus 0,1] [--drivers opengl,software]
                [--sizes 1280x720,1920x1080] [--app [NAME=]build/app/tonvale ...]

Several --app options compare builds (say, before=OLD/app/tonvale after=build/app/tonvale):
each run goes through every app in turn, so that the machine's load changes fall on all alike.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TICK = os.sysconf("SC_CLK_TCK")
MARK = "MarimbaCanvas"  # dumped as the span's start and end markers


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # After the command name: state is field 3, utime 14 and stime 15 (1-based).
    return (int(fields[11]) + int(fields[12])) / TICK


def x_server_pid():
    """The local X server's process for $DISPLAY, or None."""
    display = os.environ.get("DISPLAY", "")
    number = display.rpartition(":")[2].split(".")[0]
    if not display.startswith(":") or not number.isdigit():
        return None
    try:
        with open(f"/tmp/.X{number}-lock") as f:
            pid = int(f.read().strip())
        cpu_seconds(pid)
        return pid
    except (OSError, ValueError):
        return None


def layout(width, height):
    aspect = width / height
    left = -640.0 * aspect

    def natural_x(h):
        return left + 65.0 * h + 60.0

    return natural_x


def set_up():
    # The welcome card goes away, and the spans start once the instrument has loaded: its bars
    # arrive over about 220 frames (bench/keyboard's LoadingFrame counts them), and a span that
    # overlapped them would count the sample loader's work as drawing.
    return "frames 60\ntap UICanvas/PanelTrain/Card/ButtonOk\nframes 200\n"


def idle_script(frames):
    return set_up() + f"dump {MARK}\nframes {frames}\ndump {MARK}\nquit\n"


def glissando_script(frames, width, height):
    x = layout(width, height)
    y = -300
    lo, hi = x(0), x(24)
    s = [set_up(), f"press {lo} {y}\npress2 {hi} {y}\nframes 1\ndump {MARK}\n"]
    # One bar every five frames, back and forth.
    step = 13.0
    a, b, d = lo, hi, 1.0
    for _ in range(frames):
        a += step * d
        b -= step * d
        if a >= hi or a <= lo:
            d = -d
        s.append(f"move {a:.1f} {y}\nmove2 {b:.1f} {y}\nframes 1\n")
    s.append(f"dump {MARK}\nrelease\nrelease2\nquit\n")
    return "".join(s)


def first_frame_script():
    return f"frames 1\ndump {MARK}\nquit\n"


def environment(driver, data, cache):
    env = dict(os.environ)
    env.update({
        "SDL_RENDER_DRIVER": driver,
        "SDL_VIDEODRIVER": "x11",
        "SDL_AUDIODRIVER": "dummy",
        "TONVALE_DATA_DIR": data,
        "TONVALE_CACHE_DIR": cache,
        "LIBGL_ALWAYS_SOFTWARE": "1",
    })
    return env


def run_app(args, app, script_text, driver, size, cache, markers):
    """Runs one script; returns (times of the marker lines, CPU at them, the X server's CPU at
    them (empty when unknown), rusage)."""
    work = tempfile.mkdtemp(prefix="tonvale-bench-")
    try:
        script = os.path.join(work, "run.txt")
        with open(script, "w") as f:
            f.write(script_text)
        cmd = []
        if args.cpus:
            cmd += ["taskset", "-c", args.cpus]
        cmd += [app, "--size", size, "--script", script]
        data = os.path.join(work, "data")
        os.mkdir(data)
        start = time.monotonic()
        p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             env=environment(driver, data, cache))
        times, cpus, server = [], [], []
        xpid = x_server_pid()
        for line in p.stdout:
            if line.startswith(MARK) or line.startswith(f"{MARK} "):
                cpus.append(cpu_seconds(p.pid))
                if xpid:
                    server.append(cpu_seconds(xpid))
                times.append(time.monotonic() - start)
                if len(times) == markers:
                    break
        for _ in p.stdout:
            pass
        _, status, usage = os.wait4(p.pid, 0)
        err = p.stderr.read()
        p.returncode = os.waitstatus_to_exitcode(status)
        if p.returncode != 0 or len(times) < markers:
            sys.exit(f"tonvale failed ({p.returncode}) with {driver} {size}:\n{err}")
        return times, cpus, server, usage
    finally:
        shutil.rmtree(work, ignore_errors=True)


def summary(values, unit, scale=1.0, digits=1):
    v = sorted(x * scale for x in values)
    return (f"{statistics.median(v):.{digits}f} {unit} "
            f"({v[0]:.{digits}f}..{v[-1]:.{digits}f})")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--app", action="append", default=[])
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--frames", type=int, default=300)
    ap.add_argument("--cpus", default="")
    ap.add_argument("--drivers", default="opengl,software")
    ap.add_argument("--sizes", default="1280x720,1920x1080")
    ap.add_argument("--only", default="idle,glissando,launch")
    args = ap.parse_args()
    apps = []
    for a in args.app or [os.path.join(TOP, "build", "app", "tonvale")]:
        name, _, path = a.rpartition("=")
        apps.append((name or (path if len(args.app) > 1 else ""), path, len(apps)))
    configs = [(app, d, s) for d in args.drivers.split(",") for s in args.sizes.split(",")
               for app in apps]
    only = args.only.split(",")
    results = {}

    cache_root = tempfile.mkdtemp(prefix="tonvale-bench-cache-")
    try:
        for r in range(args.runs):
            for (label, app, n), driver, size in configs:
                w, h = (int(v) for v in size.split("x"))
                key = (label, driver, size)
                res = results.setdefault(key, {})
                for name in only:
                    if name == "launch":
                        cold = os.path.join(cache_root, f"cold-{n}-{driver}-{size}-{r}")
                        t, _, _, u = run_app(args, app, first_frame_script(), driver, size, cold,
                                             1)
                        res.setdefault("cold", []).append(t[0])
                        res.setdefault("cold_rss", []).append(u.ru_maxrss / 1024.0)
                        t, _, _, u = run_app(args, app, first_frame_script(), driver, size, cold,
                                             1)
                        res.setdefault("warm", []).append(t[0])
                        res.setdefault("warm_rss", []).append(u.ru_maxrss / 1024.0)
                        continue
                    text = (idle_script(args.frames) if name == "idle"
                            else glissando_script(args.frames, w, h))
                    warm = os.path.join(cache_root, f"warm-{n}-{driver}-{size}")
                    t, c, x, _ = run_app(args, app, text, driver, size, warm, 2)
                    span = t[1] - t[0]
                    res.setdefault(name + "_cpu", []).append((c[1] - c[0]) / args.frames)
                    if x:
                        res.setdefault(name + "_x", []).append((x[1] - x[0]) / args.frames)
                    res.setdefault(name + "_core", []).append((c[1] - c[0]) / span)
                    res.setdefault(name + "_fps", []).append(args.frames / span)
    finally:
        shutil.rmtree(cache_root, ignore_errors=True)

    cpus = f", cpus {args.cpus}" if args.cpus else ""
    print(f"tonvale in a window: {args.runs} runs, {args.frames} frames per span{cpus}; "
          "median (min..max)")
    for (label, driver, size), res in results.items():
        print(f"{driver:9} {size:>9}" + (f"  {label}" if label else ""))
        for name in ("idle", "glissando"):
            if name + "_cpu" in res:
                server = (f", X server {summary(res[name + '_x'], 'ms', 1000.0, 2)}"
                          if name + "_x" in res else "")
                print(f"  {name:10} CPU per frame {summary(res[name + '_cpu'], 'ms', 1000.0, 2)}"
                      f", {summary(res[name + '_core'], '% of a core', 100.0)}"
                      f", {summary(res[name + '_fps'], 'fps')}{server}")
        if "cold" in res:
            print(f"  launch     to first frame cold {summary(res['cold'], 's', 1, 2)}"
                  f" peak {summary(res['cold_rss'], 'MiB', 1, 0)};"
                  f" warm {summary(res['warm'], 's', 1, 2)}"
                  f" peak {summary(res['warm_rss'], 'MiB', 1, 0)}")


if __name__ == "__main__":
    if not os.environ.get("DISPLAY"):
        # A private X server for the run, as the windowed tests use.
        sys.exit(subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24",
                                  sys.executable] + sys.argv))
    main()
