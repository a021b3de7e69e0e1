#include "pcap/capture/records.hpp"

#include "base/result.hpp"

namespace pcap {

std::string CaptureReadError::debug() const {
  const char* name = variant == Variant::Io                  ? "Io"
                     : variant == Variant::UnsupportedFormat ? "UnsupportedFormat"
                                                             : "InvalidData";
  return std::string(name) + "(" + tindral::debug_text(message) + ")";
}

}  // namespace pcap
