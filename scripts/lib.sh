# Shared by the scripts: the repository root, the job count (TINDRAL_JOBS, else the core count), and a timer
# for phases.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${TINDRAL_JOBS:-$(nproc)}"
phase_start() { phase_name="$1"; phase_t0=$(date +%s); echo "== $phase_name"; }
phase_end() { echo "== $phase_name took $(( $(date +%s) - phase_t0 )) s"; }
# configure <build dir> <cmake args...>: configures once, then only builds.
configure() {
  local dir="$1"; shift
  cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
}
