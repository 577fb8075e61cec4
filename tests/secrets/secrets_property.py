#!/usr/bin/env python3
"""No secret reaches the report, whatever shape the documents take.

Generates installations from a seed, each with unique secret markers at every
place the report must hide, and unique control markers at places it must
show, runs the report on every installation through our library, and
requires of each run: exit status 0, an empty standard error, no secret
marker, every control marker.

usage: secrets_property.py BINARY [SEED [INSTALLATIONS]]

$REPORT_EMULATOR, when set, is the command that runs the binary (a cross
build under qemu).

Hidden, and so holding secrets, of any type (texts, numbers, objects with
secret keys and values, arrays):
  - settings: the root member "mqttPsk", repeated keys included;
  - configuration: "srtpKey" of every object directly under "public" ->
    "externalSources" (object or array), repeated keys included; everything
    under "internal" but what the scheduled sources table prints;
  - data store: "Orvanthe" -> "contacts" and, where "analytics" is an
    object, "Orvanthe" -> "analytics" -> "uid";
  - the earlier value of a repeated key, which the parser drops for the last.
The scheduled sources table prints, of "internal", the "id" and "niceName" of
each schedulable selection and, where the chain of look-ups ends there, the
"registeredName" of a source and the "status" -> "ipAddress" of a device:
those texts are controls; everything else the chain walks through (ids used
only as keys, other members, entries that are no objects) holds secrets.
The look-ups find the first element with a matching "id", in "public" when
it has the collection at all and in "internal" otherwise, so a later element
with the same id, or a collection "public" shadows, holds only secrets.
"""

import concurrent.futures
import os
import random
import re
import shlex
import subprocess
import sys
import tempfile

SECRET_TEXT = re.compile(r"S3CRET\d{7}Q")
SECRET_NUMBER = re.compile(r"(?<!\d)917\d{8}(?!\d)")
# Member names of the generated documents. None of them is a masked name or
# a name that the tables read, so a control under one of them always shows.
WORDS = ["siteName", "logLevel", "timezone", "theme", "codec", "label", "notes", "zone",
         "window", "channel", "model", "firmware", "volume", "mode"]


class Obj(list):
    """A JSON object as a list of (key, value) pairs, so that keys can repeat."""


def dump(value):
    if isinstance(value, Obj):
        return "{" + ", ".join(f"{dump(k)}: {dump(v)}" for k, v in value) + "}"
    if isinstance(value, list):
        return "[" + ", ".join(dump(v) for v in value) + "]"
    if isinstance(value, str):
        return '"' + value + '"'  # markers and words need no escapes
    if value is True:
        return "true"
    if value is False:
        return "false"
    if value is None:
        return "null"
    return repr(value)


