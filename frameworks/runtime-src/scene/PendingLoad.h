#pragma once
// A load asked of the resource manager, kept with the manager that took it.
//
// A manager destroyed since (a restart, or a script's destroyInstance) has
// dropped the load unheard, and its handle means nothing to the next one,
// whose handles count from one again: aborting it there could withdraw
// another caller's load. So the handle counts only while its manager is
// the current one, and an abort goes to that manager alone.
#include <string>

#include "ResourceMgr.h"

namespace cocos2d {

class PendingLoad {
public:
    // The load's handle, 0 when none is pending (or its manager is gone).
    unsigned int handle() const { return loader() ? _handle : 0; }
    bool isPending() const { return handle() != 0; }

    // Asks the current manager (made when needed) with `ask`, which returns
    // the load's handle.
    template <class Ask>
    void start(Ask&& ask) {
        ResourceMgr* mgr = ResourceMgr::getInstance();
        _loaderId = mgr->getInstanceId();
        _handle = ask(mgr);
    }
    // The load completed: its callback is running.
    void clear() { _handle = 0; }
    // Withdraws the load, so its callback never runs. Makes no manager.
    void abort(const std::string& path) {
        if (ResourceMgr* mgr = loader()) mgr->abortAsyncLoad(path, _handle);
        _handle = 0;
    }

private:
    ResourceMgr* loader() const {
        if (_handle == 0) return nullptr;
        ResourceMgr* mgr = ResourceMgr::getInstanceIfCreated();
        return mgr && mgr->getInstanceId() == _loaderId ? mgr : nullptr;
    }

    unsigned int _handle = 0;
    unsigned long long _loaderId = 0;
};

}  // namespace cocos2d
