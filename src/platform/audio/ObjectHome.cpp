#include "platform/audio/ObjectHome.h"

namespace tonvale::audio {

namespace {
thread_local const void* enteredHome = nullptr;
}

ObjectHome::ObjectHome() : state_(std::make_shared<State>()) {}

ObjectHome::~ObjectHome() {
    // From here on a drop destroys at once, wherever it happens; what came back already, or
    // comes back while this closes, is destroyed by whoever sees it last (giveBack).
    state_->closed.store(true);
    destroyAll(*state_);
}

ObjectHome::Scope::Scope(ObjectHome& home) : previous_(enteredHome) {
    enteredHome = &home;
}

ObjectHome::Scope::~Scope() {
    enteredHome = previous_;
}

const void* ObjectHome::entered() {
    return enteredHome;
}

void ObjectHome::giveBack(const std::shared_ptr<State>& state, Node* node) {
    state->returns.fetch_add(1);
    node->next = state->returned.load(std::memory_order_relaxed);
    while (!state->returned.compare_exchange_weak(node->next, node, std::memory_order_release,
                                                  std::memory_order_relaxed)) {
    }
    // Closed while this was linked in: nobody else will look at the list again.
    if (state->closed.load()) {
        destroyAll(*state);
        return;
    }
    state->bell.fetch_add(1, std::memory_order_release);
    state->bell.notify_all();
}

void ObjectHome::destroyAll(State& state) {
    // Taking the whole list at once leaves no node for a concurrent push to race on.
    Node* node = state.returned.exchange(nullptr, std::memory_order_acquire);
    std::uint64_t count = 0;
    while (node) {
        Node* next = node->next;
        node->destroy(node->object);
        delete node;
        node = next;
        ++count;
    }
    if (count) {
        state.destroyed.fetch_add(count);
        state.destroyed.notify_all();
    }
}

void ObjectHome::destroyReturned() {
    destroyAll(*state_);
}

std::uint32_t ObjectHome::bell() const {
    return state_->bell.load(std::memory_order_acquire);
}

void ObjectHome::ring() {
    state_->bell.fetch_add(1, std::memory_order_release);
    state_->bell.notify_all();
}

void ObjectHome::waitPast(std::uint32_t seen) const {
    state_->bell.wait(seen, std::memory_order_acquire);
}

void ObjectHome::awaitDestroyed() const {
    const std::uint64_t target = state_->returns.load();
    for (std::uint64_t d = state_->destroyed.load(); d < target; d = state_->destroyed.load())
        state_->destroyed.wait(d);
}

} // namespace tonvale::audio
