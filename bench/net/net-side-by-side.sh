#!/usr/bin/env bash
# The network layer next to the curl command line doing the same work on the same loopback
# server: 200 small GETs one after another, and 4 POSTs of 40 KB at once. Medians of REPS
# repetitions of net_bench, printed as ratios (layer / curl). curl starts a process for each
# batch; its one-GET run is taken off its batches for the ratio of the work alone.
# Usage: bench/net/net-side-by-side.sh [BUILD_DIR]
set -euo pipefail
export LC_ALL=C

build=${1:-build}
bench=$build/bench/net/net_bench
reps=${REPS:-5}

csv=$("$bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null)

# Median real time in milliseconds of one benchmark.
median() {
    printf '%s\n' "$csv" | awk -F, -v name="\"$1/real_time_median\"" '$1 == name { print $3 }'
}

get_connection=$(median SmallGETs_Connection)
get_synchronous=$(median SmallGETs_Synchronous)
get_curl=$(median SmallGETs_CurlCommandLine)
one_curl=$(median OneGET_CurlCommandLine)
post_connection=$(median FourConcurrentPOSTs_Connection)
post_curl=$(median FourConcurrentPOSTs_CurlCommandLine)

awk -v gc="$get_connection" -v gs="$get_synchronous" -v gl="$get_curl" -v one="$one_curl" \
    -v pc="$post_connection" -v pl="$post_curl" 'BEGIN {
    curl_get = (gl - one) / 199
    printf "%-44s %10s %10s %8s\n", "work", "layer", "curl", "ratio"
    printf "%-44s %8.3f ms %8.3f ms %8.2f\n", "200 GETs, delegate on the main run loop", gc, gl, gc / gl
    printf "%-44s %8.3f ms %8.3f ms %8.2f\n", "200 GETs, synchronous", gs, gl, gs / gl
    printf "%-44s %8.3f ms %8.3f ms %8.2f\n", "one GET, curl start-up taken off", gc / 200, curl_get, (gc / 200) / curl_get
    printf "%-44s %8.3f ms %8.3f ms %8.2f\n", "4 x 40 KB POST at once", pc, pl, pc / pl
    printf "%-44s %8.3f ms %8.3f ms %8.2f\n", "4 x 40 KB POST, curl start-up taken off", pc, pl - one, pc / (pl - one)
}'
