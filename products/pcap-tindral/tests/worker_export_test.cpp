// The export and deliverable operations through the worker's channels, on the example capture: the capture
// export with its manifest beside it (checked with capinfos, tshark, sha256sum and python3), the manifest of
// a trial export, the AI brief file, the review report, recipes saved and loaded, the one guard that keeps
// every output off the session's files, and the status notice of an export.
//
// Sections: The capture export · The manifest of a trial export · The AI brief and the review report · The guard of every output · Recipes · The export notice.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "app/event_pump.hpp"
#include "backend/export_ops.hpp"
#include "backend/recipe_presets.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/worker_harness.hpp"

namespace worker_export_test {

namespace {

using namespace workertest;

// Binary mode keeps the bytes as they are on disk, so the result can be compared with serialized
// text. A file that cannot be opened gives an empty string instead of an error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// One value of a JSON document, read by python3: the expression is applied to the parsed document `d`.
std::string json_value(const fs::path& path, const std::string& expression) {
  // The expression is pasted into a Python print call, so one call can read several values:
  // "d['a'], d['b']" prints both with a space between them. JSON null comes out as None.
  std::string out = pcaptest::run_checker(
      {"python3", "-c", "import json,sys; d=json.load(open(sys.argv[1])); print(" + expression + ")", path.string()});
  // Removes the single newline that print adds, so that callers can compare the value exactly.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The rules without their creation times, which storing a list stamps anew to keep its order.
std::vector<pcap::PcapEditRule> untimed(std::vector<pcap::PcapEditRule> rules) {
  // The parameter is a copy, so clearing the times leaves the caller's rules as they were.
  for (pcap::PcapEditRule& rule : rules) rule.createdAtMs = 0;
  return rules;
}

// verify-[0-9a-f]{32}\.pcap
bool is_trial_file_name(const std::string& name) {
  // The length is 44: 7 for the prefix, 32 for the digits and 5 for the ending. It has to be
  // checked first, because the range below runs from character 7 to 39 and would pass the end of a
  // shorter name.
  if (name.size() != 7 + 32 + 5 || !name.starts_with("verify-") || !name.ends_with(".pcap")) return false;
  return std::all_of(name.begin() + 7, name.begin() + 39,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The worker with the example capture open, and the session's files as the probe saw them.
class WorkerExport : public ::testing::Test {
 protected:
  // Opens the sample through the worker like any other request. The reply has to be a session and
  // the probe must have filled session_, since the tests dereference it without checking again.
  void SetUp() override {
    WorkerEvent opened = worker_.ask(requests::OpenSampleIncident{});
    ASSERT_NE(as<events::SessionUpdated>(opened), nullptr);
    ASSERT_TRUE(session_.has_value());
    out_ = dir_.path() / "out";
    fs::create_directories(out_);
  }

  // Wraps the real dispatcher and copies the capture out of the worker's state after each request,
  // before the event is handed back. A test that has its reply can therefore rely on session_. A
  // request that leaves no session open keeps the previous copy.
  WorkerDispatcher probe() {
    return [this](WorkerState& state, WorkerRequest request) {
      WorkerEvent event = dispatch_request(state, std::move(request));
      if (state.session) session_ = state.session->capture;
      return event;
    };
  }

  // Reads the rules from the session's store and not from a snapshot, so tests can tell what was
  // really kept. If the read fails, the test is marked as failed and gets an empty list to go on
  // with.
  std::vector<pcap::PcapEditRule> stored_rules() {
    auto rules = pcap::list_edit_rules(*session_);
    EXPECT_TRUE(rules.has_value());
    return rules ? *rules : std::vector<pcap::PcapEditRule>{};
  }

  pcaptest::TempDir dir_;
  std::optional<pcap::IndexedCapture> session_;
  // Must stay declared after dir_ and session_: its initializer uses the folder and its probe
  // writes to session_. Members are destroyed in reverse order, so the worker goes away while both
  // still exist.
  WorkerHarness worker_{dir_.path() / "indexes", probe()};
  fs::path out_;
};

// Returns a copy of the failure, which stays valid after the event is gone. For another kind of
// event it records a test failure with the variant index and returns an empty failure, so the
// caller can still read its detail.
events::OperationFailed expect_failure(WorkerEvent event, const std::string& title) {
  auto* failed = std::get_if<events::OperationFailed>(&event);
  if (!failed) {
    ADD_FAILURE() << "expected a failure under " << title << ", got event kind " << event.index();
    return {};
  }
  EXPECT_EQ(failed->title, title);
  return *failed;
}

// [SECTION] The capture export

TEST_F(WorkerExport, AnExportWithTheManifestFlagWritesPcapngAndItsManifestBeside) {
  requests::ExportCapture request;
  request.output_path = (out_ / "trace.pcapng").string();
  // Only the manifest is asked for; verify stays at its default, which is off. The outcome must
  // still carry a verification report, because the manifest contains its values.
  request.write_manifest = true;
  WorkerEvent event = worker_.ask(request);
  auto* exported = as<events::CaptureExported>(event);
  ASSERT_NE(exported, nullptr);
  const ExportOutcome& outcome = *exported->outcome;
  const fs::path trace = out_ / "trace.pcapng";
  const fs::path manifest = out_ / "trace.manifest.json";
  EXPECT_EQ(outcome.output_path, trace.string());
  ASSERT_EQ(outcome.manifest_path, manifest);
  ASSERT_TRUE(outcome.verification.has_value());
  EXPECT_FALSE(outcome.subset);
  EXPECT_EQ(outcome.result.packets_written, 37u);

  // Nothing in the request but the path suggests a format: trace.pcapng has to come out as pcapng,
  // while plain.pcap in the next test has to be classic pcap.
  pcaptest::expect_capinfos_format(trace.string(), "pcapng");
  // Table output without a header row gives one line with the file name, a tab and the bare packet
  // count.
  EXPECT_EQ(pcaptest::run_checker({"capinfos", "-c", "-M", "-T", "-r", trace.string()}),
            trace.string() + "\t37\n");
  // tshark prints one line per frame it can read, so the number of newlines is the number of
  // frames. This checks the count with a reader that goes through the packets.
  const std::string frames = pcaptest::run_checker({"tshark", "-r", trace.string(), "-T", "fields", "-e",
                                                    "frame.number"});
  EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), 37);

  // The tool prints the digest followed by the file name; the first 64 characters are the hex
  // digest. The manifest and the outcome must both agree with this independently computed value.
  const std::string sha = pcaptest::run_checker({"sha256sum", trace.string()}).substr(0, 64);
  EXPECT_EQ(json_value(manifest, "d['verification']['outputSha256']"), sha);
  EXPECT_EQ(outcome.verification->output_sha256, sha);
  // Source and output appear as bare file names, without the folders they lie in.
  EXPECT_EQ(json_value(manifest, "d['schema'], d['sourceFile'], d['outputFile'], d['scope']"),
            "pcap-tindral.manifest.v1 checkout-incident.pcap trace.pcapng full");
  EXPECT_EQ(json_value(manifest, "d['privacyBefore'], d['exportResult']['packetsWritten']"), "None 37");
  // The document ends at its closing brace, with no newline after it.
  EXPECT_EQ(read_file(manifest).back(), '}');
}

TEST_F(WorkerExport, AnExportWithBothFlagsOffCarriesNoReportAndWritesNoManifest) {
  requests::ExportCapture request;
  request.output_path = (out_ / "plain.pcap").string();
  WorkerEvent event = worker_.ask(request);
  auto* exported = as<events::CaptureExported>(event);
  ASSERT_NE(exported, nullptr);
  EXPECT_FALSE(exported->outcome->verification.has_value());
  EXPECT_FALSE(exported->outcome->manifest_path.has_value());
  EXPECT_FALSE(fs::exists(out_ / "plain.manifest.json"));
  pcaptest::expect_capinfos_format((out_ / "plain.pcap").string(), "pcap");
  // Without a report the notice has no digest to show and takes its packet count from the export
  // result.
  EXPECT_EQ(export_notice(*exported->outcome),
            StatusNotice::success("Capture exported (not verified)", "Wrote plain.pcap (37 pkts)"));
}

TEST_F(WorkerExport, ASubsetExportAndItsManifestCoverOnlyTheFilteredPackets) {
  requests::ExportCapture request;
  request.output_path = (out_ / "dns.pcap").string();
  request.subset = true;
  request.filter.protocol = "DNS";
  request.verify = true;
  request.write_manifest = true;
  WorkerEvent event = worker_.ask(request);
  auto* exported = as<events::CaptureExported>(event);
  ASSERT_NE(exported, nullptr);
  const ExportOutcome& outcome = *exported->outcome;
  EXPECT_TRUE(outcome.subset);
  // The count has to lie strictly between 0 and 37. At either end the checks below could not tell
  // a filtered export from an empty or a full one.
  ASSERT_GT(outcome.result.packets_written, 0u);
  ASSERT_LT(outcome.result.packets_written, 37u);
  const fs::path manifest = out_ / "dns.manifest.json";
  EXPECT_EQ(json_value(manifest, "d['scope'], d['exportResult']['packetsWritten']"),
            "subset " + std::to_string(outcome.result.packets_written));
  // The privacy scan after the export has to cover the exported packets alone, so its scanned
  // count equals the number written and not the 37 of the capture.
  EXPECT_EQ(json_value(manifest, "d['privacyAfter']['coverage']['scope']"), "subset");
  EXPECT_EQ(json_value(manifest, "d['privacyAfter']['coverage']['effectivePacketsScanned']"),
            std::to_string(outcome.result.packets_written));
}

TEST_F(WorkerExport, AnExportOverTheSourceCaptureFailsAndLeavesItUnchanged) {
  // Taken before the request, so that the comparison after the refusal shows whether the source
  // was touched.
  const FileIdentity before = identity(session_->source_path);
  requests::ExportCapture request;
  request.output_path = session_->source_path.string();
  request.write_manifest = true;
  const events::OperationFailed failed = expect_failure(worker_.ask(request), "PCAP export failed");
  EXPECT_EQ(failed.detail, "export output must not overwrite the source capture");
  EXPECT_EQ(identity(session_->source_path), before);
  // The manifest would have been named after the stem of the output, checkout-incident. A refused
  // export must not leave one beside the source either.
  EXPECT_FALSE(fs::exists(session_->source_path.parent_path() / "checkout-incident.manifest.json"));
}

// [SECTION] The manifest of a trial export

TEST_F(WorkerExport, AManifestOnItsOwnNamesItsTrialFileAndLeavesNoTrialFileBehind) {
  requests::ExportManifest request;
  request.output_path = (out_ / "audit.json").string();
  WorkerEvent event = worker_.ask(request);
  auto* done = as<events::OperationSucceeded>(event);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->title, "Audit manifest exported");
  EXPECT_EQ(done->detail, request.output_path);
  // No output was requested besides the manifest, so the file it names is the temporary export
  // that was made for the verification.
  const std::string output_file = json_value(out_ / "audit.json", "d['outputFile']");
  EXPECT_TRUE(is_trial_file_name(output_file)) << output_file;
  EXPECT_EQ(json_value(out_ / "audit.json", "d['verification']['packetsVerified']"), "37");
  // Trial files would lie in the index folder, next to the open session's own scratch files. The
  // check therefore goes by the name prefix and does not expect the folder to be empty.
  for (const std::string& name : scratch_files(worker_.index_dir())) EXPECT_FALSE(name.starts_with("verify-")) << name;
}

TEST_F(WorkerExport, AManifestThatCannotBeWrittenStillRemovesItsTrialFile) {
  // An existing folder at the output path makes the final write fail. The trial file must be
  // removed on this path too, not only after a success.
  fs::create_directories(out_ / "a-folder");
  requests::ExportManifest request;
  request.output_path = (out_ / "a-folder").string();
  const events::OperationFailed failed = expect_failure(worker_.ask(request), "Audit manifest export failed");
  EXPECT_EQ(failed.detail, "is a directory");
  for (const std::string& name : scratch_files(worker_.index_dir())) EXPECT_FALSE(name.starts_with("verify-")) << name;
  EXPECT_TRUE(fs::is_empty(out_ / "a-folder"));
}

// [SECTION] The AI brief and the review report

TEST_F(WorkerExport, TheAiBriefIsGeneratedAndSavedInEitherForm) {
  requests::GenerateAiBrief generate;
  generate.brief.format = kAiBriefJson;
  WorkerEvent generated = worker_.ask(generate);
  auto* ready = as<events::AiBriefReady>(generated);
  ASSERT_NE(ready, nullptr);

  requests::SaveAiBrief save;
  save.output_path = (out_ / "made" / "for-ai.json").string();  // a missing folder is made
  save.brief.format = kAiBriefJson;
  WorkerEvent saved = worker_.ask(save);
  auto* done = as<events::OperationSucceeded>(saved);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->title, "Sanitized AI Brief saved");
  EXPECT_EQ(done->detail, save.output_path);
  pcaptest::run_checker({"python3", "-m", "json.tool", save.output_path});
  EXPECT_EQ(json_value(save.output_path, "d['schema'], d['captureName']"),
            "pcap-tindral.ai-brief.v1 checkout-incident.pcap");
  // The saved file must equal the text of the earlier generate request byte for byte, so two runs
  // with the same options on the same session have to give the same brief.
  EXPECT_EQ(read_file(save.output_path), ready->brief.text);

