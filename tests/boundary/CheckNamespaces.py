#!/usr/bin/env python3
"""Finds namespaces that do not follow their top folder.

A named namespace a source file opens (`namespace X {`, `namespace X::Y {`) is its top folder's
(`engine::` for engine/...) or one nested in it (`platform::zip`, `shell::settingspage`), so that a
name, a grep or a stack trace points into the folder that holds the code. Allowed besides: the global
namespace (the classes with the program's C/I names), anonymous namespaces, aliases
(`namespace fs = std::filesystem`), and a block of another namespace that only declares its classes
ahead (`namespace platform { class ArchiveObject; }`), which defines nothing there. tests/ is left
out: its shared helpers live in `testsupport::`, a folder's own in a namespace of its own
(`ziptest::`, `windowtest::`), and a GoogleTest printer goes in its value's namespace.

Usage: tests/boundary/CheckNamespaces.py [SOURCE_DIR]   (default: the tree above tests/)
Prints each offence as `path:line: namespace X in folder F` and exits 1 when there is one.
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from CheckTestNames import strip  # noqa: E402  (comments, strings and preprocessor lines out)

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.c')
LEFT_OUT = {'tests'}

AHEAD = re.compile(r'(?:template\s*<[^;{}]*>\s*)?(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+\w+'
                   r'(?:\s*:\s*[\w:\s]+)?')


def offences(path, folder):
    """(line, namespace) for each namespace block of the file outside `folder`'s that defines
    something in it."""
    text = strip(open(path, encoding='utf-8', errors='replace').read())
    found = []
    # One entry per open brace: ['named', path, line, defines], ['open'] (an anonymous namespace or
    # an extern "C" block: its statements count for the named namespace around it) or ['block'].
    stack = []
    statement = ''
    line = 1

    def namespace_around():
        for entry in reversed(stack):
            if entry[0] == 'named':
                return entry
            if entry[0] == 'block':
                return None
        return None

    def defines_in_namespace():
        entry = namespace_around()
        if entry is not None:
            entry[3] = True

    for c in text:
        if c == '\n':
            line += 1
        at_namespace_scope = all(entry[0] != 'block' for entry in stack)
        if c == '{':
            head = ' '.join(statement.split())
            m = re.search(r'(?:^|[\s;])(?:inline\s+)?namespace(?:\s+([\w:]+))?\s*$', head)
            if at_namespace_scope and m and m.group(1):
                around = namespace_around()
                name = m.group(1) if around is None else around[1] + '::' + m.group(1)
                stack.append(['named', name, line, False])
            elif at_namespace_scope and (m or re.fullmatch(r'extern\s*""', head)):
                stack.append(['open'])
            else:
                if at_namespace_scope:
                    defines_in_namespace()
                stack.append(['block'])
            statement = ''
        elif c == '}':
            if stack:
                entry = stack.pop()
                if entry[0] == 'named' and entry[3] and entry[1] != folder and not entry[1].startswith(folder + '::'):
                    found.append((entry[2], entry[1]))
            statement = ''
        elif c == ';':
            head = ' '.join(statement.split())
            if at_namespace_scope and head and not AHEAD.fullmatch(head):
                defines_in_namespace()
            statement = ''
        else:
            statement += c
    return sorted(found)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
    count = 0
    checked = 0
    for top in sorted(os.listdir(root)):
        if top.startswith('.') or top.startswith('build') or top in LEFT_OUT or not os.path.isdir(os.path.join(root, top)):
            continue
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for f in sorted(files):
                if not f.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, f)
                checked += 1
                for line, name in offences(path, top):
                    count += 1
                    print(f'{os.path.relpath(path, root)}:{line}: namespace {name} in folder {top}/')
    if count:
        print(f'{count} namespace(s) outside their top folder\'s: put the code in its folder\'s namespace '
              f'or one nested in it (docs/DEVELOPING.md)')
        return 1
    print(f'namespaces follow their folders: {checked} files checked')
    return 0


if __name__ == '__main__':
    sys.exit(main())
