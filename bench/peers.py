"""The jq-like tools the report is timed against: the host's, and those of
other Debian roots, each run outside its root with the root's own loader and
libraries, so that a root's tool is that release's build and nothing of the
host's."""

import glob
import gzip
import os
import re
import shutil
import struct
import subprocess

from timing import BenchError

TOOLS = ("jq", "gojq")
# The release whose tools run beside the host's when the benchmark makes the
# root itself. The extract variant unpacks the tools and the libraries they
# need, nothing else: neither is configured, and neither needs to be.
PEER_SUITE = "trixie"
PEER_VARIANT = "extract"
PT_INTERP = 3
# Symbolic links followed in a root before giving up on a loop.
MAX_LINKS = 40


class Peer:
    """One jq-like tool: its name with its version, the command that runs
    it and where it comes from."""

    def __init__(self, name, command, origin):
        self.name = name
        self.command = command
        self.origin = origin


def in_root(root, path):
    """`path` as the root would see it, every symbolic link followed inside
    the root: an absolute link names the root's file, never the host's.
    Returns the host path, or None when nothing is there."""
    root = os.path.realpath(root)
    pending = [component for component in path.split("/") if component]
    resolved = root
    links = 0
    while pending:
        component = pending.pop(0)
        if component == ".":
            continue
        if component == "..":
            if resolved != root:
                resolved = os.path.dirname(resolved)
            continue
        candidate = os.path.join(resolved, component)
        if os.path.islink(candidate):
            links += 1
            if links > MAX_LINKS:
                return None
            target = os.readlink(candidate)
            if target.startswith("/"):
                resolved = root
            pending = [p for p in target.split("/") if p] + pending
            continue
        if not os.path.lexists(candidate):
            return None
        resolved = candidate
    return resolved


def in_root_merged(root, path):
    """As in_root, also in a root that merged /usr but was never given the
    links (/lib64 -> usr/lib64) that a configured base system holds."""
    found = in_root(root, path)
    if found is None and not path.startswith("/usr/"):
        found = in_root(root, "/usr" + path)
    return found


def interpreter(binary):
    """The ELF interpreter a binary names (PT_INTERP), or None for a static
    one or a file that is no ELF executable."""
    with open(binary, "rb") as f:
        ident = f.read(16)
        if len(ident) < 16 or ident[:4] != b"\x7fELF":
            return None
        wide = ident[4] == 2
        order = "<" if ident[5] == 1 else ">"
        if wide:
            header = f.read(48)
            phoff, = struct.unpack_from(order + "Q", header, 16)
            phentsize, phnum = struct.unpack_from(order + "HH", header, 38)
        else:
            header = f.read(36)
            phoff, = struct.unpack_from(order + "I", header, 12)
            phentsize, phnum = struct.unpack_from(order + "HH", header, 26)
        for index in range(phnum):
            f.seek(phoff + index * phentsize)
            entry = f.read(phentsize)
            kind, = struct.unpack_from(order + "I", entry, 0)
            if kind != PT_INTERP:
                continue
            if wide:
                offset, = struct.unpack_from(order + "Q", entry, 8)
                size, = struct.unpack_from(order + "Q", entry, 32)
            else:
                offset, = struct.unpack_from(order + "I", entry, 4)
                size, = struct.unpack_from(order + "I", entry, 16)
            f.seek(offset)
            return f.read(size).rstrip(b"\0").decode()
    return None


def library_dirs(root, loader):
    """Where the root's loader finds the root's libraries: its own directory
    (the multiarch one, /usr/lib/x86_64-linux-gnu and the like), then every
    directory the root's ld.so.conf.d names."""
    dirs = [os.path.dirname(loader)]
    for conf in sorted(glob.glob(os.path.join(root, "etc", "ld.so.conf.d", "*.conf"))):
        with open(conf) as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if line.startswith("/"):
                    found = in_root_merged(root, line)
                    if found and os.path.isdir(found) and found not in dirs:
                        dirs.append(found)
    return dirs


def root_command(root, binary):
    """The command that runs a root's binary outside the root: a static one
    as it is, a dynamic one through the root's loader with the root's
    libraries alone (no cache, which would be the host's)."""
    wanted = interpreter(binary)
    if wanted is None:
        return [binary]
    loader = in_root_merged(root, wanted)
    if loader is None:
        raise BenchError("%s names the loader %s, which %s lacks" % (binary, wanted, root))
    command = [loader, "--inhibit-cache", "--library-path", ":".join(library_dirs(root, loader)),
               binary]
    check_loaded_from(root, command)
    return command


