#!/usr/bin/env python3
"""Flags aggregate temporaries and capturing lambdas built inside a co_await.

g++ 12 destroys such a temporary twice (a double free for anything owning
memory). Build it into a named local first, then co_await with that name.
"""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
string_or_char = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'')
line_comment = re.compile(r'//[^\n]*')
block_comment = re.compile(r'/\*.*?\*/', re.S)
braced_temporary = re.compile(r'[A-Za-z_>]\s*\{')
# [&] captures nothing that is destroyed with the lambda.
capturing_lambda = re.compile(r'\[(?!&\])[^\]\s][^\]]*\]\s*(\(|\{|mutable)')

problems = []
for folder in ("src", "tests", "bench"):
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".cpp", ".hpp"):
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        code = block_comment.sub(lambda m: "\n" * m.group(0).count("\n"), text)
        code = line_comment.sub("", code)
        code = string_or_char.sub('""', code)
        for match in re.finditer(r'(?<!operator )\bco_await\b', code):
            end = code.find(";", match.end())
            statement = code[match.end():end if end >= 0 else len(code)]
            if braced_temporary.search(statement) or capturing_lambda.search(statement):
                line = code.count("\n", 0, match.start()) + 1
                problems.append(f"{path.relative_to(root)}:{line}: temporary built inside co_await")

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
