"""The settings, the runtime status and the data store of an installation."""

from installation_values import nice_name, uid, word


def make_settings(rng):
    return {
        "serverName": "velmar-01",
        "timezone": "Europe/Berlin",
        "mqttHost": "127.0.0.1",
        "mqttPort": 8883,
        "mqttPsk": "%064x" % rng.getrandbits(256),
        "logLevel": "info",
        "ntpServers": ["ntp%d.example.invalid" % i for i in range(4)],
        "users": [{"name": word(rng), "role": rng.choice(["admin", "operator", "viewer"]),
                   "lastLogin": 1700000000 + rng.randint(0, 10**7)} for _ in range(60)],
        "audioPresets": [{"id": i, "name": nice_name(rng),
                          "eq": [round(rng.uniform(-6, 6), 2) for _ in range(10)]}
                         for i in range(300)],
        "holidays": ["2024-%02d-%02d" % (rng.randint(1, 12), rng.randint(1, 28))
                     for _ in range(200)],
    }


def make_status(rng, configuration):
    states = []
    for device in configuration["public"]["devices"]:
        states.append({
            "id": device["id"],
            "state": device["status"]["state"],
            "uptimeSeconds": rng.randint(0, 10**7),
            "temperatureC": round(rng.uniform(28, 71), 1),
            "cpuLoad": round(rng.random(), 3),
            "alarms": [] if rng.random() < 0.9 else [{"code": rng.randint(100, 999),
                                                       "text": "fan speed low"}],
        })
    return {
        "server": {"version": "4.12.3", "uptimeSeconds": rng.randint(0, 10**7),
                   "activeCalls": rng.randint(0, 40), "queueDepth": rng.randint(0, 5)},
        "devices": states,
    }


def make_data_store(rng, target_bytes, encoded_size):
    """A data store of about `target_bytes` as `encoded_size` measures it:
    "Orvanthe" with its contacts, analytics and history, and another
    application's cache beside it."""
    contacts, events, history, cache = [], [], [], []
    store = {
        "formatVersion": 3,
        "Orvanthe": {
            "contacts": contacts,
            "analytics": {"uid": uid(rng), "enabled": True, "events": events},
            "preferences": {"theme": "dark", "language": "de", "pageSize": 50},
            "history": history,
        },
        "Quillon": {"cache": cache, "lastSync": 1700000000 + rng.randint(0, 10**7)},
    }
    budget = target_bytes - encoded_size(store)

    def fill(items, share, make):
        nonlocal budget
        used = 0
        while used < target_bytes * share and budget > 0:
            item = make()
            size = encoded_size(item) + (1 if items else 0)  # the comma
            items.append(item)
            used += size
            budget -= size

    fill(contacts, 0.15, lambda: {
        "name": nice_name(rng), "email": "%s@example.invalid" % word(rng).lower(),
        "phone": "+49 %d %07d" % (rng.randint(30, 999), rng.randint(0, 9999999)),
        "tags": rng.sample(["staff", "vip", "press", "ops", "guest"], rng.randint(0, 3))})
    fill(events, 0.20, lambda: {
        "t": 1700000000 + rng.randint(0, 10**7),
        "kind": rng.choice(["view", "play", "stop", "login", "error"]),
        "ref": uid(rng), "ms": rng.randint(0, 5000)})
    fill(cache, 0.15, lambda: {"k": uid(rng),
                               "v": "%x" % rng.getrandbits(rng.choice([64, 128, 256]))})
    fill(history, 1.0, lambda: {
        "when": "2024-%02d-%02dT%02d:%02d:%02dZ" % (rng.randint(1, 12), rng.randint(1, 28),
                                                    rng.randint(0, 23), rng.randint(0, 59),
                                                    rng.randint(0, 59)),
        "what": nice_name(rng), "by": word(rng),
        "details": {"zone": uid(rng), "level": rng.randint(0, 100)}})
    return store
