#!/bin/bash
# Every step on a big drawing seen whole with everything selected
# (bench/pageview_steps_bench.cpp), measured in this tree and in another
# commit's, built apart, in one run:
#
#   tools/steps_beside.sh [BASE [COUNTS]]
#
# BASE is the commit to measure beside this tree (by default where this
# branch left main: `git merge-base HEAD main`); COUNTS the pages' sizes
# (by default "16000 64000"). The other commit is checked out in
# build/beside-src (a detached worktree), this tree's benchmark source is
# put into it (the benchmark uses only what both trees have), and both are
# built as the release is (build/bench of each tree, JOBS jobs, 4
# unless told). Then, for each size, this tree's program runs, then the
# other's, ROUNDS times (1 unless told): each runs every step three times
# (STEPS, a regular expression, picks steps by number: "(9|10)" for the
# save and the opening), and takes them all the first time in a program
# just started three times (rows "what first"; FIRST=0 leaves them out).
# Printed: one row a step and size, the median wall time and processor
# time of each program over all its runs (ms), and the ratio of the wall
# times; with the load average before and after, as the figures depend on
# it. The programs' own output is kept in build/beside-src/build/bench.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
base=${1:-$(git -C "$here" merge-base HEAD main)}
counts=${2:-16000 64000}
rounds=${ROUNDS:-1}
jobs=${JOBS:-4}
source_dir=$here/build/beside-src
# Built inside its own tree as this tree's is (build/bench), so that a
# compiler cache set with a base folder finds the objects built before.
build_dir=$source_dir/build/bench
bench=bench/pageview_steps_bench.cpp
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$here")}

base=$(git -C "$here" rev-parse --verify "$base^{commit}")
if [ ! -e "$source_dir/.git" ]; then
    git -C "$here" worktree add --detach "$source_dir" "$base" > /dev/null
else
    git -C "$source_dir" checkout --quiet --force --detach "$base"
fi
cp "$here/$bench" "$source_dir/$bench"

configure() {
    local launcher=()
    command -v ccache > /dev/null &&
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    mkdir -p "$(dirname "$2")"
    [ -f "$2/build.ninja" ] ||
        cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVI_SOURCE_CHECKS=OFF \
            -DZUVI_TESTS=OFF -DZUVI_BENCH=ON "${launcher[@]}" > "$2.configure.log" 2>&1 || {
            cat "$2.configure.log" >&2
            exit 1
        }
}
configure "$here" "$here/build/bench"
configure "$source_dir" "$build_dir"
# A tree whose benchmark folder does not yet know the new file finds it.
cmake "$build_dir" > /dev/null
for dir in "$here/build/bench" "$build_dir"; do
    nice cmake --build "$dir" -j "$jobs" --target pageview_steps_bench lumbra_sheets > /dev/null || {
        echo "steps_beside: the build in $dir failed" >&2
        exit 1
    }
done

rm -f "$build_dir"/steps-*.json
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq "$rounds"); do
    for count in $counts; do
        for side in this base; do
            program=$here/build/bench/bench/pageview_steps_bench
            [ $side = base ] && program=$build_dir/bench/pageview_steps_bench
            kinds="(Step|First)"
            [ "${FIRST:-1}" = 0 ] && kinds=Step
            "$program" --benchmark_filter="^BM_$kinds/$count/${STEPS:-[0-9]+}/" --benchmark_format=json \
                > "$build_dir/steps-$side-$count-$round.json" 2> "$build_dir/steps-$side.log" || {
                cat "$build_dir/steps-$side.log" >&2
                exit 1
            }
        done
    done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$build_dir" "$(git -C "$here" rev-parse --short HEAD)" "${base:0:7}" << 'EOF'
import glob, json, statistics, sys
folder, this, base = sys.argv[1:4]
times = {}
for side in ("this", "base"):
    for path in glob.glob(f"{folder}/steps-{side}-*.json"):
        for run in json.load(open(path))["benchmarks"]:
            if run.get("run_type") != "iteration":
                continue
            _, count, step = run["run_name"].split("/")[:3]
            key = (int(count), int(step), run.get("label", ""))
            # The first steps' processor time is their program's.
            times.setdefault(key, {}).setdefault(side, []).append(
                (run["real_time"], run.get("CPU", run["cpu_time"])))
print(f"{'size':>6} {'step':<13} {'wall ' + this:>12} {'cpu':>8} "
      f"{'wall ' + base:>12} {'cpu':>8} {'ratio':>6}")
for (count, step, label), sides in sorted(times.items()):
    cells = []
    for side in ("this", "base"):
        runs = sides.get(side, [])
        wall = statistics.median(r[0] for r in runs) if runs else float("nan")
        cpu = statistics.median(r[1] for r in runs) if runs else float("nan")
        cells.append((wall, cpu))
    ratio = cells[0][0] / cells[1][0] if cells[1][0] else float("nan")
    print(f"{count:>6} {label:<13} {cells[0][0]:>12.1f} {cells[0][1]:>8.1f} "
          f"{cells[1][0]:>12.1f} {cells[1][1]:>8.1f} {ratio:>6.2f}")
EOF
echo "times in ms, medians; load average before: $load_before, after: $load_after"
