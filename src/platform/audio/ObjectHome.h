#pragma once
// ObjectHome: brings objects made on one thread back to that thread to be destroyed.
//
// glibc gives a thread that allocates beside the main thread an arena of its own, and freeing a
// block of that arena takes its lock, which the owner holds through its own frees and while it
// gives memory back to the system (madvise). The sample loader's worker makes every sample; the
// main thread drops them when an instrument is replaced, and a frame then waited milliseconds
// for the worker's lock. Objects made with make() on a thread that has entered a home carry a
// deleter that, on any other thread, only links them into the home's list: no lock, no
// allocation, no free. The home thread destroys what came back between its jobs.
//
// What the other thread still frees is the shared_ptr's control block: a few dozen bytes, which
// glibc keeps in the freeing thread's cache or the arena's fast bins, neither of which locks.
// Once the home is gone (its thread joined), objects are destroyed where they are dropped.

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace tonvale::audio {

class ObjectHome {
  public:
    ObjectHome();
    ~ObjectHome(); // destroys what came back and has not been destroyed yet
    ObjectHome(const ObjectHome&) = delete;
    ObjectHome& operator=(const ObjectHome&) = delete;

    // While it lives, the thread that made it is the home's thread: make() on it hands out
    // objects that come back to this home.
    class Scope {
      public:
        explicit Scope(ObjectHome& home);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        const void* previous_;
    };

    // A shared T that comes back to the home entered on this thread, if any, when its last
    // owner on another thread drops it; an ordinary shared T on a thread without a home.
    template <class T, class... Args> static std::shared_ptr<T> make(Args&&... args);

    // Home thread: destroys everything that came back so far.
    void destroyReturned();

    // A count that every return and every ring() raises: the home thread reads it, looks for
    // work, and sleeps in waitPast() until it has changed.
    std::uint32_t bell() const;
    void ring();
    void waitPast(std::uint32_t seen) const;

    // Any thread: waits until what came back before the call has been destroyed.
    void awaitDestroyed() const;

  private:
    struct Node {
        Node* next = nullptr;
        void* object = nullptr;
        void (*destroy)(void*) = nullptr;
    };
    struct State {
        std::atomic<Node*> returned{nullptr};
        std::atomic<bool> closed{false};
        std::atomic<std::uint32_t> bell{0};
        std::atomic<std::uint64_t> returns{0};
        std::atomic<std::uint64_t> destroyed{0};
    };
    template <class T> struct Deleter {
        std::shared_ptr<State> state;
        Node* node; // made on the home thread beside the object, so a return allocates nothing
        void operator()(T* object) const;
    };

    static const void* entered();
    static void giveBack(const std::shared_ptr<State>& state, Node* node);
    static void destroyAll(State& state);

    std::shared_ptr<State> state_;
};

template <class T, class... Args> std::shared_ptr<T> ObjectHome::make(Args&&... args) {
    const auto* home = static_cast<const ObjectHome*>(entered());
    if (!home)
        return std::make_shared<T>(std::forward<Args>(args)...);
    Node* node = new Node;
    node->destroy = [](void* object) { delete static_cast<T*>(object); };
    T* object = nullptr;
    try {
        object = new T(std::forward<Args>(args)...);
    } catch (...) {
        delete node;
        throw;
    }
    // Should the control block fail to allocate, the deleter destroys both at once.
    return std::shared_ptr<T>(object, Deleter<T>{home->state_, node});
}

template <class T> void ObjectHome::Deleter<T>::operator()(T* object) const {
    const auto* home = static_cast<const ObjectHome*>(entered());
    if ((home && home->state_ == state) || state->closed.load()) {
        delete object;
        delete node;
        return;
    }
    node->object = const_cast<void*>(static_cast<const void*>(object));
    giveBack(state, node);
}

} // namespace tonvale::audio