  save.output_path = (out_ / "for-ai.md").string();
  // The request is used again and still asks for JSON. Resetting the options returns it to the
  // default form, Markdown, which is recognised by its leading heading.
  save.brief = AiBriefOptions{};
  WorkerEvent markdown = worker_.ask(save);
  ASSERT_NE(as<events::OperationSucceeded>(markdown), nullptr);
  EXPECT_TRUE(read_file(save.output_path).starts_with("# ")) << read_file(save.output_path).substr(0, 80);
}

TEST_F(WorkerExport, TheReviewReportIsAPdfThatQpdfAccepts) {
  requests::ExportReviewPdf request;
  request.output_path = (out_ / "review.pdf").string();
  WorkerEvent event = worker_.ask(request);
  auto* done = as<events::OperationSucceeded>(event);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->title, "Artifact Review PDF exported");
  EXPECT_EQ(done->detail, request.output_path);
  pcaptest::run_checker({"qpdf", "--check", request.output_path});
  // The dash sends the extracted text to standard output. Finding the capture's name there shows
  // that the report holds it as real text and not only as a drawing.
  const std::string text = pcaptest::run_checker({"pdftotext", request.output_path, "-"});
  EXPECT_NE(text.find("checkout-incident.pcap"), std::string::npos);
}

// [SECTION] The guard of every output

