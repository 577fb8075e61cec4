#!/usr/bin/env python3
"""Root reads a document only as the least privileged of those who can
change what its name leads to would: files in another user's directory, and
paths that others can change. Both need root, and skip elsewhere.

usage: writers_rule.py CASE BINARY
  foreign_files BINARY        (as root; exits 77 elsewhere)
  path_writers BINARY         (as root; exits 77 elsewhere)

$REPORT_EMULATOR, when set, is the command that runs the binary (a cross
build under qemu).
"""

import os
import sys
import tempfile

from report_runs import (RUNTIME_HEADER, BOTH_HEADERS_ALONE, run_report_output, failures_of_run,
                         check_exact, write, expected_report, run_cases)

# foreign_files: root runs the report on a directory that another user owns.
# A document counts only when that user could read the file it leads to,
# wherever it lies; the same links in a directory of root's are all followed.
# The directory is also named through a link of root's, which must not pass
# for the directory's owner.

OWNER = 65534       # nobody
THIRD_USER = 65533  # a uid with no name here

FOREIGN_DOCUMENTS = [
    # document, the file it leads to under the scratch root (None: a file in
    # the directory itself), that file's owner, counts in the owner's directory
    ("settings.json", "root-only/settings.json", 0, False),  # a 0600 file in a 0700 directory
    ("status.json", "elsewhere/status.json", OWNER, True),   # the owner's own file elsewhere
    ("configuration.json", "third-user/configuration.json", THIRD_USER, False),
    ("data-store.json", None, 0, False),                     # root's file, no link
]


def marker(document):
    return f"marker of {document}"


def foreign_files(binary):
    if os.geteuid() != 0:
        return "it needs root, to give files to other users"
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        # The owner reads its documents as itself, and must be let through.
        os.chmod(scratch, 0o755)
        documents = os.path.join(scratch, "documents")
        for directory, owner, mode in [("documents", OWNER, 0o755), ("root-only", 0, 0o700),
                                       ("elsewhere", OWNER, 0o755),
                                       ("third-user", THIRD_USER, 0o755)]:
            path = os.path.join(scratch, directory)
            os.mkdir(path)
            os.chmod(path, mode)
            os.chown(path, owner, owner)
        for document, target, owner, _ in FOREIGN_DOCUMENTS:
            path = os.path.join(documents, document)
            if target is not None:
                os.symlink(os.path.join(scratch, target), path)
                path = os.path.join(scratch, target)
            write(path, f'{{"marker": "{marker(document)}"}}')
            os.chmod(path, 0o600)
            os.chown(path, owner, owner)
        through_link = os.path.join(scratch, "link-to-documents")
        os.symlink(documents, through_link)

        expected = BOTH_HEADERS_ALONE + RUNTIME_HEADER
        expected += f'{{\n  "marker": "{marker("status.json")}"\n}}\n'
        for label, directory in [("owner's directory", documents),
                                 ("owner's directory through root's link", through_link)]:
            failures += [f"{label}: {failure}"
                         for failure in check_exact(binary, directory, expected)]

        os.chown(documents, 0, 0)
        status, stderr, report = run_report_output(binary, documents)
        failures += [f"root's directory: {failure}" for failure in failures_of_run(status, stderr)]
        for document, _, _, _ in FOREIGN_DOCUMENTS:
            if marker(document).encode() not in report:
                failures.append(f"root's directory: {document} is not shown")
    return failures


# ---------------------------------------------------------------------------
# path_writers: root reads a document only as the least privileged of those
# who can change what its name leads to would read it: whoever can write a
# directory on the way from / (links resolved, in VELMAR_IPC_DIR and the
# document's own), a link's owner counted as a writer of where it leads, and
# in a sticky directory only an entry's owner besides the directory's. The
# users and groups are ids that nobody has here, each user's uid apart from
# its gid and from every other id, so that no test passes by reading one
# for the other. Each case is compared byte for byte, under the kernel's
# fs.protected_symlinks as it is and, where that is 1, once more with 0.

def unused_ids(count):
    import grp
    import pwd
    taken = {entry.pw_uid for entry in pwd.getpwall()} | {entry.pw_gid for entry in pwd.getpwall()}
    taken |= {entry.gr_gid for entry in grp.getgrall()}
    ids = [i for i in range(61000, 65000) if i not in taken]
    return ids[:count]


PROTECTED_SYMLINKS = "/proc/sys/fs/protected_symlinks"


