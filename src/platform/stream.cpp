/*
 * Implements the two concrete streams: FileStream over a C library FILE, and MemoryStream over a
 * byte vector or a fixed array. FileStream's factories first turn the path into the system's form,
 * refusing a NUL or an overlong path before any file is touched, then open the file and set its
 * buffering. Each later operation checks that the handle is still open and reports a failing C
 * call by errno and the stored path. MemoryStream keeps one position shared by reads and writes
 * and reads from whichever store Contents selects.
 */
#include "platform/stream.h"

#include "platform/errors.h"
#include "platform/file_errors.h"
#include "platform/file_open.h"
#include "platform/system_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace Platform {
namespace {

// Both EnsureOpen checks use this, so a closed file and a closed memory stream fail alike.
void ThrowClosed() { throw InvalidOperationException("Cannot access a closed Stream."); }

#ifdef _WIN32
// These are 64-bit seek and tell calls, so positions beyond 2 GiB stay exact where long has 32
// bits.
int SeekTo(std::FILE* file, std::int64_t offset, int origin) { return _fseeki64(file, offset, origin); }
std::int64_t Tell(std::FILE* file) { return _ftelli64(file); }
#else
int SeekTo(std::FILE* file, std::int64_t offset, int origin) { return fseeko(file, offset, origin); }
std::int64_t Tell(std::FILE* file) { return ftello(file); }
#endif

}  // namespace

// Read may return fewer bytes than asked, so this loops, and a 0 before the span is full means the
// end. Asking 10 bytes of a stream holding 6: the first Read gives 6, the next gives 0, and
// EndOfStreamException follows.
void Stream::ReadExactly(std::span<std::uint8_t> destination) {
    std::size_t done = 0;
    while (done < destination.size()) {
        const std::size_t got = Read(destination.subspan(done));
        if (got == 0) throw EndOfStreamException();
        done += got;
    }
}

// ---- FileStream -----------------------------------------------------------

FileStream::FileStream(std::FILE* file, SystemString path, bool readable, bool writable)
    : file_(file), path_(std::move(path)), readable_(readable), writable_(writable) {}

// A failure of fclose here goes unreported; only Close reports one.
FileStream::~FileStream() {
    if (file_ != nullptr) std::fclose(file_);
}

std::unique_ptr<FileStream> FileStream::OpenRead(const std::string& path, Buffering buffering) {
    // No file has a name with a NUL in it.
    SystemString system = CheckedSystemPath(path, ENOENT);
    std::FILE* file = OpenForReading(system);
    // setvbuf must come before any read on the stream, so it follows the open at once. In
    // unbuffered mode, each fread goes to the system as a whole.
    if (buffering == Buffering::Unbuffered)
        std::setvbuf(file, nullptr, _IONBF, 0);
    else
        std::setvbuf(file, nullptr, _IOFBF, 4096);
    // The path in its system form is kept only for error messages.
    return std::unique_ptr<FileStream>(new FileStream(file, std::move(system), true, false));
}

namespace {

// Every created file is fully buffered with 4096 bytes, set before any write.
std::FILE* Created(const SystemString& path, bool forReading, Sharing sharing) {
    std::FILE* file = CreateForWriting(path, forReading, sharing);
    std::setvbuf(file, nullptr, _IOFBF, 4096);
    return file;
}

}  // namespace

// A NUL in the path of a created file fails with EINVAL, where OpenRead uses ENOENT.
std::unique_ptr<FileStream> FileStream::Create(const std::string& path) {
    SystemString system = CheckedSystemPath(path, EINVAL);
    std::FILE* file = Created(system, true, Sharing::None);
    return std::unique_ptr<FileStream>(new FileStream(file, std::move(system), true, true));
}

std::unique_ptr<FileStream> FileStream::CreateSharingReads(const std::string& path) {
    SystemString system = CheckedSystemPath(path, EINVAL);
    // The file is opened for writing only, so CanRead is false for this stream.
    std::FILE* file = Created(system, false, Sharing::Reads);
    return std::unique_ptr<FileStream>(new FileStream(file, std::move(system), false, true));
}

void FileStream::EnsureOpen() const {
    if (file_ == nullptr) ThrowClosed();
}

// Measures by seeking to the end and back, so the read or write position is the same afterwards.
std::int64_t FileStream::Length() const {
    EnsureOpen();
    const std::int64_t here = Tell(file_);
    SeekTo(file_, 0, SEEK_END);
    const std::int64_t end = Tell(file_);
    SeekTo(file_, here, SEEK_SET);
    return end;
}

std::int64_t FileStream::Position() const {
    EnsureOpen();
    return Tell(file_);
}