TEST_F(WorkerExport, NoOutputMayOverwriteTheSessionsFiles) {
  const fs::path source = session_->source_path;
  const fs::path index = session_->index_path;
  const fs::path wal = index.string() + "-wal";
  // The linked name makes the manifest beside an export "x.pcap" land on the source capture.
  fs::create_symlink(source, out_ / "x.manifest.json");

  // One kind of output: how to build its request for a given path, and the title its failure
  // carries. Each of the 4 kinds is tried at each of the 4 targets, which makes 16 requests.
  struct Row {
    const char* what;
    std::function<WorkerRequest(const std::string&)> make;
    std::string title;
  };
  const std::vector<Row> rows = {
      {"manifest", [](const std::string& p) { return WorkerRequest(requests::ExportManifest{{}, p, false, {}}); },
       "Audit manifest export failed"},
      {"AI brief", [](const std::string& p) { return WorkerRequest(requests::SaveAiBrief{{}, p, {}, {}}); },
       "AI Brief save failed"},
      {"recipe",
       [](const std::string& p) {
         return WorkerRequest(requests::SaveRecipe{{}, p, {std::string(pcap::kRecipeSchema), "r", "", {}}});
       },
       "Could not save recipe"},
      {"review PDF", [](const std::string& p) { return WorkerRequest(requests::ExportReviewPdf{{}, p, false, {}}); },
       "PDF export failed"},
  };
  struct Target {
    // The path as the request spells it. It can differ from the file below: a path through a
    // folder that does not exist yet cannot be looked up on disk, so existence and identity are
    // checked on the file itself.
    fs::path path;
    fs::path file;  // what the path names
    std::string text;
  };
  // Documents get their missing folders made, so a path through a folder that does not exist yet is judged
  // by where it will lead.
  const fs::path through_new_folder = out_ / "new" / ".." / ".." / "indexes" / source.filename();
  // In the last row, out/new/../../indexes leads from new up to out, then up to the temporary
  // folder and down into indexes, where the source capture lies. Comparing the spelled paths alone
  // would miss this.
  const std::vector<Target> targets = {
      {source, source, "export output must not overwrite the source capture"},
      {index, index, "export output must not overwrite the capture index"},
      {wal, wal, "export output must not overwrite the capture index journal"},
      {through_new_folder, source, "export output must not overwrite the source capture"},
  };
  for (const Row& row : rows) {
    for (const auto& [target, file, text] : targets) {
      SCOPED_TRACE(std::string(row.what) + " at " + target.string());
      // The index's connection is closed between requests, so its journal exists only while one runs.
      if (!fs::exists(file)) std::ofstream(file, std::ios::binary) << "journal";
      // Has to follow the creation of the placeholder journal, or there would be no file to
      // compare with.
      const FileIdentity before = identity(file);
      WorkerRequest request = row.make(target.string());
      // The request is sent by hand here. Its ticket must be set before the send, which moves the
      // request away, and the one reply must be received before the next round so that replies and
      // rows stay paired.
      set_request_ticket(request, RequestTicket{1, 7});
      ASSERT_TRUE(worker_.requests().send(std::move(request)));
      const events::OperationFailed failed = expect_failure(worker_.receive(), row.title);
      EXPECT_EQ(failed.detail, text);
      EXPECT_EQ(identity(file), before);
    }
  }

  // Here the output path itself is free and only the manifest's path is taken: x.pcap leads to
  // x.manifest.json, which is the link to the source.
  requests::ExportCapture beside;
  beside.output_path = (out_ / "x.pcap").string();
  beside.write_manifest = true;
  const FileIdentity before = identity(source);
  const events::OperationFailed failed = expect_failure(worker_.ask(beside), "PCAP export failed");
  EXPECT_EQ(failed.detail, "export output must not overwrite the source capture");
  // The whole export is refused, not just its manifest, so the capture file must not appear even
  // though its own path was allowed.
  EXPECT_FALSE(fs::exists(out_ / "x.pcap"));
  EXPECT_EQ(identity(source), before);
  // A refused export must not leave a partly written temporary file in the output folder either.
  for (const auto& entry : fs::directory_iterator(out_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".output-")) << entry.path();
  }
}

