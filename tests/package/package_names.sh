# shellcheck shell=bash disable=SC2034 # the names are for the scripts that source this
# Sourced: the names of the binary packages, as debian/control gives them,
# so that a package renamed there is renamed here too. The program package
# is named after the source; the library package is the one in section libs,
# its development package the one in libdevel.
control=$(dirname "${BASH_SOURCE[0]}")/../../debian/control
package_in_section() {  # section
  awk -v section="$1" 'BEGIN { RS = "" }
    $0 ~ "(^|\n)Section: " section "(\n|$)" { sub(/^(.*\n)?Package: /, ""); sub(/\n.*/, ""); print }' "$control"
}
program_package=$(sed -n 's/^Source: //p' "$control")
library_package=$(package_in_section libs)
dev_package=$(package_in_section libdevel)
unset -f package_in_section
unset control

# The one .deb of a package for an architecture in a directory; says why and
# fails where there is none or more than one.
package_file() {  # directory, package name, architecture
  local found=("$1/$2"_*_"$3".deb)
  if [[ ${#found[@]} -ne 1 || ! -f ${found[0]} ]]; then
    echo "expected one $2 package for $3 in $1" >&2
    return 1
  fi
  echo "${found[0]}"
}

# The program, library and development packages, one a line, in that order.
our_package_files() {  # directory, architecture
  local name
  for name in "$program_package" "$library_package" "$dev_package"; do
    package_file "$1" "$name" "$2" || return 1
  done
}