void FileStream::SetPosition(std::int64_t position) {
    // The argument is checked before the open state, so a negative position fails as out of range
    // even on a closed stream.
    if (position < 0) throw ArgumentOutOfRangeException::NonNegative("value");
    EnsureOpen();
    if (SeekTo(file_, position, SEEK_SET) != 0) ThrowFileError(errno, path_);
}

std::size_t FileStream::Read(std::span<std::uint8_t> destination) {
    EnsureOpen();
    if (destination.empty()) return 0;
    const std::size_t got = std::fread(destination.data(), 1, destination.size(), file_);
    // fread returns 0 both at the end and on an error, and only ferror tells them apart. At the
    // end, 0 is returned without throwing.
    if (got == 0 && std::ferror(file_)) ThrowFileError(errno, path_);
    return got;
}

void FileStream::Write(std::span<const std::uint8_t> source) {
    EnsureOpen();
    if (!writable_) throw NotSupportedException("Stream does not support writing.");
    if (source.empty()) return;
    // A short fwrite is treated as a failure.
    if (std::fwrite(source.data(), 1, source.size(), file_) != source.size()) ThrowFileError(errno, path_);
}

void FileStream::Flush() {
    EnsureOpen();
    if (std::fflush(file_) != 0) ThrowFileError(errno, path_);
}

void FileStream::Close() {
    if (file_ == nullptr) return;
    std::FILE* file = file_;
    // The handle is cleared before fclose, so a failing fclose still leaves the stream closed. A
    // second Close then returns at once, and the destructor does not close it again.
    file_ = nullptr;
    if (std::fclose(file) != 0) ThrowFileError(errno, path_);
}

// ---- MemoryStream ---------------------------------------------------------

MemoryStream::MemoryStream(Bytes bytes, bool writable) : bytes_(std::move(bytes)), writable_(writable) {}

// A fixed array is never writable, so Write refuses before bytes_ is touched.
MemoryStream::MemoryStream(ByteArray bytes) : fixed_(std::move(bytes)), isFixed_(true), writable_(false) {}

// Length and Read both go through this one view, so both stores behave alike.
std::span<const std::uint8_t> MemoryStream::Contents() const {
    if (isFixed_) return fixed_;
    return bytes_;
}

const Bytes& MemoryStream::Data() const {
    if (isFixed_) throw UnauthorizedAccessException("MemoryStream's internal buffer cannot be accessed.");
    return bytes_;
}

void MemoryStream::EnsureOpen() const {
    if (!open_) ThrowClosed();
}

std::int64_t MemoryStream::Length() const {
    EnsureOpen();
    return static_cast<std::int64_t>(Contents().size());
}

std::int64_t MemoryStream::Position() const {
    EnsureOpen();
    return position_;
}

void MemoryStream::CheckPosition(std::int64_t position) {
    if (position < 0) throw ArgumentOutOfRangeException::MustBeNonNegative("value", position);
    // 0x7FFFFFFF itself passes; 0x80000000 is refused.
    if (position > 0x7FFFFFFF) {
        // The in-memory stream addresses at most 2^31 - 1 bytes.
        throw ArgumentOutOfRangeException("Stream length must be non-negative and less than 2^31 - 1 - origin.",
                                          "value");
    }
}

// The position is checked first, so a bad one fails as out of range even when the stream is
// closed.
void MemoryStream::SetPosition(std::int64_t position) {
    CheckPosition(position);
    EnsureOpen();
    position_ = position;
}

std::size_t MemoryStream::Read(std::span<std::uint8_t> destination) {
    EnsureOpen();
    const std::span<const std::uint8_t> contents = Contents();
    const auto size = static_cast<std::int64_t>(contents.size());
    // A position at or past the end, which SetPosition allows, reads nothing and leaves the
    // position as it is.
    if (position_ >= size) return 0;
    // At position 8 of 10 bytes with a 4-byte span, 2 bytes are copied.
    const std::size_t count = std::min(destination.size(), static_cast<std::size_t>(size - position_));
    if (count != 0) std::memcpy(destination.data(), contents.data() + position_, count);
    position_ += static_cast<std::int64_t>(count);
    return count;
}

void MemoryStream::Write(std::span<const std::uint8_t> source) {
    EnsureOpen();
    if (!writable_) throw NotSupportedException("Stream does not support writing.");
    if (source.empty()) return;
    // Writing past the end grows the vector, and resize fills any gap with zero bytes. Writing 2
    // bytes at position 10 of a 4-byte stream gives 12 bytes, with bytes 4 to 9 zero.
    const std::size_t end = static_cast<std::size_t>(position_) + source.size();
    if (end > bytes_.size()) bytes_.resize(end);
    std::memcpy(bytes_.data() + position_, source.data(), source.size());
    position_ = static_cast<std::int64_t>(end);
}

}  // namespace Platform
