// Packet replay. Sections: Payload and label · Schedule · Progress · Target and transport · The replay.
#include "backend/replay.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/process/process_runner.hpp"
#include "backend/replay_speed.hpp"
#include "base/fd.hpp"
#include "pcap/editing/layer_layout.hpp"
#include "pcap/text/utf8.hpp"

namespace tindral {

using platform::os_error_with_code;
using Clock = std::chrono::steady_clock;

namespace {

// Uses the steady clock, so a change of the system's wall time during a replay cannot bend the
// elapsed time or the pacing.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The size test must come first: it keeps memcmp from reading past the end of a payload shorter
// than the text.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view text) {
  return bytes.size() >= text.size() && std::memcmp(bytes.data(), text.data(), text.size()) == 0;
}

}  // namespace

// [SECTION] Payload and label

ReplayPayload replay_feed_label(const ReplayPacket& packet) {
  const std::span<const std::uint8_t> bytes(packet.bytes);
  ReplayPayload out{{}, "RAW"};
  // The IP protocol number names the packet even when it has no TCP or UDP layer (ICMP, ICMPv6).
  std::optional<std::uint8_t> protocol;
  if (auto v4 = pcap::locate_ipv4_header_quiet(packet.link_type, bytes)) {
    protocol = v4->protocol;
  } else if (auto v6 = pcap::locate_ipv6_header(packet.link_type, bytes)) {
    protocol = v6->next_header;
  }
  std::uint16_t src_port = 0, dst_port = 0;
  bool has_ports = false;
  // When a TCP or UDP layer is found, its protocol replaces the one read from the IP header. That
  // matters for IPv6, where the header's next_header may name an extension header instead of the
  // transport.
  if (auto l4 = pcap::locate_l4_payload(0, packet.link_type, bytes)) {
    protocol = l4->protocol;
    src_port = l4->src_port;
    dst_port = l4->dst_port;
    has_ports = true;
    // Clips the payload to the bytes at hand, because the length may reach past them. With 60
    // bytes, an offset of 54 and a length of 20, the payload is 6 bytes. An offset at or past the
    // end leaves it empty, and replay_packets then skips the packet.
    if (l4->payload_offset < bytes.size()) {
      out.payload = bytes.subspan(l4->payload_offset, std::min(l4->payload_len, bytes.size() - l4->payload_offset));
    }
  }
  if (!protocol) return out;
  const auto either_port = [&](std::uint16_t p) { return has_ports && (src_port == p || dst_port == p); };
  switch (*protocol) {
    case 1:
    case 58:
      out.label = "ICMP";
      break;
    case 6:
      // The text tests run before the port test, so a payload that starts with "GET " is labelled
      // HTTP even on port 443. A TCP packet without payload can still be labelled TLS through its
      // port.
      if (starts_with(out.payload, "GET ") || starts_with(out.payload, "PUT ") || starts_with(out.payload, "POST ") ||
          starts_with(out.payload, "HTTP/")) {
        out.label = "HTTP";
      } else if ((!out.payload.empty() && out.payload[0] == 22) || either_port(443)) {
        out.label = "TLS";
      } else {
        out.label = "TCP";
      }
      break;
    case 17:
      out.label = either_port(53) ? "DNS" : "UDP";
      break;
    default:
      break;
  }
  return out;
}

// [SECTION] Schedule

std::vector<double> replay_schedule(std::span<const ReplayPacket> packets, bool unpaced, double speed,
                                    std::uint64_t resolution) {
  std::vector<double> offsets(packets.size(), 0.0);
  if (unpaced) return offsets;
  // A NaN speed is kept as it is: it fails the s < 1.0 test, so the cap is 1.5, and each gap it
  // divides becomes NaN and is replaced by that cap.
  const double s = std::isnan(speed) ? speed : std::clamp(speed, 0.1, 100.0);
  const double cap = s < 1.0 ? 3.5 : 1.5;
  const double res = static_cast<double>(resolution == 0 ? 1 : resolution);
  double running = 0;
  std::optional<double> previous;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    // Must use the same empty-payload test as the send loop. A packet that is not sent adds no
    // delay and leaves previous alone, so the next gap runs from the last packet with a payload.
    if (replay_feed_label(packets[i]).payload.empty()) {
      offsets[i] = running;
      continue;
    }
    const double t = static_cast<double>(packets[i].timestamp_sec) + static_cast<double>(packets[i].timestamp_usec) / res;
    if (previous) {
      // The cap applies after the division by speed. At speed 2, timestamps of 10.0, 10.2 and 15.0
      // s give gaps of 0.1 s and 2.4 s; the second is cut to 1.5 s, so the offsets are 0, 100 and
      // 1600 ms.
      double gap = std::max(0.0, t - *previous) / s;
      if (std::isnan(gap) || gap > cap) gap = cap;
      running += gap * 1000.0;
    }
    offsets[i] = running;
    // Set even when the timestamp went backwards. Times of 10, 9 and 10 s at speed 1 give offsets
    // of 0, 0 and 1000 ms, since the last gap is measured from 9.
    previous = t;
  }
  return offsets;
}

