#!/usr/bin/env bash
# The collection as a tarball and as Ansible's own checks see it:
# ansible-galaxy collection build makes it, with the release of
# debian/changelog; ansible-galaxy collection install takes it, and
# ansible-doc then shows the role's variables; ansible-test sanity passes.
#
# ansible-test sanity runs offline but for its runtime-metadata and yamllint
# tests, which first fetch pip into a virtual environment of their own (the
# stage's ansible-lint runs yamllint's rules itself).
#
# usage: collection_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$(realpath "$1")
work=$(realpath -m "$2")
collection=$source_dir/ansible_collections/velmar/serverreport
fail() {
  echo "collection_test.sh: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work/home"
export HOME=$work/home ANSIBLE_CONFIG=$work/ansible.cfg ANSIBLE_NOCOLOR=1
: >"$ANSIBLE_CONFIG"
unset ANSIBLE_COLLECTIONS_PATH

release=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
release=${release#*:}
release=${release%%[-+~]*}
version=$(sed -n 's/^version: *//p' "$collection/galaxy.yml")
[[ $version == "$release" ]] || fail "galaxy.yml has version $version, debian/changelog $release"

ansible-galaxy collection build --output-path "$work" "$collection" >/dev/null
tarball=$work/velmar-serverreport-$version.tar.gz
[[ -f $tarball ]] || fail "ansible-galaxy made no $tarball"
# Only what a controller needs: no test of ours goes into the tarball.
unwanted=$(tar -tzf "$tarball" | grep -vE '^(MANIFEST.json|FILES.json|README.md|CHANGELOG.md|LICENSE|galaxy.yml|meta/.*|playbooks/.*|roles/.*)$' || true)
[[ -z $unwanted ]] || fail "the tarball holds $unwanted"

ansible-galaxy collection install -p "$work/installed" "$tarball" >/dev/null 2>&1 ||
  fail "ansible-galaxy could not install $tarball"
ANSIBLE_COLLECTIONS_PATH=$work/installed ansible-galaxy collection list velmar.serverreport |
  grep -qE "^velmar\.serverreport +$version *$" || fail "the installed collection is not listed"
ANSIBLE_COLLECTIONS_PATH=$work/installed ansible-doc -t role velmar.serverreport.collect_reports |
  grep -q velmar_report_timeout || fail "ansible-doc does not show the role's variables"

# ansible-test works on a copy whose path ends in ansible_collections/<namespace>/<name>.
sanity=$work/sanity/ansible_collections/velmar
mkdir -p "$sanity"
cp -r "$collection" "$sanity/serverreport"
if ! (cd "$sanity/serverreport" &&
      ansible-test sanity --python "$(python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')" \
        --skip-test runtime-metadata --skip-test yamllint) >"$work/sanity.log" 2>&1; then
  cat "$work/sanity.log"
  fail "ansible-test sanity failed"
fi
echo "collection_test.sh: $tarball built, installed and sane"
