// Byte streams: the abstract stream the readers and writers work on, a file
// stream and an in-memory stream.
#pragma once

#include "platform/byte_array.h"
#include "platform/paths.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Platform {

using Bytes = std::vector<std::uint8_t>;

class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream() = default;

    virtual bool CanRead() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanWrite() const = 0;
    virtual std::int64_t Length() const = 0;
    virtual std::int64_t Position() const = 0;
    virtual void SetPosition(std::int64_t position) = 0;
    // Reads up to destination.size() bytes; returns how many arrived (0 at the end).
    virtual std::size_t Read(std::span<std::uint8_t> destination) = 0;
    virtual void Write(std::span<const std::uint8_t> source) = 0;
    virtual void Flush() = 0;
    // Releases the underlying resource; further calls are harmless.
    virtual void Close() = 0;

    // Reads exactly destination.size() bytes or fails with the end-of-stream error.
    void ReadExactly(std::span<std::uint8_t> destination);
};

// A file on disk, unbuffered beyond the C library's own buffer.
class FileStream final : public Stream {
public:
    // An existing file for reading, shared with other readers; anything that
    // is not a regular file (a FIFO, a device) fails as a missing file. Reads of an
    // unbuffered stream go to the system whole: for callers that read large
    // ranges at known positions, where a buffer would only split each read.
    enum class Buffering { Buffered, Unbuffered };
    static std::unique_ptr<FileStream> OpenRead(const std::string& path, Buffering buffering = Buffering::Buffered);
    // Creates the file or truncates it, for reading and writing, held alone.
    // Only a regular file is created or truncated: anything else in its place
    // (a FIFO, a socket, a device) fails, untouched, as not a regular file.
    static std::unique_ptr<FileStream> Create(const std::string& path);
    // As Create, for writing only; others may read it.
    static std::unique_ptr<FileStream> CreateSharingReads(const std::string& path);
    ~FileStream() override;

    bool CanRead() const override { return file_ != nullptr && readable_; }
    bool CanSeek() const override { return file_ != nullptr; }
    bool CanWrite() const override { return file_ != nullptr && writable_; }
    std::int64_t Length() const override;
    std::int64_t Position() const override;
    // A negative position fails with "Non-negative number required." for 'value'.
    void SetPosition(std::int64_t position) override;
    std::size_t Read(std::span<std::uint8_t> destination) override;
    void Write(std::span<const std::uint8_t> source) override;
    void Flush() override;
    void Close() override;

private:
    FileStream(std::FILE* file, SystemString path, bool readable, bool writable);
    void EnsureOpen() const;

    std::FILE* file_;
    SystemString path_;  // as the system opened it, for messages
    bool readable_;
    bool writable_;
};

// Bytes in memory. Positions past the end are accepted and reads there return
// nothing; negative positions and positions of 2^31 or more are refused.
class MemoryStream final : public Stream {
public:
    // An empty, growable stream.
    MemoryStream() = default;
    // Wraps the bytes; writable streams may overwrite and extend them.
    explicit MemoryStream(Bytes bytes, bool writable = false);
    // Wraps a fixed array, for reading only.
    explicit MemoryStream(ByteArray bytes);

    bool CanRead() const override { return open_; }
    bool CanSeek() const override { return open_; }
    bool CanWrite() const override { return open_ && writable_; }
    std::int64_t Length() const override;
    std::int64_t Position() const override;
    void SetPosition(std::int64_t position) override;
    std::size_t Read(std::span<std::uint8_t> destination) override;
    void Write(std::span<const std::uint8_t> source) override;
    void Flush() override {}
    void Close() override { open_ = false; }

    bool IsOpen() const { return open_; }
    // The bytes of a stream made from Bytes or grown by writing; a stream
    // that wraps a fixed array does not hand it out (UnauthorizedAccessException).
    const Bytes& Data() const;

    // Refuses, as SetPosition does, a negative position and one of 2^31 or more;
    // for readers of bytes in memory that keep the same rules.
    static void CheckPosition(std::int64_t position);

private:
    void EnsureOpen() const;
    std::span<const std::uint8_t> Contents() const;

    Bytes bytes_;
    ByteArray fixed_;
    bool isFixed_ = false;
    std::int64_t position_ = 0;
    bool writable_ = true;
    bool open_ = true;
};

}  // namespace Platform
