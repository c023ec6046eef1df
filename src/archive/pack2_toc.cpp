// The mounted table's lists.
#include "archive/pack2_toc.h"

#include "archive/pack2_file.h"

#include <utility>

namespace Sorvane {

Pack2Toc::Pack2Toc(std::string filePath) : filePath_(std::move(filePath)) {}

// Files are destroyed before the directories that may still list them.
Pack2Toc::~Pack2Toc() {
    files_.clear();
    directories_.clear();
}

}  // namespace Sorvane
