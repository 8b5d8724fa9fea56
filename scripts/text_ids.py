#!/usr/bin/env python3
"""Collects the address (section, number) and English default of every text the
program looks up, and writes them as a C++ table for the language checks.

The build runs this on every change of a source. It fails, naming the place,
on a lookup whose section or number it cannot work out from the code, so that
no text can be added without its address being known.

What counts as a lookup:
  - GetText / GetWideText (section, number, default) on any object;
  - text / wide (number, default) on a UiTexts and (number, default) called on a
    SectionTexts; their section is the one the object was constructed with (the
    nearest construction before the call in the file, or in a file of the same
    class: same folder, one name starting with the other);
  - calls of a wrapper announced with a "text-lookup" comment.

Comments that tell the scan what the code cannot show:
  // text-lookup NAME: SECTION... [+1 "DEFAULT"]
      Calls NAME(..., number, "default", ...) in this file and the files of its
      class are lookups in SECTION (each one). "+1" also registers number + 1
      with DEFAULT (the caption that goes with a message). "text-lookup global"
      makes NAME known in every file.
  // text-table NAME: SECTION... [+1 "DEFAULT"]
      The braced list starting after this comment holds entries {..., number,
      "default", ...}; every one is registered.
  // text-section: SECTION...
      On (or just above) a UiTexts/SectionTexts construction or parameter whose
      section is not a literal: the sections it can be.
  // text-section NAME: SECTION...
      From this line on, the UiTexts/SectionTexts NAME looks up in SECTION (a
      branch that knows which of several sections NAME has).
  // text-ids: NAME
      On (or up to five lines above) a lookup whose number or section is
      computed: NAME is the wrapper or table (announced as above) that lists
      them, or "any" for an address the user gives (zendra-cli lang get).
"""

import argparse
import os
import re
import sys

SKIP_FILES = {
    # The lookup itself and the UiTexts forwarders, not callers.
    "localisation/language_convertor.cpp",
    "localisation/language_convertor.h",
    "ui/widgets/ui_texts.cpp",
    "ui/widgets/ui_texts.h",
}

TEXT_TYPES = ("UiTexts", "SectionTexts")

STRING_RE = r'(?:u8|L|u|U)?"(?:[^"\\\n]|\\.)*"'
WRAPPED_STRING_RE = re.compile(
    r"^\s*(?:(?:QStringLiteral|QLatin1String|QLatin1StringView|QString::fromUtf8|"
    r"QString::fromLatin1|QString|tr)\s*\(\s*)?((?:" + STRING_RE + r"\s*)+)\)?\s*$"
)
INT_RE = re.compile(r"^\s*(\d+)\s*$")
TERNARY_RE = re.compile(r"^[^?]+\?\s*(\d+)\s*:\s*(\d+)\s*$")


def numbers_of(expr):
    """The numbers a number argument can have: a literal or "c ? 5 : 7"."""
    m = INT_RE.match(expr or "")
    if m:
        return [int(m.group(1))]
    m = TERNARY_RE.match(expr or "")
    if m:
        return [int(m.group(1)), int(m.group(2))]
    return None
ANNOTATION_RE = re.compile(r"//\s*(text-lookup|text-table|text-numbers|text-section|text-ids)\b(.*)$")


class ScanError(Exception):
    pass


def unescape(literal_group):
    parts = re.findall(STRING_RE, literal_group)
    out = []
    for part in parts:
        body = part[part.index('"') + 1 : -1]
        out.append(
            re.sub(
                r"\\(.)",
                lambda m: {"n": "\n", "t": "\t", "r": "\r", "0": "\0"}.get(m.group(1), m.group(1)),
                body,
            )
        )
    return "".join(out)


