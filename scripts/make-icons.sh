#!/bin/sh
# Regenerates the icon files in resources/res/ from the SVG drawings in resources/icons/.
# The generated .ico/.png files are committed, so building never needs this script.
# Needs (Debian 12): librsvg2-bin (rsvg-convert) and imagemagick (convert).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
src=$root/resources/icons
dst=$root/resources/res
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Tool-bar and button icons stop at 64 px; the application and document icons also serve the
# desktop and file manager, which ask for 128 and 256 px.
command_sizes="16 24 32 48 64"
large_sizes="16 24 32 48 64 128 256"

# PNG time chunks would make every run differ from the committed files.
png_opts="-strip -define png:exclude-chunk=date,time"

make_ico() {
    name=$1
    sizes=$2
    frames=""
    for size in $sizes; do
        # Each size is rendered from the drawing itself rather than scaled from a large bitmap.
        rsvg-convert -w "$size" -h "$size" "$src/$name.svg" -o "$tmp/$name-$size.png"
        frames="$frames $tmp/$name-$size.png"
    done
    # shellcheck disable=SC2086
    convert $frames $png_opts "$dst/$name.ico"
}

mkdir -p "$dst"
for name in newdoc opendoc savedoc data upper down circle pole ans text cad pic txt report about up del; do
    make_ico "$name" "$command_sizes"
done
for name in strelk document; do
    make_ico "$name" "$large_sizes"
    # shellcheck disable=SC2086
    convert "$tmp/$name-256.png" $png_opts "$dst/$name.png"
done
