/*
 * Gathers count bytes in a tail buffer and files each finished tail as a block, in a deque in
 * memory or, after Spill(), behind a header in a scratch file. Room() ends a block early when a
 * request does not fit, so each block carries its own count. BlockWalk hands the blocks back from
 * either place, and WriteTo() and Reader build on it, taking the tail last.
 */
#include "codec/count_section.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quob::rle_detail {

namespace {

constexpr std::size_t kGroup = CountPacking::kGroup;

}  // namespace

CountSection::CountSection(std::size_t blockSize)
    : block_(blockSize), tail_(AllocateBuffer(blockSize)) {}

CountSection::~CountSection() = default;

// `whole` holds counts[0, n); it moves into the block when that keeps the counts as they are.
CountSection::Block CountSection::Keep(std::uint8_t* counts, std::size_t n, AlignedBuffer& whole) {
    const CountPacking packing = packing_ ? ChooseCountPacking(counts, n) : CountPacking{};
    if (!packing.Packed()) {
        // Only this return takes the buffer; after packing it stays with the caller.
        return {packing, n, std::move(whole)};
    }
    AlignedBuffer packed;
    if (packing.Size(n) > 0) {
        packed = AllocateBuffer(packing.Size(n));
        PackCounts(counts, n, packing, packed.get());
    }
    // For equal counts `packed` is still empty, as base and count say everything.
    return {packing, n, std::move(packed)};
}

std::uint64_t CountSection::HeldBy(const Block& block) const {
    // An unpacked block is charged block_ bytes whatever its count, since it keeps the whole
    // buffer.
    return sizeof(Block) + (block.packing.Packed() ? block.packing.Size(block.count) : block_);
}

void CountSection::NextBlock() {
    // Added whatever the outcome of the write, so that Size() goes on counting what was appended.
    stored_ += tailUsed_;
    if (file_) {
        WriteOut(tail_.get(), tailUsed_);
    } else {
        full_.push_back(Keep(tail_.get(), tailUsed_, tail_));
        held_ += HeldBy(full_.back());
        // Keep() took the buffer if the block stayed unpacked; otherwise the same one is filled
        // again.
        if (!tail_) {
            tail_ = AllocateBuffer(block_);
        }
    }
    tailUsed_ = 0;
}

void CountSection::Pack() {
    if (packing_) {
        return;
    }
    packing_ = true;
    held_ = 0;
    for (Block& block : full_) {
        // Keep() reads the block's own buffer, which is replaced only once the packed copy is
        // made, or handed back when packing does not pay.
        block = Keep(block.bytes.get(), block.count, block.bytes);
        held_ += HeldBy(block);
    }
}

void CountSection::Append(ScratchFile& file, CountPacking packing, std::size_t count,
                          const std::uint8_t* bytes) {
    const FileHeader header{static_cast<std::uint32_t>(count), packing.base, packing.bits, {}};
    file.Append(reinterpret_cast<const std::uint8_t*>(&header), sizeof header);
    if (packing.Size(count) > 0) {
        file.Append(bytes, packing.Size(count));
    }
    // Grows only after both appends, so a throw leaves it at the end of the last whole record,
    // where BlockWalk stops.
    fileBytes_ += sizeof header + packing.Size(count);
}

// A failed write to scratch space is no failure of the encoder: it parses the input again instead.
bool CountSection::WriteOut(std::uint8_t* counts, std::size_t n) {
    // An empty tail gets no header, and nothing follows a failed write.
    if (writeFailed_ || n == 0) {
        return !writeFailed_;
    }
    try {
        const CountPacking packing = packing_ ? ChooseCountPacking(counts, n) : CountPacking{};
        if (packing.Packed()) {
            if (!packBuffer_) {
                packBuffer_ = AllocateBuffer(block_);
            }
            PackCounts(counts, n, packing, packBuffer_.get());
            Append(*file_, packing, n, packBuffer_.get());
        } else {
            Append(*file_, packing, n, counts);
        }
    } catch (const std::exception&) {
        writeFailed_ = true;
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
        // An earlier attempt that threw may have left a partial sum here.
        fileBytes_ = 0;
        for (const Block& block : full_) {
            Append(*file, block.packing, block.count, block.bytes.get());
        }
    } catch (const std::exception&) {
        return false;
    }
    // The switch comes after the last write, so a throw above leaves full_ as it was. The tail
    // stays in memory as the write buffer.
    file_ = std::move(file);
    full_.clear();
    held_ = 0;
    return true;
}

