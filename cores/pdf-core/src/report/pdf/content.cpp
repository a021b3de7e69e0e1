#include "report/pdf/content.hpp"

#include "report/pdf/objects.hpp"

namespace pdf {

ReportResult<std::string> encode_content(const std::vector<ContentOp>& ops) {
  std::string out;
  for (const auto& op : ops) {
    for (const auto& operand : op.operands) {
      ReportResult<bool> written = true;
      if (auto* i = std::get_if<std::int64_t>(&operand)) written = write_value(out, Value(*i));
      else if (auto* r = std::get_if<float>(&operand)) written = write_real(out, *r);
      else if (auto* n = std::get_if<OperandName>(&operand)) written = write_value(out, Value(Name{n->value}));
      else if (auto* h = std::get_if<OperandHex>(&operand)) written = write_value(out, Value(HexString{h->bytes}));
      if (!written) return tindral::unexpected<ReportError>(written.error());
      out.push_back(' ');
    }
    out += op.op;
    out.push_back('\n');
  }
  return out;
}

}  // namespace pdf
