#!/bin/sh
# The symbolic links of the driver's link test, made on the build machine
# before the test runs: the Windows build's tests run under wine, which shows
# the host's links (a link to a directory as a reparse-point directory) but
# cannot make any. The test writes the files that the links lead to.
#
#   sh make_links.sh <directory>
set -eu
root=$1
rm -rf "$root"
mkdir -p "$root/in" "$root/elsewhere"
ln -s ../elsewhere/real.rmdtoc "$root/in/linked.rmdtoc" # a table elsewhere: searched as that file
ln -s ../elsewhere "$root/in/folder.rmdtoc"             # a directory named like a table
ln -s gone "$root/in/dangling.rmdtoc"                   # leads nowhere
ln -s .. "$root/in/up"                                  # an ancestor: the search would come back here
ln -s ../elsewhere "$root/in/sibling"                   # a sibling that holds a table
