"""What the source checks share: the C++ files named or under the folders named, and their text
with everything that is not code blanked.

Blanking keeps every line and column where it was: each character it takes out becomes a space and
every newline stays, so a finding in the blanked text is at the same line and column in the file.

  - Comments, // and /* */, become spaces.
  - A string or character literal keeps its prefix (u8, u, U, L, R) and its two quote marks; what
    is between them becomes spaces. So "a ? b" is still seen as one literal, and nothing inside
    one is taken for code. A raw literal R"x(...)x" keeps its R and its outer quotes only.
  - A quote inside a number (1'000'000) is a digit separator, not a character literal.
  - With directives=True, preprocessor lines (#include, #define, ... with their backslash
    continuations) become spaces too.
"""
import os
import re
import sys

EXTENSIONS = (".cpp", ".cc", ".h", ".hpp")

# A number (with its digit separators, exponents and suffix) or a name.
_WORD = re.compile(r"\.?\d(?:[eEpP][+-]|['\w.])*|[A-Za-z_]\w*")
_PREFIXES = ("u8", "u", "U", "L", "")
_RAW_OPEN = re.compile(r'"([^()\\\s"]{0,16})\(')
# A run of characters that start nothing: no newline, quote, comment, directive, name or number.
_PLAIN = re.compile(r"[^\n\"'/#\w.]+")


def fail(message):
    """Stops the check with a message naming the script; 2 tells it from a finding's 1."""
    print(f"{os.path.basename(sys.argv[0])}: {message}", file=sys.stderr)
    sys.exit(2)


def require(paths):
    """Stops the check when one of the paths does not exist, before anything is looked at."""
    for p in paths:
        if not os.path.exists(p):
            fail(f"{p}: no such file or folder")


def files_under(paths, extensions=EXTENSIONS):
    """The files named and the C++ files under the folders named, folders in name order."""
    require(paths)
    found = []
    for p in paths:
        if not os.path.isdir(p):
            found.append(p)
            continue
        for root, dirs, names in os.walk(p):
            dirs.sort()
            found.extend(os.path.join(root, name) for name in sorted(names) if name.endswith(extensions))
    return found


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def _spaces(text):
    return "".join(ch if ch == "\n" else " " for ch in text)


def _literal(text, at, raw):
    """(end, blanked) of the literal whose opening quote is at `at`; None for a raw one that is
    not well formed (it is then read as a plain string)."""
    n = len(text)
    if raw:
        m = _RAW_OPEN.match(text, at)
        if not m:
            return None
        close = text.find(")" + m.group(1) + '"', m.end())
        if close < 0:
            return n, '"' + _spaces(text[at + 1:])
        end = close + len(m.group(1)) + 2
        return end, '"' + _spaces(text[at + 1:end - 1]) + '"'
    quote = text[at]
    j = at + 1
    while j < n and text[j] != quote and text[j] != "\n":
        j += 2 if text[j] == "\\" else 1
    j = min(j, n)
    if j < n and text[j] == quote:
        return j + 1, quote + _spaces(text[at + 1:j]) + quote
    return j, quote + _spaces(text[at + 1:j])  # not closed on its line


def _line_comment_end(text, at):
    """Where a // comment ends: at its newline, or further when the line ends with a backslash."""
    n = len(text)
    j = at
    while True:
        k = text.find("\n", j)
        if k < 0:
            return n
        if not text[j:k].rstrip("\r").endswith("\\"):
            return k
        j = k + 1


def blank(text, directives=False):
    """The text with comments and the insides of literals (and preprocessor lines, when asked)
    turned into spaces; every line and column keeps its place."""
    out = []
    i, n = 0, len(text)
    line_start = True  # only blanks since the last newline
    directive = False

    def put(piece):
        out.append(_spaces(piece) if directive else piece)

    while i < n:
        c = text[i]
        if c == "\n":
            # A directive ends at the first newline that no backslash continues.
            before = i - 2 if i >= 2 and text[i - 1] == "\r" else i - 1
            if directive and not (before >= 0 and text[before] == "\\"):
                directive = False
            out.append(c)
            line_start = True
            i += 1
            continue
        m = _PLAIN.match(text, i)
        if m:
            piece = m.group(0)
            if piece.strip():
                line_start = False
            put(piece)
            i = m.end()
            continue
        if directives and line_start and c == "#":
            directive = True
        line_start = False
        if text.startswith("//", i):
            j = _line_comment_end(text, i)
            out.append(_spaces(text[i:j]))
            i = j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(_spaces(text[i:j]))
            i = j
            continue
        m = _WORD.match(text, i)
        if m:
            word, end = m.group(0), m.end()
            literal = None
            if end < n and text[end] in "\"'":
                raw = word.endswith("R") and text[end] == '"' and word[:-1] in _PREFIXES
                if raw or word in _PREFIXES:
                    literal = _literal(text, end, raw)
            if literal:
                put(word)
                end, blanked = literal
                put(blanked)
            else:
                put(word)
            i = end
            continue
        if c in "\"'":
            i, blanked = _literal(text, i, False)
            put(blanked)
            continue
        put(c)
        i += 1
    return "".join(out)
