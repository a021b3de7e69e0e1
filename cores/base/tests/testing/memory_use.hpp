// The process's peak resident size, which the benchmarks of every core report beside their rates.
#pragma once

namespace tindraltest {

// Forgets the peak resident set so far (Linux's clear_refs), so that peak_rss_mib() gives the peak of what runs
// after it: each benchmark calls it first, so that an earlier benchmark's peak does not show in its figure.
void reset_peak_rss();

// The peak resident set of this process since the last reset_peak_rss() (else since its start), in MiB.
double peak_rss_mib();

// The resident set of this process now, in MiB (0 when it cannot be read).
double current_rss_mib();

}  // namespace tindraltest