bool CountSection::Finish() {
    if (!file_) {
        return true;
    }
    WriteOut(tail_.get(), tailUsed_);
    stored_ += tailUsed_;
    // The tail is now in the file; left as it was, it would be read twice.
    tailUsed_ = 0;
    return !writeFailed_;
}

// tail_ is kept, so Room() can be used again at once.
void CountSection::Clear() {
    full_.clear();
    file_.reset();
    packing_ = false;
    tailUsed_ = 0;
    stored_ = 0;
    held_ = 0;
    fileBytes_ = 0;
    writeFailed_ = false;
}

void CountSection::WriteTo(BufferedSink& out) const {
    BlockWalk blocks(*this);
    BlockWalk::View block;
    while (blocks.Next(block)) {
        if (!block.packing.Packed()) {
            out.Write(block.bytes, block.count);
            continue;
        }
        for (std::size_t done = 0; done < block.count;) {
            std::size_t room = 0;
            std::uint8_t* dst = out.Room(room);
            // With less than a group of room, the step below would round down to zero and the loop
            // would not advance. A remainder that fits needs no flush.
            if (room < kGroup && room < block.count - done) {
                out.Flush();
                dst = out.Room(room);
            }
            std::size_t step = std::min(room, block.count - done);
            // UnpackCounts() must start on a group boundary, so a step that ends inside the block
            // is cut to whole groups: room for 200 with 1000 left gives 192.
            if (step < block.count - done) {
                step -= step % kGroup;
            }
            UnpackCounts(block.bytes, block.count, block.packing, done, step, dst);
            out.Commit(step);
            done += step;
        }
    }
    out.Write(tail_.get(), tailUsed_);
}

CountSection::BlockWalk::BlockWalk(const CountSection& section) : section_(section) {
    if (section.file_) {
        buffer_ = AllocateBuffer(section.block_);
    }
}

bool CountSection::BlockWalk::Next(View& view) {
    if (!section_.file_) {
        if (nextBlock_ == section_.full_.size()) {
            return false;
        }
        const Block& block = section_.full_[nextBlock_++];
        view = {block.packing, block.count, block.bytes.get()};
        return true;
    }
    if (fileOffset_ == section_.fileBytes_) {
        return false;
    }
    FileHeader header;
    section_.file_->ReadExact(fileOffset_, reinterpret_cast<std::uint8_t*>(&header), sizeof header);
    view.packing.base = header.base;
    view.packing.bits = header.bits;
    view.count = header.count;
    const std::size_t size = view.packing.Size(view.count);
    // Checked before the counts are read: a record may not exceed the block size or run past
    // fileBytes_.
    if (view.count > section_.block_ || size > section_.fileBytes_ - fileOffset_ - sizeof header) {
        throw std::logic_error("count section's scratch file is inconsistent");
    }
    section_.file_->ReadExact(fileOffset_ + sizeof header, buffer_.get(), size);
    fileOffset_ += sizeof header + size;
    // Holds until the next call, which reads over the same buffer.
    view.bytes = buffer_.get();
    return true;
}

CountSection::Reader::Reader(const CountSection& section) : section_(section), blocks_(section) {}

// A new Reader has index_ equal to length_, so its first Next() comes here. Blocks are served
// first, then the tail, once.
void CountSection::Reader::Refill() {
    index_ = 0;
    BlockWalk::View block;
    if (blocks_.Next(block)) {
        length_ = block.count;
        if (!block.packing.Packed()) {
            data_ = block.bytes;
            return;
        }
        if (!unpacked_) {
            // One buffer serves all packed blocks, as each is used up before the next is unpacked.
            unpacked_ = AllocateBuffer(section_.block_);
        }
        UnpackCounts(block.bytes, block.count, block.packing, 0, block.count, unpacked_.get());
        data_ = unpacked_.get();
        return;
    }
    if (!tailRead_) {
        tailRead_ = true;
        data_ = section_.tail_.get();
        length_ = section_.tailUsed_;
        return;
    }
    throw std::logic_error("count section read past its end");
}

}  // namespace quob::rle_detail