// [SECTION] Recipes

TEST_F(WorkerExport, ASavedRecipeLoadsBackToTheSameRules) {
  WorkerEvent preset = worker_.ask(requests::ApplyRecipePreset{});  // Vendor
  auto* with_rules = as<events::SessionUpdated>(preset);
  ASSERT_NE(with_rules, nullptr);
  pcap::SavedRecipeFile recipe{std::string(pcap::kRecipeSchema), "vendor", "for the vendor",
                               with_rules->snapshot->rules};
  // Makes sure there is something to compare: with an empty list, the checks after loading would
  // pass without proving anything.
  ASSERT_EQ(recipe.rules.size(), 7u);
  requests::SaveRecipe save{{}, (out_ / "vendor.recipe.json").string(), recipe};
  WorkerEvent saved = worker_.ask(save);
  auto* done = as<events::OperationSucceeded>(saved);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->title, "Sanitization recipe saved");
  // The file holds exactly what the serializer returns, with nothing added around it.
  EXPECT_EQ(read_file(save.output_path), pcap::serialize_saved_recipe_file(recipe));

  // A rebuild request with default values empties the rule list. Without this step the rules found
  // after loading could simply be the preset's own, still in the store.
  WorkerEvent cleared = worker_.ask(requests::RebuildPipeline{});
  ASSERT_NE(as<events::SessionUpdated>(cleared), nullptr);
  ASSERT_TRUE(stored_rules().empty());

  requests::LoadRecipe load;
  load.path = save.output_path;
  WorkerEvent loaded = worker_.ask(load);
  auto* updated = as<events::SessionUpdated>(loaded);
  ASSERT_NE(updated, nullptr);
  // The snapshot and the store are checked separately, since a load could update one without the
  // other.
  EXPECT_EQ(untimed(updated->snapshot->rules), untimed(recipe.rules));
  EXPECT_EQ(untimed(stored_rules()), untimed(recipe.rules));

  // Another schema, a file that is not JSON and a missing file are refused; the loaded rules stay.
  recipe.schema = "pcap-tindral.recipe.v2";
  // The stream is a temporary that is flushed and closed at the end of the statement, so the file
  // is complete before the worker reads it. Only the schema was changed; the recipe's rules still
  // serve as the expected list below.
  std::ofstream(out_ / "v2.json", std::ios::binary) << pcap::serialize_saved_recipe_file(recipe);
  std::ofstream(out_ / "broken.json", std::ios::binary) << "{\"schema\": ";
  const std::vector<std::pair<fs::path, std::string>> refused = {
      {out_ / "v2.json", "Unsupported recipe schema 'pcap-tindral.recipe.v2'."},
      {out_ / "missing.json", "No such file or directory (os error 2)"},
  };
  for (const auto& [path, text] : refused) {
    SCOPED_TRACE(path.string());
    load.path = path.string();
    EXPECT_EQ(expect_failure(worker_.ask(load), "Could not load recipe").detail, text);
    // Checked after each refusal, so a load that clears the store before it has validated the file
    // would be caught.
    EXPECT_EQ(untimed(stored_rules()), untimed(recipe.rules));
  }
  // Handled apart from the table because only the position within the parser's message is
  // compared, not its full wording.
  load.path = (out_ / "broken.json").string();
  EXPECT_NE(expect_failure(worker_.ask(load), "Could not load recipe").detail.find(" at line 1 column "),
            std::string::npos);
  EXPECT_EQ(untimed(stored_rules()), untimed(recipe.rules));
}