// [SECTION] Progress

namespace {

std::uint64_t tenth_ms(double elapsed_ms) {
  const double v = std::round(elapsed_ms * 10.0);
  // Written as a negated comparison so that NaN ends here too, along with zero and negative
  // values.
  if (!(v > 0)) return 0;
  // The literal rounds to 2^64 as a double, so anything that reaches the cast below fits in 64
  // bits; converting a larger value would be undefined. An ordinary 12.34 ms becomes 123.
  if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

}  // namespace

void record_replay_progress(SharedReplayProgress& shared, std::uint64_t position, std::uint32_t pass,
                            std::uint64_t packet_number, std::string_view label, double elapsed_ms,
                            std::uint64_t bytes, std::uint64_t packets_sent, std::uint64_t packets_skipped,
                            std::uint64_t bytes_sent, bool sent, ReplayRateWindow& window) {
  // Read before the lock is taken, so time spent waiting for a reader of the progress does not
  // stretch the window being measured.
  const auto now = Clock::now();
  std::lock_guard lock(shared.mutex);
  ReplayProgress& p = shared.progress;
  p.position = position;
  p.current_loop = pass;
  p.current_packet = packet_number;
  p.label.assign(label);
  p.last_bytes = bytes;
  p.packets_sent = packets_sent;
  p.packets_skipped = packets_skipped;
  p.bytes_sent = bytes_sent;
  p.elapsed_ms = elapsed_ms;
  const double w = std::chrono::duration<double>(now - window.start).count();
  // A young window yields no sample for a skipped packet, or once 4 samples exist; the rates then
  // show the average over the whole replay. The first 4 sent packets each take a sample at once,
  // so a short replay still has a rate history.
  if (w < 0.04 && (!sent || p.rate_history.size() >= 4)) {
    if (elapsed_ms > 0.05) {
      const double seconds = elapsed_ms / 1000.0;
      p.packet_rate = static_cast<double>(packets_sent) / seconds;
      p.kib_rate = static_cast<double>(bytes_sent) / 1024.0 / seconds;
    }
  } else {
    // The 1 ms floor keeps a nearly empty window from giving a huge or infinite rate: 1 packet
    // after 0.1 ms counts as 1000 packets per second, not 10000.
    const double span = std::max(w, 0.001);
    p.packet_rate = static_cast<double>(window.packets) / span;
    p.kib_rate = static_cast<double>(window.bytes) / 1024.0 / span;
    p.rate_history.push_back(static_cast<float>(p.packet_rate));
    if (p.rate_history.size() > kReplayRateHistory) {
      p.rate_history.erase(p.rate_history.begin(),
                           p.rate_history.begin() + static_cast<std::ptrdiff_t>(p.rate_history.size() - kReplayRateHistory));
    }
    // The caller's window restarts at the same instant that ended the sample, so successive
    // windows join without a gap.
    window = ReplayRateWindow{now, 0, 0};
  }
  if (sent) {
    p.feed.push_back(ReplayFeedEntry{std::string(label), packets_sent, packet_number, bytes, tenth_ms(elapsed_ms), pass});
    if (p.feed.size() > kReplayFeedEntries) {
      p.feed.erase(p.feed.begin(), p.feed.begin() + static_cast<std::ptrdiff_t>(p.feed.size() - kReplayFeedEntries));
    }
  }
}

// [SECTION] Target and transport

namespace {

struct ResolvedTarget {
  sockaddr_storage address{};
  socklen_t length = 0;
  int family = AF_INET;
};

// "host:port" or "[v6]:port" through the system's resolver; the first address is used.
Result<ResolvedTarget> resolve_target(const std::string& target, ReplayMode mode) {
  const auto invalid = [&](const std::string& why) {
    return fail(fmt::format("Invalid target `{}`: {}", target, why));
  };
  std::string host, port;
  // For "[::1]:9999" the closing bracket is at index 4, so the host is the 3 characters "::1" and
  // the port starts at index 6. The colon must follow the bracket directly.
  if (target.starts_with("[")) {
    const auto close = target.find(']');
    if (close == std::string::npos || close + 1 >= target.size() || target[close + 1] != ':') {
      return invalid("invalid socket address");
    }
    host = target.substr(1, close - 1);
    port = target.substr(close + 2);
  } else {
    const auto colon = target.rfind(':');
    if (colon == std::string::npos) return invalid("invalid socket address");
    host = target.substr(0, colon);
    port = target.substr(colon + 1);
    // An unbracketed IPv6 address has no unambiguous port.
    if (host.find(':') != std::string::npos) return invalid("invalid socket address");
  }
  // Limiting the port to 5 digits also keeps std::stoul below from throwing on an empty,
  // non-numeric or overlong string.
  const bool numeric = !port.empty() && port.size() <= 5 &&
                       std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!numeric || std::stoul(port) > 65535) return invalid("invalid port value");
  if (host.empty()) return invalid("invalid socket address");
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = mode == ReplayMode::Tcp ? SOCK_STREAM : SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
  if (rc != 0) {
    const std::string why = rc == EAI_SYSTEM ? os_error_with_code(errno) : std::string(::gai_strerror(rc));
    return invalid("failed to lookup address information: " + why);
  }
  if (list == nullptr) return fail(fmt::format("Target `{}` did not resolve to any address.", target));
  ResolvedTarget out;
  // The address is copied out because the list that holds it is freed before returning.
  std::memcpy(&out.address, list->ai_addr, list->ai_addrlen);
  out.length = list->ai_addrlen;
  out.family = list->ai_family;
  ::freeaddrinfo(list);
  return out;
}

// Connects with a 2-second time-out, then turns on no-delay and a 2-second write time-out.
Result<Fd> connect_tcp(const ResolvedTarget& to, const std::string& target) {
  const auto unreachable = [&](int err) {
    return fail(fmt::format("TCP target `{}` could not be reached ({}). Start a TCP listener or switch to UDP Target.",
                            target, os_error_with_code(err)));
  };
  // Opened non-blocking so that connect returns at once and the poll below, not the system's own
  // connect time-out, limits the wait.
  Fd fd(::socket(to.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return unreachable(errno);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&to.address), to.length) != 0) {
    if (errno != EINPROGRESS) return unreachable(errno);
    pollfd p{fd.get(), POLLOUT, 0};
    int r;
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    do {
      // The time left is worked out again after each interrupted poll, so signals cannot extend
      // the 2 seconds. It is held at 0 or more because poll takes a negative time-out as waiting
      // forever.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      r = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
    } while (r < 0 && errno == EINTR);
    if (r == 0) return unreachable(ETIMEDOUT);
    if (r < 0) return unreachable(errno);
    // A writable socket only means that the attempt has ended. SO_ERROR tells whether it
    // succeeded, so a refused connection is caught here.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return unreachable(errno);
    if (err != 0) return unreachable(err);
  }
  // Back to blocking mode, so that a full send buffer makes send wait. Left non-blocking, it would
  // fail at once and the write time-out set below would have no effect.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  const int one = 1;
  ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  timeval two{2, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &two, sizeof two);
  return fd;
}

