#ifndef KT_GROWABLE_STACK_H
#define KT_GROWABLE_STACK_H

#include "ktSettings.h"

#include <cstring>

/// A stack with N elements of inline storage that doubles onto the heap when full. The tree's
/// traversals keep one on the call stack, so a typical query touches no heap at all. T must be
/// trivially copyable.
template <typename T, int N> class ktGrowableStack
{
public:
    ktGrowableStack()
    {
        m_stack = m_array;
        m_count = 0;
        m_capacity = N;
    }

    ~ktGrowableStack()
    {
        if (m_stack != m_array)
        {
            ktFree(m_stack);
            m_stack = nullptr;
        }
    }

    ktGrowableStack(const ktGrowableStack&) = delete;
    ktGrowableStack& operator=(const ktGrowableStack&) = delete;

    /// Pushes a copy; when full, doubles the capacity on the heap (T must be trivially copyable).
    void Push(const T& element)
    {
        if (m_count == m_capacity)
        {
            T* old = m_stack;
            m_capacity *= 2;
            m_stack = static_cast<T*>(ktAlloc(m_capacity * static_cast<int>(sizeof(T))));
            memcpy(m_stack, old, m_count * sizeof(T));
            if (old != m_array)
            {
                ktFree(old);
            }
        }

        m_stack[m_count] = element;
        ++m_count;
    }

    /// The stack must not be empty.
    T Pop()
    {
        ktAssert(m_count > 0, "Pop is not called on an empty stack");
        --m_count;
        return m_stack[m_count];
    }

    /// Number of elements on the stack.
    int GetCount() const { return m_count; }

    /// Current capacity: N until the first spill onto the heap.
    int GetCapacity() const { return m_capacity; }

private:
    T* m_stack;
    T m_array[N];
    int m_count;
    int m_capacity;
};

#endif
