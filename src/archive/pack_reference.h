// One pack data file of a table of contents, opened by the first read that needs it.
#pragma once

#include "platform/stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Sorvane {

// A pack data file stays open once read from, so that the files stored in it
// are read without reopening it. Tables may name thousands of pack files,
// though, so at most MaxOpenPackFiles are open at once in the whole process:
// opening one more closes the one read least recently, and a closed one is
// opened again when it is read next.
inline constexpr std::size_t MaxOpenPackFiles = 256;

class PackReference {
public:
    explicit PackReference(std::string filePath);
    ~PackReference();
    PackReference(PackReference&& other) noexcept;
    PackReference& operator=(PackReference&& other) noexcept;
    PackReference(const PackReference&) = delete;
    PackReference& operator=(const PackReference&) = delete;

    // The table's directory joined with the name the table gives.
    const std::string& FilePath() const { return filePath_; }
    // The open file, or nullptr while it is not open (before the first read
    // that needed it, or after it was closed to make room for another).
    Platform::Stream* Stream() const;

    // The open file, opening it now if needed. A failed open leaves no file,
    // so the next call tries again. The stream stays valid until another
    // pack file is opened or this one is disposed.
    Platform::Stream& OpenStream();

    // Closes the file if it is open.
    void Dispose();

    // How many pack data files are open now, in the whole process.
    static std::size_t OpenCount();

private:
    std::string filePath_;
    // This reference's key among the open files; 0 after a move took it.
    std::uint64_t key_;
};

}  // namespace Sorvane
