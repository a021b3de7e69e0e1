#pragma once

namespace pcap {
// The product's version string, shown by --version and written into the documents it produces.
inline constexpr const char* kProductVersion = "0.1.12";
inline constexpr const char* kExecutableName = "pcap-tindral";
}  // namespace pcap