def check_loaded_from(root, command):
    """Every library the command loads comes from the root: one found
    nowhere there would otherwise come from the host's directories."""
    loader, options, binary = command[0], command[1:-1], command[-1]
    listed = subprocess.run([loader, "--list"] + options + [binary], capture_output=True,
                            text=True, check=False)
    if listed.returncode != 0:
        raise BenchError("%s cannot load %s: %s" % (loader, binary, listed.stderr.strip()))
    top = os.path.realpath(root) + os.sep
    for line in listed.stdout.splitlines():
        found = re.fullmatch(r"\s*(\S+) => (.*?)(?: \(0x[0-9a-f]+\))?", line)
        if found and found.group(2) == "not found":
            raise BenchError("%s finds no %s in %s" % (binary, found.group(1), root))
        if found and not os.path.realpath(found.group(2)).startswith(top):
            raise BenchError("%s loads %s from %s, outside %s" % (
                binary, found.group(1), found.group(2), root))


def package_version(doc_dir):
    """The upstream version of the Debian package whose documentation is in
    `doc_dir`, from the first line of its changelog; None without one."""
    try:
        with gzip.open(os.path.join(doc_dir, "changelog.Debian.gz"), "rt") as f:
            first = f.readline()
    except OSError:
        return None
    found = re.match(r"\S+ \((?:\d+:)?([^)\s]+?)(?:-[^-)\s]+)?\)", first)
    return found.group(1) if found else None


def named(tool, said, packaged):
    """The tool's name with its version: what --version says, or the
    package's version where that says the same more precisely (Debian's
    jq 1.7.1 says "jq-1.7")."""
    found = re.match(r"\S*?[- ]v?(\d[\w.+~-]*)", said)
    version = found.group(1) if found else said
    if packaged and (packaged == version or packaged.startswith(version + ".")):
        version = packaged
    return "%s %s" % (tool, version)


def version_of(command):
    ran = subprocess.run(command + ["--version"], capture_output=True, text=True, check=False)
    lines = (ran.stdout or ran.stderr).strip().splitlines()
    if ran.returncode != 0 or not lines:
        return None
    return lines[0].strip()


def host_peers(say):
    """The jq-like tools on the host's PATH."""
    peers = []
    for tool in TOOLS:
        path = shutil.which(tool)
        if path is None:
            say("peer %s of the host: not on PATH, left out" % tool)
            continue
        said = version_of([path])
        if said is None:
            say("peer %s of the host: %s --version fails, left out" % (tool, path))
            continue
        # Only a packaged binary has its package's changelog beside it.
        package = (package_version(os.path.join("/usr/share/doc", tool))
                   if os.path.realpath(path) == os.path.join("/usr/bin", tool) else None)
        peers.append(Peer(named(tool, said, package), [path], "%s of the host" % path))
    return peers


def root_peers(root, say):
    """The jq-like tools of another Debian root."""
    if not os.path.isdir(root):
        raise BenchError("the peer root %s is no directory" % root)
    peers = []
    for tool in TOOLS:
        binary = in_root_merged(root, "/usr/bin/" + tool)
        if binary is None:
            say("peer %s of %s: not there, left out" % (tool, root))
            continue
        command = root_command(root, binary)
        said = version_of(command)
        if said is None:
            say("peer %s of %s: %s --version fails, left out" % (tool, root, binary))
            continue
        package = package_version(in_root_merged(root, "/usr/share/doc/" + tool) or "")
        how = " through the root's loader" if len(command) > 1 else ""
        peers.append(Peer(named(tool, said, package), command, binary + how))
    return peers


def find_peers(roots, say=print):
    """The host's peers, then each root's; a peer whose name another already
    has is named with its origin too."""
    peers = host_peers(say)
    for root in roots:
        peers += root_peers(root, say)
    names = [peer.name for peer in peers]
    for peer in peers:
        if names.count(peer.name) > 1:
            peer.name += " (%s)" % peer.origin.split()[0]
    for peer in peers:
        say("peer %s: %s" % (peer.name, peer.origin))
    return peers


def make_root(root, say=print):
    """Makes `root` with the peer suite's jq and gojq, unless it holds them
    already."""
    if all(in_root_merged(root, "/usr/bin/" + tool) for tool in TOOLS):
        say("peer root %s: made before, reused" % root)
        return
    if os.path.isdir(root) and os.listdir(root):
        raise BenchError("%s is neither empty nor a root with jq and gojq" % root)
    if not shutil.which("mmdebstrap"):
        raise BenchError("making %s needs mmdebstrap" % root)
    argv = ["mmdebstrap", "--variant=" + PEER_VARIANT, "--include=" + ",".join(TOOLS),
            PEER_SUITE, root]
    say("making the peer root: " + " ".join(argv))
    if subprocess.run(argv, stdin=subprocess.DEVNULL, check=False).returncode != 0:
        raise BenchError("mmdebstrap could not make %s" % root)
