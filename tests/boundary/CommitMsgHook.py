#!/usr/bin/env python3
"""The commit-msg hook (scripts/hooks/commit-msg) on a table of messages: what it lets through and
what it refuses, with the reason it gives; then on commits made by git itself, where what lands is
what git makes of the message (its clean-up, its comment character, an amended commit's files)."""
import os
import subprocess
import sys
import tempfile
import unicodedata

HOOK = sys.argv[1]
MAX_SUBJECT = 72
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
    # a subject that only says "Merge" is judged as any other: a real merge is told by git's MERGE_HEAD
    ("Merge branch 'x' of a very long name that runs past the seventy-two columns\n", 30, True,
     "75 characters"),
    ("Subject\n\n# ------------------------ >8 ------------------------\ndiff --git a b\n", 7, True,
     "7 files change"),
]


# Commits made by git with the hook on: the steps before (each a list of files to write and add,
# or a git command), then the commit judged. What would land (made again without the hook where it
# refused) breaks the rule or not; the hook must refuse exactly those.
FIVE = [f"f{i}" for i in range(5)]
SIX = [f"f{i}" for i in range(6)]
OVER = "the subject of this commit runs on well past the seventy-two columns of the rule"
GIT_CASES = [
    # name, steps before, files of the commit, the commit's git arguments
    ("a subject given with -m that starts with '#' (git keeps it)", [], FIVE, ["-m", "#104: " + OVER]),
    ("a commit that is no merge, its subject beginning with 'Merge '", [], SIX, ["-m", "Merge " + OVER]),
    ("an amended commit that grows past four files", [["f0", "f1", "f2"], ["commit", "-m", "Three files"]],
     ["f3", "f4", "f5"], ["--amend", "--no-edit"]),
    ("a body of lines git takes for comments (core.commentChar ';')", [["config", "core.commentChar", ";"]],
     FIVE, ["--cleanup=strip", "-m", "Small subject", "-m", "; not kept by git"]),
    ("a body starting with '#' where git's comment character is ';'", [["config", "core.commentChar", ";"]],
     FIVE, ["--cleanup=strip", "-m", "Small subject", "-m", "# why: kept by git"]),
    ("72 characters, each an 'o' and its combining accent", [], ["f0"], ["-m", "o\u0301" * 72]),
    ("72 characters, each a precomposed 'ó'", [], ["f0"], ["-m", "\u00f3" * 72]),
    ("a message with CRLF line ends and a body", [], FIVE, ["-m", "Small subject\r\n\r\nWhy: one rule.\r\n"]),
    ("a real merge of a branch", [["checkout", "-q", "-b", "side"], SIX, ["commit", "-q", "-m", "Six files",
                                                                          "-m", "Why: a test."],
                                  ["checkout", "-q", "main"], ["g0"], ["commit", "-q", "-m", "One file"]],
     [], ["merge", "--no-ff", "side"]),
]


def git(repo, *args, check=True):
    env = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t", GIT_COMMITTER_NAME="t",
               GIT_COMMITTER_EMAIL="t@t", GIT_EDITOR="true", GIT_CONFIG_GLOBAL=os.devnull,
               GIT_CONFIG_NOSYSTEM="1")
    return subprocess.run(["git", "-C", repo, *args], capture_output=True, text=True, check=check, env=env)


def add_files(repo, names):
    for name in names:
        with open(os.path.join(repo, name), "a", encoding="utf-8") as f:
            f.write(name + "\n")
    if names:
        git(repo, "add", *names)


def run_commit(repo, files, args, verify):
    add_files(repo, files)
    command = args if args and args[0] == "merge" else ["commit", *args]
    return git(repo, *command, *([] if verify else ["--no-verify"]), check=False)


def breaks_the_rule(repo):
    # characters as a reader counts them: an accent joined to its letter is one
    message = git(repo, "log", "-1", "--format=%B").stdout.splitlines()
    subject = unicodedata.normalize("NFC", message[0]) if message else ""
    body = [line for line in message[1:] if line.strip()]
    parents = git(repo, "log", "-1", "--format=%P").stdout.split()
    if len(parents) > 1:
        return False  # a merge's files came with their own commits
    files = git(repo, "diff-tree", "--root", "--no-commit-id", "--name-only", "-r", "HEAD").stdout.split()
    return len(subject) > MAX_SUBJECT or (len(files) > 4 and not body)


def judge_git_case(name, before, files, args):
    with tempfile.TemporaryDirectory() as repo:
        git(repo, "init", "-q", "-b", "main")
        git(repo, "config", "core.hooksPath", os.path.dirname(os.path.abspath(HOOK)))
        git(repo, "commit", "-q", "--allow-empty", "--no-verify", "-m", "Start")
        for step in before:
            if step and os.sep not in step[0] and step[0] in ("commit", "config", "checkout"):
                git(repo, *step)
            else:
                add_files(repo, step)
        made = run_commit(repo, files, args, True)
        refused = made.returncode != 0
        if refused:
            run_commit(repo, [], args, False)  # what would have landed
        if refused == breaks_the_rule(repo):
            return 0
        print(f"FAIL git: {name}: the hook {'refused' if refused else 'let through'} "
              f"{git(repo, 'log', '-1', '--format=%B').stdout!r} "
              f"({len(git(repo, 'show', '--format=', '--name-only', 'HEAD').stdout.split())} files) "
              f"{made.stderr.strip()!r}")
        return 1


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
    git_failures = sum(judge_git_case(*case) for case in GIT_CASES)
    print(f"{len(GIT_CASES) - git_failures} of {len(GIT_CASES)} commits made by git judged as the rule says")
    return 1 if failures or git_failures else 0


if __name__ == "__main__":
    sys.exit(main())
