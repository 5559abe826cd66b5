#include "codec/segment_scan.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "codec/block_io.h"
#include "codec/codec_path.h"

namespace quob::rle_detail {

namespace {

constexpr std::uint64_t kProgressStep = std::uint64_t{4} << 20;
// Read windows, reused: large enough that a read costs nothing beside the scan of its bytes.
constexpr std::size_t kReadWindow = std::size_t{1} << 20;

}  // namespace

void PutChunkedCount(SectionCursor& cursor, std::uint64_t c) {
    for (std::uint64_t fill = c / 255; fill > 0;) {
        if (cursor.at == cursor.end) {
            cursor.target->Drain(cursor);
        }
        const std::size_t step = static_cast<std::size_t>(
            std::min<std::uint64_t>(fill, static_cast<std::size_t>(cursor.end - cursor.at)));
        std::memset(cursor.at, 0xFF, step);
        cursor.at += step;
        fill -= step;
    }
    if (cursor.at == cursor.end) {
        cursor.target->Drain(cursor);
    }
    *cursor.at++ = static_cast<std::uint8_t>(c % 255);
    if (static_cast<std::size_t>(cursor.end - cursor.at) < kScanRoom) {
        cursor.target->Drain(cursor);
    }
}

ScanTotals ScanSegments(ByteSource& in, ScanOutputs& outputs, const RleProgress& progress) {
#if defined(QUOB_SCAN_WIDE_PATHS)
    static const ScanWindowFunction scan =
        ForActivePath<ScanWindowFunction>(ScanWindowSse2, ScanWindowAvx2, ScanWindowAvx512);
#else
    const ScanWindowFunction scan = ScanWindowSse2;
#endif
    for (SectionCursor* cursor : {&outputs.lengths, &outputs.repeats, &outputs.data}) {
        if (cursor->target != nullptr) {
            cursor->target->Drain(*cursor);
        }
    }
    const std::uint64_t size = in.Size();
    ScanState state;
    std::uint64_t nextProgress = kProgressStep;
    // A block's masks need the two bytes after it, so a window ends with a block's worth of bytes
    // that the next window reads again, unless it ends the input. Where the source shows its bytes
    // in place (memory), every window but the last is a view of them; the last is copied, since
    // the blocks there read past the input's end into the buffer's slack.
    AlignedBuffer window;
    std::unique_ptr<SourceView> view;
    bool viewable = true;
    for (std::uint64_t start = 0; start < size;) {
        view.reset();
        const std::uint8_t* p = nullptr;
        std::size_t length = 0;
        if (viewable && size - start > kReadWindow) {
            length = static_cast<std::size_t>(
                std::min<std::uint64_t>(kViewWindow, size - start - kBufferSlack - 1));
            view = ViewWithSlack(in, start, length);
            viewable = view != nullptr;
            p = viewable ? view->Data() : nullptr;
        }
        if (p == nullptr) {
            if (!window) {
                window = AllocateBuffer(
                    static_cast<std::size_t>(std::min<std::uint64_t>(kReadWindow, size)));
            }
            length = static_cast<std::size_t>(std::min<std::uint64_t>(kReadWindow, size - start));
            ReadExact(in, start, window.get(), length);
            p = window.get();
        }
        const bool last = start + length == size;
        start += scan(state, p, length, start, last, outputs);
        if (progress && start >= nextProgress) {
            progress(start);
            nextProgress = start + kProgressStep;
        }
    }
    for (SectionCursor* cursor : {&outputs.lengths, &outputs.repeats, &outputs.data}) {
        if (cursor->target != nullptr) {
            cursor->target->Finish(*cursor);
        }
    }
    return state.totals;
}

}  // namespace quob::rle_detail
