#!/usr/bin/env python3
"""Finds file-local names that two test files of one folder share.

The sanitizer trees compile the files of a test program in batches (QB_UNITY_BUILD): the files of
a batch share one anonymous namespace. A name two files define there either fails to compile or,
worse, is silently taken from the other file (a constant a header also defines, an overload).
So a name a file keeps to itself (in its anonymous namespace, or static) must differ from every
such name of the other files of its folder and from the names the folder's headers define.

Usage: tests/boundary/CheckTestNames.py [TESTS_DIR]   (default: the tests/ folder above this one)
Prints each clash and exits 1 when there is one.
"""
import os
import re
import sys
from collections import defaultdict

KEYWORDS = {'const', 'constexpr', 'static', 'inline', 'struct', 'class', 'enum', 'union', 'using',
            'typename', 'template', 'unsigned', 'signed', 'long', 'short', 'int', 'char', 'bool',
            'void', 'double', 'float', 'auto', 'operator', 'override', 'noexcept', 'final', 'extern',
            'thread_local', 'volatile', 'mutable', 'virtual', 'explicit', 'friend', 'typedef'}


# GoogleTest's printer hook: each file overloads it for its own parameter type, found by argument.
OVERLOADS_BY_TYPE = {'PrintTo'}


def strip(text):
    """The text without comments (their line breaks stay), preprocessor lines, and string and
    character literals (kept as empty quotes)."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|R"(?P<d>[^(\s]*)\(.*?\)(?P=d)"|"(?:\\.|[^"\\\n])*"|'
                         r"'(?:\\.|[^'\\\n])*'", re.S)

    def keep(m):
        s = m.group(0)
        quotes = '' if s.startswith(('//', '/*')) else '""'
        return quotes + '\n' * s.count('\n')
    text = pattern.sub(keep, text)
    return re.sub(r'^[ \t]*#.*(?:\\\n.*)*$', '', text, flags=re.M)  # preprocessor lines


def declared_name(statement):
    """The name a namespace-scope declaration introduces, or None."""
    s = ' '.join(statement.split())
    if not s:
        return None
    m = re.match(r'(?:template\s*<.*?>\s*)?(?:struct|class|enum(?:\s+class)?|union)\s+(?:\[\[.*?\]\]\s*)?(\w+)', s)
    if m:
        return m.group(1)
    m = re.match(r'using\s+(\w+)\s*=', s)
    if m:
        return m.group(1)
    if re.match(r'(using|typedef|namespace|static_assert|extern\s+"")\b', s):
        return None
    # up to the first '(' or '=' or '{' or '[' outside angle brackets
    depth = 0
    for i, c in enumerate(s):
        if c == '<':
            depth += 1
        elif c == '>':
            depth = max(0, depth - 1)
        elif depth == 0 and c in '(={[;':
            head = s[:i]
            break
    else:
        head = s
    words = re.findall(r'[A-Za-z_]\w*', head)
    if not words:
        return None
    name = words[-1]
    if name in KEYWORDS or re.fullmatch(r'[A-Z][A-Z0-9_]+', name):  # a macro: TEST(...), Q_OBJECT
        return None
    if 'operator' in words:
        return None
    return name


def local_names(path, headers=False):
    """Names at namespace scope: for a source file those of its anonymous namespaces and its static
    ones; for a header, those of every namespace."""
    text = strip(open(path, encoding='utf-8', errors='replace').read())
    names = set()
    stack = []          # 'anon', 'named' or 'block' per open brace
    statement = ''
    for c in text:
        in_namespace = all(k != 'block' for k in stack)
        local_here = headers or 'anon' in stack
        if c == '{':
            if in_namespace:
                head = statement.strip()
                m = re.search(r'(?:^|\s)namespace(\s+[\w:]+)?\s*$', head)
                if m:
                    stack.append('named' if m.group(1) else 'anon')
                else:
                    name = declared_name(head)
                    if name and (local_here or re.match(r'static\b', head)):
                        names.add(name)
                    stack.append('block')
                statement = ''
            else:
                stack.append('block')
        elif c == '}':
            if stack:
                stack.pop()
            if all(k != 'block' for k in stack):
                statement = ''
        elif c == ';':
            if in_namespace:
                name = declared_name(statement)
                if name and (local_here or re.match(r'\s*static\b', statement)):
                    names.add(name)
                statement = ''
        elif in_namespace:
            statement += c
    return names


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), '..'))
    clashes = 0
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(f for f in subfolders if f != 'fixtures')  # test data, not programs
        sources = sorted(f for f in files if f.endswith('.cpp'))
        if len(sources) < 2:
            continue
        owners = defaultdict(list)
        for f in sources:
            for name in local_names(os.path.join(folder, f)):
                owners[name].append(f)
        for f in sorted(f for f in files if f.endswith('.h')):
            for name in local_names(os.path.join(folder, f), headers=True):
                if name in owners:
                    owners[name].append(f)
        for name, where in sorted(owners.items()):
            if len(where) > 1 and name not in OVERLOADS_BY_TYPE:
                clashes += 1
                print(f'{os.path.relpath(folder, root)}: {name} in {", ".join(where)}')
    return 1 if clashes else 0


if __name__ == '__main__':
    sys.exit(main())