def strip_comments(text):
    """Returns the code with comments and the contents of string literals kept
    apart: comments become blanks (lines are kept), strings stay."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i : j + 1])
            i = j + 1
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i : j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def split_args(code, open_pos):
    """Arguments of the call whose "(" is at open_pos; returns (args, end)."""
    depth = 0
    args = []
    start = open_pos + 1
    i = open_pos
    n = len(code)
    while i < n:
        c = code[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and code[j] != c:
                j += 2 if code[j] == "\\" else 1
            i = j + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(code[start:i])
                return [a.strip() for a in args], i
        elif c == "," and depth == 1:
            args.append(code[start:i])
            start = i + 1
        i += 1
    raise ScanError("unbalanced call")


def braced_block(code, pos):
    start = code.find("{", pos)
    if start < 0:
        return ""
    depth = 0
    i = start
    while i < len(code):
        c = code[i]
        if c == '"':
            j = i + 1
            while j < len(code) and code[j] != '"':
                j += 2 if code[j] == "\\" else 1
            i = j + 1
            continue
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return code[start : i + 1]
        i += 1
    return code[start:]


def line_of(code, pos):
    return code.count("\n", 0, pos) + 1


def parse_annotation_value(value):
    """'NAME: a b +1 "Error"' -> (name, sections, plus_one_default)."""
    value = value.strip()
    name = None
    if ":" in value:
        head, value = value.split(":", 1)
        name = head.strip()
    plus = None
    m = re.search(r"(\+1|caption)\s+(" + STRING_RE + ")", value)
    if m:
        plus = (m.group(1), unescape(m.group(2)))
        value = value[: m.start()]
    return name, value.split(), plus


class SourceFile:
    def __init__(self, root, rel):
        self.rel = rel
        with open(os.path.join(root, rel), encoding="utf-8") as f:
            self.text = f.read()
        self.code = strip_comments(self.text)
        self.lines = self.text.split("\n")
        self.annotations = []  # (line, kind, value)
        for number, line in enumerate(self.lines, 1):
            m = ANNOTATION_RE.search(line)
            if m:
                value = m.group(2).strip()
                if m.group(1) in ("text-section", "text-ids"):
                    value = value.lstrip(":").strip()
                self.annotations.append((number, m.group(1), value))
        d, base = os.path.split(rel)
        self.dir = d
        self.stem = os.path.splitext(base)[0]

    def annotation_near(self, kind, line, before):
        for number, k, value in self.annotations:
            if k == kind and line - before <= number <= line:
                return value
        return None


class Scanner:
    def __init__(self, root):
        self.root = root
        self.files = []
        for dirpath, _, names in os.walk(root):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    rel = os.path.relpath(os.path.join(dirpath, name), root)
                    if rel not in SKIP_FILES:
                        self.files.append(SourceFile(root, rel))
        self.files.sort(key=lambda f: f.rel)
        self.errors = []
        self.entries = {}  # (section, number) -> default
        self.constants = {}
        for f in self.files:
            for m in re.finditer(
                r"\b(?:constexpr|const)\s+(?:char\s+(\w+)\s*\[\]\s*=\s*(" + STRING_RE + r")|"
                r"QString\s+(\w+)\s*=\s*QStringLiteral\s*\(\s*(" + STRING_RE + r")\s*\))",
                f.code,
            ):
                name = m.group(1) or m.group(3)
                if re.match(r"^k[A-Z]", name):  # named constants; locals differ per function
                    self.constants[name] = unescape(m.group(2) or m.group(4))
        # Wrappers and tables announced in comments.
        self.wrappers = []  # (file, name, sections, plus, global)
        self.tables = []  # (file, name)
        for f in self.files:
            for line, kind, value in f.annotations:
                if kind == "text-lookup":
                    is_global = False
                    if value.strip().startswith("global"):
                        is_global, value = True, value.strip()[len("global") :]
                    elif value.strip().startswith("dir"):
                        is_global, value = "dir", value.strip()[len("dir") :]
                    name, sections, plus = parse_annotation_value(value)
                    if not name or not sections:
                        self.fail(f, line, "text-lookup needs NAME: SECTION")
                        continue
                    arity = self.parameter_count(f, line)
                    self.wrappers.append((f, name, sections, plus, is_global, arity))
                elif kind == "text-numbers":
                    name, rest, plus = parse_annotation_value(value)
                    m = re.search("(" + STRING_RE + r")\s*$", " ".join(rest))
                    default = unescape(m.group(1)) if m else ""
                    words = re.sub(STRING_RE, " ", " ".join(rest)).split()
                    sections = [w for w in words if not re.match(r"^\d", w)]
                    numbers = []
                    for w in words:
                        r = re.match(r"^(\d+)(?:-(\d+)(?:/(\d+))?)?$", w)
                        if r:
                            first, last, step = int(r.group(1)), int(r.group(2) or r.group(1)), int(r.group(3) or 1)
                            numbers += list(range(first, last + 1, step))
                    if not name or not sections or not numbers:
                        self.fail(f, line, "text-numbers needs NAME: SECTION NUMBER...")
                        continue
                    self.tables.append((f, name))
                    for section in sections:
                        for number in numbers:
                            self.add(section, number, default)
                            if plus is not None and plus[0] == "+1":
                                self.add(section, number + 1, plus[1])
                elif kind == "text-table":
                    name, sections, plus = parse_annotation_value(value)
                    if not name or not sections:
                        self.fail(f, line, "text-table needs NAME: SECTION")
                        continue
                    self.tables.append((f, name))
                    pos = self.offset_of_line(f, line + 1)
                    block = braced_block(f.code, pos)
                    if not re.search(r"\d+\s*,\s*\"|\"\s*,\s*\d+", block):
                        # A struct defined on the spot: its entries come after it.
                        pos = f.code.find(block, pos) + len(block)
                        block = braced_block(f.code, pos)
                    found = False
                    # Entries hold {..., number, "text", ...}; "text-first" tables
                    # hold {..., "text", number, ...}.
                    if "text-first" in sections:
                        sections = [x for x in sections if x != "text-first"]
                        pattern = r"((?:" + STRING_RE + r"\s*)+),\s*(\d+)(?![\w.])"
                        order = (2, 1)
                    else:
                        pattern = r"(?<![\w.])(\d+)\s*,\s*((?:" + STRING_RE + r"\s*)+)"
                        order = (1, 2)
                    for m in re.finditer(pattern, block):
                        found = True
                        number, default = int(m.group(order[0])), unescape(m.group(order[1]))
                        for section in sections:
                            self.add(section, number, default)
                            if plus is not None and plus[0] == "+1":
                                self.add(section, number + 1, plus[1])
                    if not found:
                        self.fail(f, line, "text-table " + name + " lists no {number, \"text\"}")

    def parameter_count(self, f, line):
        """(fewest, most) arguments of the function defined after the line."""
        pos = self.offset_of_line(f, line + 1)
        open_pos = f.code.find("(", pos)
        try:
            params, _ = split_args(f.code, open_pos)
        except ScanError:
            return (0, 99)
        params = [p for p in params if p]
        return (len([p for p in params if "=" not in p]), len(params))

    @staticmethod
    def offset_of_line(f, line):
        pos = 0
        for _ in range(line - 1):
            pos = f.code.find("\n", pos) + 1
        return pos

    def fail(self, f, line, message):
        error = "%s:%d: %s" % (f.rel, line, message)
        if error not in self.errors:
            self.errors.append(error)

    def add(self, section, number, default):
        if number == 0:
            return  # "no text"
        key = (section, number)
        if key not in self.entries or (not self.entries[key] and default):
            self.entries[key] = default

    def related(self, f, g):
        if f.dir != g.dir:
            return False
        a, b = f.stem, g.stem
        return a == b or a.startswith(b + "_") or b.startswith(a + "_")

    def family(self, f):
        """f, its class files, and the files of the classes they derive from
        (found by name: RecordPage lives in record_page.h/.cpp), so that a
        member declared in a base class is known in the derived class's files."""
        if not hasattr(self, "_families"):
            self._families = {}
            self._by_stem = {}
            for h in self.files:
                self._by_stem.setdefault(h.stem, []).append(h)
        if f.rel in self._families:
            return self._families[f.rel]
        members = [g for g in self.files if g is f or self.related(f, g)]
        self._families[f.rel] = members  # guards against cycles while it grows
        seen = {g.rel for g in members}
        # Files whose class this file defines members of ("TFSetAlias::save" in a
        # file of its own), with their class files.
        if not hasattr(self, "_declared"):
            self._declared = {}  # class name -> files that declare it
            for h in self.files:
                for m in re.finditer(r"\bclass\s+(\w+)\b[^;{]*\{", h.code):
                    self._declared.setdefault(m.group(1), []).append(h)
        for name in set(re.findall(r"\b([A-Z]\w*)::~?\w+\s*\(", f.code)):
            for h in self._declared.get(name, []):
                if h.rel not in seen:
                    for k in self.files:
                        if (k is h or self.related(h, k)) and k.rel not in seen:
                            seen.add(k.rel)
                            members.append(k)
        pending = list(members)
        while pending:
            g = pending.pop()
            for m in re.finditer(r"\bclass\s+\w+\s*(?:final\s*)?:\s*public\s+(?:\w+::)*(\w+)", g.code):
                stem = re.sub(r"(?<!^)(?=[A-Z])", "_", m.group(1)).lower()
                for h in self._by_stem.get(stem, []):
                    if h.rel not in seen:
                        seen.add(h.rel)
                        members.append(h)
                        pending.append(h)
        return members

    def sections_of(self, expr):
        """The sections an expression can name: a literal, a constant or
        "c ? a : b" of those; None when unknown."""
        m = re.match(r"^[^?]+\?(.*):(.*)$", expr.strip(), re.S)
        if m:
            a, b = self.section_of(m.group(1)), self.section_of(m.group(2))
            return [a, b] if a and b else None
        section = self.section_of(expr)
        return [section] if section else None

    def section_of(self, expr):
        """The section named by an expression, or None."""
        expr = expr.strip()
        m = WRAPPED_STRING_RE.match(expr)
        if m:
            return unescape(m.group(1))
        m = re.match(
            r"^(?:QLatin1String|QLatin1StringView|QString::fromLatin1|QString::fromUtf8)?\s*\(?\s*"
            r"(?:[\w]+::)*(\w+)\s*\)?$",
            expr,
        )
        if m and m.group(1) in self.constants:
            return self.constants[m.group(1)]
        return None

    def ids_acknowledged(self, f, line):
        # The forwarding call inside an announced wrapper or right after a table.
        for kind in ("text-lookup", "text-table", "text-numbers"):
            if f.annotation_near(kind, line, 5) is not None:
                return True
        value = f.annotation_near("text-ids", line, 5)
        if value is None:
            return False
        value = value.strip().lstrip(":").strip()
        name = value.split()[0] if value else ""
        if name == "any":
            return True
        if any(w[1] == name for w in self.wrappers) or any(t[1] == name for t in self.tables):
            return True
        self.fail(f, line, "text-ids names no text-lookup or text-table: " + name)
        return True

    def record(self, f, pos, sections, number_expr, default_expr, what):
        line = line_of(f.code, pos)
        numbers = numbers_of(number_expr)
        if default_expr is not None and re.match(r"^\s*(QString\s*(\(\s*\)|\{\s*\})|\{\s*\})\s*$", default_expr):
            default_expr = '""'  # no default given
        d = WRAPPED_STRING_RE.match(default_expr or "")
        if not sections or not numbers or (default_expr is not None and not d):
            if not self.ids_acknowledged(f, line):
                reason = "section" if not sections else "number or default"
                self.fail(f, line, "%s: cannot tell the %s of this lookup (add a text-ids comment)" % (what, reason))
            return
        for section in sections:
            for number in numbers:
                self.add(section, number, unescape(d.group(1)) if d else "")

    def text_variables(self, f):
        names = set()
        for g in self.family(f):
            if True:
                for m in re.finditer(r"\b(?:" + "|".join(TEXT_TYPES) + r")\s*[&*]?\s*(\w+)\b", g.code):
                    names.add(m.group(1))
        names.discard("const")
        return names

    def constructions(self, f, name):
        """Events that give `name` its section, in f and its class files:
        list of (file, pos, sections or None)."""
        events = []
        for g in self.family(f):
            # Parameters: the section comes from the caller.
            for m in re.finditer(r"\b(?:" + "|".join(TEXT_TYPES) + r")\s*&\s*" + name + r"\b\s*[,)]", g.code):
                line = line_of(g.code, m.start())
                note = g.annotation_near("text-section", line, 1)
                events.append((g, m.start(), note.split() if note else None))
            for m in re.finditer(r"(?<![\w.>])" + name + r"\s*[({]", g.code):
                open_pos = m.end() - 1
                try:
                    args, _ = split_args(g.code, open_pos) if g.code[open_pos] == "(" else self.brace_args(g.code, open_pos)
                except ScanError:
                    continue
                if len(args) != 2:
                    continue
                # A construction's first argument is the language, not a number.
                if INT_RE.match(args[0]):
                    continue
                line = line_of(g.code, m.start())
                note = g.annotation_near("text-section", line, 1)
                section = self.sections_of(args[1])
                if note:
                    events.append((g, m.start(), note.split()))
                elif section:
                    events.append((g, m.start(), section))
                else:
                    events.append((g, m.start(), None))
            # "// text-section NAME: SECTION": from this line on, NAME means SECTION.
            for line, kind, value in g.annotations:
                if kind == "text-section" and re.match(r"^" + name + r"\s*:", value):
                    pos = self.offset_of_line(g, line)
                    events.append((g, pos, value.split(":", 1)[1].split()))
        return events

    @staticmethod
    def brace_args(code, open_pos):
        block = braced_block(code, open_pos)
        inner = "(" + block[1:-1] + ")"
        return split_args(inner, 0)

    def receiver_sections(self, f, name, pos):
        events = self.constructions(f, name)
        own = [e for e in events if e[0] is f and e[1] < pos]
        if own:
            return max(own, key=lambda e: e[1])[2]
        others = [e for e in events if e[0] is not f]
        if not others:
            return None
        sections = set()
        for e in others:
            if e[2] is None:
                return None
            sections.update(e[2])
        return sorted(sections)

    def is_definition(self, args):
        return any(re.match(r"^(?:const\s+)?[\w:<>]+(?:\s*[&*]\s*|\s+)\w+(\s*=.*)?$", a) and not INT_RE.match(a)
                   and not re.match(r"^\w+$", a) for a in args)

    def scan(self):
        for f in self.files:
            variables = self.text_variables(f)
            code = f.code
            # GetText / GetWideText.
            for m in re.finditer(r"\b(GetText|GetWideText)\s*\(", code):
                args, _ = split_args(code, m.end() - 1)
                if len(args) != 3 or self.is_definition(args):
                    continue
                sections = self.sections_of(args[0])
                if not sections:
                    note = f.annotation_near("text-section", line_of(code, m.start()), 6)
                    sections = note.split() if note else None
                self.record(f, m.start(), sections, args[1], args[2], m.group(1))
            # UiTexts::text / wide, SectionTexts::operator().
            for name in sorted(variables):
                for m in re.finditer(
                    r"(?<![\w])" + name + r"\s*(?:(?:\.|->)\s*(text|wide)\s*)?\(", code
                ):
                    before = code[max(0, m.start() - 40) : m.start()]
                    if re.search(r"\b(?:" + "|".join(TEXT_TYPES) + r")\s*[&*]?\s*$", before):
                        continue  # a declaration
                    if m.group(1) is None and re.search(r"[.>:]\s*$", before):
                        continue  # a member of something else
                    if m.group(1) is None and not self.is_section_texts(f, name):
                        continue
                    args, _ = split_args(code, m.end() - 1)
                    if len(args) != 2 or self.is_definition(args):
                        continue
                    if m.group(1) is None and not INT_RE.match(args[0]) and not WRAPPED_STRING_RE.match(args[1]):
                        if self.section_of(args[1]) or "language" in args[0] or "texts" in args[0]:
                            continue  # a construction
                    sections = self.receiver_sections(f, name, m.start())
                    self.record(f, m.start(), sections, args[0], args[1], name + (("." + m.group(1)) if m.group(1) else "()"))
            # A numbered lookup on something not known as texts: its section
            # cannot be told, so it would be left out without a word.
            for m in re.finditer(r"(?<![\w.>])(\w+)\s*(?:\.|->)\s*(?:text|wide)\s*\(\s*(\d+)\s*,", code):
                if m.group(1) not in variables:
                    line = line_of(code, m.start())
                    if not self.ids_acknowledged(f, line):
                        self.fail(f, line, "%s: not known as texts, so the section of this lookup "
                                  "cannot be told (add a text-ids comment)" % m.group(1))
            # Announced wrappers.
            for g, wname, sections, plus, is_global, arity in self.wrappers:
                if not self.in_scope(f, g, is_global):
                    continue
                for m in re.finditer(r"(?<![\w])" + wname + r"\s*\(", code):
                    before = code[max(0, m.start() - 60) : m.start()]
                    if re.search(r"(?:\b[\w:<>]+\s+|::)$", before) and not re.search(r"\breturn\s+$", before):
                        # "QString dmText(" or "Class::dmText(": a declaration or definition.
                        if not re.search(r"[.>]\s*$", before):
                            continue
                    args, _ = split_args(code, m.end() - 1)
                    if not args or args == [""] or self.is_definition(args):
                        continue
                    pairs = [i for i in range(1, len(args))
                             if numbers_of(args[i - 1]) and WRAPPED_STRING_RE.match(args[i])]
                    if not pairs:  # ("default", number) order
                        swapped = [i for i in range(1, len(args))
                                   if WRAPPED_STRING_RE.match(args[i - 1]) and numbers_of(args[i])]
                        if swapped:
                            args = list(args)
                            for i in swapped:
                                args[i - 1], args[i] = args[i], args[i - 1]
                            pairs = swapped
                    # Another function of the same name takes other arguments (the
                    # defaults of a wrapper may sit in its header, so fewer arguments
                    # count when they hold a literal number and text).
                    literal = any(numbers_of(a) for a in args) and any(
                        WRAPPED_STRING_RE.match(a) for a in args)
                    if len(args) > arity[1] or (len(args) < arity[0] and not literal):
                        continue
                    if not pairs:
                        # A number alone.
                        number_expr = next((a for a in args if numbers_of(a)), args[0])
                        caption = plus[1] if plus and plus[0] == "caption" else ""
                        default_expr = '"%s"' % caption.replace('"', '\\"') if numbers_of(number_expr) else None
                        self.record(f, m.start(), sections, number_expr, default_expr, wname)
                        continue
                    for i in pairs:
                        self.record(f, m.start(), sections, args[i - 1], args[i], wname)
                    if plus is None:
                        continue
                    used = set(pairs) | {i - 1 for i in pairs}
                    for section in sections:
                        if plus[0] == "+1":
                            for number in numbers_of(args[pairs[0] - 1]):
                                if number:
                                    self.add(section, number + 1, plus[1])
                        else:  # caption: the further number arguments
                            for i, a in enumerate(args):
                                if i not in used and i > pairs[0]:
                                    for number in numbers_of(a) or []:
                                        self.add(section, number, plus[1])

    def in_scope(self, f, g, scope):
        if scope is True:
            return True
        if scope == "dir":
            return f.dir == g.dir
        return g is f or self.related(f, g)

    def is_section_texts(self, f, name):
        for g in self.family(f):
            if True:
                if re.search(r"\bSectionTexts\s*[&*]?\s*" + name + r"\b", g.code):
                    return True
        return False


