#include "jpegquality.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace jpegquality {

namespace {

using Table = std::array<int, 64>;

// The IJG encoder's tables for quality 50 (its jcparam.c), in natural order, for
// the luminance and for the chrominance.
constexpr Table standardLuminance = {
    16, 11, 10, 16, 24, 40, 51, 61,
    12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56,
    14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77,
    24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103, 99};
constexpr Table standardChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99,
    18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99,
    47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99};

// Where the n-th value of a DQT segment (zigzag order) goes in natural order.
constexpr std::array<int, 64> zigzagToNatural = {
    0, 1, 8, 16, 9, 2, 3, 10,
    17, 24, 32, 25, 18, 11, 4, 5,
    12, 19, 26, 33, 40, 48, 41, 34,
    27, 20, 13, 6, 7, 14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46,
    53, 60, 61, 54, 47, 55, 62, 63};

// A standard value as the IJG encoder scales it for a quality, limited to
// baseline values as QImageWriter and most encoders ask.
int scaled(int standard, int quality)
{
    const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    const long value = (standard * scale + 50) / 100;
    return int(value < 1 ? 1 : value > 255 ? 255 : value);
}

long distance(const Table &table, const Table &standard, int quality)
{
    long total = 0;
    for (int i = 0; i < 64; ++i)
        total += std::labs(long(table[i]) - scaled(standard[i], quality));
    return total;
}

} // namespace

int estimate(const QByteArray &fileBytes)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(fileBytes.constData());
    const qsizetype size = fileBytes.size();
    if (size < 4 || bytes[0] != 0xff || bytes[1] != 0xd8)
        return -1;

    std::array<Table, 4> tables {};
    std::array<bool, 4> present {};
    qsizetype position = 2;
    for (;;) {
        // The next marker: one or more 0xff, then its code.
        if (position >= size || bytes[position] != 0xff)
            break;
        while (position < size && bytes[position] == 0xff)
            ++position;
        if (position >= size)
            break;
        const int marker = bytes[position++];
        if (marker == 0xda || marker == 0xd9)
            break; // the image data, or the end: the tables come before
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue; // markers without a length
        if (position + 2 > size)
            break;
        const qsizetype length = (qsizetype(bytes[position]) << 8) | bytes[position + 1];
        if (length < 2 || length > size - position)
            break;
        if (marker == 0xdb) {
            qsizetype at = position + 2;
            const qsizetype end = position + length;
            while (at < end) {
                const int precision = bytes[at] >> 4;
                const int id = bytes[at] & 0x0f;
                ++at;
                const qsizetype valueBytes = precision == 0 ? 1 : 2;
                if (precision > 1 || id > 3 || end - at < 64 * valueBytes)
                    return -1; // a table that no decoder takes
                Table &table = tables[std::size_t(id)];
                for (int n = 0; n < 64; ++n) {
                    const int value = valueBytes == 1 ? bytes[at]
                                                      : (int(bytes[at]) << 8) | bytes[at + 1];
                    table[std::size_t(zigzagToNatural[std::size_t(n)])] = value;
                    at += valueBytes;
                }
                present[std::size_t(id)] = true;
            }
        }
        position += length;
    }
    if (!present[0])
        return -1;

    // The closest quality; of equally close ones, the highest.
    int best = -1;
    long bestDistance = std::numeric_limits<long>::max();
    for (int quality = 100; quality >= 1; --quality) {
        long d = distance(tables[0], standardLuminance, quality);
        if (present[1])
            d += distance(tables[1], standardChrominance, quality);
        if (d < bestDistance) {
            bestDistance = d;
            best = quality;
        }
    }
    return best;
}

} // namespace jpegquality
