# shellcheck shell=bash
# Sourced by the tour: exact comparisons of screenshots with pictures whose pixels are known, with
# ImageMagick. A box is WIDTHxHEIGHT+LEFT+TOP. Every function answers by its status; none prints.

# same A B: the two pictures (or "-" for one read from stdin) are equal pixel for pixel.
same() {
    compare -metric AE "$1" "$2" null: 2>/dev/null
}

# differs A B: both pictures could be read, and they differ.
differs() {
    local status=0
    compare -metric AE "$1" "$2" null: 2>/dev/null || status=$?
    ((status == 1))
}

# same_box A B BOX [BOX_IN_B]: A's box equals B's box (the same place unless BOX_IN_B says another).
same_box() {
    same "$1[$3]" "$2[${4:-$3}]"
}

# same_outside A B BOX...: A equals B everywhere except inside the boxes.
same_outside() {
    local a="$1" b="$2" box
    shift 2
    local paste=()
    for box in "$@"; do
        paste+=("(" "$b" -crop "$box" +repage ")" -geometry "+${box#*+}" -composite)
    done
    convert "$a" "${paste[@]}" miff:- | same - "$b"
}

# box_is_colour A BOX COLOUR: every pixel of A's box has the colour.
box_is_colour() {
    local size="${2%%+*}"
    convert -size "$size" "xc:$3" miff:- | same "$1[$2]" -
}

# pixel_is A X Y COLOUR: one pixel of A has the colour.
pixel_is() {
    box_is_colour "$1" "1x1+$2+$3" "$4"
}

# box_is_enlarged A BOX B SOURCE FACTOR: A's box shows B's source box enlarged FACTOR times by pixel
# repetition (each source pixel becomes a FACTOR x FACTOR square).
box_is_enlarged() {
    convert "$3[$4]" -sample "$(($5 * 100))%" miff:- | same "$1[$2]" -
}

# dimmed PICTURE OUT: the picture with every second pixel of every second row black, as the highlight
# band dims the screen: odd columns of the rows counted odd from the bottom (even from the top when the
# height is even).
dimmed() {
    local width height
    read -r width height < <(identify -format '%w %h\n' "$1")
    convert "$1" -depth 8 \
        "(" -size 2x2 xc:white -fill black -draw "point 1,$((height % 2))" -write mpr:dots +delete ")" \
        "(" -size "${width}x${height}" tile:mpr:dots ")" -compose multiply -composite "$2"
}
