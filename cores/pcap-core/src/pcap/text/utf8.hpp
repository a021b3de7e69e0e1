// The UTF-8 text helpers under the capture core's own names. They live in base (base/utf8.hpp), so that the
// UI kit, which stands on base only, validates and trims text the same way.
#pragma once

#include "base/utf8.hpp"

namespace pcap::text {

using tindral::text::cut_after_scalar_values;
using tindral::text::cut_at_utf8_boundary;
using tindral::text::decode_utf8_lossy;
using tindral::text::is_blank;
using tindral::text::is_unicode_white_space;
using tindral::text::is_valid_utf8;
using tindral::text::scalar_value_count;
using tindral::text::trim_white_space;
using tindral::text::truncate_chars;

}  // namespace pcap::text
