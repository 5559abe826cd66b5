#include "codec/count_section.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quob::rle_detail {

CountSection::CountSection(std::size_t blockSize)
    : block_(blockSize), tail_(AllocateBuffer(blockSize)) {}

CountSection::~CountSection() = default;

void CountSection::NextBlock() {
    if (file_) {
        WriteOut(tail_.get(), tailUsed_);
    } else {
        full_.push_back({std::move(tail_), tailUsed_});
        tail_ = AllocateBuffer(block_);
    }
    stored_ += tailUsed_;
    tailUsed_ = 0;
}

// A failed write to scratch space is no failure of the encoder: it parses the input again instead.
bool CountSection::WriteOut(const std::uint8_t* data, std::size_t n) {
    if (!writeFailed_ && n > 0) {
        try {
            file_->Append(data, n);
        } catch (const std::exception&) {
            writeFailed_ = true;
        }
    }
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
    if (!file) {
        return false;
    }
    try {
        for (const FullBlock& block : full_) {
            file->Append(block.bytes.get(), block.used);
        }
    } catch (const std::exception&) {
        return false;
    }
    file_ = std::move(file);
    full_.clear();
    return true;
}

bool CountSection::Finish() {
    if (!file_) {
        return true;
    }
    WriteOut(tail_.get(), tailUsed_);
    stored_ += tailUsed_;
    tailUsed_ = 0;
    return !writeFailed_;
}

void CountSection::Clear() {
    full_.clear();
    file_.reset();
    tailUsed_ = 0;
    stored_ = 0;
    writeFailed_ = false;
}

void CountSection::WriteTo(BufferedSink& out) const {
    if (file_) {
        for (std::uint64_t offset = 0; offset < stored_;) {
            std::size_t room = 0;
            std::uint8_t* dst = out.Room(room);
            const std::size_t step =
                static_cast<std::size_t>(std::min<std::uint64_t>(room, stored_ - offset));
            file_->ReadExact(offset, dst, step);
            out.Commit(step);
            offset += step;
        }
    } else {
        for (const FullBlock& block : full_) {
            out.Write(block.bytes.get(), block.used);
        }
    }
    out.Write(tail_.get(), tailUsed_);
}

CountSection::Reader::Reader(const CountSection& section) : section_(section) {
    if (section.file_) {
        buffer_ = AllocateBuffer(section.block_);
    }
}

void CountSection::Reader::Refill() {
    index_ = 0;
    if (section_.file_) {
        if (fileOffset_ < section_.stored_) {
            length_ = static_cast<std::size_t>(
                std::min<std::uint64_t>(section_.block_, section_.stored_ - fileOffset_));
            section_.file_->ReadExact(fileOffset_, buffer_.get(), length_);
            fileOffset_ += length_;
            data_ = buffer_.get();
            return;
        }
    } else if (nextBlock_ < section_.full_.size()) {
        const FullBlock& block = section_.full_[nextBlock_++];
        data_ = block.bytes.get();
        length_ = block.used;
        return;
    } else if (nextBlock_ == section_.full_.size()) {
        ++nextBlock_;
        data_ = section_.tail_.get();
        length_ = section_.tailUsed_;
        return;
    }
    throw std::logic_error("count section read past its end");
}

}  // namespace quob::rle_detail
