#!/usr/bin/env python3
"""The machine's apt entries for its own Debian release, as deb-src entries.

    python3 scripts/release-sources.py <codename> <sources.list> <sources.list.d>

Reads the one-line entries of <sources.list> and <sources.list.d>/*.list and
the deb822 stanzas of <sources.list.d>/*.sources as apt reads them, as bytes,
and prints one deb-src stanza for each enabled deb entry whose suites hold
the release's own suite and whose components are Debian's archive areas
(main, contrib, non-free, non-free-firmware): its URIs and components, its
Signed-By and Trusted, the codename as its only suite. The release's own suite
holds the source of every package the release shipped; its -updates and
-security suites add nothing a build needs.

An entry names the release by its codename or by an alias. stable, oldstable,
oldoldstable and testing pass from release to release, so such an entry is
taken whatever its alias means today, and its stanza asks for the codename,
which Debian's archive serves too: apt gets this release's sources from it or
nothing. unstable is always sid. Entries with other components (a vendor's
"bookworm stable") stay out; a vendor's entry shaped like Debian's (stable
main) lacks the codename's suite, so its update fails alone.
Fails when no entry serves the release.
"""
import glob
import os
import re
import sys

FALSE = {b"no", b"false", b"without", b"off", b"disable", b"0"}
MOVING_ALIASES = {b"stable", b"oldstable", b"oldoldstable", b"testing"}
AREAS = {b"main", b"contrib", b"non-free", b"non-free-firmware"}


def read_lines(path):
    # apt takes the files as bytes; a value may hold any byte and passes through as it is.
    with open(path, "rb") as file:
        return file.read().splitlines()


def one_line_entries(path):
    """Yields each entry of a one-line list as a dict of deb822 fields."""
    for line in read_lines(path):
        line = line.split(b"#", 1)[0].strip()
        match = re.match(rb"([^\s\[]+)\s*(?:\[([^\]]*)\])?\s*(.*)$", line)
        if not match:
            continue
        kind, options, rest = match.groups()
        words = rest.split()
        if len(words) < 2:
            continue
        entry = {b"types": kind, b"uris": words[0], b"suites": words[1], b"components": b" ".join(words[2:])}
        for option in (options or b"").split():
            key, _, value = option.partition(b"=")
            if key.lower() in (b"signed-by", b"trusted"):
                entry[key.lower()] = value
        yield entry


def deb822_entries(path):
    """Yields each stanza of a deb822 file as a dict of its fields, names in
    lower case; a field's continuation lines stay as they are written."""
    stanza, key = {}, None
    for line in read_lines(path) + [b""]:
        if line.startswith(b"#"):
            continue
        if not line.strip():
            if stanza:
                yield stanza
            stanza, key = {}, None
        elif line[:1] in (b" ", b"\t"):
            if key:
                stanza[key] += b"\n" + line
        else:
            key, _, value = line.partition(b":")
            key = key.strip().lower()
            stanza[key] = value.strip()


def names_the_release(suite, codename):
    if codename == b"sid":
        return suite in (b"sid", b"unstable")
    return suite == codename or suite in MOVING_ALIASES


def source_stanza(entry, codename):
    """The deb-src stanza for an entry that serves the release, else None."""
    if entry.get(b"enabled", b"yes").strip().lower() in FALSE or b"deb" not in entry.get(b"types", b"").split():
        return None
    components = entry.get(b"components", b"").split()
    if not components or not AREAS.issuperset(components):
        return None
    if not any(names_the_release(suite, codename) for suite in entry.get(b"suites", b"").split()):
        return None
    lines = [b"Types: deb-src", b"URIs: " + b" ".join(entry[b"uris"].split()), b"Suites: " + codename,
             b"Components: " + b" ".join(components)]
    for key, name in ((b"signed-by", b"Signed-By"), (b"trusted", b"Trusted")):
        if key in entry:
            lines += (name + b": " + entry[key]).split(b"\n")
    return b"\n".join(line.rstrip() for line in lines) + b"\n"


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
        stanza = source_stanza(entry, os.fsencode(codename))
        if stanza and stanza not in stanzas:
            stanzas.append(stanza)
    if not stanzas:
        sys.exit(f"no enabled deb entry of {source_list} or {parts} serves the release {codename}")
    sys.stdout.buffer.write(b"\n".join(stanzas))


if __name__ == "__main__":
    main()
