/*
 * Holds the slower paths of a binary archive: handing on written pieces, moving the read window,
 * and the longer length prefixes. Written fields are appended to output_, which flush passes to
 * the writer. Reads take their bytes from input_ at pos_, and fill reloads the window when too few
 * are left, so a view into the window holds only until the next read. Missing or impossible data
 * ends a read with ArchiveError.
 */
#include "data/archive.h"

#include "base/text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

Archive::Archive(Writer writer)
    : writer_(std::move(writer))
{
    // flushIfFull runs between records, so the buffer can pass the piece size before it is handed
    // on. The extra quarter (64 KiB on top of 256 KiB) leaves room for that.
    output_.reserve(kPieceSize + kPieceSize / 4);
}

void Archive::flush()
{
    // After one failed piece the writer is not called again; the flag stays set so that finish can
    // report it.
    if (!writerFailed_ && !output_.empty())
        writerFailed_ = !writer_(output_);
    // Emptied even after a failure, so a broken writer does not make the buffer grow without end.
    output_.clear();
}

bool Archive::finish()
{
    if (writer_)
        flush();
    return !writerFailed_;
}

Archive::Archive(Reader reader, uint64_t size)
    : size_(size)
    , reader_(std::move(reader))
    , reading_(true)
{
}

void Archive::fill(size_t n)
{
    // An archive over memory has no reader: its window is already everything, so needing more
    // means the end was passed.
    if (!reader_ || n > remaining())
        throw ArchiveError("read past the end of the archive");
    const size_t kept = input_.size() - pos_;
    // Asks for a whole piece where it can, more if n is larger, and no more than the archive still
    // holds. With 1000 bytes remaining and n = 4, wanted is 1000.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(std::max(n, kPieceSize), remaining()));
    if (wanted > windowCapacity_) {
        std::unique_ptr<char[], WindowRelease> larger(
            static_cast<char*>(recordpool::allocateList(wanted)), WindowRelease { wanted });
        // The first window has no bytes yet (and no buffer to copy from).
        if (kept > 0)
            std::memcpy(larger.get(), input_.data() + pos_, kept);
        window_ = std::move(larger);
        windowCapacity_ = wanted;
    } else if (kept > 0) {
        // The unread tail moves to the front of the same buffer; the two ranges may overlap, which
        // memcpy does not allow.
        std::memmove(window_.get(), input_.data() + pos_, kept);
    }
    // The consumed bytes move from pos_ into windowStart_, so remaining() gives the same result
    // before and after.
    windowStart_ += pos_;
    pos_ = 0;
    size_t have = kept;
    while (have < wanted) {
        const ptrdiff_t got = reader_(window_.get() + have, wanted - have);
        if (got <= 0)
            break;
        have += static_cast<size_t>(got);
    }
    input_ = std::string_view(window_.get(), have);
    // Getting less than wanted is fine as long as the n bytes asked for arrived.
    if (have < n)
        throw ArchiveError("the archive ended early");
}

void Archive::requireAvailable(uint64_t count, uint64_t minBytesEach) const
{
    // Dividing avoids the overflow that count * minBytesEach could have. With 10 bytes left and 4
    // per item the limit is 2, so a count of 3 throws. A minBytesEach of 0 turns the check off.
    if (minBytesEach && count > remaining() / minBytesEach)
        throw ArchiveError("count exceeds the archive");
}

template <typename T> void Archive::writeLittleEndian(T v)
{
    const auto u = toOrFromLittleEndian(static_cast<std::make_unsigned_t<T>>(v));
    char bytes[sizeof(T)];
    std::memcpy(bytes, &u, sizeof(T));
    output_.append(bytes, sizeof(T));
}

void Archive::writeByte(uint8_t v)
{
    output_.push_back(static_cast<char>(v));
}

void Archive::writeUInt16(uint16_t v)
{
    writeLittleEndian(v);
}

void Archive::writeUInt32(uint32_t v)
{
    writeLittleEndian(v);
}

void Archive::writeInt64(int64_t v)
{
    writeLittleEndian(v);
}

void Archive::writeLength(uint64_t n)
{
    if (n < 0xFF) {
        writeByte(static_cast<uint8_t>(n));
        return;
    }
    writeByte(0xFF);
    // The limit is 0xFFFE, not 0xFFFF, because the reader takes 0xFFFE here as the mark of a
    // 16-bit text. So 300 is stored as FF 2C 01, while 65534 already takes the 32-bit form.
    if (n < 0xFFFE) {
        writeUInt16(static_cast<uint16_t>(n));
        return;
    }
    writeUInt16(0xFFFF);
    if (n < 0xFFFFFFFFu) {
        writeUInt32(static_cast<uint32_t>(n));
        return;
    }
    writeUInt32(0xFFFFFFFFu);
    writeInt64(static_cast<int64_t>(n));
}