// A local UDP socket bound to the wildcard address of the target's family, port 0.
Result<Fd> bind_udp(const ResolvedTarget& to) {
  // The socket is never connected; send_payload names the target in each sendto. Its family must
  // therefore match that of the resolved address.
  Fd fd(::socket(to.family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return fail(fmt::format("Could not bind local UDP replay socket: {}", os_error_with_code(errno)));
  int rc;
  if (to.family == AF_INET6) {
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    rc = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any);
  } else {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    rc = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any);
  }
  if (rc != 0) return fail(fmt::format("Could not bind local UDP replay socket: {}", os_error_with_code(errno)));
  return fd;
}

// Sends one payload. The counted bytes, or the OS error number.
tindral::expected<std::uint64_t, int> send_payload(int fd, ReplayMode mode, const ResolvedTarget& to,
                                                   std::span<const std::uint8_t> payload) {
  // One sendto per payload keeps one datagram per packet, so a payload too big for a datagram
  // fails with an error instead of being split. MSG_NOSIGNAL here and below turns a broken
  // connection into an error return rather than a SIGPIPE.
  if (mode == ReplayMode::Udp) {
    ssize_t n;
    do {
      n = ::sendto(fd, payload.data(), payload.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to.address),
                   to.length);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return tindral::unexpected<int>(errno);
    return static_cast<std::uint64_t>(n);
  }
  std::size_t done = 0;
  // A stream send may take only part of the data, so the loop goes on from where it stopped. When
  // the write time-out expires with nothing taken, send returns an error and the replay ends.
  while (done < payload.size()) {
    const ssize_t n = ::send(fd, payload.data() + done, payload.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tindral::unexpected<int>(errno);
    }
    if (n == 0) return tindral::unexpected<int>(EPIPE);
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::uint64_t>(payload.size());
}

void call(const std::function<void()>& repaint) {
  if (repaint) repaint();
}

}  // namespace

