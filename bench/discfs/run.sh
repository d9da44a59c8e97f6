#!/bin/sh
# Builds ISO9660/Joliet and UDF images holding one 512 MiB file and compares reading
# that file through discfs with `cat` of the image.
# Usage: bench/discfs/run.sh <build folder>   (with discfs_read_bench built)
set -e
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tree"
head -c 536870912 /dev/urandom > "$work/tree/data.bin"
xorriso -as mkisofs -J -o "$work/disc.iso" "$work/tree" >/dev/null 2>&1
echo "== ISO9660/Joliet"
"$build/bin/discfs_read_bench" "$work/disc.iso" data.bin
"$build/bin/discfs_read_bench" --make-udf "$work/disc.udf" "$work/tree/data.bin"
echo "== UDF 2.60"
"$build/bin/discfs_read_bench" "$work/disc.udf" data.bin
