# shellcheck shell=bash disable=SC2034 # the names are for the scripts that source this
# Sourced: the names of the binary packages, as debian/control gives them,
# so that a package renamed there is renamed here too. The program package
# is named after the source; the library package is the one in section libs,
# its development package the one in libdevel.
control=$(dirname "${BASH_SOURCE[0]}")/../debian/control
package_in_section() {  # section
  awk -v section="$1" 'BEGIN { RS = "" }
    $0 ~ "(^|\n)Section: " section "(\n|$)" { sub(/^(.*\n)?Package: /, ""); sub(/\n.*/, ""); print }' "$control"
}
program_package=$(sed -n 's/^Source: //p' "$control")
library_package=$(package_in_section libs)
dev_package=$(package_in_section libdevel)
unset -f package_in_section
unset control