def path_writers(binary):
    if os.geteuid() != 0:
        return "it needs root, to give files and directories to other users"
    srv_uid, srv_gid, other_uid, other_gid = unused_ids(4)
    srv = (srv_uid, srv_gid)
    other = (other_uid, other_gid)
    root = (0, 0)
    # Under /tmp itself, whatever TMPDIR says: the sticky directory every
    # path of these cases passes.
    with tempfile.TemporaryDirectory(dir="/tmp") as scratch:
        os.chmod(scratch, 0o755)

        def directory(name, owner, mode):
            path = os.path.join(scratch, name)
            os.mkdir(path)
            os.chown(path, *owner)
            os.chmod(path, mode)
            return path

        def document(path, owner, mode):
            write(path, f'{{"marker": "{os.path.relpath(path, scratch)}"}}')
            os.chown(path, *owner)
            os.chmod(path, mode)
            return path

        def link(path, target, owner=root):
            os.symlink(target, path)
            os.lchown(path, *owner)
            return path

        def marker(path):
            return os.path.relpath(path, scratch)

        root_only = directory("root-only", root, 0o700)
        roots_secret = document(os.path.join(root_only, "secret.json"), root, 0o600)
        srvs_hidden = document(os.path.join(root_only, "srv.json"), srv, 0o600)
        other_private = directory("other-private", other, 0o700)
        others_secret = document(os.path.join(other_private, "secret.json"), other, 0o600)
        srv_elsewhere = directory("srv-elsewhere", srv, 0o755)
        srvs_own = document(os.path.join(srv_elsewhere, "own.json"), srv, 0o600)

        cases = []
        # root:srv 2775, as a package makes a directory its server writes.
        group_dir = directory("group-writable", (0, srv_gid), 0o2775)
        link(os.path.join(group_dir, "settings.json"), roots_secret, srv)
        link(os.path.join(group_dir, "configuration.json"), others_secret, srv)
        # The group can replace a link of root's there just as well.
        link(os.path.join(group_dir, "data-store.json"), roots_secret)
        group_status = document(os.path.join(group_dir, "status.json"), srv, 0o640)
        cases.append(("root:srv 2775 directory", group_dir,
                      {"status.json": marker(group_status)}))

        # World-writable and sticky: an entry of root's stays root's, a link
        # another user planted is that user's.
        sticky = directory("sticky", root, 0o1777)
        link(os.path.join(sticky, "settings.json"), roots_secret, other)
        sticky_status = document(os.path.join(sticky, "status.json"), root, 0o600)
        # Another user's file there is that user's to replace, who cannot
        # read it; its group could.
        document(os.path.join(sticky, "data-store.json"), (other_uid, srv_gid), 0o040)
        # One its owner alone may read shows: read as its owner, not as the
        # user whose uid is its gid.
        others_own = document(os.path.join(sticky, "configuration.json"), (other_uid, srv_gid),
                              0o400)
        cases.append(("1777 directory", sticky, {"status.json": marker(sticky_status),
                                                 "configuration.json": marker(others_own)}))
        # A sticky directory keeps others out, not its owner, who can still
        # put anything in place of root's entries there.
        srv_sticky = directory("srv-sticky", srv, 0o1777)
        document(os.path.join(srv_sticky, "settings.json"), root, 0o600)
        link(os.path.join(srv_sticky, "data-store.json"), roots_secret)
        srv_sticky_status = document(os.path.join(srv_sticky, "status.json"), root, 0o644)
        cases.append(("the server user's 1777 directory", srv_sticky,
                      {"status.json": marker(srv_sticky_status)}))

        # VELMAR_IPC_DIR through a directory the server user owns, to
        # directories of root's: only what that user could read shows.
        srv_home = directory("srv-home", srv, 0o755)
        root_docs = directory("root-documents", root, 0o755)
        document(os.path.join(root_docs, "settings.json"), root, 0o600)
        readable = document(os.path.join(root_docs, "status.json"), root, 0o644)
        link(os.path.join(srv_home, "documents"), root_docs, srv)
        cases.append(("through the server user's directory", os.path.join(srv_home, "documents"),
                      {"status.json": marker(readable)}))
        root_sticky = directory("root-sticky", root, 0o1777)
        link(os.path.join(root_sticky, "settings.json"), roots_secret)
        link(os.path.join(srv_home, "sticky"), root_sticky, srv)
        cases.append(("through the server user's directory to a 1777 one",
                      os.path.join(srv_home, "sticky"), {}))

        # The owner's own files: shown where the owner can reach them.
        srv_dir = directory("srv-documents", srv, 0o755)
        link(os.path.join(srv_dir, "settings.json"), srvs_hidden, srv)
        link(os.path.join(srv_dir, "status.json"), srvs_own, srv)
        # Readable to the report's own supplementary groups, not to the owner.
        group_only = document(os.path.join(srv_elsewhere, "group-only.json"), other, 0o640)
        link(os.path.join(srv_dir, "data-store.json"), group_only, srv)
        # Readable to the group whose gid is the directory owner's uid, which
        # that user need not be in.
        document(os.path.join(srv_dir, "configuration.json"), (other_uid, srv_uid), 0o640)
        cases.append(("the owner's directory", srv_dir, {"status.json": marker(srvs_own)}))

        # Only root can change the path: root's files show, its secret too.
        roots_dir = directory("root-only-documents", root, 0o755)
        roots_settings = document(os.path.join(roots_dir, "settings.json"), root, 0o600)
        link(os.path.join(roots_dir, "data-store.json"), roots_secret)
        # A link is its owner's to point elsewhere, whoever made it.
        link(os.path.join(roots_dir, "status.json"), roots_secret, other)
        shown = {"settings.json": marker(roots_settings), "data-store.json": marker(roots_secret)}
        cases.append(("a directory only root can write", roots_dir, shown))

        def with_groups():
            os.setgroups([srv_gid, other_gid])

        with open(PROTECTED_SYMLINKS, encoding="ascii") as f:
            protected = f.read().strip()
        settings = [protected] + (["0"] if protected != "0" else [])
        failures = []
        try:
            for setting in settings:
                # The machine's setting is changed only where it is not 0
                # already, and put back whatever happens.
                if setting != protected:
                    with open(PROTECTED_SYMLINKS, "w", encoding="ascii") as f:
                        f.write(setting)
                for label, documents, expected in cases:
                    failures += [f"fs.protected_symlinks={setting}, {label}: {failure}"
                                 for failure in check_exact(binary, documents,
                                                            expected_report(expected),
                                                            with_groups)]
        finally:
            if len(settings) > 1:
                with open(PROTECTED_SYMLINKS, "w", encoding="ascii") as f:
                    f.write(protected)
        print(f"ran with fs.protected_symlinks {' and '.join(settings)}")
        return failures


CASES = {
    "foreign_files": lambda args: foreign_files(args[0]),
    "path_writers": lambda args: path_writers(args[0]),
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, __doc__, sys.argv))
