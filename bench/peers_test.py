#!/usr/bin/env python3
"""A root's loader and binaries are found inside the root, whatever its
links say, and a peer is named with the version it has."""

import gzip
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from peers import in_root, in_root_merged, interpreter, named, package_version  # noqa: E402


class InRoot(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = os.path.realpath(self.scratch.name)
        self.loader = os.path.join(self.root, "usr", "lib", "multiarch-dir", "ld.so")
        os.makedirs(os.path.dirname(self.loader))
        with open(self.loader, "w"):
            pass
        os.makedirs(os.path.join(self.root, "usr", "lib64"))

    def tearDown(self):
        self.scratch.cleanup()

    def link(self, target, name):
        os.symlink(target, os.path.join(self.root, name))

    def test_an_absolute_link_names_the_roots_file(self):
        # As libc6 links its loader; followed on the host it would be the
        # host's loader, or nothing.
        self.link("/usr/lib/multiarch-dir/ld.so", "usr/lib64/ld.so")
        self.assertEqual(in_root(self.root, "/usr/lib64/ld.so"), self.loader)

    def test_links_within_links_and_dot_dot_above_the_root(self):
        self.link("usr/lib64", "lib64")
        self.link("../../../../../usr/lib/multiarch-dir/ld.so", "usr/lib64/ld.so")
        self.assertEqual(in_root(self.root, "/lib64/ld.so"), self.loader)

    def test_nothing_there_and_a_loop_give_none(self):
        self.assertIsNone(in_root(self.root, "/usr/bin/jq"))
        self.link("/usr/lib64/loop", "usr/lib64/loop")
        self.assertIsNone(in_root(self.root, "/usr/lib64/loop"))

    def test_a_merged_usr_without_its_top_links(self):
        self.link("../lib/multiarch-dir/ld.so", "usr/lib64/ld.so")
        self.assertIsNone(in_root(self.root, "/lib64/ld.so"))
        self.assertEqual(in_root_merged(self.root, "/lib64/ld.so"), self.loader)


class Interpreter(unittest.TestCase):
    def test_a_dynamic_binary_names_a_loader(self):
        found = interpreter(sys.executable)
        self.assertIsNotNone(found)
        self.assertTrue(os.path.isfile(found), found)

    def test_a_script_has_none(self):
        self.assertIsNone(interpreter(os.path.abspath(__file__)))


class Named(unittest.TestCase):
    def test_the_package_version_where_it_says_more(self):
        self.assertEqual(named("jq", "jq-1.7", "1.7.1"), "jq 1.7.1")
        self.assertEqual(named("jq", "jq-1.6", "1.6"), "jq 1.6")
        self.assertEqual(named("gojq", "gojq 0.12.13 (rev: HEAD/go1.21.3)", "0.12.13"),
                         "gojq 0.12.13")

    def test_the_tools_own_version_otherwise(self):
        self.assertEqual(named("jq", "jq-1.8.0", "1.7.1"), "jq 1.8.0")
        self.assertEqual(named("jq", "jq-1.7", "1.70"), "jq 1.7")
        self.assertEqual(named("jq", "jq-1.7", None), "jq 1.7")

    def test_package_version_from_the_changelog(self):
        with tempfile.TemporaryDirectory() as doc:
            self.assertIsNone(package_version(doc))
            for first, upstream in (("jq (1.7.1-6+deb13u4) trixie-security; urgency=medium",
                                     "1.7.1"),
                                    ("gojq (0.12.13-1) unstable; urgency=medium", "0.12.13"),
                                    ("tool (2:1.0-3-1) unstable; urgency=low", "1.0-3"),
                                    ("native (4.2) unstable; urgency=low", "4.2")):
                with gzip.open(os.path.join(doc, "changelog.Debian.gz"), "wt") as f:
                    f.write(first + "\n\n  * A change.\n")
                self.assertEqual(package_version(doc), upstream)


if __name__ == "__main__":
    unittest.main()
