// Seeds of the edit-model JSON readers: our own writers' output for the sample records, compact and pretty,
// plus the array forms and a few refusals from the readers' tables.
#include <string>
#include <vector>

#include "pcap/json/write.hpp"
#include "seeds.hpp"
#include "support/edit_model_samples.hpp"

namespace seeds_edit_model {

namespace {

using pcapfuzz::Seed;

// Produces JSON seeds for the edit action, packet filter, rule list and rule preview readers.
// Sample objects pass through the library's serializers by way of this helper, which runs the
// given callback once per layout and names the results after it. Each target's lambda then adds
// hand-written texts for forms those calls do not give, such as positional arrays and odd or
// out-of-range fields, and returns the whole list.
template <class Write>
void add_both(std::vector<Seed>& seeds, const std::string& name, Write write) {
  for (const auto layout : {pcap::json::Layout::Compact, pcap::json::Layout::Pretty}) {
    std::string text;
    // Each layout starts from an empty string and a new writer. The text is copied while the
    // writer is still in scope, so the document must be complete when the callback returns.
    pcap::json::Writer w(text, layout);
    write(w);
    seeds.push_back({name + (layout == pcap::json::Layout::Compact ? "-compact" : "-pretty"), text});
  }
}

void add_texts(std::vector<Seed>& seeds, const std::vector<std::string>& texts) {
  // Names count from table-0 within one target, so a second call for the same target would repeat
  // them.
  for (std::size_t i = 0; i < texts.size(); ++i) seeds.push_back({"table-" + std::to_string(i), texts[i]});
}

static pcapfuzz::RegisterSeeds actions("fuzz_edit_action", [] {
  std::vector<Seed> seeds;
  std::size_t n = 0;
  for (const pcap::PcapEditAction& action : pcaptest::sample_edit_actions()) {
    // The counter moves once per action, not per layout, so both texts of the first action share a
    // number: kind-0-compact and kind-0-pretty.
    add_both(seeds, "kind-" + std::to_string(n++),
             [&](pcap::json::Writer& w) { pcap::serialize_edit_action_pretty(action, w); });
  }
  // These cover a kind that comes after its fields, positional arrays, a nested value under an
  // additional key, and a port of 70000, which is past the 16-bit limit of 65535.
  add_texts(seeds, {R"({"from":80,"to":81,"kind":"rewrite_port"})", R"(["insert_delay",3,1.5])",
                    R"(["scrub_payload_pattern","p"])", R"({"kind":"drop_matching","note":[{"x":null}]})",
                    R"({"kind":"rewrite_port","from":80,"to":70000})"});
  return seeds;
});

static pcapfuzz::RegisterSeeds filters("fuzz_packet_filter", [] {
  std::vector<Seed> seeds;
  // The empty braces pass a default-constructed filter, the counterpart of the full sample below.
  add_both(seeds, "default", [](pcap::json::Writer& w) { pcap::serialize_packet_filter_pretty({}, w); });
  add_both(seeds, "full",
           [](pcap::json::Writer& w) { pcap::serialize_packet_filter_pretty(pcaptest::sample_full_filter(), w); });
  // The second text gives the source port under both spellings at once, with different values. The
  // third is a filter as a positional array of 16 entries, the first seven null.
  add_texts(seeds, {R"({"mark":{"drop":null}})", R"({"srcPort":443,"src_port":1})",
                    "[null,null,null,null,null,null,null,\"keep\",1,2,3.5,4,true,false,\"e\",\"c\"]"});
  return seeds;
});

static pcapfuzz::RegisterSeeds rule_lists("fuzz_edit_rule_list", [] {
  // One list per sample rule: the whole sample list is larger than the target's inputs.
  std::vector<Seed> seeds;
  std::size_t n = 0;
  for (const pcap::PcapEditRule& rule : pcaptest::sample_rules()) {
    add_both(seeds, "rule-" + std::to_string(n++), [&](pcap::json::Writer& w) {
      // The array calls around the serializer turn a single rule into a list of one, the shape
      // this target reads.
      w.begin_array();
      pcap::serialize_edit_rule_pretty(rule, w);
      w.end_array();
    });
  }
  // An empty list, a rule with nothing but its action, and a rule as a positional array with an
  // empty object in fourth place.
  add_texts(seeds, {"[]", R"([{"action":{"kind":"drop_matching"}}])",
                    R"([["id","label",true,{},{"kind":"zero_payloads"}]])"});
  return seeds;
});

static pcapfuzz::RegisterSeeds previews("fuzz_rule_preview", [] {
  std::vector<Seed> seeds;
  add_both(seeds, "sample",
           [](pcap::json::Writer& w) { pcap::serialize_rule_preview_pretty(pcaptest::sample_preview(), w); });
  // The first text is a preview in array form with a bare string as its summary. The second mixes
  // forms: an object whose warning is an array, and whose params hold the key "a" twice.
  add_texts(seeds, {R"([0,0,0,0,[],["edit-plan.summary.dropMatching"]])",
                    R"({"matchingPackets":1,"packetsChanged":0,"bytesChanged":0,"checksumRepairs":0,)"
                    R"("warnings":[["c","error","m",null]],"summary":{"key":"k","params":{"a":"1","a":"2"}}})"});
  return seeds;
});

}  // namespace

}  // namespace seeds_edit_model
