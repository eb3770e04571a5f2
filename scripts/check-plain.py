#!/usr/bin/env python3
"""Every source file and every header compiles on its own.

A tree built in unity batches (-DQB_UNITY_BUILD=ON) compiles up to 32 files in one compiler run, so a
file that uses a class without including its header still builds when an earlier file of its batch
included it; the next build file by file (a newcomer's first) then stops there. This check takes
each batch of the tree's compile database apart, C++ and C alike, and parses every file of it alone,
with the batch's own command and the tree's generated files (moc, text tables), without generating
code. The first file of a batch needs no parse of its own: nothing comes before it in the batch
(CMake's batch holds only its includes), so the build compiled it alone.

A header whose own source file (Name.cpp or Name.c beside Name.h) includes it before anything else
is proved by that file, compiled or parsed alone above: nothing comes before it there. Unless it
declares a class ahead: a template it instantiates over such a class (QPointer<Window>) is compiled
at the end of the file, after the file's later includes have completed the class. (A class another
header declares ahead, a Qt one say, is not looked for: such a header passes when its own source
includes the class later, though the next file to include it first would not compile.) Every other
header of the project is parsed alone, in a file that only includes it, with the command of the
target that owns it: the one that compiles its own source file, else one that compiles a file
including it (in its folder first: a test helper's header is its test programs'), else the target
that compiles C++ in its folder, else C. Headers in folders the tree compiles nothing of (test
fixtures, another tree's programs) and those outside the project are left out.

Usage: scripts/check-plain.py BUILD_TREE [--jobs N] [--compiler CXX]
  BUILD_TREE  a unity tree configured with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON and built
  --jobs      parallel compiler runs (default: every core)
  --compiler  the C++ compiler that parses (default: the tree's own; C keeps the tree's C compiler)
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

UNITY_SOURCE = re.compile(r"/Unity/unity_\d+_(?:cxx\.cxx|c\.c)$")
INCLUDED = re.compile(r'^#include "(.+)"\s*$', re.MULTILINE)
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s*([<"][^">]+[">])', re.MULTILINE)
CLASS_AHEAD = re.compile(r'\b(?:class|struct)\s+\w+\s*;')


def batch_files(unity_source):
    """The files a unity source compiles, in its order."""
    return INCLUDED.findall(Path(unity_source).read_text())


def is_c(entry):
    return entry["file"].endswith(".c")


def parse_command(entry, compiler):
    """The entry's command without its source, parsing only (no object, no warnings)."""
    words = shlex.split(entry["command"])
    out = words.index("-o")
    del words[out:out + 2]
    words = [w for w in words if w not in ("-c", entry["file"])]
    if words[0].endswith("ccache"):
        words = words[1:]
    if compiler and not is_c(entry):
        words[0] = compiler
    return words + ["-fsyntax-only", "-w"]


def source_dir(tree):
    """The project's source folder, as the tree's cache names it."""
    cache = (Path(tree) / "CMakeCache.txt").read_text()
    return Path(re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", cache, re.MULTILINE).group(1)).resolve()


def compiled_files(database):
    """(entry, source, first of a batch or alone) for every file the tree compiles."""
    for entry in database:
        if UNITY_SOURCE.search(entry["file"]):
            for position, source in enumerate(batch_files(entry["file"])):
                yield entry, source, position == 0
        else:
            yield entry, entry["file"], True


def project_sources(database, project, tree):
    """(entry, path) for every file of the project the tree compiles (its generated files left out)."""
    for entry, source, _ in compiled_files(database):
        path = Path(source).resolve()
        if project in path.parents and tree not in path.parents:
            yield entry, path


def quoted_includes(source, project):
    """The files a source includes in quotes: beside it, else from the project's top."""
    for name in QUOTED_INCLUDE.findall(source.read_text(errors="replace")):
        for base in (source.parent, project):
            if (base / name).is_file():
                yield (base / name).resolve()
                break


def proved_by_own_source(header, source, project):
    """True when the header's own source includes it first and the header declares no class ahead."""
    includes = ANY_INCLUDE.findall(source.read_text(errors="replace"))
    if not includes or not includes[0].startswith('"'):
        return False
    first = includes[0].strip('"')
    if all((base / first).resolve() != header for base in (source.parent, project)):
        return False
    return not CLASS_AHEAD.search(header.read_text(errors="replace"))


def header_owners(database, project, tree):
    """{header: entry of the target that owns it} for every header of the folders the tree compiles
    that its own source does not prove."""
    own_source, near, far, folder_entry = {}, {}, {}, {}
    for entry, path in project_sources(database, project, tree):
        own_source.setdefault(path.with_suffix(""), (entry, path))
        folder_entry.setdefault((path.parent, is_c(entry)), entry)
        for header in quoted_includes(path, project):
            (near if header.parent == path.parent else far).setdefault(header, entry)
    owners = {}
    for folder in sorted({folder for folder, _ in folder_entry}):
        for header in sorted(folder.glob("*.h")):
            own = own_source.get(header.with_suffix(""))
            if own and proved_by_own_source(header, own[1], project):
                continue
            # A header included by no file of the tree is taken for C++ where its folder has both.
            owners[header] = ((own and own[0]) or near.get(header) or far.get(header)
                              or folder_entry.get((folder, False)) or folder_entry[(folder, True)])
    return owners


def parse_jobs(database, project, tree, compiler):
    """(folder, command, text to parse or None, name) for each file to parse alone."""
    jobs = []
    for entry, source, compiled_alone in compiled_files(database):
        if not compiled_alone:
            jobs.append((entry["directory"], parse_command(entry, compiler) + [source], None, source))
    for header, entry in header_owners(database, project, tree).items():
        language = "c" if is_c(entry) else "c++"
        command = parse_command(entry, compiler) + ["-x", language, "-"]
        jobs.append((entry["directory"], command, f'#include "{header}"\n', str(header)))
    return jobs


def parse_alone(job):
    directory, command, text, name = job
    run = subprocess.run(command, cwd=directory, input=text, capture_output=True, text=True)
    return name, run.returncode, run.stderr


def main():
    options = argparse.ArgumentParser(description="Every source file and header compiles on its own.")
    options.add_argument("tree")
    options.add_argument("--jobs", type=int, default=os.cpu_count())
    options.add_argument("--compiler", default="")
    args = options.parse_args()
    tree = Path(args.tree).resolve()
    database = tree / "compile_commands.json"
    if not database.is_file():
        sys.exit(f"check-plain: no {database} (configure the tree with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)")
    entries = json.loads(database.read_text())
    if not any(UNITY_SOURCE.search(entry["file"]) for entry in entries):
        sys.exit(f"check-plain: {database} holds no unity batch (is the tree built with -DQB_UNITY_BUILD=ON?)")
    jobs = parse_jobs(entries, source_dir(tree), tree, args.compiler)
    failed = []
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for name, status, errors in pool.map(parse_alone, jobs):
            if status != 0:
                failed.append(name)
                print(errors, file=sys.stderr)
    print(f"check-plain: {len(jobs) - len(failed)} of {len(jobs)} files and headers compile on their own")
    for name in failed:
        print(f"check-plain: does not compile on its own: {name}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