// [SECTION] The replay

Result<ReplaySummary> replay_packets(std::span<const ReplayPacket> packets, const ReplayOptions& options,
                                     std::uint64_t resolution, const std::atomic<bool>& stop,
                                     SharedReplayProgress& progress, const std::function<void()>& repaint) {
  const std::string target(pcap::text::trim_white_space(options.target));
  if (target.empty()) return fail("Target address (host:port) cannot be empty.");
  if (packets.empty()) return fail("No packets selected in the active replay scope.");
  const std::uint32_t loops = std::clamp<std::uint32_t>(options.loops, 1, 100);
  const std::vector<double> schedule = replay_schedule(packets, options.unpaced, options.speed, resolution);
  // The packets.empty() test above is what makes back() valid, as the schedule has one entry per
  // packet.
  const double pass_duration = schedule.back();

  // Resolving and connecting come before the progress record is reset, so a bad target leaves the
  // previous replay's figures in place.
  auto resolved = resolve_target(target, options.mode);
  if (!resolved) return fail(resolved.error());
  auto socket = options.mode == ReplayMode::Tcp ? connect_tcp(*resolved, target) : bind_udp(*resolved);
  if (!socket) return fail(socket.error());

  const auto start = Clock::now();
  {
    std::lock_guard lock(progress.mutex);
    ReplayProgress& p = progress.progress;
    p = ReplayProgress{};
    p.target = target;
    p.speed_label = format_replay_speed(options.unpaced, options.speed);
    p.rate_history.reserve(kReplayRateHistory);
    p.feed.reserve(kReplayFeedEntries);
    p.total = packets.size();
    p.current_packet = packets.front().packet_number;
    p.pass_duration_ms = pass_duration;
    p.current_loop = 1;
    p.loops = loops;
    p.running = true;
    p.tcp = options.mode == ReplayMode::Tcp;
  }
  call(repaint);

  ReplayRateWindow window{Clock::now(), 0, 0};
  auto last_repaint = Clock::now();
  auto last_wait_update = Clock::now();
  std::uint64_t sent = 0, skipped = 0, bytes_sent = 0;
  std::uint32_t loops_completed = 0;
  bool stopped = false;
  // Limits repaints to one per 25 ms, so a fast unpaced replay does not spend its time on them.
  // Updates that fall between are covered by the unconditional repaint at the end.
  const auto repaint_after_packet = [&] {
    if (repaint && Clock::now() - last_repaint >= std::chrono::milliseconds(25)) {
      repaint();
      last_repaint = Clock::now();
    }
  };
  // The inner scope releases the lock before repaint runs. Only the running flag changes, so the
  // counts up to the failed packet stay visible.
  const auto end_with_error = [&](std::string text) -> Result<ReplaySummary> {
    {
      std::lock_guard lock(progress.mutex);
      progress.progress.running = false;
    }
    call(repaint);
    return fail(std::move(text));
  };

  for (std::uint32_t pass = 1; pass <= loops && !stopped; ++pass) {
    // Each pass gets its own time base, because the schedule's offsets count from the start of a
    // pass.
    const auto pass_start = Clock::now();
    {
      std::lock_guard lock(progress.mutex);
      progress.progress.current_loop = pass;
      progress.progress.pass_started_ms = progress.progress.elapsed_ms = ms_since(start);
      progress.progress.pass_duration_ms = pass_duration;
    }
    for (std::size_t i = 0; i < packets.size(); ++i) {
      if (stop.load(std::memory_order_acquire)) {
        stopped = true;
        break;
      }
      const ReplayPayload item = replay_feed_label(packets[i]);
      if (item.payload.empty()) {
        ++skipped;
        record_replay_progress(progress, i + 1, pass, packets[i].packet_number, item.label, ms_since(start), 0, sent,
                               skipped, bytes_sent, false, window);
        repaint_after_packet();
        continue;
      }
      if (schedule[i] > 0.5) {
        // The due time is taken from the start of the pass, not from the previous send, so
        // oversleeping does not add up. A packet that is already late skips the wait and goes out
        // at once.
        const auto due = pass_start + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double, std::milli>(schedule[i]));
        for (auto now = Clock::now(); now < due && !stop.load(std::memory_order_acquire); now = Clock::now()) {
          std::this_thread::sleep_for(std::min<Clock::duration>(due - now, std::chrono::milliseconds(4)));
          if (Clock::now() - last_wait_update >= std::chrono::milliseconds(10)) {
            {
              std::lock_guard lock(progress.mutex);
              progress.progress.elapsed_ms = ms_since(start);
            }
            call(repaint);
            last_wait_update = Clock::now();
          }
        }
      }
      // The wait loop also ends when stop is set. Without this second check the packet would be
      // sent ahead of its time after a stop request.
      if (stop.load(std::memory_order_acquire)) {
        stopped = true;
        break;
      }
      auto counted = send_payload(socket->get(), options.mode, *resolved, item.payload);
      if (!counted) {
        const char* what = options.mode == ReplayMode::Udp ? "UDP send failed" : "TCP write failed";
        return end_with_error(
            fmt::format("{} on pkt #{}: {}", what, packets[i].packet_number, os_error_with_code(counted.error())));
      }
      // Counted before record_replay_progress, so that a sample taken there includes this packet;
      // that call may also reset the window.
      ++window.packets;
      window.bytes += *counted;
      ++sent;
      bytes_sent += *counted;
      record_replay_progress(progress, i + 1, pass, packets[i].packet_number, item.label, ms_since(start), *counted,
                             sent, skipped, bytes_sent, true, window);
      repaint_after_packet();
    }
    // Counts only passes that ran to the end: a stop during pass 3 leaves 2.
    if (!stopped) loops_completed = pass;
  }

  const double elapsed = ms_since(start);
  {
    std::lock_guard lock(progress.mutex);
    ReplayProgress& p = progress.progress;
    p.running = false;
    p.packets_sent = sent;
    p.packets_skipped = skipped;
    p.bytes_sent = bytes_sent;
    p.elapsed_ms = elapsed;
    // The final rates are averages over the whole replay and replace the last window's values. The
    // guard avoids dividing by a time close to zero.
    if (elapsed > 0.01) {
      p.packet_rate = static_cast<double>(sent) / (elapsed / 1000.0);
      p.kib_rate = static_cast<double>(bytes_sent) / 1024.0 / (elapsed / 1000.0);
      if (p.rate_history.empty() && sent > 0) p.rate_history.push_back(static_cast<float>(p.packet_rate));
    }
    // A stopped replay keeps the position and pass it had reached.
    if (!stopped) {
      p.position = p.total;
      p.current_loop = loops;
    }
  }
  call(repaint);
  socket->reset();
  return ReplaySummary{target, sent, skipped, bytes_sent, elapsed, stopped ? loops_completed : loops,
                       options.mode == ReplayMode::Tcp, stopped};
}

}  // namespace tindral
