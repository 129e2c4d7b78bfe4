#include "data/archive.h"

#include <QString>

#include <cstring>

void Archive::need(size_t n) const
{
    if (n > input_.size() - pos_)
        throw ArchiveError("read past the end of the archive");
}

void Archive::requireAvailable(uint64_t count, uint64_t minBytesEach) const
{
    if (minBytesEach && count > remaining() / minBytesEach)
        throw ArchiveError("count exceeds the archive");
}

void Archive::writeByte(uint8_t v)
{
    output_.push_back(static_cast<char>(v));
}

void Archive::writeUInt16(uint16_t v)
{
    writeByte(static_cast<uint8_t>(v));
    writeByte(static_cast<uint8_t>(v >> 8));
}

void Archive::writeUInt32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        writeByte(static_cast<uint8_t>(v >> (8 * i)));
}

void Archive::writeInt64(int64_t v)
{
    auto u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i)
        writeByte(static_cast<uint8_t>(u >> (8 * i)));
}

void Archive::writeText(std::string_view text)
{
    const uint64_t n = text.size();
    if (n < 0xFF) {
        writeByte(static_cast<uint8_t>(n));
    } else {
        writeByte(0xFF);
        if (n < 0xFFFE) {
            writeUInt16(static_cast<uint16_t>(n));
        } else {
            writeUInt16(0xFFFF);
            if (n < 0xFFFFFFFFu) {
                writeUInt32(static_cast<uint32_t>(n));
            } else {
                writeUInt32(0xFFFFFFFFu);
                writeInt64(static_cast<int64_t>(n));
            }
        }
    }
    output_.append(text);
}

void Archive::writeComplementedText(std::string_view text)
{
    writeText(complementText(text));
}

uint8_t Archive::readByte()
{
    need(1);
    return static_cast<uint8_t>(input_[pos_++]);
}

uint16_t Archive::readUInt16()
{
    need(2);
    uint16_t v = static_cast<uint8_t>(input_[pos_]) | (static_cast<uint8_t>(input_[pos_ + 1]) << 8);
    pos_ += 2;
    return v;
}

uint32_t Archive::readUInt32()
{
    need(4);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(input_[pos_ + i]);
    pos_ += 4;
    return v;
}

int64_t Archive::readInt64()
{
    need(8);
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(input_[pos_ + i]);
    pos_ += 8;
    return static_cast<int64_t>(v);
}

std::string Archive::readText()
{
    bool wide = false;
    uint64_t length = readByte();
    if (length == 0xFF) {
        uint32_t w = readUInt16();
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
    std::string_view raw = input_.substr(pos_, static_cast<size_t>(bytes));
    pos_ += static_cast<size_t>(bytes);
    if (!wide)
        return std::string(raw);
    // 16-bit characters (UTF-16, little-endian) become the program's 8-bit texts (UTF-8).
    std::u16string units(static_cast<size_t>(length), u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) | (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
}

std::string Archive::readComplementedText()
{
    return complementText(readText());
}

int Archive::header(std::string_view className, int32_t version, int32_t* storedVersion)
{
    if (!reading_) {
        writeText(className);
        writeInt32(version);
        if (storedVersion)
            *storedVersion = version;
        return kSerializeOk;
    }
    if (readText() != className)
        return kSerializeError;
    int32_t stored = readInt32();
    if (storedVersion)
        *storedVersion = stored;
    return stored > version ? kSerializeNewerVersion : kSerializeOk;
}

std::string complementText(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(~static_cast<unsigned char>(c));
    return out;
}
