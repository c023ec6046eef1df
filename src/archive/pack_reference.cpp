// Lazy opening of pack data files, with a bound on how many are open at once.
#include "archive/pack_reference.h"

#include <list>
#include <memory>
#include <unordered_map>
#include <utility>

namespace Sorvane {
namespace {

// The open pack data files of the process, the most recently read first.
class OpenPackFiles {
public:
    Platform::Stream* Find(std::uint64_t key) const {
        const auto found = index_.find(key);
        return found == index_.end() ? nullptr : found->second->stream.get();
    }

    Platform::Stream& Use(std::uint64_t key, const std::string& path) {
        if (const auto found = index_.find(key); found != index_.end()) {
            order_.splice(order_.begin(), order_, found->second);
            return *found->second->stream;
        }
        // Opened before anything is evicted or stored: a failed open changes nothing.
        // Every read is one buffer's whole stored range at its offset.
        std::unique_ptr<Platform::Stream> stream =
            Platform::FileStream::OpenRead(path, Platform::FileStream::Buffering::Unbuffered);
        if (order_.size() >= MaxOpenPackFiles) {
            index_.erase(order_.back().key);
            order_.pop_back();
        }
        order_.push_front({key, std::move(stream)});
        index_[key] = order_.begin();
        return *order_.front().stream;
    }

    void Close(std::uint64_t key) {
        const auto found = index_.find(key);
        if (found == index_.end()) return;
        order_.erase(found->second);
        index_.erase(found);
    }

    std::size_t Count() const { return order_.size(); }

    std::uint64_t NewKey() { return ++lastKey_; }

private:
    struct Entry {
        std::uint64_t key;
        std::unique_ptr<Platform::Stream> stream;
    };
    std::list<Entry> order_;
    std::unordered_map<std::uint64_t, std::list<Entry>::iterator> index_;
    std::uint64_t lastKey_ = 0;
};

// Never destroyed: references held by static objects may outlive any order
// of destruction; the system closes what is still open at exit.
OpenPackFiles& Files() {
    static OpenPackFiles* const files = new OpenPackFiles();
    return *files;
}

}  // namespace

PackReference::PackReference(std::string filePath) : filePath_(std::move(filePath)), key_(Files().NewKey()) {}

PackReference::~PackReference() { Dispose(); }

PackReference::PackReference(PackReference&& other) noexcept
    : filePath_(std::move(other.filePath_)), key_(std::exchange(other.key_, 0)) {}

PackReference& PackReference::operator=(PackReference&& other) noexcept {
    if (this != &other) {
        Dispose();
        filePath_ = std::move(other.filePath_);
        key_ = std::exchange(other.key_, 0);
    }
    return *this;
}

Platform::Stream* PackReference::Stream() const { return key_ == 0 ? nullptr : Files().Find(key_); }

Platform::Stream& PackReference::OpenStream() {
    if (key_ == 0) key_ = Files().NewKey();
    return Files().Use(key_, filePath_);
}

void PackReference::Dispose() {
    if (key_ != 0) Files().Close(key_);
}

std::size_t PackReference::OpenCount() { return Files().Count(); }

}  // namespace Sorvane
