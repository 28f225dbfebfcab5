/*
 * Queues ad notifications from whichever thread posts them until the owner takes them, and keeps
 * one installed provider per thread, answering for both networks, with an offline one when none is
 * installed.
 */
#include "services/ad_network.h"

namespace crumble {

AdListener AdInbox::Listener(std::function<void()> posted) const {
    std::weak_ptr<State> weak = state_;
    // Holding the state weakly lets a provider keep this listener after the inbox is gone: the
    // lock then fails and the note is dropped.
    return [weak, posted = std::move(posted)](const AdNotification& note) {
        auto state = weak.lock();
        if (!state) return;
        {
            std::lock_guard lock(state->mutex);
            state->notes.push_back(note);
        }
        // Runs after the lock is released, because `posted` may lead to Take, which locks the same
        // mutex.
        if (posted && std::this_thread::get_id() == state->home) posted();
    };
}

std::vector<AdNotification> AdInbox::Take() {
    std::vector<AdNotification> out;
    std::lock_guard lock(state_->mutex);
    out.swap(state_->notes);
    return out;
}

namespace AdNetworks {

namespace {
thread_local std::shared_ptr<AdNetwork> installed;

AdNetwork& Offline() {
    static thread_local OfflineAdNetwork offline;
    return offline;
}
}  // namespace

AdNetwork& A() {
    return installed ? *installed : Offline();
}
AdNetwork& B() {
    return installed ? *installed : Offline();
}
void Install(std::shared_ptr<AdNetwork> provider) {
    installed = std::move(provider);
}

}  // namespace AdNetworks

}  // namespace crumble
