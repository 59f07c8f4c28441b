#!/bin/sh
# Prints how many compile jobs this machine carries: one per core, but no
# more than its memory holds at about 1.5 GB a job (the Windows tree's test
# programs take that much to compile), and at least one. SERPLOW_JOBS, when
# set, says it instead (a machine shared with other builds).
set -eu
if [ -n "${SERPLOW_JOBS:-}" ]; then
  echo "$SERPLOW_JOBS"
  exit 0
fi
cores=$(nproc)
kb=$(sed -n 's/^MemAvailable: *\([0-9]*\) kB$/\1/p' /proc/meminfo 2>/dev/null || true)
jobs=$cores
if [ -n "$kb" ]; then
  by_memory=$((kb / 1500000))
  [ "$by_memory" -lt "$jobs" ] && jobs=$by_memory
fi
[ "$jobs" -lt 1 ] && jobs=1
echo "$jobs"
