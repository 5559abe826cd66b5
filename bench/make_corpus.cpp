// Writes the benchmark inputs, the same bytes on every run.
//   quob_make_corpus FOLDER [TOTAL_MIB]   64 files of mixed content (text, random bytes, long runs
//                                         and a blend of the three)
//   quob_make_corpus --kind KIND FILE MIB one file of one kind: mixed (the 64 files above, one
//                                         after the other), random, zeros, text, short-runs (runs
//                                         of 1 to 5 equal bytes), aaab ("AAAB" repeated), pairs
//                                         (two equal bytes, then two others: AABBAABB...),
//                                         runs23 (runs of 2 or 3 bytes between single literals),
//                                         bitmap (rows of a picture whose runs are geometric, mean
//                                         4), disk-image (this machine's shared libraries and
//                                         documents, in name order, each at a 4 KiB boundary
//                                         after a gap of zeros)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kFileCount = 64;
constexpr std::size_t kChunk = std::size_t{1} << 20;

class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }

  private:
    std::uint64_t state_;
};

enum class Kind { Text, RandomBytes, Runs, Blend, Zeros, ShortRuns, Aaab, Pairs, Runs23, Bitmap };

const char* const kWords[] = {
    "архив", "файл", "папка", "сжатие", "the",   "quick", "brown", "fox",  "jumps",
    "over",  "lazy", "dog",   "lorem",  "ipsum", "dolor", "sit",   "amet", "12345",
    "QUOB1", "data", "block", "stream", "run",   "byte",  "и",     "в",    "не",
};

void AppendText(Random& random, std::vector<std::uint8_t>& out, std::size_t n) {
    while (n > 0) {
        const char* word = kWords[random.Below(sizeof(kWords) / sizeof(kWords[0]))];
        std::string piece = word;
        piece += random.Below(12) == 0 ? '\n' : ' ';
        const std::size_t take = std::min(n, piece.size());
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(take));
        n -= take;
    }
}

void AppendRandom(Random& random, std::vector<std::uint8_t>& out, std::size_t n) {
    const std::size_t start = out.size();
    out.resize(start + n);
    for (std::size_t i = 0; i < n; i += 8) {
        const std::uint64_t value = random.Next();
        std::memcpy(out.data() + start + i, &value, std::min<std::size_t>(8, n - i));
    }
}

void AppendRuns(Random& random, std::vector<std::uint8_t>& out, std::size_t n) {
    while (n > 0) {
        const std::size_t length = std::min<std::size_t>(n, 3 + random.Below(4000));
        out.insert(out.end(), length, static_cast<std::uint8_t>(random.Below(256)));
        n -= length;
        const std::size_t literals = std::min<std::size_t>(n, random.Below(16));
        AppendRandom(random, out, literals);
        n -= literals;
    }
}

// Runs of 1 to 5 bytes, each of a value other than the run before: a segment every few bytes,
// the densest stream of short segments.
void AppendShortRuns(Random& random, std::vector<std::uint8_t>& out, std::size_t n,
                     std::uint8_t& previous) {
    while (n > 0) {
        std::uint8_t value = static_cast<std::uint8_t>(random.Below(256));
        if (value == previous) {
            value = static_cast<std::uint8_t>(value + 1);
        }
        previous = value;
        const std::size_t length = std::min<std::size_t>(n, 1 + random.Below(5));
        out.insert(out.end(), length, value);
        n -= length;
    }
}

std::uint8_t OtherThan(Random& random, std::uint8_t previous) {
    const auto value = static_cast<std::uint8_t>(random.Below(256));
    return value == previous ? static_cast<std::uint8_t>(value + 1) : value;
}

// A single literal, then a run of 2 or 3 equal bytes, over and over: pairs and the shortest long
// runs mixed, so that nearly every other byte ends or starts something.
void AppendRuns23(Random& random, std::vector<std::uint8_t>& out, std::size_t n,
                  std::uint8_t& previous) {
    while (n > 0) {
        previous = OtherThan(random, previous);
        out.push_back(previous);
        --n;
        previous = OtherThan(random, previous);
        const std::size_t length = std::min<std::size_t>(n, 2 + random.Below(2));
        out.insert(out.end(), length, previous);
        n -= length;
    }
}

