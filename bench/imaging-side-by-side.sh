#!/usr/bin/env bash
# The picture path next to the same work done by libjpeg-turbo's djpeg, ImageMagick and
# libvips on the same 4032 x 3024 photograph, each run as a process of its own on one core
# (the median of RUNS runs), printed with the ratios. The decode is also compared in-process
# (Google Benchmark's time for UIImage::imageWithData) against djpeg's time without its
# start-up, because our processes start slower: they load every codec library. Last, the photograph to a JPEG of
# 320 and of 1334 pixels on its longer side, decoded whole or at a reduced DCT scale, next to vipsthumbnail (which
# shrinks while it decodes).
# Usage: bench/imaging-side-by-side.sh [BUILD_DIR]
set -euo pipefail
export LC_ALL=C

build=${1:-build}
tool=$build/bench/imaging_bench_tool
bench=$build/bench/imaging_bench
runs=${RUNS:-9}
photo=$("$tool" fixture)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One core for everyone: ImageMagick and libvips would otherwise spread over all of them.
pin=()
if command -v taskset >/dev/null; then
    pin=(taskset -c 0)
fi
export VIPS_CONCURRENCY=1 MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1

# Prints the median wall time, in milliseconds, of running the command $runs times.
median_ms() {
    local times=()
    for ((i = 0; i < runs; i++)); do
        local start=$EPOCHREALTIME
        "${pin[@]}" "$@" >/dev/null 2>&1 || true
        local end=$EPOCHREALTIME
        times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", (e - s) * 1000 }')")
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# The ratio of the work alone: each side's process start-up taken off.
work_ratio() { awk -v a="$1" -v sa="$2" -v b="$3" -v sb="$4" 'BEGIN { printf "%.2f", (a - sa) / (b - sb) }'; }

start=$(median_ms "$tool" start)
ours_decode=$(median_ms "$tool" decode "$photo")
djpeg=$(median_ms djpeg -outfile /dev/null "$photo")
djpeg_start=$(median_ms djpeg -version)
ours_upload=$(median_ms "$tool" upload "$photo" "$out/zorvanta.jpg")
magick=$(median_ms convert "$photo" -auto-orient -resize 320x320 -quality 50 "$out/magick.jpg")
vips=$(median_ms vipsthumbnail "$photo" -s 320 -o "$out/vips.jpg[Q=50]")
vips_start=$(median_ms vipsthumbnail --version)
declare -A fit
for side in 320 1334; do
    for decode in whole scaled; do
        fit[$decode$side]=$(median_ms "$tool" fit $decode $side "$photo" "$out/fit.jpg")
    done
    fit[vips$side]=$(median_ms vipsthumbnail "$photo" -s $side -o "$out/vips-fit.jpg[Q=50]")
done

in_process=$("${pin[@]}" "$bench" --benchmark_filter='^(DecodeJPEG|UploadPath)$' --benchmark_format=csv 2>/dev/null)
decode_in_process=$(echo "$in_process" | awk -F, '$1 == "\"DecodeJPEG\"" { printf "%.1f", $3 }')
upload_in_process=$(echo "$in_process" | awk -F, '$1 == "\"UploadPath\"" { printf "%.1f", $3 }')
djpeg_work=$(awk -v a="$djpeg" -v b="$djpeg_start" 'BEGIN { printf "%.1f", a - b }')

echo "Side by side on $photo ($(du -k "$photo" | cut -f1) KB), median of $runs runs, one core:"
printf '  %-44s %8s ms\n' "process start: zorvanta (its codec libraries)" "$start"
printf '  %-44s %8s ms\n' "process start: djpeg" "$djpeg_start"
printf '  %-44s %8s ms\n' "process start: vipsthumbnail --version" "$vips_start"
printf '  %-44s %8s ms\n' "decode: zorvanta" "$ours_decode"
printf '  %-44s %8s ms   zorvanta / djpeg = %s (start-up taken off both: %s)\n' \
    "decode: djpeg -outfile /dev/null" "$djpeg" "$(ratio "$ours_decode" "$djpeg")" \
    "$(work_ratio "$ours_decode" "$start" "$djpeg" "$djpeg_start")"
printf '  %-44s %8s ms   in-process / djpeg without start-up (%s ms) = %s\n' "decode: zorvanta in-process" \
    "$decode_in_process" "$djpeg_work" "$(ratio "$decode_in_process" "$djpeg_work")"
printf '  %-44s %8s ms\n' "upload at 320: zorvanta in-process" "$upload_in_process"
printf '  %-44s %8s ms\n' "upload at 320: zorvanta" "$ours_upload"
printf '  %-44s %8s ms   zorvanta / ImageMagick = %s\n' "upload at 320: convert -resize 320x320 -q 50" "$magick" \
    "$(ratio "$ours_upload" "$magick")"
printf '  %-44s %8s ms   zorvanta / libvips = %s\n' "upload at 320: vipsthumbnail -s 320 Q=50" "$vips" \
    "$(ratio "$ours_upload" "$vips")"
for side in 320 1334; do
    printf '  %-44s %8s ms\n' "to $side, quality 0.5: zorvanta, whole decode" "${fit[whole$side]}"
    printf '  %-44s %8s ms   scaled / whole = %s\n' "to $side, quality 0.5: zorvanta, scaled decode" \
        "${fit[scaled$side]}" "$(ratio "${fit[scaled$side]}" "${fit[whole$side]}")"
    printf '  %-44s %8s ms   zorvanta scaled / libvips = %s (start-up taken off both: %s)\n' \
        "to $side: vipsthumbnail -s $side Q=50" "${fit[vips$side]}" "$(ratio "${fit[scaled$side]}" "${fit[vips$side]}")" \
        "$(work_ratio "${fit[scaled$side]}" "$start" "${fit[vips$side]}" "$vips_start")"
done
