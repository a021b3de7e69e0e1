// The scratch files of the index folder and their locks. A scratch index "idx-{id}.sqlite" (with its "-wal",
// "-shm" and "-journal" companions) and a trial export "verify-{id}.pcap" each have a lock file "idx-{id}.lock"
// or "verify-{id}.lock", held with flock for as long as the worker that made them uses them
// (base/file_lock.hpp has the protocol). What a crashed or killed process left behind is then told apart from
// what a running one uses, and the start-up sweep removes only the former. "live-*.pcap" files are the
// user's captures and are never touched here.
//
// Sections: Names · Owner · Sweep.
#pragma once

#include <filesystem>
#include <string>

#include "base/file_lock.hpp"
#include "base/result.hpp"

namespace tindral {

// [SECTION] Names

enum class ScratchKind { Index, TrialExport };

// "idx-{id}.sqlite" or "verify-{id}.pcap" in the folder.
std::filesystem::path scratch_data_path(const std::filesystem::path& index_dir, ScratchKind kind,
                                        const std::string& id);

// "idx-{id}.lock" or "verify-{id}.lock" in the folder.
std::filesystem::path scratch_lock_path(const std::filesystem::path& index_dir, ScratchKind kind,
                                        const std::string& id);

// [SECTION] Owner

// A scratch file's name whose lock this process holds; the data file itself is the caller's to create.
// Dropping it removes the data file with its companions, then the lock (release()); move-only.
class ScratchClaim {
 public:
  ScratchClaim(ScratchClaim&&) noexcept = default;
  ScratchClaim& operator=(ScratchClaim&& other) noexcept;
  ~ScratchClaim();

  // A new id in the folder: its lock file created and locked, checked to still name the locked file (a sweep
  // may take a new lock before it is held; then another id is tried). The folder must exist. Fails with the
  // system's text, and with pcap::kStoppedText once the thread's stop flag is raised (a closing program makes
  // no new scratch files).
  static Result<ScratchClaim> create(const std::filesystem::path& index_dir, ScratchKind kind);

  const std::filesystem::path& path() const noexcept { return path_; }
  bool held() const noexcept { return lock_.held(); }

  // Removes the data file with its companions, then unlinks the lock while still holding it. Failures to
  // remove are ignored (a later sweep takes what stays). Afterwards nothing is held; safe to call again.
  void release() noexcept;

 private:
  ScratchClaim(std::filesystem::path path, ScratchKind kind, FileLock lock)
      : path_(std::move(path)), kind_(kind), lock_(std::move(lock)) {}
  std::filesystem::path path_;
  ScratchKind kind_ = ScratchKind::Index;
  FileLock lock_;
};

// Removes what is left of every claim this process still holds in the folder: each data file with its
// companions, then its lock file. For the closing program, once its worker has had its time to release them
// itself: only the process's own claims are touched, never a file another instance's lock holds, never a live
// capture. The claims stay held (their owner's release then finds nothing left). Never fails.
void remove_claimed_scratch_files(const std::filesystem::path& index_dir) noexcept;

// Removes a scratch data file with whichever of its companions exist ("-wal", "-shm" and "-journal" for an
// index). Never fails; errors are ignored.
void remove_scratch_data(const std::filesystem::path& data_path, ScratchKind kind) noexcept;

// [SECTION] Sweep

// Removes what earlier processes left in the index folder and nobody holds: every scratch index and trial
// export whose lock can be taken (its data, then the lock, unlinked while held), every one without a lock file
// (left by a version that had none), and every lone lock that can be taken. A lock held elsewhere, a lock that
// is a folder or cannot be opened, and every file of another form (live captures, the example capture) stay.
// A missing or unreadable folder sweeps nothing. Never fails, never blocks on a lock.
void sweep_stale_scratch_files(const std::filesystem::path& index_dir) noexcept;

}  // namespace tindral
