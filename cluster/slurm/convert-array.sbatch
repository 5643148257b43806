#!/usr/bin/env bash
# Converts the RealMedia files of a folder tree as a Slurm job array: each
# task converts one part of the files (reelshift-cli convert --shard auto),
# leaves outputs that are already complete (--skip-existing) and appends a
# line per file to its report. Submitting the same command again finishes
# whatever a stopped or failed run left.
#
#   sbatch --array=1-N convert-array.sbatch FOLDER OUTPUT_FOLDER [FORMAT]
#
# FORMAT is a catalogue entry's text or position (reelshift-cli formats;
# default 0, AVI). Environment: REELSHIFT_CLI (default: reelshift-cli on the
# PATH), REELSHIFT_REPORTS (default: reelshift-reports in the folder the job
# was submitted from), REELSHIFT_OPTIONS (more convert options, split at
# blanks). Each task converts as many files at once as it has CPUs.
#SBATCH --job-name=reelshift
#SBATCH --cpus-per-task=1
#SBATCH --output=reelshift-%A_%a.out
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: sbatch --array=1-N $0 FOLDER OUTPUT_FOLDER [FORMAT]" >&2
  exit 2
fi
folder=$1
output=$2
format=${3:-0}
cli=${REELSHIFT_CLI:-reelshift-cli}
reports=${REELSHIFT_REPORTS:-${SLURM_SUBMIT_DIR:-$PWD}/reelshift-reports}
task=${SLURM_ARRAY_TASK_ID:?not a task of a Slurm job array (submit with --array=1-N)}
mkdir -p "$output" "$reports"
# shellcheck disable=SC2086  # REELSHIFT_OPTIONS is a list of words
exec "$cli" convert -r --skip-existing --shard auto -j "${SLURM_CPUS_PER_TASK:-1}" \
  -f "$format" --report "$reports/task-$task.jsonl" ${REELSHIFT_OPTIONS:-} \
  -o "$output" "$folder"
