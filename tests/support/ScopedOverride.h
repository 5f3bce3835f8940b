#pragma once
// Replaces a global (a hook set, a switch, a pointer) for the life of the object and puts the
// value it held back on every exit: the end of a test, a failed assertion, an exception.
//
//   ScopedOverride hooks(g_CollisionHooks, recorder); // replaced until the end of the scope
//   ScopedOverride<CollisionHooks> m_hooks{g_CollisionHooks}; // a fixture member: kept as it is
//                                                             // now, restored after TearDown
#include <utility>

template <typename T> class ScopedOverride
{
public:
    explicit ScopedOverride(T& target) : m_target(target), m_saved(target) {}
    template <typename U> ScopedOverride(T& target, U&& value) : ScopedOverride(target)
    {
        m_target = std::forward<U>(value);
    }
    ~ScopedOverride() { m_target = std::move(m_saved); }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

    // Puts the saved value back now (a fixture whose own clean-up must run with it); the end of
    // the scope puts it back again.
    void Restore() { m_target = m_saved; }

private:
    T& m_target;
    T m_saved;
};

template <typename T, typename U> ScopedOverride(T&, U&&) -> ScopedOverride<T>;