// Rows of 1024 pixels from a palette of 16 grey levels; a run ends after each pixel with
// probability 1/4, so run lengths are geometric with mean 4, as in scanned or drawn pictures.
void AppendBitmap(Random& random, std::vector<std::uint8_t>& out, std::size_t n,
                  std::uint8_t& previous) {
    for (std::size_t k = 0; k < n; ++k) {
        if (random.Below(4) == 0) {
            previous = static_cast<std::uint8_t>(17 * random.Below(16));
        }
        out.push_back(previous);
    }
}

// A pattern repeated, continued from `phase` across chunks.
void AppendPattern(const char* pattern, std::size_t period, std::vector<std::uint8_t>& out,
                   std::size_t n, std::uint64_t& phase) {
    for (std::size_t k = 0; k < n; ++k) {
        out.push_back(static_cast<std::uint8_t>(pattern[phase++ % period]));
    }
}

void AppendChunk(Kind kind, Random& random, std::vector<std::uint8_t>& out, std::size_t n) {
    switch (kind) {
        case Kind::Text:
            AppendText(random, out, n);
            break;
        case Kind::RandomBytes:
            AppendRandom(random, out, n);
            break;
        case Kind::Runs:
            AppendRuns(random, out, n);
            break;
        case Kind::Blend:
            for (std::size_t done = 0; done < n;) {
                const std::size_t piece = std::min<std::size_t>(n - done, 4096);
                AppendChunk(static_cast<Kind>(random.Below(3)), random, out, piece);
                done += piece;
            }
            break;
        default:
            break;
    }
}

// Sizes vary from about half a MiB to nearly a quarter of the total, so that memory use can be seen
// not to follow the member size.
std::vector<std::uint64_t> FileSizes(std::uint64_t total) {
    std::vector<std::uint64_t> weights(kFileCount);
    std::uint64_t weightSum = 0;
    for (int i = 0; i < kFileCount; ++i) {
        weights[i] = i == 0 ? 400 : 1 + static_cast<std::uint64_t>((i * 37) % 41);
        weightSum += weights[i];
    }
    std::vector<std::uint64_t> sizes(kFileCount);
    std::uint64_t assigned = 0;
    for (int i = 0; i < kFileCount; ++i) {
        sizes[i] = i + 1 == kFileCount ? total - assigned : total * weights[i] / weightSum;
        assigned += sizes[i];
    }
    return sizes;
}

// Appends `size` bytes of one corpus file to `file`.
bool WriteCorpusFile(std::FILE* file, Kind kind, std::uint64_t seed, std::uint64_t size) {
    Random random(seed);
    std::vector<std::uint8_t> chunk;
    chunk.reserve(kChunk + 64);
    std::uint8_t previous = 0;
    std::uint64_t phase = 0;
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - done));
        chunk.clear();
        switch (kind) {
            case Kind::Zeros:
                chunk.assign(n, 0);
                break;
            case Kind::ShortRuns:
                AppendShortRuns(random, chunk, n, previous);
                break;
            case Kind::Aaab:
                AppendPattern("AAAB", 4, chunk, n, phase);
                break;
            case Kind::Pairs:
                AppendPattern("AABB", 4, chunk, n, phase);
                break;
            case Kind::Runs23:
                AppendRuns23(random, chunk, n, previous);
                break;
            case Kind::Bitmap:
                AppendBitmap(random, chunk, n, previous);
                break;
            default:
                AppendChunk(kind, random, chunk, n);
                break;
        }
        if (std::fwrite(chunk.data(), 1, n, file) != n) {
            return false;
        }
        done += n;
    }
    return true;
}

const char* const kFolderKindNames[] = {"text", "random", "runs", "blend"};

