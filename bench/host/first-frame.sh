#!/usr/bin/env bash
# Time from starting the program to its first frame on screen, RUNS times (9 by default), each with a fresh home:
# measured from outside (the start of the process to the line it prints once the frame is drawn) and as the
# program itself reports it (from the kernel's start time of the process). Prints the medians.
#   bench/host/first-frame.sh BUILD_DIR [zorvanta flags...]
set -euo pipefail

build_dir=${1:?usage: first-frame.sh BUILD_DIR [flags...]}
shift
program="$build_dir/apps/zorvanta/zorvanta"
runs=${RUNS:-9}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

outside=()
reported=()
for run in $(seq 1 "$runs"); do
    export ZORVANTA_DATA_DIR="$scratch/home-$run"
    start=$(date +%s%N)
    coproc program_run { exec env GTK_A11Y=none "$program" --report "$@" 2>/dev/null; }
    line=""
    while read -r line <&"${program_run[0]}"; do
        [[ $line == "first frame: "* ]] && break
    done
    end=$(date +%s%N)
    kill "$program_run_PID" 2>/dev/null || true
    wait "$program_run_PID" 2>/dev/null || true
    outside+=("$(( (end - start) / 1000000 ))")
    reported+=("${line#first frame: }")
done

median() { printf '%s\n' "$@" | sort -n | awk '{ values[NR] = $1 } END { print values[int((NR + 1) / 2)] }'; }
echo "first frame, from starting the process (outside): $(median "${outside[@]}") ms (median of $runs)"
echo "first frame, as the program reports it:          $(median "${reported[@]% ms}") ms (median of $runs)"
