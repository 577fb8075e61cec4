"""Values of the kinds a large installation holds: ids, names, addresses."""

SYLLABLES = ["ka", "lo", "mer", "vin", "tra", "so", "del", "ar", "en", "qui",
             "bra", "ost", "ul", "ne", "fis", "gor", "ha", "wen", "tal", "ri"]
# Names outside ASCII and with characters JSON escapes, so that the encoder's
# slower paths are part of the time.
ODD_NAMES = ["Saal Süd", "Café Ost", "Réception", "Ñandú-Halle", "東館ロビー",
             "Łódź Hall", "Zoë's \"Quiet\" Room", "Back\\Stage", "Θέατρο"]


def uid(rng):
    h = "%032x" % rng.getrandbits(128)
    return "%s-%s-%s-%s-%s" % (h[:8], h[8:12], h[12:16], h[16:20], h[20:])


def word(rng, n_min=2, n_max=4):
    return "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(n_min, n_max))).capitalize()


def nice_name(rng):
    if rng.random() < 0.04:
        return rng.choice(ODD_NAMES) + " " + str(rng.randint(1, 99))
    return "%s %s" % (word(rng), word(rng, 1, 3))


def ipv4(rng):
    return "10.%d.%d.%d" % (rng.randint(0, 255), rng.randint(0, 255), rng.randint(1, 254))


def any_json(rng):
    """A value of any JSON type, as sources hold for their gain offset and
    action-activated setting."""
    r = rng.random()
    if r < 0.45:
        return round(rng.uniform(-12.0, 6.0), 1)
    if r < 0.70:
        return rng.randint(-12, 6)
    if r < 0.80:
        return "%+d dB" % rng.randint(-12, 6)
    if r < 0.88:
        return None
    if r < 0.94:
        return rng.random() < 0.5
    return {"value": rng.randint(-12, 6), "unit": "dB"}
