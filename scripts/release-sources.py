#!/usr/bin/env python3
"""The machine's apt entries for its own Debian release, as deb-src entries.

    python3 scripts/release-sources.py <codename> <sources.list> <sources.list.d>

Reads the one-line entries of <sources.list> and <sources.list.d>/*.list and
the deb822 stanzas of <sources.list.d>/*.sources, as apt reads them, and
prints one deb-src stanza for each enabled deb entry whose suites hold the
codename: its URIs and components, its Signed-By and Trusted, the codename as
its only suite. The release's own suite holds the source of every package the
release shipped; its -updates and -security suites add nothing a build needs.
Entries of other repositories stay out. Fails when no entry serves the release.
"""
import glob
import os
import re
import sys

FALSE = {"no", "false", "without", "off", "disable", "0"}


def read_lines(path):
    with open(path, encoding="utf-8") as file:
        return file.read().splitlines()


def one_line_entries(path):
    """Yields each entry of a one-line list as a dict of deb822 fields."""
    for line in read_lines(path):
        line = line.split("#", 1)[0].strip()
        match = re.match(r"([^\s\[]+)\s*(?:\[([^\]]*)\])?\s*(.*)$", line)
        if not match:
            continue
        kind, options, rest = match.groups()
        words = rest.split()
        if len(words) < 2:
            continue
        entry = {"types": kind, "uris": words[0], "suites": words[1], "components": " ".join(words[2:])}
        for option in (options or "").split():
            key, _, value = option.partition("=")
            if key.lower() in ("signed-by", "trusted"):
                entry[key.lower()] = value
        yield entry


def deb822_entries(path):
    """Yields each stanza of a deb822 file as a dict of its fields, names in
    lower case; a field's continuation lines stay as they are written."""
    stanza, key = {}, None
    for line in read_lines(path) + [""]:
        if line.startswith("#"):
            continue
        if not line.strip():
            if stanza:
                yield stanza
            stanza, key = {}, None
        elif line[0] in " \t":
            if key:
                stanza[key] += "\n" + line
        else:
            key, _, value = line.partition(":")
            key = key.strip().lower()
            stanza[key] = value.strip()


def source_stanza(entry, codename):
    """The deb-src stanza for an entry that serves the release, else None."""
    if entry.get("enabled", "yes").strip().lower() in FALSE:
        return None
    if "deb" not in entry.get("types", "").split() or codename not in entry.get("suites", "").split():
        return None
    lines = ["Types: deb-src", "URIs: " + " ".join(entry["uris"].split()), "Suites: " + codename,
             "Components: " + " ".join(entry.get("components", "").split())]
    for key, name in (("signed-by", "Signed-By"), ("trusted", "Trusted")):
        if key in entry:
            lines += f"{name}: {entry[key]}".split("\n")
    return "\n".join(line.rstrip() for line in lines) + "\n"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.split("\n\n")[1].strip())
    codename, source_list, parts = sys.argv[1:]
    entries = []
    if os.path.isfile(source_list):
        entries += one_line_entries(source_list)
    for path in sorted(glob.glob(os.path.join(parts, "*.list")) + glob.glob(os.path.join(parts, "*.sources"))):
        entries += deb822_entries(path) if path.endswith(".sources") else one_line_entries(path)
    stanzas = []
    for entry in entries:
        stanza = source_stanza(entry, codename)
        if stanza and stanza not in stanzas:
            stanzas.append(stanza)
    if not stanzas:
        sys.exit(f"no enabled deb entry of {source_list} or {parts} serves the release {codename}")
    print("\n".join(stanzas), end="")


if __name__ == "__main__":
    main()
