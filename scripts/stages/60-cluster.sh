#!/usr/bin/env bash
# The duplicate search across a cluster: a single-node Slurm cluster started here (munged,
# slurmctld and slurmd on localhost, from Debian's packages, with a private key, configuration
# and state in a temporary folder, no cgroups), the example job array submitted with
# `sbatch --wait`, its parts merged and compared byte for byte with the search run in one
# process. The daemons are stopped however the stage ends.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)

bash scripts/install-deps.sh slurm-wlm munge

cmake --preset ci >/dev/null
cmake --build --preset ci --target trel-compare >/dev/null
tool=${repo}/build/ci/tool/trel-compare

work=$(mktemp -d /tmp/trel-cluster.XXXXXX)
export SLURM_CONF=${work}/slurm.conf

stop_cluster() {
  local status=$?
  if [[ -f ${work}/slurmctld.pid ]]; then
    scontrol shutdown >/dev/null 2>&1 || true
    for _ in $(seq 50); do
      [[ -f ${work}/slurmctld.pid || -f ${work}/slurmd.pid ]] || break
      sleep 0.1
    done
  fi
  for daemon in slurmd slurmctld; do
    [[ -f ${work}/${daemon}.pid ]] && kill "$(cat "${work}/${daemon}.pid")" 2>/dev/null || true
  done
  [[ -S ${work}/munge/socket ]] && munged --stop --socket="${work}/munge/socket" >/dev/null 2>&1 || true
  if ((status != 0)); then
    for log in "${work}"/log/*.log "${work}"/parts/*.log; do
      [[ -f ${log} ]] && { echo "-- ${log}"; tail -n 20 "${log}"; }
    done
  fi
  rm -rf "${work}"
}
trap stop_cluster EXIT

# A catalogue with planted duplicates: 400 individuals, and 8 of them seen again, each entered
# as an individual of its own.
"${tool}" synth -o "${work}/synth" --individuals 400 --probes 8 --seed 14 >/dev/null
"${tool}" catalogue import "${work}/synth/references" -o "${work}/cat.sqlite" >/dev/null
"${tool}" catalogue import "${work}/synth/probes" -o "${work}/cat.sqlite" >/dev/null
below=50

start=${SECONDS}
"${tool}" duplicates "${work}/cat.sqlite" --below "${below}" --format csv >"${work}/single.csv"
pairs=$(($(wc -l <"${work}/single.csv") - 1))
echo "one process: ${pairs} pairs below ${below} in $((SECONDS - start)) s"
((pairs >= 8)) || { echo "FAILED: fewer pairs than the 8 planted duplicates"; exit 1; }

# Two free ports on the loopback for the controller and the node.
read -r ctld_port node_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')

mkdir -p "${work}/munge" "${work}/state" "${work}/spool" "${work}/log" "${work}/parts"
chmod 700 "${work}/munge"
mungekey --create --keyfile="${work}/munge/munge.key"
munged --force --key-file="${work}/munge/munge.key" --socket="${work}/munge/socket" \
  --pid-file="${work}/munge/munged.pid" --log-file="${work}/log/munged.log" \
  --seed-file="${work}/munge/seed"

cat >"${SLURM_CONF}" <<CONF
ClusterName=trel-test
SlurmctldHost=localhost
SlurmctldPort=${ctld_port}
SlurmdPort=${node_port}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=${work}/munge/socket
StateSaveLocation=${work}/state
SlurmdSpoolDir=${work}/spool
SlurmctldPidFile=${work}/slurmctld.pid
SlurmdPidFile=${work}/slurmd.pid
SlurmctldLogFile=${work}/log/slurmctld.log
SlurmdLogFile=${work}/log/slurmd.log
# No cgroups: processes tracked through /proc, tasks not bound.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -f "${SLURM_CONF}"
slurmd -f "${SLURM_CONF}" -N localhost

for _ in $(seq 100); do
  sinfo --noheader --states=idle --format=%n 2>/dev/null | grep -qx localhost && break
  sleep 0.2
done
sinfo --noheader --states=idle --format=%n | grep -qx localhost ||
  { echo "FAILED: the Slurm node did not come up"; sinfo; exit 1; }

# Four shards, two cores each, side by side on this one node (the script asks for whole
# nodes; --exclusive=user lets the tasks of one user share this one).
shards=4
start=${SECONDS}
TREL_COMPARE=${tool} sbatch --wait --quiet --array=1-${shards} --exclusive=user \
  --cpus-per-task=2 --no-requeue \
  --chdir="${work}/parts" --output="${work}/parts/task-%a.log" \
  examples/slurm/duplicates-array.sh "${work}/cat.sqlite" "${below}" "${work}/parts"
echo "Slurm: ${shards} array tasks done in $((SECONDS - start)) s"

"${tool}" duplicates merge "${work}"/parts/part-*-of-${shards}.csv --format csv >"${work}/merged.csv"
if cmp -s "${work}/single.csv" "${work}/merged.csv"; then
  echo "the merged shards equal the one-process search: ${pairs} pairs"
else
  echo "FAILED: the merged shards differ from the one-process search"
  diff "${work}/single.csv" "${work}/merged.csv" | head -n 20
  exit 1
fi
