// Runs one fuzz target over files, once each, without libFuzzer: the main that the test build links into every
// fuzz_*.cpp, so that the sanitizer build of the tests checks every target over its seeds with the same
// AddressSanitizer and UndefinedBehaviorSanitizer, and nothing has to be compiled a second time with clang.
// Real fuzzing (mutation, coverage, a corpus that grows) is scripts/fuzz's libFuzzer build.
//
//   fuzz_<name> <file or directory>...   every regular file named, and every one inside a directory named
//
// Calls LLVMFuzzerInitialize first when the target defines it, as libFuzzer does. Given no input at all (a
// target without seeds), it runs the empty input, which libFuzzer also tries first. Prints one line: the inputs
// run and the time they took. Before each input it notes the input's path, so that a sanitizer report, an
// abort or a trap ends with the line "fuzz seed driver: failed on <path>".
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
// The sanitizers' hook, present only in a sanitizer build.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

// The input being run, as a C string that a signal handler may write.
char current_input[4096] = "(before the first input)";

// Said once: a sanitizer report ends in the death callback and then, with abort_on_error, in SIGABRT too.
volatile std::sig_atomic_t said = 0;

void say_where() {
  if (said) return;
  said = 1;
  constexpr char kPrefix[] = "fuzz seed driver: failed on ";
  (void)!::write(2, kPrefix, sizeof(kPrefix) - 1);
  (void)!::write(2, current_input, std::strlen(current_input));
  (void)!::write(2, "\n", 1);
}

void on_fatal_signal(int signal) {
  say_where();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void collect(const fs::path& path, std::vector<fs::path>& inputs) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    for (const auto& entry : fs::recursive_directory_iterator(path, ec)) {
      if (entry.is_regular_file(ec)) inputs.push_back(entry.path());
    }
  } else if (fs::is_regular_file(path, ec)) {
    inputs.push_back(path);
  } else {
    std::fprintf(stderr, "fuzz seed driver: %s is neither a file nor a directory\n", path.c_str());
    std::exit(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <file or directory>...\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) collect(argv[i], inputs);
  std::sort(inputs.begin(), inputs.end());  // the same order in every run

  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(say_where);
  for (int signal : {SIGABRT, SIGILL, SIGSEGV, SIGBUS, SIGFPE}) std::signal(signal, on_fatal_signal);

  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  const auto start = std::chrono::steady_clock::now();
  if (inputs.empty()) {
    std::snprintf(current_input, sizeof(current_input), "(the empty input)");
    const std::unique_ptr<std::uint8_t[]> empty(new std::uint8_t[0]);
    LLVMFuzzerTestOneInput(empty.get(), 0);
  }
  for (const fs::path& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.eof() && in.fail()) {
      std::fprintf(stderr, "fuzz seed driver: cannot read %s\n", input.c_str());
      return 1;
    }
    std::snprintf(current_input, sizeof(current_input), "%s", input.c_str());
    // A copy in memory of exactly the input's size, so that a read past its end is caught as libFuzzer's is;
    // an empty input still gets a pointer of its own, as libFuzzer gives it.
    const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    LLVMFuzzerTestOneInput(data.get(), bytes.size());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu inputs in %.2f s\n", inputs.size(), seconds);
  return 0;
}
