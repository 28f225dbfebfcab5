// The frame every fuzz harness shares. A harness takes one input, runs a reader on it and returns what
// went wrong ("" when every property held). Each fuzz/<name>_fuzz.cpp ends with CRUMBLE_FUZZ_HARNESS:
// built with CRUMBLE_FUZZ_ENTRY it becomes the libFuzzer entry point, which aborts on a finding so the
// fuzzer keeps the input; otherwise it only registers the harness, so the corpus test replays
// fuzz/corpus/<name>/ through exactly the same checks with any compiler.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crumble::fuzz {

using Harness = std::string (*)(std::span<const std::uint8_t> input);

struct HarnessEntry {
    std::string_view name;  // also the corpus folder fuzz/corpus/<name>
    Harness run;
};

inline std::vector<HarnessEntry>& Harnesses() {
    static std::vector<HarnessEntry> all;
    return all;
}

struct RegisterHarness {
    RegisterHarness(std::string_view name, Harness run) { Harnesses().push_back({name, run}); }
};

// Collects the first property that failed; later checks still run but keep the first message, which is
// the one closest to the cause.
class Findings {
  public:
    bool Expect(bool ok, std::string_view what) {
        if (!ok && first_.empty()) first_ = std::string(what);
        return ok;
    }
    bool Failed() const { return !first_.empty(); }
    std::string Take() { return std::move(first_); }

  private:
    std::string first_;
};

// The text of an input as a reader sees it, every byte kept (NULs and invalid UTF-8 included).
inline std::string_view AsText(std::span<const std::uint8_t> input) {
    return {reinterpret_cast<const char*>(input.data()), input.size()};
}

// How deeply arrays and objects nest in a JSON text (brackets inside strings do not count). A harness
// uses it to keep its own JSON work shallow: the library copies and compares recursively.
inline size_t JsonNesting(std::string_view text) {
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

inline int RunForFuzzer(Harness run, const std::uint8_t* data, std::size_t size) {
    const std::string finding = run(std::span<const std::uint8_t>(data, size));
    if (!finding.empty()) {
        std::fprintf(stderr, "fuzz property failed: %s\n", finding.c_str());
        std::abort();
    }
    return 0;
}

}  // namespace crumble::fuzz

#ifdef CRUMBLE_FUZZ_ENTRY
#define CRUMBLE_FUZZ_HARNESS(name, function)                                            \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
        return ::crumble::fuzz::RunForFuzzer(function, data, size);                     \
    }
#else
#define CRUMBLE_FUZZ_HARNESS(name, function) \
    static const ::crumble::fuzz::RegisterHarness crumble_fuzz_register_##function{name, function};
#endif
