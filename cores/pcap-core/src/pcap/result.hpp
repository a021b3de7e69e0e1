// The system's error model inside pcap-core: Result, Error and fail come from the foundation.
#pragma once

#include "base/result.hpp"

namespace pcap {
using tindral::Error;
using tindral::ErrorKind;
using tindral::fail;
using tindral::Result;
}  // namespace pcap
