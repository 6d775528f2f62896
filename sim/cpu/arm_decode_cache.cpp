// The pool of decode-cache blocks that cores have handed back.
#include "sim/cpu/arm_decode_cache.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace sim {
namespace {

static_assert(ArmDecodeCache::kEntries == 1u << 12, "For() hashes onto 12 bits");

using Block = std::unique_ptr<ArmDecodeCache::Entry[]>;

// Boards built one after another need one block; a few more cover boards that
// live side by side. Blocks past these are freed.
constexpr std::size_t kPooledBlocks = 4;

// Set when the pool is destroyed (at exit, or when the library holding it is
// unloaded); cores that go after it free their own blocks. Never destroyed
// itself, so it can be read at any time.
std::atomic<bool> g_poolGone{false};

class Pool {
public:
    ~Pool() { g_poolGone.store(true); }  // the blocks go with the vector

    Block Take() {
        std::lock_guard<std::mutex> g(lock_);
        if (blocks_.empty()) return nullptr;
        Block b = std::move(blocks_.back());
        blocks_.pop_back();
        return b;
    }
    void Give(Block b) {
        std::lock_guard<std::mutex> g(lock_);
        if (blocks_.size() < kPooledBlocks) blocks_.push_back(std::move(b));
    }

private:
    std::mutex lock_;
    std::vector<Block> blocks_;
};

// Built with the first core.
Pool& ThePool() {
    static Pool pool;
    return pool;
}

}  // namespace

ArmDecodeCache::ArmDecodeCache() {
    if (!g_poolGone.load()) block_ = ThePool().Take();
    if (!block_) block_ = std::make_unique<Entry[]>(kEntries);
}

ArmDecodeCache::~ArmDecodeCache() {
    if (!g_poolGone.load()) ThePool().Give(std::move(block_));
}

}  // namespace sim
