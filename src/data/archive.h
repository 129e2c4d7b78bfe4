// The binary archive: little-endian integers, length-prefixed 8-bit texts, object headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// Thrown by a reading archive on a read past the end or an unrepresentable length.
// It never leaves a serialize operation: every level turns it into result 2.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Serialisation results shared by every serialize operation.
enum SerializeResult : int {
    kSerializeOk = 0,
    kSerializeNoArchive = 1,
    kSerializeError = 2,
    kSerializeNewerVersion = 3,
};

class Archive {
public:
    // A writing archive that collects its bytes in memory.
    Archive() = default;
    // Takes a piece of a written archive; false when it could not be kept.
    using Writer = std::function<bool(std::string_view piece)>;
    // A writing archive that hands its bytes to `writer` in pieces (see flushIfFull and
    // finish), so a large archive is never held whole.
    explicit Archive(Writer writer);
    // A reading archive over `input`, which must outlive it.
    explicit Archive(std::string_view input)
        : input_(input)
        , size_(input.size())
        , reading_(true)
    {
    }
    // Reads up to `n` bytes into `into`: the number read, 0 at the end, -1 on an error.
    using Reader = std::function<ptrdiff_t(char* into, size_t n)>;
    // A reading archive over the `size` bytes `reader` delivers. It holds only a window of
    // them at a time, so reading a large file does not keep the whole file in memory. Bytes
    // missing or unreadable before `size` read as the end of the archive.
    Archive(Reader reader, uint64_t size);

    bool isReading() const { return reading_; }
    bool isWriting() const { return !reading_; }
    uint64_t remaining() const { return size_ - windowStart_ - pos_; }
    const std::string& bytes() const { return output_; }
    // Hands the written bytes to the caller and leaves the archive empty.
    std::string takeBytes() { return std::move(output_); }
    // Makes room for `size` written bytes in one allocation (the size of the last file written,
    // say), so a large archive is not copied again and again while it grows.
    void reserve(size_t size) { output_.reserve(size); }
    // With a writer: hands the bytes written so far to it once they fill a piece. Called
    // between records, so the writing of each field stays a plain append.
    void flushIfFull()
    {
        if (writer_ && output_.size() >= kPieceSize)
            flush();
    }
    // With a writer: hands it the rest. False when the writer failed to keep any piece.
    bool finish();

    void writeByte(uint8_t v);
    void writeUInt16(uint16_t v);
    void writeUInt32(uint32_t v);
    void writeInt32(int32_t v) { writeUInt32(static_cast<uint32_t>(v)); }
    void writeInt64(int64_t v);
    void writeText(std::string_view text);
    void writeComplementedText(std::string_view text);

    uint8_t readByte();
    uint16_t readUInt16();
    uint32_t readUInt32();
    int32_t readInt32() { return static_cast<int32_t>(readUInt32()); }
    int64_t readInt64();
    std::string readText();
    std::string readComplementedText();
    // The same, into `out`: it reuses out's storage, so a short text allocates nothing.
    void readText(std::string& out);
    void readComplementedText(std::string& out);

    // Read or write, by the archive's mode.
    void io(int32_t& v) { reading_ ? void(v = readInt32()) : writeInt32(v); }
    void io(uint32_t& v) { reading_ ? void(v = readUInt32()) : writeUInt32(v); }
    void io(int64_t& v) { reading_ ? void(v = readInt64()) : writeInt64(v); }
    void ioText(std::string& v) { reading_ ? readText(v) : writeText(v); }
    void ioComplementedText(std::string& v) { reading_ ? readComplementedText(v) : writeComplementedText(v); }

    // Writes, or reads and checks, an object header. Reading: a different class name gives 2,
    // a version above `version` gives 3; the version read is stored in `storedVersion`.
    // Archive errors propagate as ArchiveError.
    int header(std::string_view className, int32_t version, int32_t* storedVersion = nullptr);

    // Throws unless `count` items of at least `minBytesEach` bytes can still be read; used to
    // reject hostile counts before anything is allocated for them.
    void requireAvailable(uint64_t count, uint64_t minBytesEach = 1) const;

private:
    // Large enough that the system is called rarely, small enough to stay in the cache.
    static constexpr size_t kPieceSize = size_t(256) << 10;

    void flush();
    void need(size_t n)
    {
        if (n > input_.size() - pos_)
            fill(n);
    }
    // Moves the window on so that at least `n` bytes follow the position; throws when the
    // archive holds fewer.
    void fill(size_t n);
    // Appends the n bytes of `v` in little-endian order.
    template <typename T> void writeLittleEndian(T v);
    template <typename T> T readLittleEndian();
    void writeLength(uint64_t n);
    // The stored bytes of the next text (2 per character when `wide`), past its prefix.
    std::string_view readRawText(bool& wide);

    // The bytes at hand: all of them for an archive over memory, else the reader's window.
    std::string_view input_;
    size_t pos_ = 0;
    // Where input_ starts in the archive, and the archive's size.
    uint64_t windowStart_ = 0;
    uint64_t size_ = 0;
    Reader reader_;
    Writer writer_;
    bool writerFailed_ = false;
    std::unique_ptr<char[]> window_;
    size_t windowCapacity_ = 0;
    std::string output_;
    bool reading_ = false;
};

// Replaces every byte by its one's complement; applying it twice restores the text.
std::string complementText(std::string_view text);

// Runs a serialize body and turns archive errors (and allocation failures) into result 2.
template <typename Body> int guardSerialize(Body&& body)
{
    try {
        return body();
    } catch (const ArchiveError&) {
        return kSerializeError;
    } catch (const std::bad_alloc&) {
        return kSerializeError;
    } catch (const std::length_error&) {
        return kSerializeError;
    }
}
