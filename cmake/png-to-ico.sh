#!/bin/sh
# Packs PNG images into one Windows icon: a header, an entry for each image, then the images as
# they are (an icon holds PNG data since Windows Vista). Usage: png-to-ico.sh OUT.ico IMAGE.png...
set -eu
out=$1
shift

# Writes the number $1 as $2 bytes, least significant first.
Bytes() {
    value=$1 count=$2
    while [ "$count" -gt 0 ]; do
        printf "\\$(printf %03o $((value & 255)))"
        value=$((value >> 8)) count=$((count - 1))
    done
}

# The 32-bit big-endian number at offset $2 of file $1.
BigEndian32() {
    od -An -tu1 -j "$2" -N4 "$1" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'
}

for image; do
    [ "$(od -An -c -j1 -N3 "$image" | tr -d ' ')" = PNG ] || { echo "not a PNG: $image" >&2; exit 1; }
done

{
    Bytes 0 2
    Bytes 1 2 # an icon, not a cursor
    Bytes $# 2
    offset=$((6 + 16 * $#))
    for image; do
        width=$(BigEndian32 "$image" 16) height=$(BigEndian32 "$image" 20) size=$(wc -c <"$image")
        # 0 stands for 256 pixels.
        [ "$width" -ge 256 ] && width=0
        [ "$height" -ge 256 ] && height=0
        Bytes "$width" 1
        Bytes "$height" 1
        Bytes 0 2 # no palette
        Bytes 1 2 # planes
        Bytes 32 2 # bits a pixel
        Bytes "$size" 4
        Bytes "$offset" 4
        offset=$((offset + size))
    done
    cat "$@"
} >"$out.partial"
mv "$out.partial" "$out"
