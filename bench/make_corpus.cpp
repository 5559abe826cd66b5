// Writes the benchmark corpus: 64 files of mixed content (text, random bytes, long runs and a
// blend of the three), the same bytes on every run. Usage: quob_make_corpus FOLDER [TOTAL_MIB]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

enum class Kind { Text, RandomBytes, Runs, Blend };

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FOLDER [TOTAL_MIB]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::uint64_t totalMib = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    const std::vector<std::uint64_t> sizes = FileSizes(totalMib << 20);
    const char* const kindNames[] = {"text", "random", "runs", "blend"};

    std::vector<std::uint8_t> chunk;
    chunk.reserve(kChunk + 64);
    for (int i = 0; i < kFileCount; ++i) {
        const auto kind = static_cast<Kind>(i % 4);
        char name[64];
        std::snprintf(name, sizeof name, "%02d-%s.dat", i, kindNames[i % 4]);
        const std::string path = folder + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            std::perror(path.c_str());
            return 1;
        }
        Random random(static_cast<std::uint64_t>(i) + 1);
        for (std::uint64_t done = 0; done < sizes[i];) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, sizes[i] - done));
            chunk.clear();
            AppendChunk(kind, random, chunk, n);
            if (std::fwrite(chunk.data(), 1, n, file) != n) {
                std::perror(path.c_str());
                return 1;
            }
            done += n;
        }
        if (std::fclose(file) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
