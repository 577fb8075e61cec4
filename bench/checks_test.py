#!/usr/bin/env python3
"""check_peer takes a peer's output as values: the numbers and member order
of another jq-like tool pass, a document that differs in what it holds does
not."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from checks import DOCUMENT_TITLES, check_peer, header_line  # noqa: E402
from timing import BenchError  # noqa: E402

DOCUMENTS = [
    {"name": "Saal Süd", "gainOffset": 3.0, "port": 5004},
    {"public": {"externalSources": {"b": {"id": "x"}, "a": {"id": "y"}}}, "enabled": True},
    {"devices": [{"state": "online", "level": -0.5}]},
    {"counter": 9007199254740993, "empty": None},
]


def floor_output(documents):
    """As the floor prints: a header, the document at indent 2, a newline."""
    return b"".join(header_line(title) + json.dumps(document, indent=2, ensure_ascii=False)
                    .encode() + b"\n" for title, document in zip(DOCUMENT_TITLES, documents))


# As jq 1.6 prints DOCUMENTS: 3.0 as 3. As gojq does: keys sorted.
JQ_16 = b"""{"name": "Saal S\xc3\xbcd", "gainOffset": 3, "port": 5004}
{"public": {"externalSources": {"b": {"id": "x"}, "a": {"id": "y"}}}, "enabled": true}
{"devices": [{"state": "online", "level": -0.5}]}
{"counter": 9007199254740993, "empty": null}
"""
GOJQ = b"""{"gainOffset": 3, "name": "Saal S\xc3\xbcd", "port": 5004}
{"enabled": true, "public": {"externalSources": {"a": {"id": "y"}, "b": {"id": "x"}}}}
{"devices": [{"level": -0.5, "state": "online"}]}
{"counter": 9007199254740993, "empty": null}
"""


def changed(old, new):
    assert old in JQ_16
    return JQ_16.replace(old, new)


class CheckPeer(unittest.TestCase):
    floor = floor_output(DOCUMENTS)

    def refused(self, peer, where):
        with self.assertRaises(BenchError) as caught:
            check_peer(self.floor, peer, "jq 1.6")
        self.assertIn(where, str(caught.exception))

    def test_numbers_and_member_order_of_other_tools_pass(self):
        check_peer(self.floor, JQ_16, "jq 1.6")
        check_peer(self.floor, GOJQ, "gojq")

    def test_a_member_left_unmasked_is_refused(self):
        self.refused(changed(b'"port": 5004}', b'"port": 5004, "srtpKey": "k"}'),
                     "$.srtpKey: only the peer's")

    def test_a_member_missing_is_refused(self):
        self.refused(changed(b', "port": 5004', b""), "$.port: only the floor's")

    def test_a_changed_value_is_refused(self):
        self.refused(changed(b'"level": -0.5', b'"level": -0.25'), "$.devices[0].level")
        self.refused(changed(b'{"id": "x"}', b'{"id": "X"}'), "$.public.externalSources.b.id")

    def test_a_large_integer_rounded_is_refused(self):
        # What a tool that holds every number as a double prints for it.
        self.refused(changed(b"9007199254740993", b"9007199254740992"), "$.counter")
        self.refused(changed(b"9007199254740993", b"9.007199254740993e15"), "$.counter")

    def test_a_boolean_is_not_a_number(self):
        self.refused(changed(b'"enabled": true', b'"enabled": 1'), "$.enabled")
        self.refused(changed(b'"empty": null', b'"empty": false'), "$.empty")

    def test_a_document_missing_is_refused(self):
        with self.assertRaises(BenchError):
            check_peer(self.floor, JQ_16.rsplit(b"{", 1)[0], "jq 1.6")


if __name__ == "__main__":
    unittest.main()
