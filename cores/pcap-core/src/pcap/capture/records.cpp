/*
 * Renders a capture reading error in two forms, a debug string and a foundation Error, each chosen
 * from the variant with InvalidData as the fallback.
 */
#include "pcap/capture/records.hpp"

#include "base/result.hpp"

namespace pcap {

std::string CaptureReadError::debug() const {
  const char* name = variant == Variant::Io                  ? "Io"
                     : variant == Variant::UnsupportedFormat ? "UnsupportedFormat"
                                                             : "InvalidData";
  return std::string(name) + "(" + tindral::debug_text(message) + ")";
}

tindral::Error CaptureReadError::to_error() const {
  // A variant added later would silently become InvalidData here and in debug(), so extend both.
  const tindral::ErrorKind kind = variant == Variant::Io                  ? tindral::ErrorKind::Io
                                  : variant == Variant::UnsupportedFormat ? tindral::ErrorKind::UnsupportedFormat
                                                                          : tindral::ErrorKind::InvalidData;
  return tindral::Error(message, kind);
}

}  // namespace pcap
