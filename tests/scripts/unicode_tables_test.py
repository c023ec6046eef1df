#!/usr/bin/env python3
"""scripts/generate-unicode-tables.py --check on Unicode data written here: the
tables are compared exactly with data of the version they name, with the
version line set aside with data of another version, and reported skipped
(status 77) where another version's data generates other tables."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "generate-unicode-tables.py")
SKIPPED = 77

# UnicodeData.txt fields 12 and 13 are the simple upper and lower case mappings.
LATIN = """0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;
0061;LATIN SMALL LETTER A;Ll;0;L;;;;;N;;;0041;;0041
"""
# A later version pairs a letter that had no case with a new one.
LATIN_WITH_NEW_PAIR = LATIN + """019B;LATIN SMALL LETTER LAMBDA WITH STROKE;Ll;0;L;;;;;N;;;A7DC;;A7DC
A7DC;LATIN CAPITAL LETTER LAMBDA WITH STROKE;Lu;0;L;;;;;N;;;;019B;
"""


def prop_list(version):
    return f"# PropList-{version}.txt\n0020          ; White_Space # Zs       SPACE\n"


class UnicodeTablesCheck(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.root = self.directory.name
        self.tables = os.path.join(self.root, "unicode_tables.inc")

    def tearDown(self):
        self.directory.cleanup()

    def data(self, version, unicode_data):
        folder = tempfile.mkdtemp(dir=self.root)
        with open(os.path.join(folder, "UnicodeData.txt"), "w", encoding="utf-8") as file:
            file.write(unicode_data)
        with open(os.path.join(folder, "PropList.txt"), "w", encoding="utf-8") as file:
            file.write(prop_list(version))
        return folder

    def run_script(self, data, *arguments):
        return subprocess.run([sys.executable, SCRIPT, "--data", data, *arguments, self.tables],
                              capture_output=True, encoding="utf-8", check=False)

    def generate(self, version, unicode_data=LATIN):
        self.assertEqual(self.run_script(self.data(version, unicode_data)).returncode, 0)

    def check(self, version, unicode_data=LATIN):
        return self.run_script(self.data(version, unicode_data), "--check")

    def test_passes_tables_that_their_own_version_generates(self):
        self.generate("15.0.0")
        run = self.check("15.0.0")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

    def test_fails_altered_tables_with_their_own_version(self):
        self.generate("15.0.0")
        with open(self.tables, encoding="utf-8") as file:
            generated = file.read()
        for name, altered in [("a kind changed", generated.replace("{0x0000, 0x0020}", "{0x0000, 0x0021}")),
                              ("a comment changed", generated.replace("Do not edit", "Edit")),
                              ("nothing left", "")]:
            with self.subTest(name):
                self.assertNotEqual(altered, generated)
                with open(self.tables, "w", encoding="utf-8") as file:
                    file.write(altered)
                run = self.check("15.0.0")
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                self.assertIn("regenerate it", run.stderr)

    def test_passes_tables_that_another_version_generates_the_same(self):
        self.generate("15.0.0")
        run = self.check("15.1.0")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("Unicode 15.0.0", run.stdout)
        self.assertIn("Unicode 15.1.0", run.stdout)

    def test_skips_where_another_version_generates_other_tables(self):
        self.generate("15.0.0")
        run = self.check("16.0.0", LATIN_WITH_NEW_PAIR)
        self.assertEqual(run.returncode, SKIPPED, run.stdout + run.stderr)
        self.assertIn("Unicode 15.0.0", run.stdout)
        self.assertIn("Unicode 16.0.0", run.stdout)


if __name__ == "__main__":
    unittest.main()
