// Replays a fuzz harness's corpus without libFuzzer: every file of each folder given (or each
// file given), in name order, goes once to LLVMFuzzerTestOneInput. A harness that finds a fault
// aborts, and the name of the input that made it is printed first.
//
//   NAME_replay CORPUS_FOLDER_OR_FILE...

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// libFuzzer's optional set-up hook, called once before the first input where a harness has one.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

// Present when the program is built with a sanitizer, which exits without raising a signal.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

// The input being replayed, kept where a signal handler may read it.
char currentInput[4096];

void TellCurrentInput() {
    static const char kPrefix[] = "\nfuzz replay: failed on ";
    // Nothing here may allocate: this runs from a signal handler or a dying sanitizer.
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
    ignored = ::write(STDERR_FILENO, currentInput, std::strlen(currentInput));
    ignored = ::write(STDERR_FILENO, "\n", 1);
}

void OnFatalSignal(int signal) {
    TellCurrentInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& place) {
    std::vector<std::filesystem::path> inputs;
    if (!std::filesystem::is_directory(place)) {
        inputs.push_back(place);
        return inputs;
    }
    for (const auto& entry : std::filesystem::directory_iterator(place)) {
        if (entry.is_regular_file()) {
            inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

bool ReadWhole(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad() && file.is_open();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    for (const int signal : {SIGABRT, SIGSEGV, SIGFPE, SIGILL}) {
        std::signal(signal, OnFatalSignal);
    }
#ifdef SIGBUS  // not on Windows
    std::signal(SIGBUS, OnFatalSignal);
#endif
    if (__sanitizer_set_death_callback != nullptr) {
        __sanitizer_set_death_callback(TellCurrentInput);
    }

    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }

    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (!std::filesystem::exists(argv[i], error)) {
            std::fprintf(stderr, "fuzz replay: no such corpus: %s\n", argv[i]);
            return 1;
        }
        std::vector<std::uint8_t> bytes;
        for (const std::filesystem::path& input : InputsOf(argv[i])) {
            const std::string name = input.string();
            std::snprintf(currentInput, sizeof currentInput, "%s", name.c_str());
            if (!ReadWhole(input, bytes)) {
                std::fprintf(stderr, "fuzz replay: cannot read %s\n", name.c_str());
                return 1;
            }
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    // An empty or misplaced corpus would otherwise pass without testing anything.
    if (replayed == 0) {
        std::fprintf(stderr, "fuzz replay: the corpus holds no inputs\n");
        return 1;
    }
    std::printf("fuzz replay: %zu inputs passed\n", replayed);
    return 0;
}
