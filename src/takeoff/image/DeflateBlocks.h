#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Walks a raw DEFLATE stream block by block without producing its output, to find where its
// final block starts and where that block's end code ends. A stream compressed on its own (by
// libdeflate, which has no flush) can then be turned into a piece of a longer stream: clear the
// final flag and close it with an empty stored block.
namespace DeflateBlocks
{

struct FinalBlock {
    uint64_t headerBit = 0; // bit position of the final block's BFINAL flag
    uint64_t endBit = 0;    // bit position just after its end-of-block code
};

// Nullopt when the data is not one whole DEFLATE stream.
std::optional<FinalBlock> findFinalBlock(const unsigned char *data, size_t size);

} // namespace DeflateBlocks
