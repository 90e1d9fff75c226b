#!/usr/bin/env python3
"""Fails on a co_await whose statement builds a temporary or holds a ?: inside its argument lists.

GCC 12 destroys such temporaries twice (or not at all) when the coroutine resumes, which shows up
as crashes and heap corruption far from the cause. Hoist each such argument into a named local.

    check_coawait.py [DIR_OR_FILE...]     (default: the src/ folder next to this script)

Prints FILE:LINE: reason for each finding and exits 1 when there is any, 2 on a path that does
not exist. Comments, preprocessor lines and the insides of literals are not looked at
(cpp_text.blank).

What counts, inside the argument lists of the statement that holds the co_await (from the
statement's start to its ';'):
  - a conditional ?: anywhere in the statement;
  - a call or a construction: NAME(...), NAME{...}, NAME<...>(...), QStringLiteral(...), tr(...);
  - a braced list {...} and a lambda [...](...){...};
  - a string literal (it becomes a QString, a QByteArray or a Json there).
Plain arguments pass: names, members, subscripts by name, &Class::member, numbers, true, false,
nullptr, and std::move / std::forward of a plain argument.
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import cpp_text  # noqa: E402

# Calls that name their argument instead of building a new object.
PASS_THROUGH = {"std::move", "std::forward", "qMove"}
HEADERS = {"if", "while", "for", "switch"}

# Over blanked text: a literal holds only blanks between its quotes.
TOKEN = re.compile(
    r"""
    (?P<raw>(?:u8|u|U|L)?R"[^"]*")
  | (?P<str>(?:u8|u|U|L)?"[^"\n]*")
  | (?P<chr>(?:u8|u|U|L)?'[^'\n]*')
  | (?P<num>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<id>[A-Za-z_]\w*(?:\s*::\s*~?[A-Za-z_]\w*)*)
  | (?P<scope>::\s*[A-Za-z_]\w*(?:\s*::\s*[A-Za-z_]\w*)*)
  | (?P<op>->\*?|\.\*|::|<<=|>>=|<=>|&&|\|\||[-+*/%&|^!=<>]=|\+\+|--|<<|>>|[()\[\]{};,?:.<>=+\-*/%&|^!~])
  """,
    re.VERBOSE,
)


def tokenize(text):
    tokens = []  # (kind, text, line)
    pos, line = 0, 1
    for m in TOKEN.finditer(text):
        line += text.count("\n", pos, m.start())
        pos = m.start()
        kind = m.lastgroup
        if kind == "raw":
            kind = "str"
        if kind == "scope":
            kind = "id"
        value = re.sub(r"\s+", "", m.group(0)) if kind == "id" else m.group(0)
        tokens.append((kind, value, line))
    return tokens


def matching(tokens, i):
    """Index of the bracket that closes the one at i."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    opener, closer = tokens[i][1], pairs[tokens[i][1]]
    depth = 0
    for j in range(i, len(tokens)):
        t = tokens[j][1]
        if t == opener:
            depth += 1
        elif t == closer:
            depth -= 1
            if depth == 0:
                return j
    return len(tokens) - 1


def opening(tokens, i):
    """Index of the bracket that opens the one closing at i."""
    pairs = {")": "(", "]": "[", "}": "{"}
    closer, opener = tokens[i][1], pairs[tokens[i][1]]
    depth = 0
    for j in range(i, -1, -1):
        t = tokens[j][1]
        if t == closer:
            depth += 1
        elif t == opener:
            depth -= 1
            if depth == 0:
                return j
    return 0


def statement_start(tokens, at):
    """First token of the statement that holds tokens[at]."""
    j = at - 1
    while j >= 0:
        kind, t, _ = tokens[j]
        if t in (";", "{", "}"):
            # A '}' or '{' at depth 0 ends the previous statement, unless it belongs to a
            # braced list inside this one; those are skipped as pairs below.
            return j + 1
        if t in (")", "]"):
            o = opening(tokens, j)
            if t == ")" and o > 0 and tokens[o - 1][1] in HEADERS:
                return j + 1  # the statement is the body of an if/while/for/switch
            j = o - 1
            continue
        if kind == "id" and t in ("else", "do", "return", "co_return"):
            return j + 1 if t in ("else", "do") else j
        if t == ":" and j > 0 and (tokens[j - 1][1] in ("public", "private", "protected", "default")):
            return j + 1
        j -= 1
    return 0


def statement_end(tokens, at):
    j = at
    while j < len(tokens):
        t = tokens[j][1]
        if t == ";":
            return j
        if t in ("(", "[", "{"):
            j = matching(tokens, j)
        elif t in (")", "]", "}"):
            # An enclosing bracket closes (the co_await sits inside a call or a condition):
            # the statement goes on after it.
            pass
        j += 1
    return len(tokens) - 1


def is_call_open(tokens, i):
    """True when the '(' or '{' at i opens the argument list of a call or a construction."""
    if i == 0:
        return False
    kind, t, _ = tokens[i - 1]
    if kind == "id":
        return t not in HEADERS and t not in ("return", "co_return", "co_await", "co_yield", "throw",
                                              "sizeof", "alignof", "decltype", "noexcept", "else", "do")
    if t in (")", "]"):
        if tokens[i][1] == "{":
            return False  # a lambda's or function's body
        o = opening(tokens, i - 1)
        return not (o > 0 and tokens[o - 1][1] in HEADERS)
    if t == ">" and tokens[i][1] == "(":
        return True  # NAME<...>(...)
    return False