// The 64 files of the mixed corpus, as separate files in `folder` or one after the other in
// `single` when that is open.
int WriteMixed(const std::string& folder, std::FILE* single, std::uint64_t totalMib) {
    const std::vector<std::uint64_t> sizes = FileSizes(totalMib << 20);
    for (int i = 0; i < kFileCount; ++i) {
        const auto kind = static_cast<Kind>(i % 4);
        std::string path = "(output)";
        std::FILE* file = single;
        if (file == nullptr) {
            char name[64];
            std::snprintf(name, sizeof name, "%02d-%s.dat", i, kFolderKindNames[i % 4]);
            path = folder + "/" + name;
            file = std::fopen(path.c_str(), "wb");
        }
        if (file == nullptr ||
            !WriteCorpusFile(file, kind, static_cast<std::uint64_t>(i) + 1, sizes[i])) {
            std::perror(path.c_str());
            return 1;
        }
        if (single == nullptr && std::fclose(file) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}

// The machine's own files as a disk image would hold them: each file at a 4 KiB boundary, after
// a gap of zeros of up to 64 KiB; the files taken in name order, from the start again if they run
// out. The same machine gives the same bytes.
int WriteDiskImage(std::FILE* file, std::uint64_t size) {
    std::vector<std::filesystem::path> paths;
    for (const char* root : {"/usr/lib/x86_64-linux-gnu", "/usr/share/doc"}) {
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(root, error), end;
             !error && it != end; it.increment(error)) {
            if (it->is_regular_file(error) && !it->is_symlink(error)) {
                paths.push_back(it->path());
            }
        }
    }
    std::sort(paths.begin(), paths.end());
    if (paths.empty()) {
        std::fprintf(stderr, "no files for a disk image\n");
        return 1;
    }
    Random random(11);
    std::vector<char> block(kChunk);
    const std::vector<char> zeros(kChunk, 0);
    std::uint64_t done = 0;
    const auto put = [&](const char* data, std::uint64_t n) {
        n = std::min(n, size - done);
        done += n;
        return std::fwrite(data, 1, static_cast<std::size_t>(n), file) == n;
    };
    for (std::size_t i = 0; done < size; i = (i + 1) % paths.size()) {
        const std::uint64_t gap = (4096 - done % 4096) % 4096 + 4096 * random.Below(17);
        for (std::uint64_t left = gap; left > 0 && done < size;) {
            const std::uint64_t step = std::min<std::uint64_t>(left, kChunk);
            if (!put(zeros.data(), step)) {
                return 1;
            }
            left -= step;
        }
        std::ifstream in(paths[i], std::ios::binary);
        while (done < size) {
            in.read(block.data(), static_cast<std::streamsize>(block.size()));
            if (in.gcount() <= 0) {
                break;
            }
            if (!put(block.data(), static_cast<std::uint64_t>(in.gcount()))) {
                return 1;
            }
        }
    }
    return 0;
}

struct NamedKind {
    const char* name;
    Kind kind;
};
const NamedKind kKinds[] = {
    {"random", Kind::RandomBytes},   {"zeros", Kind::Zeros},   {"text", Kind::Text},
    {"short-runs", Kind::ShortRuns}, {"aaab", Kind::Aaab},     {"pairs", Kind::Pairs},
    {"runs23", Kind::Runs23},        {"bitmap", Kind::Bitmap},
};

int WriteOneKind(const std::string& kindName, const std::string& path, std::uint64_t mib) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return 1;
    }
    int status = 0;
    if (kindName == "mixed") {
        status = WriteMixed("", file, mib);
    } else if (kindName == "disk-image") {
        status = WriteDiskImage(file, mib << 20);
    } else {
        const NamedKind* found = nullptr;
        for (const NamedKind& k : kKinds) {
            if (kindName == k.name) {
                found = &k;
            }
        }
        if (found == nullptr) {
            std::fprintf(stderr, "unknown kind %s\n", kindName.c_str());
            status = 2;
        } else if (!WriteCorpusFile(file, found->kind, 7, mib << 20)) {
            std::perror(path.c_str());
            status = 1;
        }
    }
    if (std::fclose(file) != 0 && status == 0) {
        std::perror(path.c_str());
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--kind") == 0) {
        return WriteOneKind(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10));
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FOLDER [TOTAL_MIB] | --kind KIND FILE MIB\n", argv[0]);
        return 2;
    }
    const std::uint64_t totalMib = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    return WriteMixed(argv[1], nullptr, totalMib);
}
