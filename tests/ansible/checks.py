"""What the Ansible tests share: a list of failed requirements, and reading
the files a run left."""

import os
import stat


class Checks:
    def __init__(self, name):
        self.name = name
        self.failures = []

    def require(self, condition, message):
        if not condition:
            self.failures.append(message)
        return condition

    def finish(self, output):
        """The test's exit status; on failure, the end of the run's output
        and every failed requirement."""
        if self.failures:
            print(output[-30000:])
            for failure in self.failures:
                print(f"FAIL: {failure}")
            return 1
        print(f"{self.name}: passed")
        return 0


def read(path):
    with open(path, "rb") as f:
        return f.read()


def mode(path):
    """The permission bits of path itself, a link not followed."""
    return stat.S_IMODE(os.lstat(path).st_mode)
