// The binary archive: little-endian integers, length-prefixed 8-bit texts, object headers.
#pragma once

#include "data/record_pool.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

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

    // The reading functions are inline: a large database is a few million small fields, and
    // each read is a bounds check and a copy out of the window.
    uint8_t readByte()
    {
        need(1);
        return static_cast<uint8_t>(input_[pos_++]);
    }
    uint16_t readUInt16() { return readLittleEndian<uint16_t>(); }
    uint32_t readUInt32() { return readLittleEndian<uint32_t>(); }
    int32_t readInt32() { return static_cast<int32_t>(readUInt32()); }
    int64_t readInt64() { return readLittleEndian<int64_t>(); }
    std::string readText();
    std::string readComplementedText();
    // The same, into `out`: it reuses out's storage, so a short text allocates nothing.
    void readText(std::string& out)
    {
        bool wide = false;
        const std::string_view raw = readRawText(wide);
        if (wide)
            out = fromWide(raw);
        else if (raw.empty()) // most comments: no call into the string's code
            out.clear();
        else
            out.assign(raw.data(), raw.size());
    }
    // The next text without copying it where it can: a view of the stored bytes, valid until
    // the next read. A text of 16-bit characters is converted into `scratch`, which the view
    // then shows.
    std::string_view readTextView(std::string& scratch)
    {
        bool wide = false;
        const std::string_view raw = readRawText(wide);
        if (!wide)
            return raw;
        scratch = fromWide(raw);
        return scratch;
    }
    void readComplementedText(std::string& out)
    {
        readText(out);
        for (char& c : out)
            c = static_cast<char>(~static_cast<unsigned char>(c));
    }

    // Read or write, by the archive's mode.
    void io(int32_t& v) { reading_ ? void(v = readInt32()) : writeInt32(v); }
    void io(uint32_t& v) { reading_ ? void(v = readUInt32()) : writeUInt32(v); }
    void io(int64_t& v) { reading_ ? void(v = readInt64()) : writeInt64(v); }
    void ioText(std::string& v) { reading_ ? readText(v) : writeText(v); }
    void ioComplementedText(std::string& v) { reading_ ? readComplementedText(v) : writeComplementedText(v); }

    // Reads or writes fixed-size integer fields in this order, with one bounds check (or one
    // append) for all of them: the fixed part of a record is read in one step, not field by
    // field, each with its own check of the window.
    template <typename... T> void ioFields(T&... fields)
    {
        constexpr size_t total = (sizeof(T) + ...);
        if (reading_) {
            need(total);
            const char* at = input_.data() + pos_;
            pos_ += total;
            (readFieldAt(at, fields), ...);
        } else {
            char bytes[total];
            char* at = bytes;
            (writeFieldAt(at, fields), ...);
            output_.append(bytes, total);
        }
    }

    // Reading: when the next bytes are `expected` (and lie in the window), moves past them and
    // returns true; otherwise reads nothing and returns false.
    bool skipIfNext(std::string_view expected)
    {
        if (!reading_ || input_.size() - pos_ < expected.size()
            || std::memcmp(input_.data() + pos_, expected.data(), expected.size()) != 0)
            return false;
        pos_ += expected.size();
        return true;
    }

    // Writes, or reads and checks, an object header. Reading: a different class name gives 2,
    // a version above `version` gives 3; the version read is stored in `storedVersion`.
    // Archive errors propagate as ArchiveError.
    int header(std::string_view className, int32_t version, int32_t* storedVersion = nullptr)
    {
        // Nearly every header read is the expected name in 8-bit characters with a one-byte
        // length, inside the window: compared in place. Anything else takes the general way.
        const size_t n = className.size();
        if (reading_ && n < 0xFF && input_.size() - pos_ >= n + 1 + sizeof(int32_t)
            && static_cast<uint8_t>(input_[pos_]) == n && sameBytes(input_.data() + pos_ + 1, className)) {
            pos_ += n + 1;
            const int32_t stored = readInt32();
            if (storedVersion)
                *storedVersion = stored;
            return stored > version ? kSerializeNewerVersion : kSerializeOk;
        }
        return headerInGeneral(className, version, storedVersion);
    }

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
    template <typename T> T readLittleEndian()
    {
        need(sizeof(T));
        std::make_unsigned_t<T> u;
        std::memcpy(&u, input_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return static_cast<T>(toOrFromLittleEndian(u));
    }
    // The stored order is little-endian; on a big-endian machine the bytes are turned around.
    template <typename U> static U toOrFromLittleEndian(U v)
    {
        if constexpr (std::endian::native == std::endian::little) {
            return v;
        } else {
            U out = 0;
            for (size_t i = 0; i < sizeof(U); ++i)
                out = static_cast<U>((out << 8) | ((v >> (8 * i)) & 0xFF));
            return out;
        }
    }
    template <typename T> static void readFieldAt(const char*& at, T& field)
    {
        static_assert(std::is_integral_v<T> && (sizeof(T) == 4 || sizeof(T) == 8));
        std::make_unsigned_t<T> u;
        std::memcpy(&u, at, sizeof(T));
        at += sizeof(T);
        field = static_cast<T>(toOrFromLittleEndian(u));
    }
    template <typename T> static void writeFieldAt(char*& at, T field)
    {
        static_assert(std::is_integral_v<T> && (sizeof(T) == 4 || sizeof(T) == 8));
        const auto u = toOrFromLittleEndian(static_cast<std::make_unsigned_t<T>>(field));
        std::memcpy(at, &u, sizeof(T));
        at += sizeof(T);
    }
    void writeLength(uint64_t n);
    // The stored bytes of the next text (2 per character when `wide`), past its prefix.
    std::string_view readRawText(bool& wide)
    {
        // Most texts are 8-bit, shorter than 255 bytes and inside the window.
        if (pos_ < input_.size()) {
            const size_t length = static_cast<uint8_t>(input_[pos_]);
            if (length < 0xFF && length < input_.size() - pos_) {
                wide = false;
                const std::string_view raw(input_.data() + pos_ + 1, length);
                pos_ += length + 1;
                return raw;
            }
        }
        return readRawTextInGeneral(wide);
    }
    // Every prefix form, and texts that cross the end of the window.
    std::string_view readRawTextInGeneral(bool& wide);
    int headerInGeneral(std::string_view className, int32_t version, int32_t* storedVersion);
    static bool sameBytes(const char* at, std::string_view name)
    {
        // Class names are a few letters: a loop beats a call to memcmp.
        for (size_t i = 0; i < name.size(); ++i)
            if (at[i] != name[i])
                return false;
        return true;
    }
    // 16-bit characters (UTF-16, little-endian) become the program's 8-bit texts (UTF-8).
    static std::string fromWide(std::string_view raw);

    // The bytes at hand: all of them for an archive over memory, else the reader's window.
    std::string_view input_;
    size_t pos_ = 0;
    // Where input_ starts in the archive, and the archive's size.
    uint64_t windowStart_ = 0;
    uint64_t size_ = 0;
    Reader reader_;
    Writer writer_;
    bool writerFailed_ = false;
    // The window comes as a list does (see recordpool::allocateList): a large one is mapped with
    // its pages present, where a zero-filled buffer would fault them in one by one.
    struct WindowRelease {
        size_t bytes;
        void operator()(char* p) const noexcept { recordpool::releaseList(p, bytes); }
    };
    std::unique_ptr<char[], WindowRelease> window_;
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
