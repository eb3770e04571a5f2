#!/usr/bin/env python3
"""The commit-msg hook (scripts/hooks/commit-msg) on a table of messages: what it lets through and
what it refuses, with the reason it gives."""
import subprocess
import sys
import tempfile

HOOK = sys.argv[1]
LONG = "x" * 73
CASES = [
    # message, files changed, refused?, words the refusal must hold
    ("Fix: the log lost its last line; it is written before the end\n", 2, False, ""),
    ("x" * 72 + "\n", 1, False, ""),
    (LONG + "\n", 1, True, "73 characters"),
    ("Small subject\n", 5, True, "5 files change"),
    ("Small subject\n\nWhy: the rule moved to one unit.\n", 9, False, ""),
    ("Small subject\n\n# a comment is not a body\n", 6, True, "6 files change"),
    ("Subject\nbody glued to the subject\n", 1, True, "blank line"),
    ("\n\nSubject after blank lines\n", 1, False, ""),
    ("Merge branch 'x' of a very long name that runs past the seventy-two columns\n", 30, False, ""),
    ("Subject\n\n# ------------------------ >8 ------------------------\ndiff --git a b\n", 7, True,
     "7 files change"),
]


def main():
    failures = 0
    for message, files, refused, words in CASES:
        with tempfile.NamedTemporaryFile("w", suffix=".msg", delete=False) as f:
            f.write(message)
        run = subprocess.run([HOOK, f.name, str(files)], capture_output=True, text=True)
        if (run.returncode != 0) != refused or words not in run.stderr:
            failures += 1
            print(f"FAIL {message!r} ({files} files): status {run.returncode}, said {run.stderr!r}")
    print(f"{len(CASES) - failures} of {len(CASES)} messages judged as the rule says")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