# The places to hide are written out here from what doc/report.md promises,
# never read from the program's mask lists (serverreport/document_masks.h)
# as the benchmark reads them: a list that lost a member, or a walk that
# missed one, would then agree with itself and this test would pass.
class Installation:
    """One generated installation: its documents and the markers in them."""

    def __init__(self, number, rng):
        self.number = number
        self.rng = rng
        self.count = 0
        self.secrets = {}  # marker -> where it was put
        self.controls = {}  # marker -> (document, where it was put)
        self.places = {}  # kind of secret place -> how many were filled
        self.documents = {}

    # Markers -------------------------------------------------------------

    def _next(self):
        self.count += 1
        return self.count

    def secret_text(self, where):
        marker = f"S3CRET{self.number:03d}{self._next():04d}Q"
        self.secrets[marker] = where
        return marker

    def secret_number(self, where):
        marker = 91_700_000_000 + self.number * 100_000 + self._next()
        self.secrets[str(marker)] = where
        return marker if self.rng.random() < 0.7 else marker + 0.5

    def control(self, document, where):
        marker = f"C0NTROL{self.number:03d}{self._next():04d}Z"
        self.controls[marker] = (document, where)
        return marker

    def place(self, kind):
        self.places[kind] = self.places.get(kind, 0) + 1

    # Values ----------------------------------------------------------------

    def secret_value(self, where, depth=0):
        """Any JSON value whose every text and number is a secret."""
        r = self.rng.random()
        if depth < 3 and r < 0.2:
            return Obj((self.secret_text(where + " (key)"), self.secret_value(where, depth + 1))
                       for _ in range(self.rng.randint(0, 3)))
        if depth < 3 and r < 0.35:
            return [self.secret_value(where, depth + 1) for _ in range(self.rng.randint(0, 3))]
        if r < 0.5:
            return self.secret_number(where)
        if r < 0.55:
            return self.rng.choice([True, False, None])
        return self.secret_text(where)

    def secret_non_text(self, where):
        """A secret that is no JSON text, so a reading as text finds nothing."""
        r = self.rng.random()
        if r < 0.4:
            return self.secret_number(where)
        if r < 0.7:
            return Obj([(self.secret_text(where + " (key)"), self.secret_text(where))])
        return [self.secret_text(where)]

    def control_value(self, document, where, depth=0):
        """Any JSON value whose every text is a control."""
        r = self.rng.random()
        if depth < 2 and r < 0.2:
            return Obj((word, self.control(document, where))
                       for word in self.rng.sample(WORDS, self.rng.randint(1, 3)))
        if depth < 2 and r < 0.3:
            return [self.control_value(document, where, depth + 1)
                    for _ in range(self.rng.randint(1, 2))]
        return self.control(document, where)

    def control_members(self, document, where, low=1, high=3):
        # Distinct names: of a repeated one, only the last value would show.
        return [(word, self.control_value(document, where))
                for word in self.rng.sample(WORDS, self.rng.randint(low, high))]

    def chance(self, p):
        return self.rng.random() < p

    def shuffled(self, members, replaced=None):
        """The members in a random order; a replaced value, given as its
        (key, value) pair, goes anywhere before the member of the same key,
        which the parser keeps in its place."""
        self.rng.shuffle(members)
        if replaced is not None:
            last = max(i for i, (key, _) in enumerate(members) if key == replaced[0])
            members.insert(self.rng.randint(0, last), replaced)
        return Obj(members)

    # Documents -------------------------------------------------------------

    def settings(self):
        doc = "settings"
        members = self.control_members(doc, "settings member", 1, 4)
        for _ in range(self.rng.choice([0, 1, 1, 1, 2, 3])):
            self.place("settings mqttPsk")
            members.append(("mqttPsk", self.secret_value("settings mqttPsk")))
        if self.chance(0.3):
            members.append(("mqtt", Obj([("mqttPsk", self.control(doc, "nested mqttPsk stays"))])))
        return self.shuffled(members)

    def external_source(self, doc):
        if self.chance(0.15):
            return self.control(doc, "external source that is no object")
        members = [("url", self.control(doc, "external source url"))]
        for _ in range(self.rng.choice([0, 1, 1, 1, 2])):
            self.place("srtpKey")
            members.append(("srtpKey", self.secret_value("srtpKey")))
        if self.chance(0.2):
            nested = Obj([("srtpKey", self.control(doc, "nested srtpKey stays"))])
            members.append(("nested", nested))
        return self.shuffled(members)

    def external_sources(self, doc):
        entries = [self.external_source(doc) for _ in range(self.rng.randint(0, 4))]
        if self.chance(0.5):
            return Obj((f"stream{i}", entry) for i, entry in enumerate(entries))
        return entries

    def configuration(self):
        doc = "configuration"
        rng = self.rng
        public_shape = rng.choices(["object", "missing", "array"], [0.85, 0.07, 0.08])[0]
        public = Obj()
        devices, sources = [], []
        # Where "public" lacks a collection, the look-ups search "internal".
        with_devices, with_sources = self.chance(0.6), self.chance(0.6)
        if public_shape == "object":
            for _ in range(rng.randint(0, 3) if with_devices else 0):
                if self.chance(0.1):
                    devices.append(self.control(doc, "device that is no object"))
                    continue
                devices.append(Obj([
                    ("id", self.control(doc, "public device id")),
                    ("status", Obj([("ipAddress", self.control(doc, "public ipAddress"))])),
                ] + self.control_members(doc, "public device member", 0, 2)))
            device_ids = [dict(d)["id"] for d in devices if isinstance(d, Obj)]
            for _ in range(rng.randint(0, 4) if with_sources else 0):
                source = [("id", self.control(doc, "public source id")),
                          ("registeredName", self.control(doc, "public registeredName")),
                          ("port", rng.randint(0, 9000)), ("enabled", self.chance(0.5))]
                if device_ids and self.chance(0.8):
                    source.append(("device", Obj([("id", rng.choice(device_ids))])))
                source += self.control_members(doc, "public source member", 0, 2)
                sources.append(Obj(source))
            if with_devices:
                public.append(("devices", devices))
            if with_sources:
                public.append(("sources", sources))
            if self.chance(0.85):
                public.append(("externalSources", self.external_sources(doc)))
            public.extend(self.control_members(doc, "public member", 0, 2))
        has = {name for name, _ in public}

        root = self.control_members(doc, "configuration member", 0, 2)
        if public_shape == "object":
            root.append(("public", self.shuffled(list(public))))
        elif public_shape == "array":
            root.append(("public", [self.control(doc, "public that is an array")]))
        replaced = None
        if self.chance(0.92):
            root.append(("internal", self.internal(has, devices, sources)))
            if self.chance(0.1):
                # The parser keeps the last "internal": this one never shows.
                self.place("replaced internal")
                replaced = ("internal", self.secret_value("replaced internal"))
        return self.shuffled(root, replaced)

    def internal(self, public_has, devices, sources):
        """The part of the configuration that only the scheduled sources table
        may show, and that only in part."""
        doc = "configuration"
        rng = self.rng
        if self.chance(0.08):
            self.place("internal that is no object")
            return self.secret_value("internal that is no object")

        # The look-ups search a collection here only where "public" lacks it.
        searched = {name: name not in public_has
                    for name in ("sourceSelections", "sources", "devices")}
        next_collection = {"sourceSelections": "sources", "sources": "devices"}
        collections = {name: [] for name in searched}
        public_ids = {"sourceSelections": [],
                      "sources": [dict(s)["id"] for s in sources],
                      "devices": [dict(d)["id"] for d in devices if isinstance(d, Obj)]}

        def link_to(collection):
            """What a link names: an element of the collection searched here,
            an id of "public", an id that leads nowhere, or nothing."""
            r = rng.random()
            if searched[collection] and collections[collection] and r < 0.6:
                return rng.choice(collections[collection])
            if public_ids[collection] and r < 0.8:
                return rng.choice(public_ids[collection])
            if r < 0.9:
                self.place("link leading nowhere")
                return self.secret_text(f"dangling {collection} id")
            return None

        # Elements get secret ids now; the texts the table prints are settled
        # once it is known which elements the chains reach.
        for collection in ("devices", "sources", "sourceSelections"):
            for _ in range(rng.randint(0, 3)):
                element = {"id": self.secret_text(f"internal {collection} id"), "reached": False}
                if collection in next_collection:
                    element["link"] = link_to(next_collection[collection])
                collections[collection].append(element)

        # A collection that "public" has is never searched here, not even for
        # the ids of "public"'s own elements.
        for collection in ("sources", "devices"):
            if not searched[collection] and public_ids[collection] and self.chance(0.5):
                self.place("element shadowed by public")
                collections[collection].append({"id": rng.choice(public_ids[collection]),
                                                "reached": False})

        def reach(link):
            # Only elements of collections searched here are dicts.
            while isinstance(link, dict):
                link["reached"] = True
                link = link.get("link")

        def id_of(link):
            return link["id"] if isinstance(link, dict) else link

        shape = rng.choices(["array", "other", "missing"], [0.85, 0.08, 0.07])[0]
        table = shape == "array"
        entries = []
        for _ in range(rng.randint(0, 4)):
            if self.chance(0.1):
                self.place("schedulable entry that is no object")
                entries.append(self.secret_value("schedulable entry that is no object"))
                continue
            entry = []
            for name in ("id", "niceName"):
                if not self.chance(0.9):
                    continue
                if not table:
                    entry.append((name, self.secret_value(f"unlisted schedulable {name}")))
                elif self.chance(0.85):
                    entry.append((name, self.control(doc, f"schedulable {name}")))
                else:
                    self.place("schedulable text that is no text")
                    entry.append((name, self.secret_non_text(f"schedulable {name}")))
            link = link_to("sourceSelections") if self.chance(0.9) else None
            if link is not None:
                entry.append(("sourceSelection", Obj([("id", id_of(link))])))
            if table:
                reach(link)
            entry.extend((self.secret_text("schedulable entry key"),
                          self.secret_value("schedulable entry member"))
                         for _ in range(rng.randint(0, 2)))
            entries.append(self.shuffled(entry))

        def render(collection, element):
            members = [("id", element["id"])]
            if collection == "sources":
                if element["reached"]:
                    self.place("reached internal source")
                    members.append(("registeredName", self.control(doc, "reached registeredName")))
                else:
                    members.append(("registeredName",
                                    self.secret_value("registeredName the table never reaches")))
            if collection == "devices":
                if element["reached"]:
                    self.place("reached internal device")
                    address = self.control(doc, "reached ipAddress")
                else:
                    address = self.secret_value("ipAddress the table never reaches")
                members.append(("status", Obj([("ipAddress", address),
                                               (self.secret_text("status key"),
                                                self.secret_value("status member"))])))
            if element.get("link") is not None:
                name = "source" if collection == "sourceSelections" else "device"
                members.append((name, Obj([("id", id_of(element["link"]))])))
            members.extend((self.secret_text(f"internal {collection} key"),
                            self.secret_value(f"internal {collection} member"))
                           for _ in range(rng.randint(0, 2)))
            return self.shuffled(members)

        result = []
        for collection, elements in collections.items():
            if not elements and self.chance(0.5):
                continue
            rendered = [render(collection, e) for e in elements]
            if elements and self.chance(0.3):
                # Only the first element with an id is ever found.
                self.place("later element with a found id")
                rendered.append(Obj([("id", elements[0]["id"])] + [
                    (name, self.secret_value(f"later twin {name}"))
                    for name in ("registeredName", "status", "source", "device")]))
            if self.chance(0.2):
                self.place("collection element that is no object")
                rendered.insert(rng.randint(0, len(rendered)),
                                self.secret_value(f"internal {collection} element"))
            result.append((collection, rendered))
        if shape == "array":
            result.append(("schedulableSourceSelections", entries))
        elif shape == "other":
            self.place("schedulable selections that are no array")
            result.append(("schedulableSourceSelections",
                           Obj((self.secret_text("selections key"), e) for e in entries)))
        result.extend((self.secret_text("internal key"), self.secret_value("internal member"))
                      for _ in range(rng.randint(0, 3)))
        self.place("internal object")
        return self.shuffled(result)

    def data_store(self):
        doc = "data-store"
        root = self.control_members(doc, "data store member", 0, 3)
        shape = self.rng.choices(["object", "other", "missing"], [0.85, 0.08, 0.07])[0]
        if shape == "object":
            orvanthe = self.control_members(doc, "Orvanthe member", 0, 2)
            for _ in range(self.rng.choice([0, 1, 1, 1, 2])):
                self.place("contacts")
                orvanthe.append(("contacts", self.secret_value("contacts")))
            analytics = self.rng.choices(["object", "other", "missing"], [0.75, 0.1, 0.15])[0]
            if analytics == "object":
                members = self.control_members(doc, "analytics member", 0, 2)
                for _ in range(self.rng.choice([0, 1, 1, 1, 2])):
                    self.place("uid")
                    members.append(("uid", self.secret_value("uid")))
                orvanthe.append(("analytics", self.shuffled(members)))
            elif analytics == "other":
                orvanthe.append(("analytics", self.control(doc, "analytics that is no object")))
            root.append(("Orvanthe", self.shuffled(orvanthe)))
        elif shape == "other":
            root.append(("Orvanthe", [self.control(doc, "Orvanthe that is no object")]))
        if self.chance(0.3):
            root.append(("other", Obj([("Orvanthe", Obj([
                ("contacts", self.control(doc, "deeper contacts stay"))]))])))
        replaced = None
        if shape != "missing" and self.chance(0.1):
            # The parser keeps the last "Orvanthe": this one never shows.
            self.place("replaced Orvanthe")
            replaced = ("Orvanthe", self.secret_value("replaced Orvanthe"))
        return self.shuffled(root, replaced)

    def status(self):
        doc = "status"
        # Printed whole: even members named like masked ones show.
        members = self.control_members(doc, "status member", 1, 3)
        for name in ("mqttPsk", "srtpKey", "internal", "contacts"):
            if self.chance(0.3):
                members.append((name, self.control_value(doc, f"status {name}")))
        return self.shuffled(members)

    def generate(self):
        for name, make in [("settings", self.settings), ("configuration", self.configuration),
                           ("status", self.status), ("data-store", self.data_store)]:
            # Generate every document, so that the markers of one installation
            # do not depend on which documents it lacks.
            document = make()
            if self.chance(0.92):
                self.documents[name] = dump(document)
        self.controls = {m: w for m, (d, w) in self.controls.items() if d in self.documents}


