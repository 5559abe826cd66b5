#include "codec/count_section.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace quob::rle_detail {

namespace {

// A failed write to scratch space is no failure of the encoder: it parses the input again instead.
bool AppendAll(ScratchFile& file, const std::uint8_t* data, std::size_t n) {
    try {
        file.Append(data, n);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

CountSection::CountSection() : flushAt_(std::numeric_limits<std::size_t>::max()) {}

CountSection::~CountSection() {
    Clear();
}

void CountSection::AppendSlow(std::uint64_t c) {
    // A long run's count is a long stretch of FF; in a spilled section it goes out in blocks.
    std::uint64_t fill = c / 255;
    while (fill > 0) {
        if (bytes_.size() >= flushAt_) {
            WriteOut();
        }
        const std::size_t step =
            static_cast<std::size_t>(std::min<std::uint64_t>(fill, flushAt_ - bytes_.size()));
        bytes_.insert(bytes_.end(), step, std::uint8_t{0xFF});
        fill -= step;
    }
    if (bytes_.size() >= flushAt_) {
        WriteOut();
    }
    bytes_.push_back(static_cast<std::uint8_t>(c % 255));
}

bool CountSection::WriteOut() {
    if (!writeFailed_) {
        writeFailed_ = !AppendAll(*file_, bytes_.data(), bytes_.size());
        spilled_ += bytes_.size();
    }
    bytes_.clear();
    return !writeFailed_;
}

bool CountSection::Spill(ScratchSpace* scratch) {
    if (file_) {
        return true;
    }
    if (scratch == nullptr) {
        return false;
    }
    std::unique_ptr<ScratchFile> file = scratch->Create();
    if (!file || !AppendAll(*file, bytes_.data(), bytes_.size())) {
        return false;
    }
    file_ = std::move(file);
    spilled_ = bytes_.size();
    flushAt_ = kBlock;
    std::vector<std::uint8_t> buffer;
    buffer.reserve(kBlock);
    bytes_.swap(buffer);
    return true;
}

bool CountSection::Finish() {
    return !file_ || WriteOut();
}

void CountSection::Clear() {
    std::vector<std::uint8_t>().swap(bytes_);
    file_.reset();
    spilled_ = 0;
    flushAt_ = std::numeric_limits<std::size_t>::max();
    writeFailed_ = false;
}

void CountSection::WriteTo(BufferedSink& out) const {
    for (std::uint64_t offset = 0; offset < spilled_;) {
        std::size_t room = 0;
        std::uint8_t* dst = out.Room(room);
        const std::size_t step =
            static_cast<std::size_t>(std::min<std::uint64_t>(room, spilled_ - offset));
        file_->ReadExact(offset, dst, step);
        out.Commit(step);
        offset += step;
    }
    out.Write(bytes_.data(), bytes_.size());
}

CountSection::Reader::Reader(const CountSection& section)
    : section_(section), data_(section.bytes_.data()), length_(section.bytes_.size()) {
    if (section.file_) {
        buffer_.reset(new std::uint8_t[kBlock]);
        data_ = buffer_.get();
        length_ = 0;
    }
}

void CountSection::Reader::Refill() {
    if (!buffer_ || fileOffset_ == section_.spilled_) {
        throw std::logic_error("count section read past its end");
    }
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, section_.spilled_ - fileOffset_));
    section_.file_->ReadExact(fileOffset_, buffer_.get(), n);
    fileOffset_ += n;
    length_ = n;
    index_ = 0;
}

}  // namespace quob::rle_detail
