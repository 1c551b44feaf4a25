// The autorelease pool: one reference per entry, released at the end of the frame.
//
// Two vectors swap roles at each drain so that objects pooled while draining (a destructor that
// creates and autoreleases) wait for the next drain, and so that a steady frame reuses capacity
// instead of allocating.
#include <cstdlib>
#include <vector>

#include "vq/base.h"
#include "vq/log.h"

namespace vq::autorelease_pool {

namespace {
struct Pool {
    std::vector<Ref*> pending;
    std::vector<Ref*> draining;
    bool inDrain = false;
};

Pool& pool() {
    // Lives until the process ends: an object autoreleased while static destructors run at exit
    // must still find the pool.
    static Pool* instance = new Pool;
    return *instance;
}
}  // namespace

void add(Ref* object) {
    if (object) pool().pending.push_back(object);
}

void drain() {
    Pool& p = pool();
    if (p.inDrain) {
        // A destructor that drains would release objects the outer loop still walks.
        log("base: autorelease_pool::drain called while draining");
        std::abort();
    }
    p.inDrain = true;
    p.draining.swap(p.pending);
    for (Ref* object : p.draining) object->release();
    p.draining.clear();
    p.inDrain = false;
}

std::size_t size() { return pool().pending.size(); }

}  // namespace vq::autorelease_pool
