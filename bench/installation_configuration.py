"""The configuration of a large installation, in the shape of a grown site
rather than a tidy one:

  * sources spread unevenly over the devices (heavy-tailed), some devices
    without any, about one source in a hundred without a device id (no
    "device", an empty one, or a null id);
  * line-in and stream sources, now and then without an optional member;
  * "public" -> "externalSources", an object of external sources with
    "srtpKey", a few without;
  * "internal" -> "schedulableSourceSelections", and beside it the
    "sourceSelections" they name, a few of which name a source or are named
    by a schedulable selection that does not exist.

Two other shapes of the selections put the look-ups at their worst: "misses",
where no schedulable selection names a source selection that exists and no
source selection names a source that exists; and "far", where every chain
resolves, each link to an element in the last tenth of its collection.
"""

from installation_values import any_json, ipv4, nice_name, uid, word

LATENCIES = ["low", "normal", "high", "ultra-low"]
PROFILES = ["speech", "music", "paging", "background", "emergency"]
DEVICE_MODELS = ["VX-200", "VX-240", "VX-400 Pro", "Compact 8", "Wall 2"]
OPTIONAL_SOURCE_MEMBERS = ("latency", "soundProfile", "gainOffset", "activationSettings",
                           "enabled", "port")


def make_devices(rng, count):
    devices = []
    for _ in range(count):
        status = {
            "ipAddress": ipv4(rng),
            "state": rng.choice(["online"] * 9 + ["offline", "updating"]),
            "firmware": "%d.%d.%d" % (rng.randint(3, 5), rng.randint(0, 20), rng.randint(0, 99)),
        }
        if rng.random() < 0.01:
            del status["ipAddress"]  # never reported one
        devices.append({
            "id": uid(rng),
            "name": nice_name(rng),
            "model": rng.choice(DEVICE_MODELS),
            "serialNumber": "VM%010d" % rng.randint(0, 10**10 - 1),
            "location": {"building": word(rng), "floor": rng.randint(-2, 30)},
            "status": status,
        })
    return devices


def device_member(rng, owner):
    r = rng.random()
    if r < 0.005:
        return {}  # owner not known
    if r < 0.006:
        return {"id": None}
    return {"id": owner["id"]}


def make_source(rng, owner):
    kind = "line-in" if rng.random() < 0.55 else "stream"
    source = {
        "id": uid(rng),
        "registeredName": nice_name(rng),
        "port": rng.randint(1, 16) if kind == "line-in" else rng.randint(1024, 65535),
        "enabled": rng.random() < 0.85,
        "latency": rng.choice(LATENCIES),
        "soundProfile": rng.choice(PROFILES),
        "class": kind,
        "gainOffset": any_json(rng),
        "activationSettings": {"actionActivated": any_json(rng),
                               "holdTimeMs": rng.choice([0, 250, 500, 1000])},
    }
    if owner is not None and rng.random() >= 0.005:  # else never assigned
        source["device"] = device_member(rng, owner)
    if kind == "stream":
        source["streamUri"] = "rtp://239.%d.%d.%d:%d" % (
            rng.randint(0, 255), rng.randint(0, 255), rng.randint(1, 254), source["port"])
    # Written by older firmware.
    for member in OPTIONAL_SOURCE_MEMBERS:
        if rng.random() < 0.015:
            del source[member]
    return source


def make_sources(rng, count, devices):
    # Most devices carry a handful of sources, a few carry many.
    weights = [0.0 if rng.random() < 0.03 else min(rng.paretovariate(1.1), 60.0) for _ in devices]
    if devices and not any(weights):
        weights[0] = 1.0
    owners = rng.choices(devices, weights=weights, k=count) if devices else [None] * count
    return [make_source(rng, owner) for owner in owners]


def make_external_sources(rng, count):
    external = {}
    for i in range(count):
        source = {
            "name": nice_name(rng),
            "uri": "srtp://%s:%d" % (ipv4(rng), rng.randint(1024, 65535)),
            "srtpKey": "%064x" % rng.getrandbits(256),
            "codec": rng.choice(["opus", "g722", "l16"]),
        }
        if rng.random() < 0.05:
            del source["srtpKey"]  # not provisioned yet
        external["ext-%04d" % i] = source
    return external


SHAPES = ("grown", "misses", "far")


def schedulable_entry(rng, named):
    return {
        "id": uid(rng),
        "niceName": nice_name(rng),
        "sourceSelection": {"id": named},
        "schedule": {"cron": "%d %d * * %d" % (rng.randint(0, 59), rng.randint(0, 23),
                                                rng.randint(0, 6))},
    }


def source_selection(rng, target):
    return {"id": uid(rng), "name": nice_name(rng), "source": {"id": target},
            "priority": rng.randint(1, 10)}


def last_tenth(items):
    return items[len(items) - max(1, len(items) // 10):]


def make_worst_selections(rng, shape, schedulable_count, selection_count, sources):
    """The selections of the shapes "misses" and "far"."""
    count = max(selection_count, schedulable_count, 1)
    if shape == "misses":
        selections = [source_selection(rng, uid(rng)) for _ in range(count)]
        return [schedulable_entry(rng, uid(rng)) for _ in range(schedulable_count)], selections
    targets = last_tenth([s["id"] for s in sources]) or [uid(rng)]
    # Nothing before the last tenth is named; what is there names no source.
    selections = [source_selection(rng, uid(rng)) for _ in range(count - max(1, count // 10))]
    selections += [source_selection(rng, rng.choice(targets)) for _ in range(max(1, count // 10))]
    named = last_tenth(selections)
    return ([schedulable_entry(rng, rng.choice(named)["id"]) for _ in range(schedulable_count)],
            selections)


def make_selections(rng, schedulable_count, selection_count, sources, shape="grown"):
    """The schedulable source selections and the source selections; each
    schedulable one names one of its own, the rest name nothing schedulable."""
    if shape != "grown":
        return make_worst_selections(rng, shape, schedulable_count, selection_count, sources)
    source_ids = [s["id"] for s in sources]

    def selection():
        if source_ids and rng.random() >= 0.03:
            target = rng.choice(source_ids)
        else:
            target = uid(rng)  # the source was removed since
        return source_selection(rng, target)

    selections = [selection() for _ in range(max(selection_count, schedulable_count))]
    schedulable = []
    for i in range(schedulable_count):
        named = selections[i]["id"] if rng.random() >= 0.03 else uid(rng)  # removed since
        schedulable.append(schedulable_entry(rng, named))
    rng.shuffle(selections)
    return schedulable, selections


def make_configuration(rng, devices_count, sources_count, schedulable_count, selection_count,
                       shape="grown"):
    devices = make_devices(rng, devices_count)
    sources = make_sources(rng, sources_count, devices)
    schedulable, selections = make_selections(rng, schedulable_count, selection_count, sources,
                                              shape)
    zones = [{"id": uid(rng), "name": nice_name(rng),
              "devices": [d["id"] for d in rng.sample(devices, min(len(devices),
                                                                   rng.randint(1, 8)))]}
             for _ in range(max(1, devices_count // 50))]
    return {
        "schemaVersion": 7,
        "public": {
            "siteName": "Velmar Test Site",
            "devices": devices,
            "sources": sources,
            "externalSources": make_external_sources(rng, max(3, sources_count // 500)),
            "zones": zones,
        },
        "internal": {
            "schedulableSourceSelections": schedulable,
            "sourceSelections": selections,
            "licenseKey": "%040x" % rng.getrandbits(160),
            "migrations": ["m%03d" % i for i in range(40)],
        },
    }