void Archive::writeText(std::string_view text)
{
    writeLength(text.size());
    output_.append(text);
}

void Archive::writeComplementedText(std::string_view text)
{
    writeLength(text.size());
    const size_t start = output_.size();
    output_.append(text);
    // Only the text just appended is complemented; its length prefix and earlier fields stay
    // plain.
    for (size_t i = start; i < output_.size(); ++i)
        output_[i] = static_cast<char>(~static_cast<unsigned char>(output_[i]));
}

std::string_view Archive::readRawTextInGeneral(bool& wide)
{
    wide = false;
    uint64_t length = readByte();
    if (length == 0xFF) {
        uint32_t w = readUInt16();
        // The wide mark is followed by a complete length prefix of its own, which counts
        // characters and not bytes.
        if (w == 0xFFFE) {
            wide = true;
            length = readByte();
            if (length == 0xFF)
                w = readUInt16();
        }
        if (length == 0xFF) {
            if (w != 0xFFFF) {
                length = w;
            } else {
                uint32_t d = readUInt32();
                if (d != 0xFFFFFFFFu) {
                    length = d;
                } else {
                    int64_t q = readInt64();
                    if (q < 0 || q > 0x7FFFFFFF)
                        throw ArchiveError("text length out of range");
                    length = static_cast<uint64_t>(q);
                }
            }
        }
    }
    const uint64_t bytes = length * (wide ? 2 : 1);
    if (bytes > remaining())
        throw ArchiveError("text longer than the archive");
    // Called only after the check against remaining(), so a false length cannot make the window
    // grow beyond the archive.
    need(static_cast<size_t>(bytes));
    std::string_view raw = input_.substr(pos_, static_cast<size_t>(bytes));
    pos_ += static_cast<size_t>(bytes);
    return raw;
}

namespace {

} // namespace

std::string Archive::fromWide(std::string_view raw)
{
    // Files have always been read this way (it is how the Qt string functions took them, and
    // the stored texts must read the same without them): a leading byte-order mark U+FEFF is
    // dropped, a leading U+FFFE turns the order of the remaining units around, a surrogate
    // pair becomes its character and a surrogate without its partner becomes "?".
    const size_t n = raw.size() / 2;
    auto unitAt = [&](size_t i, bool swapped) {
        const auto lo = static_cast<uint8_t>(raw[2 * i]);
        const auto hi = static_cast<uint8_t>(raw[2 * i + 1]);
        return static_cast<char16_t>(swapped ? (lo << 8) | hi : (hi << 8) | lo);
    };
    size_t i = 0;
    bool swapped = false;
    if (n > 0 && unitAt(0, false) == 0xFEFF) {
        i = 1;
    } else if (n > 0 && unitAt(0, false) == 0xFFFE) {
        i = 1;
        swapped = true;
    }
    std::string out;
    out.reserve(n);
    for (; i < n; ++i) {
        const char16_t u = unitAt(i, swapped);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const char16_t next = unitAt(i + 1, swapped);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(next) - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            out += '?';
        else
            appendUtf8(out, u);
    }
    return out;
}

namespace {

void complementInPlace(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(~static_cast<unsigned char>(c));
}

} // namespace

std::string Archive::readText()
{
    std::string text;
    readText(text);
    return text;
}

std::string Archive::readComplementedText()
{
    std::string text;
    readComplementedText(text);
    return text;
}

int Archive::headerInGeneral(std::string_view className, int32_t version, int32_t* storedVersion)
{
    if (!reading_) {
        writeText(className);
        writeInt32(version);
        if (storedVersion)
            *storedVersion = version;
        return kSerializeOk;
    }
    bool wide = false;
    const std::string_view name = readRawText(wide);
    // The name may be a view into the window, so it must be compared before readInt32 can move
    // that window.
    if (wide ? fromWide(name) != className : name != className)
        return kSerializeError;
    int32_t stored = readInt32();
    // Stored even when the version turns out too new, so the caller can tell which one it met.
    if (storedVersion)
        *storedVersion = stored;
    return stored > version ? kSerializeNewerVersion : kSerializeOk;
}

std::string complementText(std::string_view text)
{
    std::string out(text);
    complementInPlace(out);
    return out;
}
