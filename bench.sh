#!/usr/bin/env bash
# Builds the effect benchmark with the product's own flags (RelWithDebInfo: -O2,
# portable x86-64, the effects pick their vector code at run time), runs it on
# this machine and records the run in bench/RESULTS.md.
#
# The reference forms at 6000x4000 take seconds to minutes each: they are timed
# once, and not at all for the five slowest (median 9 and 3, gauss 5.0, sharpen,
# zoom2 200). Everything else is the median of repeated runs. Then every effect
# runs through the editor window's own slot (glimmerix_window_bench): at 768x576,
# each run beside a run of the library's call in the same process, and on a 24 and
# a 268 megapixel picture. Last, every effect at 6000x4000 on the opaque picture
# and on the same picture with transparency (glimmerix_bench --alpha_md). The whole
# run takes about 9 minutes on two quiet cores.
#
# Options are passed to the effect benchmark: --quick (one short repetition each),
# --no_large (768x576 only; with either, the window's path runs at 24 megapixels
# only), and Google Benchmark's own, e.g. --benchmark_filter=gauss.
# BENCH_BUILD_DIR chooses the build folder (default build-bench); RESULTS (default
# bench/RESULTS.md) the record.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps libbenchmark-dev libopencv-dev

build_dir=${BENCH_BUILD_DIR:-build-bench}
results=${RESULTS:-bench/RESULTS.md}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMERIX_BENCH=ON >/dev/null
cmake --build "$build_dir" --target glimmerix_bench glimmerix_window_bench glimmerix_journal_bench --parallel "$(nproc 2>/dev/null || echo 2)"

table=$(mktemp)
window_table=$(mktemp)
journal_table=$(mktemp)
alpha_table=$(mktemp)
trap 'rm -f "$table" "$window_table" "$journal_table" "$alpha_table"' EXIT
export QT_QPA_PLATFORM=offscreen
load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
started=$(date +%s)
"$build_dir/bench/glimmerix_bench" --results_md="$table" "$@"
# The editor's own path on big pictures: 24 megapixels, and 268 (the largest
# picture the editor makes) unless only a quick or small run was asked for.
window_options=(--runs=3 --huge)
case " $* " in *" --quick "*|*" --no_large "*) window_options=(--runs=2) ;; esac
"$build_dir/bench/glimmerix_window_bench" --results_md="$window_table" "${window_options[@]}"
"$build_dir/bench/glimmerix_journal_bench" --results_md="$journal_table"
# The cost of transparency at 6000x4000 (median of 5 runs each; one with --quick).
alpha_options=()
case " $* " in *" --quick "*) alpha_options=(--quick) ;; esac
"$build_dir/bench/glimmerix_bench" --alpha_md="$alpha_table" "${alpha_options[@]}"
load_after=$(cut -d ' ' -f 1-3 /proc/loadavg)
minutes=$(( ($(date +%s) - started + 59) / 60 ))

cpu=$(LC_ALL=C lscpu | sed -n 's/^Model name: *//p' | head -n 1)
flags=$(grep -m 1 -o -w -E 'avx512f|avx2|fma' /proc/cpuinfo | sort -u | paste -s -d ' ' || true)
os=$(. /etc/os-release && echo "$PRETTY_NAME")
compiler=$(c++ --version | head -n 1)
opencv=$(pkg-config --modversion opencv4 2>/dev/null || echo "not installed")
{
  echo "# Effect benchmark"
  echo
  echo "Recorded by ./bench.sh${*:+ $*} on $(date -u +%Y-%m-%d), in about $minutes minutes."
  echo
  echo "- Machine: ${cpu:-unknown}, $(nproc) cores (vector units: ${flags:-baseline}), $(free -g | awk '/^Mem:/ {print $2}') GiB"
  echo "- System: $os, $compiler, build type RelWithDebInfo (-O2), no -march flags"
  echo "- OpenCV $opencv (8-bit fixed point), same picture as BGR, same thread counts"
  echo "- Picture: deterministic photo-like RGB32 (gradients, noise, flat and saturated areas, hard edges)"
  echo "- Times: median of 5 runs at 768x576 (reference: of 3), of 3 at 6000x4000 (reference: one run,"
  echo "  and none for median 9 and 3, gauss 5.0, sharpen 1.0 and zoom2 200, minutes each)"
  echo "- \"ours 2 threads\" is all threads of this machine ($(nproc)); OpenCV likewise"
  echo "- Load average of the machine (other work included): $load_before before, $load_after after"
  echo
  cat "$table"
  echo
  echo "## The editor's path at editing size and on big pictures"
  echo
  echo "Each command through the window's own slot (glimmerix_window_bench), as the Apply button"
  echo "runs it: the effect at all threads, the display refreshed, the label resized, the status"
  echo "message and the history step; progress dialog included where the work outlasts 300 ms."
  echo "At editing size (the 768x576 picture above, opened from a file) each run of a command is"
  echo "followed by a run of the library's call for it (the \"ours\" call of the table above, on the"
  echo "GUI thread, all threads) in the same process: \"window - library\" is what the window adds,"
  echo "the median of the differences within those pairs; each time is the median of the 14 runs"
  echo "after the first. The big pictures are made as a user makes them: a photo-like picture"
  echo "opened and resampled up (750x500 at 800 % for 24 megapixels, 768x576 at 2460 % for"
  echo "18892x14169, 268 megapixels). Undo brings the picture back between runs. The first run is"
  echo "the one a user meets; later runs find recycled memory."
  echo
  cat "$window_table"
  echo
  echo "## The journal of unsaved changes"
  echo
  echo "What one change of the document costs the journal (glimmerix_journal_bench): the"
  echo "call the window makes after an effect or an Undo (it hands the new state to the"
  echo "journal's thread; median, 90th percentile and slowest of 101), and the time until the"
  echo "new journal is on the disk (JSON made, written to a temporary file, flushed with"
  echo "fsync, renamed). The journal holds no pixels: the picture's size does not enter."
  echo
  cat "$journal_table"
  echo
  echo "## Transparency"
  echo
  echo "What a picture with transparency costs (glimmerix_bench --alpha_md=FILE, run by"
  echo "./bench.sh): every effect at 6000x4000 on all threads, as the editor runs it, on the"
  echo "picture of the table above (RGB32), on the same picture in ARGB32 with every pixel"
  echo "opaque (which costs the scan that finds no transparency), and on it with transparency"
  echo "(a fully transparent frame, a soft translucent edge, an opaque middle), which takes the"
  echo "effects' alpha forms. Median of 5 runs, after one untimed run of each."
  echo
  cat "$alpha_table"
  if [ -f bench/NOTES.md ]; then
    echo
    cat bench/NOTES.md
  fi
} > "$results"
echo "Recorded in $results"
