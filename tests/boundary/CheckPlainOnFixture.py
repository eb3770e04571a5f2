#!/usr/bin/env python3
"""Runs scripts/check-plain.py over tests/fixtures/checkplain, a library built in batches of C++ and
of C files: it must name every file that compiles only in its batch and every header that does not
parse alone (one its own source includes first among them, where it declares a class ahead), and
none of the files and headers that compile on their own.

Usage: tests/boundary/CheckPlainOnFixture.py CHECK_PLAIN FIXTURE CMAKE C_COMPILER CXX_COMPILER
Exits 1, saying what differs, when the check names other files than those.
"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

# What the fixture's batches hide; the rest of its files compile on their own.
EXPECTED = {"NeedsBatch.cpp", "needs_batch.c", "Holder.h", "Ahead.h"}
NAMED = re.compile(r"^check-plain: does not compile on its own: (.+)$", re.MULTILINE)


def configure(cmake, fixture, tree, c_compiler, cxx_compiler):
    subprocess.run([cmake, "-S", fixture, "-B", tree, "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
                    f"-DCMAKE_C_COMPILER={c_compiler}", f"-DCMAKE_CXX_COMPILER={cxx_compiler}"],
                   check=True, stdout=subprocess.DEVNULL)


def main():
    check, fixture, cmake, c_compiler, cxx_compiler = sys.argv[1:6]
    with tempfile.TemporaryDirectory(prefix="checkplain-") as tree:
        configure(cmake, fixture, tree, c_compiler, cxx_compiler)
        run = subprocess.run([sys.executable, check, tree, "--jobs", "2"], capture_output=True, text=True)
    print(run.stdout + run.stderr)
    named = {str(Path(path).relative_to(Path(fixture).resolve())) for path in NAMED.findall(run.stderr)}
    faults = []
    if run.returncode != 1:
        faults.append(f"exit status {run.returncode}, not 1")
    faults += [f"not named: {name}" for name in sorted(EXPECTED - named)]
    faults += [f"named, but compiles on its own: {name}" for name in sorted(named - EXPECTED)]
    for fault in faults:
        print(f"CheckPlainOnFixture: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