def check(binary, installation, directory):
    for name, text in installation.documents.items():
        with open(os.path.join(directory, name + ".json"), "w", encoding="utf-8") as f:
            f.write(text)
    command = shlex.split(os.environ.get("REPORT_EMULATOR", "")) + [binary]
    result = subprocess.run(command, env=dict(os.environ, VELMAR_IPC_DIR=directory),
                            stdin=subprocess.DEVNULL, capture_output=True, check=False)
    report = result.stdout.decode(errors="replace")
    problems = []
    if result.returncode != 0:
        problems.append(f"exit status {result.returncode}, expected 0")
    if result.stderr:
        problems.append("standard error is not empty: " +
                        result.stderr[:500].decode(errors="replace"))
    leaked = SECRET_TEXT.findall(report) + SECRET_NUMBER.findall(report)
    for marker in sorted(set(leaked)):
        where = installation.secrets.get(marker, "a place no secret was put")
        problems.append(f"secret {marker} from {where} is in the report")
    for marker, where in installation.controls.items():
        if marker not in report:
            problems.append(f"control {marker} from {where} is not in the report")
    return problems


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    binary = argv[1]
    seed = int(argv[2]) if len(argv) > 2 else 20240611
    count = int(argv[3]) if len(argv) > 3 else 200
    if not 0 < count <= 1000:
        print("markers number at most 1000 installations", file=sys.stderr)
        return 2
    rng = random.Random(seed)
    installations = [Installation(n, random.Random(rng.getrandbits(64))) for n in range(count)]
    places = {}
    for installation in installations:
        installation.generate()
        for kind, n in installation.places.items():
            places[kind] = places.get(kind, 0) + n

    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        directories = []
        for installation in installations:
            directories.append(os.path.join(scratch, f"installation-{installation.number:03d}"))
            os.mkdir(directories[-1])
        workers = len(os.sched_getaffinity(0))
        with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
            results = pool.map(lambda pair: check(binary, *pair), zip(installations, directories))
            for installation, problems in zip(installations, results):
                if problems:
                    failures += 1
                    if failures <= 5:
                        print(f"installation {installation.number} (seed {seed}):")
                        for problem in problems[:20]:
                            print(f"  {problem}")
                        for name, text in installation.documents.items():
                            print(f"  {name}.json: {text[:1500]}")

    # A generator that stopped filling some kind of place would let the test
    # pass without looking there.
    for kind in ["settings mqttPsk", "srtpKey", "contacts", "uid", "internal object",
                 "internal that is no object", "replaced internal", "replaced Orvanthe",
                 "schedulable entry that is no object", "schedulable text that is no text",
                 "schedulable selections that are no array", "link leading nowhere",
                 "reached internal source", "reached internal device",
                 "later element with a found id", "collection element that is no object",
                 "element shadowed by public"]:
        if places.get(kind, 0) == 0:
            print(f"the generator put no secret at: {kind}")
            failures += 1
    secrets = sum(len(i.secrets) for i in installations)
    controls = sum(len(i.controls) for i in installations)
    print(f"{count} installations from seed {seed}: {secrets} secret markers, "
          f"{controls} control markers; {failures} failed")
    print("secret places filled: " + ", ".join(f"{k} {v}" for k, v in sorted(places.items())))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
