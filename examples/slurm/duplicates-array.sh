#!/usr/bin/env bash
# The duplicate search of a catalogue as a Slurm job array: task I of N runs shard I/N of the
# all-versus-all comparisons on every core of its node and writes its pairs to
# OUT/part-I-of-N.csv. Once every task has succeeded, `trel-compare duplicates merge` joins the
# parts into exactly what one machine would have found:
#
#   jid=$(sbatch --parsable --array=1-16 examples/slurm/duplicates-array.sh CAT.sqlite 50 parts)
#   sbatch --dependency=afterok:$jid --wrap \
#     'trel-compare duplicates merge parts/part-*-of-16.csv --format csv > duplicates.csv'
#
# or, waiting here: sbatch --wait --array=1-16 ... && trel-compare duplicates merge ...
# Arguments: the catalogue file (on storage every node sees), the score limit of --below and
# the folder for the parts. TREL_COMPARE names the program if it is not on the PATH. The
# shards are fixed by the catalogue and N alone, so a failed task can simply be run again.
#SBATCH --job-name=trel-duplicates
#SBATCH --array=1-16
#SBATCH --nodes=1
#SBATCH --exclusive
#SBATCH --output=trel-duplicates-%A-%a.log
set -euo pipefail

if (($# != 3)); then
  echo "usage: sbatch --array=1-N $0 CATALOGUE BELOW OUT_DIR" >&2
  exit 2
fi
catalogue=$1 below=$2 out=$3
: "${SLURM_ARRAY_TASK_ID:?run this script with sbatch --array=1-N}"
count=${SLURM_ARRAY_TASK_COUNT:?}
shard=${SLURM_ARRAY_TASK_ID}
trel=${TREL_COMPARE:-trel-compare}

mkdir -p "${out}"
part=${out}/part-${shard}-of-${count}.csv
# Written under a temporary name and renamed when complete: a part that exists is whole.
"${trel}" duplicates "${catalogue}" --below "${below}" --shard "${shard}/${count}" \
  --threads "${SLURM_CPUS_PER_TASK:-0}" --format csv >"${part}.partial"
mv "${part}.partial" "${part}"
