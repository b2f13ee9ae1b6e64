"""Whole-process timing shared by the benchmarks that race a command against a peer."""

import os
import statistics
import time


def run_once(argv):
    """Wall milliseconds from spawn to exit of argv, its standard streams on /dev/null."""
    devnull = os.open(os.devnull, os.O_RDWR)
    try:
        actions = [
            (os.POSIX_SPAWN_DUP2, devnull, 0),
            (os.POSIX_SPAWN_DUP2, devnull, 1),
            (os.POSIX_SPAWN_DUP2, devnull, 2),
        ]
        start = time.perf_counter_ns()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter_ns() - start
    finally:
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("failed: " + " ".join(argv))
    return elapsed / 1e6  # ms


def describe(times):
    """(median, 10th percentile, 90th percentile, min, max)."""
    times = sorted(times)
    deciles = statistics.quantiles(times, n=10)
    return (statistics.median(times), deciles[0], deciles[-1], times[0], times[-1])