// [SECTION] The export notice

TEST(WorkerExportNotice, TheNoticeSaysWhetherAndHowTheExportVerified) {
  pcap::VerificationReport clean;
  clean.output_sha256 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  // Differs on purpose from the 37 packets written below, so the text shows which count was used:
  // 35 with a report, 37 without one.
  clean.packets_verified = 35;
  clean.parse_ok = true;
  // Each variant copies the clean report and spoils one thing, which shows that a single bad
  // transport checksum, a single bad IPv4 checksum or a failed read back is enough for a warning.
  pcap::VerificationReport bad_checksum = clean;
  bad_checksum.transport_checksums_bad = 1;
  bad_checksum.errors = {"packet #4: TCP checksum 0x1234 expected 0x4321"};
  pcap::VerificationReport bad_ipv4 = clean;
  bad_ipv4.ipv4_checksums_bad = 1;
  pcap::VerificationReport unreadable = clean;
  unreadable.parse_ok = false;

  struct Row {
    const char* name;
    std::string output_path;
    std::optional<pcap::VerificationReport> report;
    StatusNotice want;
  };
  // The digest is cut to its first 12 digits and followed by an ellipsis. The detail is the same
  // for clean and doubtful exports; only the title and the kind of notice change.
  const std::string verified_detail = "Wrote trace.pcapng (35 pkts, SHA-256 0123456789ab\u2026)";
  const std::vector<Row> rows = {
      {"no report", "/tmp/out/trace.pcapng", std::nullopt,
       StatusNotice::success("Capture exported (not verified)", "Wrote trace.pcapng (37 pkts)")},
      {"clean", "/tmp/out/trace.pcapng", clean, StatusNotice::success("Verified capture exported", verified_detail)},
      {"bad transport checksum", "/tmp/out/trace.pcapng", bad_checksum,
       StatusNotice::warning("Capture exported with verification notes", verified_detail)},
      {"bad IPv4 checksum", "/tmp/out/trace.pcapng", bad_ipv4,
       StatusNotice::warning("Capture exported with verification notes", verified_detail)},
      {"did not read back", "/tmp/out/trace.pcapng", unreadable,
       StatusNotice::warning("Capture exported with verification notes", verified_detail)},
      {"no file name", "/", std::nullopt,
       StatusNotice::success("Capture exported (not verified)", "Wrote output.pcap (37 pkts)")},
  };
  // The outcome is built by hand, so the notice is tested without a worker and without any file on
  // disk. A path such as "/" has no file name, and the notice then falls back to output.pcap.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ExportOutcome outcome;
    outcome.output_path = row.output_path;
    outcome.result.packets_written = 37;
    outcome.verification = row.report;
    EXPECT_EQ(export_notice(outcome), row.want);
  }
}

TEST(WorkerExportNotice, TheManifestLiesBesideTheOutputUnderItsStem) {
  // Only the last extension is replaced, so trace.tar.pcap keeps its .tar. A leading dot does not
  // start an extension: .hidden is all stem and gets the suffix added, just like a name with no
  // dot.
  EXPECT_EQ(manifest_path_beside("/x/trace.pcapng"), fs::path("/x/trace.manifest.json"));
  EXPECT_EQ(manifest_path_beside("trace.tar.pcap"), fs::path("trace.tar.manifest.json"));
  EXPECT_EQ(manifest_path_beside("/x/.hidden"), fs::path("/x/.hidden.manifest.json"));
  EXPECT_EQ(manifest_path_beside("/x/plain"), fs::path("/x/plain.manifest.json"));
  // The byte 0xFF never occurs in valid UTF-8, so this stem cannot be used as text. The manifest
  // then takes the fixed stem "sanitized" but stays in the same folder.
  EXPECT_EQ(manifest_path_beside(std::string("/x/\xff.pcap")), fs::path("/x/sanitized.manifest.json"));
}

}  // namespace

}  // namespace worker_export_test
