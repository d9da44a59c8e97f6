#!/bin/sh
# Seeds for the discfs fuzzer: small ISO9660/Joliet and UDF images, built here
# rather than kept in the repository (corpus/ holds the small hand-made ones).
# Usage: discfs/fuzz/make_seeds.sh <corpus folder>
set -e
corpus=$1
mkdir -p "$corpus"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/dir/sub"
echo alpha > "$tree/a.txt"
echo beta > "$tree/dir/sub/b.txt"
xorriso -as mkisofs -J -o "$corpus/joliet.iso" "$tree" >/dev/null 2>&1
xorriso -as mkisofs -o "$corpus/primary.iso" "$tree" >/dev/null 2>&1
for rev in 1.02 2.01; do
  truncate -s 1M "$corpus/udf-$rev.img"
  mkudffs --media-type=hd --blocksize=2048 --udfrev=$rev "$corpus/udf-$rev.img" >/dev/null
done