def findings_in(tokens, start, end, defaulted):
    """(line, reason) for what the statement [start, end] builds as a temporary."""
    reasons = []
    stack = []  # for each open bracket: [opens an argument list, the called name, its index, commas]
    chained = False

    def in_args():
        return any(entry[0] for entry in stack)

    i = start
    while i <= end:
        kind, t, line = tokens[i]
        if t == "?":
            reasons.append((line, "a conditional ?: in a co_await statement"))
        elif t == "co_await" and in_args():
            reasons.append((line, "a co_await's result handed straight to a call"))
        elif t in ("(", "{", "["):
            if in_args() and t == "[" and tokens[i - 1][1] in ("(", ","):
                reasons.append((line, "a lambda built inside a co_await's arguments"))
                # Skip the lambda whole: its body is a function of its own.
                j = matching(tokens, i) + 1
                while j <= end and tokens[j][1] != "{":
                    if tokens[j][1] == "(":
                        j = matching(tokens, j)
                    j += 1
                i = matching(tokens, j) + 1 if j <= end else j
                continue
            call = t != "[" and is_call_open(tokens, i)
            name = tokens[i - 1][1] if call and tokens[i - 1][0] == "id" else ""
            if call and in_args():
                if name in PASS_THROUGH:
                    pass
                elif name:
                    reasons.append((line, "a temporary built inside a co_await's arguments: " + name +
                                    ("(...)" if t == "(" else "{...}")))
                else:
                    reasons.append((line, "a temporary built inside a co_await's arguments: a call's result"))
            elif t == "{" and in_args():
                reasons.append((line, "a braced temporary {...} inside a co_await's arguments"))
            stack.append([call, name, i, 0])
        elif t in (")", "}", "]"):
            if stack:
                call, name, opened, commas = stack.pop()
                count = 0 if opened == i - 1 else commas + 1
                after = tokens[i + 1][1] if i + 1 < len(tokens) else ""
                short = name.split("::")[-1]
                if call and t == ")" and short in defaulted and count <= defaulted[short]:
                    reasons.append((line, "a defaulted argument of " + name +
                                    " built as a temporary: pass it as a named local"))
                if (t == ")" and after in (".", "->", "(") and not in_args() and name not in PASS_THROUGH
                        and not chained):
                    chained = True  # one report for a chain of calls on one temporary
                    what = name + "(...)" if name else "a parenthesised value"
                    reasons.append((line, "a temporary object used in a co_await statement: " + what))
        elif kind == "str" and in_args():
            reasons.append((line, "a string literal converted inside a co_await's arguments"))
        elif t == "," and stack:
            stack[-1][3] += 1
        i += 1
    return reasons


BUILTIN = re.compile(
    r"^(?:const\s+)?(?:(?:unsigned|signed|short|long|int|char|bool|float|double|size_t|std::size_t|qint64|"
    r"quint64|qint32|quint32|qint16|quint16|quint8|qint8|qsizetype|qreal|int64_t|uint64_t|std::int64_t|"
    r"std::uint64_t)\s*)+$"
)
PLAIN_OPTIONAL = re.compile(r"^(?:const\s+)?std::optional<\s*(?P<inner>[\w:\s]+)>\s*&?$")


def plain_type(decl):
    """True when a parameter declared as `decl` (without its name) holds no object of class type."""
    decl = decl.strip()
    if decl.endswith("*") or BUILTIN.match(decl):
        return True
    m = PLAIN_OPTIONAL.match(decl)
    return bool(m and BUILTIN.match(m.group("inner").strip()))


def defaulted_params(texts):
    """For each coroutine name: the index of its first parameter of class type with a default."""
    found = {}
    decl = re.compile(r"Task\s*<(?:[^<>;{}]|<(?:[^<>;{}]|<[^<>;{}]*>)*>)*>\s+(?:[\w:]+::)?(?P<name>\w+)\s*\(")
    for text in texts:
        for m in decl.finditer(text):
            depth, j, params, current = 1, m.end(), [], ""
            while j < len(text) and depth:
                c = text[j]
                if c in "(<{[":
                    depth += 1
                elif c in ")>}]":
                    depth -= 1
                if depth == 1 and c == ",":
                    params.append(current)
                    current = ""
                elif depth:
                    current += c
                j += 1
            params.append(current)
            for index, param in enumerate(params):
                if "=" not in param:
                    continue
                head = param.split("=", 1)[0].strip()
                type_part = re.sub(r"\s*\b\w+$", "", head)  # drop the parameter's name
                if not plain_type(type_part):
                    found[m.group("name")] = min(index, found.get(m.group("name"), index))
                    break
    return found


def check_text(text, defaulted=None):
    """(line, reason) of every finding, one a line."""
    cleaned = cpp_text.blank(text, directives=True)
    if defaulted is None:
        defaulted = defaulted_params([cleaned])
    tokens = tokenize(cleaned)
    found = {}
    for i, (kind, t, line) in enumerate(tokens):
        if kind != "id" or t != "co_await":
            continue
        start, end = statement_start(tokens, i), statement_end(tokens, i)
        for where, reason in findings_in(tokens, start, end, defaulted):
            reasons = found.setdefault(where, [])
            if reason not in reasons:
                reasons.append(reason)
    return sorted((where, "; ".join(reasons)) for where, reasons in found.items())


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    paths = argv[1:] or [os.path.normpath(os.path.join(here, "..", "src"))]
    texts = {}
    for path in cpp_text.files_under(paths):
        texts[path] = cpp_text.blank(cpp_text.read(path), directives=True)
    # Defaults are declared in the headers, and used by every file that calls.
    defaulted = defaulted_params(texts.values())
    bad = 0
    for path, text in texts.items():
        if "co_await" not in text:
            continue
        for line, reason in check_text(text, defaulted):
            print(f"{path}:{line}: {reason}; name it in a local first")
            bad += 1
    if bad:
        print(f"check_coawait: {bad} place(s) to fix: GCC 12 mishandles temporaries in co_await statements",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
