#!/usr/bin/python3
"""Peak resident memory of the app, headless and in a window, for one or more builds.

Each run is a fresh tonvale-app process whose peak RSS is the kernel's (getrusage's ru_maxrss
through wait4, the figure /usr/bin/time -f %M prints):

  headless          --headless, the script `frames 120` then `quit`: the marimba loaded
                    (one bar a frame), nothing else touched
  headless+catalog  the same, then the catalogue opened (the packaged one, read from the
                    assets through file://): what going online first costs
  window/DRIVER     in a 1280x720 window under X (Xvfb when DISPLAY is unset), the same
                    `frames 120`, for each render driver (GL on Mesa's software rasteriser,
                    and SDL's software renderer)

Runs alternate between the builds and the configurations (every build's run r of every
configuration before any run r+1), so that the machine's load changes fall on all alike; the
figure is the median with the spread (min..max) over the runs.

  peak_rss.py [--runs 7] [--cpus 0-2] [--assets build/assets] [--drivers opengl,software]
              [--only headless,headless+catalog,window] --app before=OLD/tonvale-app
              --app after=build/app/tonvale-app

--assets is given to every build (TONVALE_ASSETS_DIR), so that a copied build reads the same
sample banks and pictures as the one built here.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

MARIMBA = "frames 120\nquit\n"
CATALOG = ("frames 60\ntap UICanvas/PanelTrain/Card/ButtonOk\nframes 60\n"
           "tap UICanvas/ButtonWorld\nwait-network\n"
           "expect WorldCanvas/PanelGeneral active false\nquit\n")


def peak_mib(args, app, script_text, window_driver=None):
    work = tempfile.mkdtemp(prefix="tonvale-rss-")
    try:
        script = os.path.join(work, "run.txt")
        with open(script, "w") as f:
            f.write(script_text)
        data = os.path.join(work, "data")
        os.mkdir(data)
        # The audio driver is the environment's, as for the app's users (none set: SDL's own
        # choice, which falls back to no output on a machine without a sound server).
        env = dict(os.environ, TONVALE_DATA_DIR=data,
                   TONVALE_CACHE_DIR=os.path.join(work, "cache"), TONVALE_SERVICE_URL="")
        if args.assets:
            env["TONVALE_ASSETS_DIR"] = args.assets
        cmd = ["taskset", "-c", args.cpus] if args.cpus else []
        cmd.append(app)
        if window_driver:
            env.update(SDL_RENDER_DRIVER=window_driver, SDL_VIDEODRIVER="x11",
                       LIBGL_ALWAYS_SOFTWARE="1")
            cmd += ["--size", "1280x720"]
        else:
            cmd.append("--headless")
        cmd += ["--script", script]
        # taskset execs the app in its own process: the rusage is the app's.
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        err = p.stderr.read().decode(errors="replace")
        _, status, usage = os.wait4(p.pid, 0)
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            sys.exit(f"{app} failed ({code}):\n{err}")
        return usage.ru_maxrss / 1024.0
    finally:
        shutil.rmtree(work, ignore_errors=True)


def summary(values):
    v = sorted(values)
    return f"{statistics.median(v):6.1f} MiB ({v[0]:.1f}..{v[-1]:.1f})"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--app", action="append", default=[], help="NAME=PATH of a tonvale-app")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--cpus", default="")
    ap.add_argument("--assets", default=os.path.join(TOP, "build", "assets"))
    ap.add_argument("--drivers", default="opengl,software")
    ap.add_argument("--only", default="headless,headless+catalog,window")
    args = ap.parse_args()
    apps = []
    for a in args.app or ["after=" + os.path.join(TOP, "build", "app", "tonvale-app")]:
        name, _, path = a.rpartition("=")
        apps.append((name or path, os.path.abspath(path)))
    only = args.only.split(",")
    if "window" in only and not os.environ.get("DISPLAY"):
        # A private X server for the run, as the windowed tests use.
        sys.exit(subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24",
                                  sys.executable] + sys.argv))
    configs = []
    if "headless" in only:
        configs.append(("headless", MARIMBA, None))
    if "headless+catalog" in only:
        configs.append(("headless+catalog", CATALOG, None))
    if "window" in only:
        configs += [(f"window/{d}", MARIMBA, d) for d in args.drivers.split(",")]

    results = {}
    for _ in range(args.runs):
        for config, script, driver in configs:
            for name, path in apps:
                results.setdefault((config, name), []).append(peak_mib(args, path, script, driver))

    cpus = f", cpus {args.cpus}" if args.cpus else ""
    print(f"peak RSS of tonvale-app: {args.runs} runs each, alternated{cpus}; median (min..max)")
    width = max(len(n) for n, _ in apps)
    for config, _, _ in configs:
        print(config)
        for name, _ in apps:
            print(f"  {name:{width}}  {summary(results[(config, name)])}")


if __name__ == "__main__":
    main()
