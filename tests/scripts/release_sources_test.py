#!/usr/bin/env python3
"""scripts/release-sources.py on apt configurations written here: the deb
entries of the running release, named by codename or alias, become deb-src
entries, both file forms, and nothing else does. The script passes addresses
through unread, so these name none."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "release-sources.py")

KEY = """Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBFxZ
 -----END PGP PUBLIC KEY BLOCK-----
"""


class ReleaseSources(unittest.TestCase):
    def run_on(self, files, codename="bookworm"):
        """Runs the script on a sources.list and sources.list.d made of
        `files` (name: text or bytes; "sources.list" is the list itself).
        Output bytes that are not UTF-8 read back as surrogate escapes."""
        with tempfile.TemporaryDirectory() as root:
            parts = os.path.join(root, "sources.list.d")
            os.mkdir(parts)
            for name, text in files.items():
                with open(os.path.join(root if name == "sources.list" else parts, name), "wb") as file:
                    file.write(text if isinstance(text, bytes) else text.encode("utf-8"))
            return subprocess.run([sys.executable, SCRIPT, codename, os.path.join(root, "sources.list"), parts],
                                  capture_output=True, encoding="utf-8", errors="surrogateescape", check=False)

    def test_takes_the_release_suite_of_deb822_stanzas(self):
        run = self.run_on({
            "debian.sources": """Types: deb
# a comment inside the stanza
URIs: mirror
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: security-mirror
Suites: bookworm-security
Components: main
""",
            "both.sources": "Types: deb deb-src\nURIs: mirror-a\n mirror-b\nSuites: bookworm\n"
                            "Components: main\n" + KEY,
            "off.sources": "Enabled: no\nTypes: deb\nURIs: off-mirror\nSuites: bookworm\nComponents: main\n",
            "nodesource.sources": "Types: deb\nURIs: node-repository\nSuites: nodistro\nComponents: main\n",
            "kept.sources.disabled": "Types: deb\nURIs: disabled-file-mirror\nSuites: bookworm\nComponents: main\n",
        })
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, """Types: deb-src
URIs: mirror-a mirror-b
Suites: bookworm
Components: main
""" + KEY + """
Types: deb-src
URIs: mirror
Suites: bookworm
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
""")

    def test_takes_one_line_entries_with_their_keys(self):
        run = self.run_on({
            "sources.list": """# deb commented-mirror bookworm main
deb [arch=amd64 signed-by=/k.gpg] mirror bookworm main non-free  # mirror
deb-src source-mirror bookworm main
deb mirror bookworm-updates main
deb old-mirror bullseye main
""",
            "local.list": "deb [ trusted=yes ] local-mirror bookworm main\n",
            "again.list": "deb [signed-by=/k.gpg] mirror bookworm main non-free\n",
        })
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, """Types: deb-src
URIs: mirror
Suites: bookworm
Components: main non-free
Signed-By: /k.gpg

Types: deb-src
URIs: local-mirror
Suites: bookworm
Components: main
Trusted: yes
""")

    def test_takes_entries_that_name_the_release_by_alias(self):
        # Whatever release an alias names today, the stanza asks the entry's
        # archive for the codename: this release's source or nothing.
        run = self.run_on({
            "debian.sources": """Types: deb
URIs: mirror
Suites: stable stable-updates
Components: main

Types: deb
URIs: security-mirror
Suites: stable-security
Components: main
""",
            "sources.list": """deb oldstable-mirror oldstable main contrib
deb testing-mirror testing main
deb updates-mirror stable-updates main
deb unstable-mirror unstable main
deb sid-mirror sid main
""",
        })
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, """Types: deb-src
URIs: oldstable-mirror
Suites: bookworm
Components: main contrib

Types: deb-src
URIs: testing-mirror
Suites: bookworm
Components: main

Types: deb-src
URIs: mirror
Suites: bookworm
Components: main
""")

    def test_takes_unstable_only_as_sid(self):
        run = self.run_on({"sources.list": "deb stable-mirror stable main\ndeb mirror unstable main\n"}, codename="sid")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, "Types: deb-src\nURIs: mirror\nSuites: sid\nComponents: main\n")

    def test_leaves_out_a_vendor_repository_whose_suite_is_the_codename(self):
        run = self.run_on({
            "sources.list": "deb mirror bookworm main\n",
            "vendor.list": "deb [signed-by=/vendor.gpg] vendor-repository bookworm stable\n",
            "vendor.sources": "Types: deb\nURIs: vendor-repository\nSuites: bookworm\nComponents: stable main\n",
        })
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, "Types: deb-src\nURIs: mirror\nSuites: bookworm\nComponents: main\n")

    def test_reads_bytes_that_are_not_utf8_and_passes_them_through(self):
        run = self.run_on({
            "sources.list": b"# the caf\xe9's mirror\ndeb [signed-by=/caf\xe9.gpg] mirror bookworm main # caf\xe9\n",
            "debian.sources": b"# caf\xe9\nTypes: deb\nURIs: mirror-\xc3\xa9\nSuites: bookworm\nComponents: main\n",
        })
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.encode("utf-8", "surrogateescape"), b"""Types: deb-src
URIs: mirror
Suites: bookworm
Components: main
Signed-By: /caf\xe9.gpg

Types: deb-src
URIs: mirror-\xc3\xa9
Suites: bookworm
Components: main
""")

    def test_fails_when_no_entry_serves_the_release(self):
        run = self.run_on({"debian.sources": "Types: deb\nURIs: mirror\nSuites: trixie\nComponents: main\n"})
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stdout, "")
        self.assertIn("serves the release bookworm", run.stderr)


if __name__ == "__main__":
    unittest.main()
