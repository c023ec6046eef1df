// bench_floor: the least work any conversion of an archive set must do, to
// time the converter against. It reads every stored byte of every buffer once,
// LZ4-decodes it into its file, and writes one file per mesh holding as many
// bytes as the converter's output for that mesh (from a list of the output
// sizes of a converter run). Nothing is parsed beyond the tables of contents.
#include <lz4.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every table file starts with a header of this many bytes, read whole by ReadBody; the body's
// buffer records must lie inside it, because Range bounds them by header_.
constexpr std::size_t HeaderSize = 4096;
// WriteOutput never hands more than this many bytes (1 MiB) to one Write call.
constexpr std::size_t WriteBlock = 1 << 20;

// Every error path in this file throws; main catches the exception, prints its message and exits
// with 1.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// Copies sizeof(T) bytes in host byte order through memcpy, so a field need not be aligned in the
// block.
template <typename T>
T Load(std::span<const std::uint8_t> bytes, std::size_t at) {
    // The subtraction form cannot overflow the way at + sizeof(T) could. For example, with 16
    // bytes, an int32 at 12 passes (16 - 12 = 4) and one at 13 fails.
    if (at > bytes.size() || bytes.size() - at < sizeof(T)) Fail("table field out of range");
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

// The bytes [offset, offset + length) of a block, both taken as unsigned.
std::span<const std::uint8_t> Range(std::span<const std::uint8_t> block, std::int32_t offset, std::uint64_t length) {
    // Going through uint32 makes a negative offset such as -1 into 4294967295, which then fails
    // the bound check instead of turning negative.
    const auto start = static_cast<std::uint64_t>(static_cast<std::uint32_t>(offset));
    // As in Load, the check subtracts rather than adding start + length, so huge lengths cannot
    // wrap around.
    if (start > block.size() || block.size() - start < length) Fail("table range out of bounds");
    return block.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

// Owns one descriptor and closes it on destruction; copying is deleted so only one object ever
// closes a given descriptor.
class File {
public:
    // The mode 0644 matters only when flags include O_CREAT; a failed open throws with the path
    // and the system error text.
    File(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
        if (fd_ < 0) Fail(path + ": " + std::strerror(errno));
    }
    ~File() {
        if (fd_ >= 0) ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // pread may return fewer bytes than asked, so the loop continues from the bytes already read.
    // It takes an explicit offset and leaves the file position alone, so one File can be read at
    // any offsets in any order. A return of 0 (end of file before the span is full) counts as a
    // failure.
    void ReadAt(std::span<std::uint8_t> destination, std::int64_t offset) const {
        std::size_t done = 0;
        while (done < destination.size()) {
            const ssize_t got = ::pread(fd_, destination.data() + done, destination.size() - done,
                                        static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
            if (got <= 0) Fail("short read");
            done += static_cast<std::size_t>(got);
        }
    }
    // Uses the descriptor's current position, so successive calls append; partial writes are
    // resumed from the first unwritten byte.
    void Write(std::span<const std::uint8_t> source) const {
        while (!source.empty()) {
            const ssize_t put = ::write(fd_, source.data(), source.size());
            if (put <= 0) Fail(std::string("write: ") + std::strerror(errno));
            source = source.subspan(static_cast<std::size_t>(put));
        }
    }

private:
    int fd_;
};

// One 16-byte buffer record: where its bytes sit (offset in pack or table file), how many are
// stored there, and how many they decode to.
struct Buffer {
    std::uint8_t kind;
    std::uint8_t pack;
    std::int64_t offset;
    std::int32_t decompressed;
    std::int32_t stored;
};

// Needs at least 12 bytes for every kind and 16 for kind 0x10, enforced by Load.
Buffer DecodeBuffer(std::span<const std::uint8_t> record) {
    const auto head = Load<std::int64_t>(record, 0);
    // kind and pack are bytes 0 and 1; offset is the first eight bytes read as an int64 and
    // shifted right by 24, dropping the low 24 bits. decompressed is the int32 at byte 8.
    Buffer buffer{record[0], record[1], head >> 24, Load<std::int32_t>(record, 8), 0};
    // Kind 0x00 is copied as is, so its stored size equals its decoded size; kind 0x10 carries its
    // own stored size at byte 12 and is LZ4-decoded by BufferDecoder; any other kind throws.
    if (buffer.kind == 0x00) {
        buffer.stored = buffer.decompressed;
    } else if (buffer.kind == 0x10) {
        buffer.stored = Load<std::int32_t>(record, 12);
    } else {
        Fail("unsupported buffer kind " + std::to_string(buffer.kind));
    }
    // Rejecting negatives here keeps the later casts to size_t and uint64 in range.
    if (buffer.stored < 0 || buffer.decompressed < 0 || buffer.offset < 0) Fail("negative buffer field");
    return buffer;
}

// Reads and decodes every buffer of a list into output, in order.
class BufferDecoder {
public:
    // Fills output[position, position + decompressed) and advances position past it, so decoding a
    // list of buffers in order lays them end to end. The check fails if the buffers add up to more
    // than the output holds.
    void Decode(const File& data, const Buffer& buffer, std::span<std::uint8_t> output, std::size_t& position) {
        if (position > output.size() || output.size() - position < static_cast<std::size_t>(buffer.decompressed)) {
            Fail("buffer runs past its file");
        }
        const std::span<std::uint8_t> destination =
            output.subspan(position, static_cast<std::size_t>(buffer.decompressed));
        position += destination.size();
        if (buffer.kind == 0x00) {
            data.ReadAt(destination, buffer.offset);
            return;
        }
        const auto stored = static_cast<std::size_t>(buffer.stored);
        // scratch_ only grows and is reused for every LZ4 buffer, so reallocation happens only
        // when a larger stored size comes along.
        if (scratch_.size() < stored) scratch_.resize(stored);
        data.ReadAt(std::span(scratch_.data(), stored), buffer.offset);
        // The destination capacity is the buffer's decompressed size, so a block that would decode
        // to more returns a negative result.
        const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(scratch_.data()),
                                            reinterpret_cast<char*>(destination.data()), buffer.stored,
                                            buffer.decompressed);
        if (got < 0) Fail("LZ4 block does not decode");
    }

private:
    std::vector<std::uint8_t> scratch_;
};

// Sums over all tables: stored and decoded are byte counts across every buffer, and written is the
// bytes of all mesh outputs. main prints these three in whole MiB.
struct Totals {
    std::uint64_t files = 0, meshes = 0, stored = 0, decoded = 0, written = 0;
};

// Case-insensitive on the name side only: each name character is lowered before comparing, so
// "a.BINFBX" matches.
bool IsMesh(std::string_view name) {
    constexpr std::string_view extension = ".binfbx";
    if (name.size() < extension.size()) return false;
    return std::equal(extension.begin(), extension.end(), name.end() - extension.size(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// A name of `length` bytes at `offset` of a block, both taken as unsigned.
std::string Name(std::span<const std::uint8_t> block, std::uint64_t offset, std::int32_t length) {
    // Read as unsigned, so a negative length becomes a large count that fails the bound check.
    const auto count = static_cast<std::uint64_t>(static_cast<std::uint32_t>(length));
    if (offset > block.size() || block.size() - offset < count) Fail("name out of bounds");
    const auto bytes = block.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
    return std::string(bytes.begin(), bytes.end());
}

// Widens the bits of an int32 as a uint32, so two such values can be added without overflow or a
// negative result; -1 becomes 4294967295.
std::uint64_t Unsigned(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// Reads tables one after another, keeping its scratch buffers, the set of made directories and the
// running totals across all of them.
class Floor {
public:
    // sizes: each output file's path, relative to the output directory, and its size.
    Floor(std::unordered_map<std::string, std::uint64_t> sizes, std::string output)
        : sizes_(std::move(sizes)), output_(std::move(output)) {}

    // Decodes the table body, cuts its blocks out using header fields, and opens the packs it
    // references. It then resolves every directory to a path and decodes every file's buffers into
    // content_. Mesh files that have a listed size get an output file.
    void Table(const std::string& path) {
        std::vector<std::uint8_t> body = ReadBody(path);
        const std::span<const std::uint8_t> all(body);
        // Block offsets in the header are relative to the decoded body, not to the table file.
        const auto field = [&](std::size_t at) { return Load<std::int32_t>(header_, at); };

        // Directories, files and references are given as entry counts with entry sizes of 28, 32
        // and 16 bytes; strings and buffer lists are given in bytes. Each block must fit in the
        // body or Range throws.
        const auto strings = Range(all, field(40), static_cast<std::uint32_t>(field(44)));
        const auto directories = Range(all, field(24), std::uint64_t{28} * static_cast<std::uint32_t>(field(28)));
        const auto files = Range(all, field(32), std::uint64_t{32} * static_cast<std::uint32_t>(field(36)));
        const auto references = Range(all, field(16), std::uint64_t{16} * static_cast<std::uint32_t>(field(20)));
        const auto bufferLists = Range(all, field(80), static_cast<std::uint32_t>(field(84)));
        // Dividing back gives the entry counts that the field values stated.
        const std::size_t directoryCount = directories.size() / 28;
        const std::size_t fileCount = files.size() / 32;

        const fs::path tablePath(path);
        // Indexed by reference order; each buffer's pack byte chooses one. All stay open until
        // this table is done.
        std::vector<std::unique_ptr<File>> packs;
        for (std::size_t r = 0; r < references.size() / 16; ++r) {
            const auto entry = references.subspan(16 * r, 16);
            // Reference names are addressed from the string block but bounded by the body.
            const std::string name =
                Name(all, Unsigned(field(40)) + Unsigned(Load<std::int32_t>(entry, 0)), Load<std::int32_t>(entry, 4));
            // Pack names are relative to the directory holding the table file.
            packs.push_back(std::make_unique<File>((tablePath.parent_path() / name).string(), O_RDONLY));
        }

        // Where each directory and file ends up: the last range naming it wins.
        std::vector<std::int64_t> parentOf(directoryCount, -1), directoryOf(fileCount, -1);
        // Each directory entry names a range of child directories (bytes 4 and 8: first, count)
        // and a range of files (bytes 12 and 16). Entry 2 with first 5 and count 3 sets entries 5,
        // 6 and 7 to 2. Entries that no range names keep -1.
        for (std::size_t d = 0; d < directoryCount; ++d) {
            const auto entry = directories.subspan(28 * d, 28);
            Assign(parentOf, d, Load<std::int32_t>(entry, 4), Load<std::int32_t>(entry, 8));
            Assign(directoryOf, d, Load<std::int32_t>(entry, 12), Load<std::int32_t>(entry, 16));
        }
        std::vector<std::string> names;
        for (std::size_t d = 0; d < directoryCount; ++d) {
            const auto entry = directories.subspan(28 * d, 28);
            std::string name =
                Name(all, Unsigned(field(40)) + Unsigned(Load<std::int32_t>(entry, 20)), Load<std::int32_t>(entry, 24));
            // Turning '.', '\\' and '/' into '_' keeps each name a single path component;
            // "world.terrain" becomes "world_terrain".
            std::replace_if(name.begin(), name.end(), [](char c) { return c == '.' || c == '\\' || c == '/'; }, '_');
            names.push_back(std::move(name));
        }
        std::vector<std::string> directoryPath(directoryCount);
        // The table file's name without its extension, e.g. "bench_0" for bench_0.rmdtoc, heads
        // every path of this table.
        const std::string top = tablePath.stem().string();
        std::vector<bool> visiting(directoryCount);
        // PathOf caches each result in directoryPath, so each parent chain is walked once.
        for (std::size_t d = 0; d < directoryCount; ++d) PathOf(d, names, parentOf, top, directoryPath, visiting);

        for (std::size_t f = 0; f < fileCount; ++f) {
            const auto entry = files.subspan(32 * f, 32);
            // content_ is resized to each file's stated size and reused from file to file.
            const auto size = Load<std::int32_t>(entry, 20);
            if (size < 0) Fail("negative file size");
            content_.resize(static_cast<std::size_t>(size));
            // The file's buffer records sit in the buffer-list block at the entry's offset (byte
            // 0), over a byte length given at byte 4.
            const auto list = Range(bufferLists, Load<std::int32_t>(entry, 0),
                                    static_cast<std::uint32_t>(Load<std::int32_t>(entry, 4)));
            std::size_t position = 0;
            // Only whole 16-byte records are read; leftover bytes at the end of a list are
            // ignored.
            for (std::size_t at = 0; at + 16 <= list.size(); at += 16) {
                const Buffer buffer = DecodeBuffer(list.subspan(at, 16));
                // pack is unsigned, so only the upper bound needs checking.
                if (buffer.pack >= packs.size()) Fail("pack index out of range");
                decoder_.Decode(*packs[buffer.pack], buffer, content_, position);
                totals_.stored += static_cast<std::uint64_t>(buffer.stored);
                totals_.decoded += static_cast<std::uint64_t>(buffer.decompressed);
            }
            ++totals_.files;

            // Unlike reference and directory names, file names are addressed within the string
            // block itself and bounded by it.
            const std::string name = Name(strings, Unsigned(Load<std::int32_t>(entry, 12)), Load<std::int32_t>(entry, 16));
            // Files with no owning directory, or whose names are not meshes, are still decoded and
            // counted but produce no output.
            if (directoryOf[f] < 0 || !IsMesh(name)) continue;
            // The key "<top>/<directory path>/<name>.cast" must match a line of the size list
            // exactly, or WriteOutput writes nothing.
            WriteOutput(directoryPath[static_cast<std::size_t>(directoryOf[f])] + "/" + name + ".cast");
        }
    }

    const Totals& Result() const { return totals_; }

private:
    // The record list's offset and byte length sit at header bytes 8 and 12 and must fall within
    // the 4096 header bytes. The body size is the sum of every record's decompressed field, and
    // the records are then decoded end to end from the table file itself.
    std::vector<std::uint8_t> ReadBody(const std::string& path) {
        const File table(path, O_RDONLY);
        table.ReadAt(header_, 0);
        const auto recordsAt = static_cast<std::uint32_t>(Load<std::int32_t>(header_, 8));
        const auto recordsSize = static_cast<std::uint32_t>(Load<std::int32_t>(header_, 12));
        const auto records = Range(header_, static_cast<std::int32_t>(recordsAt), recordsSize);
        std::uint64_t total = 0;
        for (std::size_t at = 0; at + 16 <= records.size(); at += 16) {
            // A negative field adds a large value here, but DecodeBuffer rejects it before any
            // decoding starts.
            total += static_cast<std::uint32_t>(Load<std::int32_t>(records, at + 8));
        }
        std::vector<std::uint8_t> body(static_cast<std::size_t>(total));
        std::size_t position = 0;
        for (std::size_t at = 0; at + 16 <= records.size(); at += 16) {
            // Body buffers come from the table file, so their pack byte is not used.
            decoder_.Decode(table, DecodeBuffer(records.subspan(at, 16)), body, position);
        }
        return body;
    }

    // A zero or negative count assigns nothing. first + i is computed in int64 so it cannot
    // overflow, and any index outside owner throws.
    static void Assign(std::vector<std::int64_t>& owner, std::size_t by, std::int32_t first, std::int32_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t at = first + i;
            if (at < 0 || static_cast<std::size_t>(at) >= owner.size()) Fail("range outside its table");
            owner[static_cast<std::size_t>(at)] = static_cast<std::int64_t>(by);
        }
    }

    // The virtual path of directory d: its parents' names down from the table's
    // top directory. `visiting` marks the directories on the way up, to refuse a cycle.
    static const std::string& PathOf(std::size_t d, const std::vector<std::string>& names,
                                     const std::vector<std::int64_t>& parentOf, const std::string& top,
                                     std::vector<std::string>& paths, std::vector<bool>& visiting) {
        // Every finished path contains at least one '/', so an empty string only ever means not
        // yet computed.
        if (!paths[d].empty()) return paths[d];
        // A directory met again before its own path is known is its own ancestor; with a→b→a, the
        // second visit to a throws.
        if (visiting[d]) Fail("directory cycle");
        visiting[d] = true;
        std::string path = parentOf[d] < 0
                               ? top
                               : PathOf(static_cast<std::size_t>(parentOf[d]), names, parentOf, top, paths, visiting);
        path.push_back('/');
        path.append(names[d]);
        paths[d] = std::move(path);
        return paths[d];
    }

    // As many bytes as the converter wrote for this mesh, from the decoded
    // content so that every written page is a real copy.
    void WriteOutput(const std::string& relative) {
        const auto found = sizes_.find(relative);
        if (found == sizes_.end()) return;  // the converter wrote none
        const std::uint64_t size = found->second;
        const std::string target = output_ + "/" + relative;
        const std::string directory = fs::path(target).parent_path().string();
        // made_ holds the directories already created, so create_directories runs once per
        // directory for the whole run.
        if (made_.insert(directory).second) fs::create_directories(directory);

        // O_TRUNC makes a second run overwrite earlier output instead of growing it.
        const File out(target, O_WRONLY | O_CREAT | O_TRUNC);
        std::uint64_t remaining = size;
        // An empty file leaves content_ empty; the 4096 zero bytes keep the modulo below nonzero.
        const std::span<const std::uint8_t> source =
            content_.empty() ? std::span<const std::uint8_t>(zeros_) : std::span<const std::uint8_t>(content_);
        // Cycles through the source until size bytes are out. Each piece is bounded by what
        // remains, by 1 MiB and by the bytes left before the source ends. With 1.5 MiB of content
        // and a size of 2 MiB, the writes are 1 MiB, 0.5 MiB (at then wraps to 0) and 0.5 MiB.
        for (std::size_t at = 0; remaining > 0;) {
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(
                {remaining, WriteBlock, static_cast<std::uint64_t>(source.size() - at)}));
            out.Write(source.subspan(at, piece));
            remaining -= piece;
            at = (at + piece) % source.size();
        }
        // Counts the listed size, which is exactly the number of bytes just written.
        totals_.written += size;
        ++totals_.meshes;
    }

    // Keys are output paths relative to output_, with sizes in bytes.
    std::unordered_map<std::string, std::uint64_t> sizes_;
    std::string output_;
    // Holds the header of the table being read and is overwritten by each table.
    std::uint8_t header_[HeaderSize] = {};
    // The decoded bytes of the current file, reused for every file.
    std::vector<std::uint8_t> content_;
    std::vector<std::uint8_t> zeros_ = std::vector<std::uint8_t>(4096);
    // One decoder, and so one scratch buffer, serves both table bodies and pack buffers.
    BufferDecoder decoder_;
    std::unordered_set<std::string> made_;
    Totals totals_;
};

// Lines of "<relative path>\t<size>", as `find -printf '%P\t%s\n'` writes them.
std::unordered_map<std::string, std::uint64_t> ReadSizes(const std::string& path) {
    std::ifstream list(path);
    if (!list) Fail(path + ": cannot be read");
    std::unordered_map<std::string, std::uint64_t> sizes;
    for (std::string line; std::getline(list, line);) {
        // Splitting at the last tab keeps any earlier tabs as part of the path.
        const std::size_t tab = line.rfind('\t');
        // Lines with no tab are skipped.
        if (tab == std::string::npos) continue;
        // stoull throws on a size that is not a number, which ends the run through main; when a
        // path appears twice, the later size wins.
        sizes[line.substr(0, tab)] = std::stoull(line.substr(tab + 1));
    }
    return sizes;
}

bool IsTable(const fs::path& path) {
    // The extension is lowered first, so ".RMDTOC" is accepted too.
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".rmdtoc";
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly three arguments are required; anything else prints usage and exits with 2.
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_floor <input directory> <output size list> <output directory>\n");
        return 2;
    }
    try {
        std::vector<std::string> tables;
        for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
            if (entry.is_regular_file() && IsTable(entry.path())) tables.push_back(entry.path().string());
        }
        // Sorting fixes the order in which tables are read, whatever order the directory scan
        // returns.
        std::sort(tables.begin(), tables.end());
        Floor floor(ReadSizes(argv[2]), argv[3]);
        for (const std::string& table : tables) floor.Table(table);
        const Totals& totals = floor.Result();
        // Byte totals are shifted right by 20, so the MiB figures are rounded down.
        std::printf("floor: %zu tables, %llu files, %llu MiB stored, %llu MiB decoded, %llu meshes, %llu MiB written\n",
                    tables.size(), static_cast<unsigned long long>(totals.files),
                    static_cast<unsigned long long>(totals.stored >> 20),
                    static_cast<unsigned long long>(totals.decoded >> 20),
                    static_cast<unsigned long long>(totals.meshes),
                    static_cast<unsigned long long>(totals.written >> 20));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_floor: %s\n", error.what());
        return 1;
    }
    return 0;
}
