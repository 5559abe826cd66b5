/*
 * Serves the stored bytes of small members from one reusable block. Find answers from memory or
 * from the current block, and calls LoadFrom when the member lies outside it. Loading runs forward
 * from the member asked for, so going through the members in catalog order gains the most.
 */
#include "archive/member_blocks.h"

#include <stdexcept>

namespace quob {

namespace {

constexpr std::uint64_t kSmallMember = std::uint64_t{64} << 10;
constexpr std::uint64_t kBlock = std::uint64_t{1} << 20;

bool IsSmall(const CatalogMember& member) {
    return member.storedSize > 0 && member.storedSize <= kSmallMember;
}

}  // namespace

SmallMemberBlocks::SmallMemberBlocks(ByteSource& archive, const std::vector<CatalogMember>& members)
    : archive_(archive), members_(members) {
    if (const auto* memory = dynamic_cast<const MemorySource*>(&archive)) {
        inMemory_ = memory->Data();
    }
}

// The span points into the archive's memory or into block_, so a later call that loads another
// block invalidates it. At first block_ is empty, and no small member, having at least one byte,
// can fit in it.
std::span<const std::uint8_t> SmallMemberBlocks::Find(std::size_t index) {
    const CatalogMember& member = members_[index];
    if (!IsSmall(member)) {
        return {};
    }
    if (inMemory_ != nullptr) {
        return {inMemory_ + member.fileOffset, static_cast<std::size_t>(member.storedSize)};
    }
    const bool inBlock = member.fileOffset >= blockStart_ &&
                         member.fileOffset + member.storedSize <= blockStart_ + block_.size();
    if (!inBlock) {
        LoadFrom(index);
    }
    return {block_.data() + (member.fileOffset - blockStart_),
            static_cast<std::size_t>(member.storedSize)};
}

void SmallMemberBlocks::LoadFrom(std::size_t index) {
    // Only ranges the catalog named are read, so the block never runs past the checked data.
    const std::uint64_t start = members_[index].fileOffset;
    std::uint64_t end = start + members_[index].storedSize;
    for (std::size_t next = index + 1; next < members_.size(); ++next) {
        const CatalogMember& member = members_[next];
        // The run ends at a gap, at an empty or large member, or where it would pass 1 MiB: of
        // twenty adjoining 64 KiB members, sixteen are loaded.
        if (!IsSmall(member) || member.fileOffset != end ||
            end + member.storedSize - start > kBlock) {
            break;
        }
        end += member.storedSize;
    }
    block_.resize(static_cast<std::size_t>(end - start));
    // ReadAt may deliver less than asked, so reading goes on until the block is full.
    for (std::size_t done = 0; done < block_.size();) {
        const std::size_t got =
            archive_.ReadAt(start + done, block_.data() + done, block_.size() - done);
        if (got == 0) {
            throw std::logic_error("archive shorter than its checked catalog");
        }
        done += got;
    }
    blockStart_ = start;
}

}  // namespace quob
