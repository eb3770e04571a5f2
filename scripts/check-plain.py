#!/usr/bin/env python3
"""Every source file compiles on its own.

A tree built in unity batches (-DQB_UNITY_BUILD=ON) compiles up to 32 files in one compiler run, so a
file that uses a class without including its header still builds when an earlier file of its batch
included it; the next build file by file (a newcomer's first) then stops there. This check takes
each batch of the tree's compile database apart and parses every file of it alone, with the batch's
own command and the tree's generated files (moc, text tables), without generating code.

Usage: scripts/check-plain.py BUILD_TREE [--jobs N] [--compiler CXX]
  BUILD_TREE  a unity tree configured with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON and built
  --jobs      parallel compiler runs (default: every core)
  --compiler  the compiler that parses (default: the tree's own)
Exit status: 0 when every file parses on its own, 1 when one does not (its errors are printed).
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

UNITY_SOURCE = re.compile(r"/Unity/unity_\d+_cxx\.cxx$")
INCLUDED = re.compile(r'^#include "(.+)"\s*$', re.MULTILINE)


def batch_files(unity_source):
    """The files a unity source compiles, in its order."""
    return INCLUDED.findall(Path(unity_source).read_text())


def alone_command(entry, source, compiler):
    """The batch's command for one of its files, parsing only (no object, no warnings)."""
    words = shlex.split(entry["command"])
    out = words.index("-o")
    del words[out:out + 2]
    words = [source if w == entry["file"] else w for w in words if w != "-c"]
    if words[0].endswith("ccache"):
        words = words[1:]
    if compiler:
        words[0] = compiler
    return words + ["-fsyntax-only", "-w"]


def parse_alone(job):
    directory, command, source = job
    run = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return source, run.returncode, run.stderr


def main():
    options = argparse.ArgumentParser(description="Every source file compiles on its own.")
    options.add_argument("tree")
    options.add_argument("--jobs", type=int, default=os.cpu_count())
    options.add_argument("--compiler", default="")
    args = options.parse_args()
    database = Path(args.tree) / "compile_commands.json"
    if not database.is_file():
        sys.exit(f"check-plain: no {database} (configure the tree with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)")
    jobs = []
    for entry in json.loads(database.read_text()):
        # A file outside the batches, and the first of each batch, were compiled alone by the build.
        if UNITY_SOURCE.search(entry["file"]):
            for source in batch_files(entry["file"])[1:]:
                jobs.append((entry["directory"], alone_command(entry, source, args.compiler), source))
    if not jobs:
        sys.exit(f"check-plain: {database} holds no unity batch (is the tree built with -DQB_UNITY_BUILD=ON?)")
    failed = []
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for source, status, errors in pool.map(parse_alone, jobs):
            if status != 0:
                failed.append(source)
                print(errors, file=sys.stderr)
    print(f"check-plain: {len(jobs) - len(failed)} of {len(jobs)} files compile on their own")
    for source in failed:
        print(f"check-plain: does not compile on its own: {source}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
