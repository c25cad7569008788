/*
 * Walks a raw DEFLATE stream block by block and decodes no output, to find the bit where the final
 * block's header starts and the bit just past its end-of-block code. BitReader serves bits least
 * significant first from a byte buffer and lets reads run past the end, with overrun() reporting
 * it afterwards. Decoder turns code lengths into a single flat lookup table. findFinalBlock reads
 * each block header: it skips stored blocks by their length field, and for Huffman blocks it
 * builds the fixed codes once or reads the dynamic codes, then skips the symbols with skipSymbols.
 */
#include "DeflateBlocks.h"

#include <cstring>
#include <vector>

namespace DeflateBlocks
{

namespace
{

constexpr int MaxCodeBits = 15;

class BitReader
{
public:
    BitReader(const unsigned char *data, size_t size) : m_data(data), m_size(size) {}

    // The next n (<= 32) bits, least significant first; zeros past the end (see overrun()).
    uint32_t peek(int n) const
    {
        const uint64_t byte = m_pos >> 3;
        uint64_t v = 0;
        // Whole 8-byte loads while they fit; near the end only the bytes that exist are assembled,
        // so bits past the buffer read as zero.
        if (byte + 8 <= m_size) {
            std::memcpy(&v, m_data + byte, 8);
        } else {
            for (uint64_t i = 0; i < 8 && byte + i < m_size; ++i)
                v |= uint64_t(m_data[byte + i]) << (8 * i);
        }
        // At most 7 bits are shifted out of 64, which leaves 57 valid bits for any n up to 32.
        return uint32_t((v >> (m_pos & 7)) & ((uint64_t(1) << n) - 1));
    }
    uint32_t take(int n)
    {
        const uint32_t v = peek(n);
        m_pos += uint64_t(n);
        return v;
    }
    void skip(uint64_t n) { m_pos += n; }
    void alignToByte() { m_pos = (m_pos + 7) & ~uint64_t(7); }
    uint64_t position() const { return m_pos; }
    bool overrun() const { return m_pos > uint64_t(m_size) * 8; }

private:
    const unsigned char *m_data;
    size_t m_size;
    uint64_t m_pos = 0;
};

// A canonical Huffman code as one lookup table indexed by the next `bits` bits of the stream.
class Decoder
{
public:
    // False for a code that promises more codes than its lengths allow.
    bool build(const unsigned char *lengths, int count)
    {
        // Counts lengths 0..15; every length passed in must be at most MaxCodeBits or this index
        // goes out of range.
        int perLength[MaxCodeBits + 1] = {};
        m_bits = 0;
        for (int s = 0; s < count; ++s) {
            ++perLength[lengths[s]];
            if (lengths[s] > m_bits)
                m_bits = lengths[s];
        }
        perLength[0] = 0;
        // Kraft check: each length doubles the free code space and its codes use some of it.
        // Lengths {1,1} leave 0 and pass, {1,1,1} leave -1 and fail. Incomplete codes pass, and
        // their unused table entries keep length 0.
        int left = 1;
        for (int len = 1; len <= MaxCodeBits; ++len) {
            left = (left << 1) - perLength[len];
            if (left < 0)
                return false;
        }
        m_table.assign(size_t(1) << m_bits, 0);
        if (m_bits == 0)
            return true;
        int next[MaxCodeBits + 2] = {};
        // next[len] becomes the first canonical code of that length. For lengths {2,1,3,3}:
        // next[1]=0, next[2]=2, next[3]=6.
        for (int len = 1, code = 0; len <= MaxCodeBits; ++len) {
            code = (code + perLength[len - 1]) << 1;
            next[len] = code;
        }
        for (int s = 0; s < count; ++s) {
            const int len = lengths[s];
            if (len == 0)
                continue;
            const uint32_t code = uint32_t(next[len]++);
            // DEFLATE sends Huffman codes most significant bit first but the reader yields bits
            // least significant first, so the table is indexed by the reversed code.
            uint32_t reversed = 0;
            for (int i = 0; i < len; ++i)
                reversed |= ((code >> i) & 1u) << (len - 1 - i);
            // A code shorter than m_bits fills every entry whose low len bits match it, stepping
            // by 1<<len over all values of the higher bits. Each entry packs the symbol above a
            // 4-bit length.
            for (uint32_t i = reversed; i < m_table.size(); i += uint32_t(1) << len)
                m_table[i] = uint32_t(s) << 4 | uint32_t(len);
        }
        return true;
    }
    // The next symbol, or -1 for bits that are no code.
    int decode(BitReader &in) const
    {
        if (m_bits == 0)
            return -1;
        const uint32_t e = m_table[in.peek(m_bits)];
        // A length of 0 marks bits that no code of an incomplete set covers.
        if ((e & 15) == 0)
            return -1;
        in.skip(e & 15);
        return int(e >> 4);
    }

private:
    std::vector<uint32_t> m_table;
    int m_bits = 0;
};

int lengthExtraBits(int sym)
{
    // Symbols 265..268 take 1 extra bit and 281..284 take 5, and 285 takes none.
    if (sym < 265 || sym == 285)
        return 0;
    return (sym - 261) / 4;
}

int distanceExtraBits(int sym)
{
    // Distance symbols 4 and 5 take 1 extra bit and 28 and 29 take 13.
    return sym < 4 ? 0 : sym / 2 - 1;
}

// Skips the symbols of one Huffman-coded block up to and including its end code.
bool skipSymbols(BitReader &in, const Decoder &literals, const Decoder &distances)
{
    for (;;) {
        const int sym = literals.decode(in);
        // The fixed table also decodes 286 and 287, which are not valid in data and so are
        // rejected here.
        if (sym < 0 || sym > 285 || in.overrun())
            return false;
        if (sym < 256)
            continue;
        if (sym == 256)
            return true;
        in.skip(uint64_t(lengthExtraBits(sym)));
        const int dist = distances.decode(in);
        if (dist < 0 || dist > 29)
            return false;
        in.skip(uint64_t(distanceExtraBits(dist)));
    }
}

bool readDynamicCodes(BitReader &in, Decoder &literals, Decoder &distances)
{
    const int nLiterals = int(in.take(5)) + 257;
    const int nDistances = int(in.take(5)) + 1;
    const int nLengthCodes = int(in.take(4)) + 4;
    // The fixed order in which the code-length code's lengths are sent.
    static const unsigned char order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    unsigned char codeLengths[19] = {};
    for (int i = 0; i < nLengthCodes; ++i)
        codeLengths[order[i]] = (unsigned char)in.take(3);
    Decoder lengthCode;
    if (nLiterals > 286 || nDistances > 30 || !lengthCode.build(codeLengths, 19))
        return false;
    // Literal and distance lengths go into one array because a repeat code may run across the
    // boundary between the two sets.
    unsigned char lengths[286 + 30] = {};
    const int total = nLiterals + nDistances;
    for (int i = 0; i < total;) {
        const int sym = lengthCode.decode(in);
        if (sym < 0 || in.overrun())
            return false;
        if (sym < 16) {
            lengths[i++] = (unsigned char)sym;
            continue;
        }
        int repeat = 0;
        unsigned char value = 0;
        if (sym == 16) {
            // Code 16 copies the previous length, so it cannot be first.
            if (i == 0)
                return false;
            value = lengths[i - 1];
            repeat = 3 + int(in.take(2));
        } else if (sym == 17) {
            // Codes 17 and 18 repeat zero, which value already holds.
            repeat = 3 + int(in.take(3));
        } else {
            repeat = 11 + int(in.take(7));
        }
        if (i + repeat > total)
            return false;
        std::memset(lengths + i, value, size_t(repeat));
        i += repeat;
    }
    // A literal code that has no end-of-block symbol could never end its block.
    if (lengths[256] == 0)
        return false;
    return literals.build(lengths, nLiterals) && distances.build(lengths + nLiterals, nDistances);
}

} // namespace

std::optional<FinalBlock> findFinalBlock(const unsigned char *data, size_t size)
{
    BitReader in(data, size);
    Decoder literals, distances;
    Decoder fixedLiterals, fixedDistances;
    bool fixedBuilt = false;
    for (;;) {
        // Taken before BFINAL so that headerBit points at the flag itself.
        const uint64_t header = in.position();
        const bool final = in.take(1) != 0;
        const uint32_t type = in.take(2);
        if (type == 0) {
            in.alignToByte();
            const uint32_t len = in.take(16);
            const uint32_t nlen = in.take(16);
            // A stored block's NLEN must be the one's complement of LEN.
            if ((len ^ nlen) != 0xFFFFu)
                return std::nullopt;
            in.skip(uint64_t(len) * 8);
        } else if (type == 1) {
            // The fixed codes are built once, on the first fixed block.
            if (!fixedBuilt) {
                unsigned char lengths[288];
                std::memset(lengths, 8, 144);
                std::memset(lengths + 144, 9, 112);
                std::memset(lengths + 256, 7, 24);
                std::memset(lengths + 280, 8, 8);
                unsigned char dist[30];
                std::memset(dist, 5, 30);
                fixedLiterals.build(lengths, 288);
                fixedDistances.build(dist, 30);
                fixedBuilt = true;
            }
            if (!skipSymbols(in, fixedLiterals, fixedDistances))
                return std::nullopt;
        } else if (type == 2) {
            if (!readDynamicCodes(in, literals, distances) || !skipSymbols(in, literals, distances))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        // Also catches a stored block whose payload runs past the data, since skip() does not
        // check.
        if (in.overrun())
            return std::nullopt;
        // Anything after the final block is ignored.
        if (final)
            return FinalBlock{header, in.position()};
    }
}

} // namespace DeflateBlocks