def cpp_string(s):
    out = []
    for ch in s:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ord(ch) < 0x20:
            out.append("\\x%02x" % ord(ch))
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def write_registry(entries, path):
    lines = [
        "// Generated by scripts/text_ids.py from the sources: every text the program",
        "// looks up. Do not edit.",
        '#include "localisation/text_registry.h"',
        "",
        "namespace zendra::localisation {",
        "namespace {",
        "const TextId kTexts[] = {",
    ]
    for (section, number), default in sorted(entries.items(), key=lambda kv: (kv[0][0].lower(), kv[0][1])):
        lines.append("    {%s, %d, %s}," % (cpp_string(section), number, cpp_string(default)))
    lines += [
        "};",
        "} // namespace",
        "",
        "std::span<const TextId> registeredTexts() {",
        "    return kTexts;",
        "}",
        "",
        "} // namespace zendra::localisation",
        "",
    ]
    content = "\n".join(lines)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", required=True, help="the src folder")
    parser.add_argument("--out", help="the C++ file to write")
    parser.add_argument("--list", action="store_true", help="print section, number, default")
    args = parser.parse_args()
    scanner = Scanner(args.src)
    scanner.scan()
    if scanner.errors:
        for e in scanner.errors:
            print("src/" + e, file=sys.stderr)
        print("text_ids: %d lookup(s) without a known address" % len(scanner.errors), file=sys.stderr)
        return 1
    if args.list:
        for (section, number), default in sorted(scanner.entries.items(), key=lambda kv: (kv[0][0].lower(), kv[0][1])):
            print("%s\t%d\t%s" % (section, number, default))
    if args.out:
        write_registry(scanner.entries, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
