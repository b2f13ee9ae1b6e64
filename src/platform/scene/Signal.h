#pragma once
// Signal: the change and click events of widgets (onClick, onValueChanged, ...).
//
// Two kinds of listener: plain callables, copied as they are when the widget is cloned, and a
// member function of a component, which a clone re-targets at the copied component when the
// target lies inside the cloned subtree (the way a template's own bindings must follow it).
// Listeners may connect or disconnect while the signal emits; new ones hear the next emit.

#include "platform/scene/CloneMap.h"
#include "platform/scene/Component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tonvale::scene {

class Component;

template <class... Args> class Signal {
  public:
    using Id = std::uint32_t;

    Signal() = default;
    // A copy has the same listeners (a cloned widget's bindings); it is not emitting.
    Signal(const Signal& o) : nextId_(o.nextId_) { copyFrom(o); }
    Signal& operator=(const Signal& o) {
        if (this != &o) {
            listeners_.clear();
            nextId_ = o.nextId_;
            copyFrom(o);
        }
        return *this;
    }

    // A plain callable; returns an id for disconnect().
    Id connect(std::function<void(Args...)> fn) {
        listeners_.push_back({nextId_, nullptr, {}, std::move(fn), {}});
        return nextId_++;
    }
    // A member function of a component (remapped on clone). fn takes the signal's arguments,
    // or none.
    template <class T, class... FnArgs> Id connect(T* target, void (T::*fn)(FnArgs...)) {
        Component* c = static_cast<Component*>(target);
        Listener l{nextId_, c, c ? c->lifeToken() : std::weak_ptr<void>{}, {}, {}};
        l.member = [fn](Component* c, Args... args) {
            if constexpr (sizeof...(FnArgs) == 0) {
                (static_cast<T*>(c)->*fn)();
            } else {
                (static_cast<T*>(c)->*fn)(args...);
            }
        };
        listeners_.push_back(std::move(l));
        return nextId_++;
    }
    void disconnect(Id id) {
        for (auto& l : listeners_) {
            if (l.id == id) {
                l.id = 0;
                l.fn = nullptr;
                l.member = nullptr;
            }
        }
        if (depth_ == 0)
            compact();
    }
    void clear() {
        for (auto& l : listeners_) {
            l.id = 0;
        }
        if (depth_ == 0)
            listeners_.clear();
    }
    bool empty() const {
        for (auto& l : listeners_) {
            if (l.id != 0)
                return false;
        }
        return true;
    }
    // Calls every listener in the order connected. Listeners added during the call wait for the
    // next emit; listeners removed during the call are skipped.
    void emit(Args... args) {
        std::size_t n = listeners_.size();
        ++depth_;
        try {
            for (std::size_t i = 0; i < n && i < listeners_.size(); ++i) {
                if (listeners_[i].id == 0)
                    continue;
                if (listeners_[i].member) {
                    // a destroyed target hears nothing
                    if (!listeners_[i].target || listeners_[i].alive.expired())
                        continue;
                    auto call = listeners_[i].member; // the vector may grow under us
                    call(listeners_[i].target, args...);
                } else if (listeners_[i].fn) {
                    auto call = listeners_[i].fn;
                    call(args...);
                }
            }
        } catch (...) {
            if (--depth_ == 0)
                compact();
            throw;
        }
        if (--depth_ == 0)
            compact();
    }
    void operator()(Args... args) { emit(args...); }

    // For clone hooks: point member listeners at the copies of their targets.
    void remap(const CloneMap& map) {
        for (auto& l : listeners_) {
            if (l.target && !l.alive.expired()) {
                l.target = map.map(l.target);
                l.alive = l.target->lifeToken();
            }
        }
    }

  private:
    struct Listener {
        Id id;
        Component* target;
        std::weak_ptr<void> alive;
        std::function<void(Args...)> fn;
        std::function<void(Component*, Args...)> member;
    };
    void copyFrom(const Signal& o) {
        for (auto& l : o.listeners_) {
            if (l.id != 0)
                listeners_.push_back(l);
        }
    }
    void compact() {
        std::erase_if(listeners_, [](const Listener& l) { return l.id == 0; });
    }

    std::vector<Listener> listeners_;
    Id nextId_ = 1;
    int depth_ = 0;
};

} // namespace tonvale::scene
