// Scratch names, the owner's claim on one scratch file and the start-up sweep of what nobody holds.
//
// Sections: Names · Owner · Sweep.
#include "backend/scratch_files.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "backend/worker_session.hpp"
#include "backend/worker_state.hpp"
#include "base/temp_file.hpp"
#include "pcap/index/store/stop_scope.hpp"

namespace tindral {

namespace fs = std::filesystem;

// [SECTION] Names

namespace {

struct KindNames {
  std::string_view prefix;
  std::string_view data_suffix;
};

KindNames names_of(ScratchKind kind) {
  return kind == ScratchKind::Index ? KindNames{"idx-", ".sqlite"} : KindNames{"verify-", ".pcap"};
}

constexpr std::string_view kLockSuffix = ".lock";

}  // namespace

fs::path scratch_data_path(const fs::path& index_dir, ScratchKind kind, const std::string& id) {
  const KindNames names = names_of(kind);
  return index_dir / (std::string(names.prefix) + id + std::string(names.data_suffix));
}

fs::path scratch_lock_path(const fs::path& index_dir, ScratchKind kind, const std::string& id) {
  return index_dir / (std::string(names_of(kind).prefix) + id + std::string(kLockSuffix));
}

// [SECTION] Owner

void remove_scratch_data(const fs::path& data_path, ScratchKind kind) noexcept {
  try {
    if (kind == ScratchKind::Index) {
      static_cast<void>(remove_scratch_index_files(data_path));
    } else {
      std::error_code ignored;
      fs::remove(data_path, ignored);
    }
  } catch (...) {
    // Out of memory building a name: a later sweep takes what stays.
  }
}

namespace {

// New names are tried this often when sweeps of other processes keep taking them.
constexpr int kClaimAttempts = 8;

// The claims this process holds, for the closing program's last clean-up.
struct HeldClaim {
  fs::path folder;  // as the claim was made
  fs::path data;
  std::string lock;
  ScratchKind kind;
};

struct HeldClaims {
  std::mutex mutex;
  std::vector<HeldClaim> claims;
};

HeldClaims& held_claims() {
  static HeldClaims* const claims = new HeldClaims();  // never destroyed: a detached worker may still use it
  return *claims;
}

void register_claim(const fs::path& folder, const fs::path& data, const std::string& lock, ScratchKind kind) {
  HeldClaims& held = held_claims();
  std::lock_guard guard(held.mutex);
  held.claims.push_back(HeldClaim{folder, data, lock, kind});
}

void unregister_claim(const fs::path& data) noexcept {
  HeldClaims& held = held_claims();
  std::lock_guard guard(held.mutex);
  std::erase_if(held.claims, [&](const HeldClaim& c) { return c.data == data; });
}

}  // namespace

void remove_claimed_scratch_files(const fs::path& index_dir) noexcept {
  try {
    HeldClaims& held = held_claims();
    std::lock_guard guard(held.mutex);
    for (const HeldClaim& claim : held.claims) {
      if (claim.folder.lexically_normal() != index_dir.lexically_normal()) continue;
      remove_scratch_data(claim.data, claim.kind);
      std::error_code ignored;
      fs::remove(claim.lock, ignored);
    }
  } catch (...) {
    // Out of memory comparing names: the next start's sweep takes what stays.
  }
}

Result<ScratchClaim> ScratchClaim::create(const fs::path& index_dir, ScratchKind kind) {
  if (pcap::stop_requested()) return fail(std::string(pcap::kStoppedText), ErrorKind::Io);
  int last_error = ESTALE;
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    const std::string id = new_scratch_id();
    auto lock = FileLock::create(scratch_lock_path(index_dir, kind, id).string());
    if (lock) {
      ScratchClaim claim(scratch_data_path(index_dir, kind, id), kind, std::move(*lock));
      register_claim(index_dir, claim.path_, claim.lock_.path(), kind);
      return claim;
    }
    last_error = lock.error().code;
    // EEXIST: the id is taken; ESTALE: a sweep removed the new lock before it was held. Both try another id.
    if (last_error != EEXIST && last_error != ESTALE) return fail(lock.error().message, ErrorKind::Io);
  }
  return fail(os_error_message(last_error), ErrorKind::Io);
}

ScratchClaim& ScratchClaim::operator=(ScratchClaim&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    kind_ = other.kind_;
    lock_ = std::move(other.lock_);
  }
  return *this;
}

ScratchClaim::~ScratchClaim() { release(); }

void ScratchClaim::release() noexcept {
  if (!lock_.held()) return;
  // The data first, the lock last: a lock that exists guards whatever data may still be there.
  remove_scratch_data(path_, kind_);
  static_cast<void>(lock_.remove());
  unregister_claim(path_);
}

// [SECTION] Sweep

namespace {

// The kind and id of a scratch file's name ("idx-{id}.sqlite", its companions, "idx-{id}.lock",
// "verify-{id}.pcap", "verify-{id}.lock"); nothing for any other name.
std::optional<std::pair<ScratchKind, std::string>> parse_scratch_name(std::string_view name) {
  for (ScratchKind kind : {ScratchKind::Index, ScratchKind::TrialExport}) {
    const KindNames names = names_of(kind);
    if (!name.starts_with(names.prefix)) continue;
    std::string_view rest = name.substr(names.prefix.size());
    std::vector<std::string_view> endings = {names.data_suffix, kLockSuffix};
    if (kind == ScratchKind::Index) endings.insert(endings.end(), {".sqlite-wal", ".sqlite-shm", ".sqlite-journal"});
    for (std::string_view ending : endings) {
      if (rest.size() > ending.size() && rest.ends_with(ending)) {
        const std::string_view id = rest.substr(0, rest.size() - ending.size());
        return std::pair{kind, std::string(id)};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

void sweep_stale_scratch_files(const fs::path& index_dir) noexcept {
  try {
    std::set<std::pair<ScratchKind, std::string>> found;
    std::error_code ec;
    for (auto it = fs::directory_iterator(index_dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      if (auto parsed = parse_scratch_name(it->path().filename().string())) found.insert(std::move(*parsed));
    }
    for (const auto& entry : found) {
      const ScratchKind kind = entry.first;
      const std::string& id = entry.second;
      const fs::path lock = scratch_lock_path(index_dir, kind, id);
      const fs::path data = scratch_data_path(index_dir, kind, id);
      struct stat st {};
      if (::lstat(lock.c_str(), &st) != 0) {
        // No lock file: left by a version that had none, or the owner finished while the folder was listed.
        if (errno == ENOENT) remove_scratch_data(data, kind);
        continue;
      }
      static_cast<void>(sweep_unheld(lock.string(), [&] { remove_scratch_data(data, kind); }));
    }
  } catch (...) {
    // Out of memory while listing: the start does not depend on the sweep.
  }
}

}  // namespace tindral
