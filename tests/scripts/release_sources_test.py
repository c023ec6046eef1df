#!/usr/bin/env python3
"""scripts/release-sources.py on apt configurations written here: the deb
entries of the running release become deb-src entries, both file forms, and
nothing else does. The script passes addresses through unread, so these
name none."""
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
        `files` (name: text; "sources.list" is the list itself)."""
        with tempfile.TemporaryDirectory() as root:
            parts = os.path.join(root, "sources.list.d")
            os.mkdir(parts)
            for name, text in files.items():
                with open(os.path.join(root if name == "sources.list" else parts, name), "w", encoding="utf-8") as file:
                    file.write(text)
            return subprocess.run([sys.executable, SCRIPT, codename, os.path.join(root, "sources.list"), parts],
                                  capture_output=True, text=True, check=False)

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

    def test_fails_when_no_entry_serves_the_release(self):
        run = self.run_on({"debian.sources": "Types: deb\nURIs: mirror\nSuites: trixie\nComponents: main\n"})
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stdout, "")
        self.assertIn("serves the release bookworm", run.stderr)


if __name__ == "__main__":
    unittest.main()
