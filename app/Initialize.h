#pragma once

#include <cstddef>
#include <memory>

namespace qm
{

/// The ordered list of start-up items. Each item does its work when it is
/// constructed and undoes it when it is destroyed, but only when the work
/// succeeded. The list keeps only items that succeeded and destroys them in
/// reverse order of adding.
class GInitialize
{
public:
    /// One start-up step. Derived classes set m_succeeded in their
    /// constructor and check it in their destructor.
    class Item
    {
    public:
        virtual ~Item() = default;
        bool Succeeded() const { return m_succeeded; }

    protected:
        Item() = default;
        bool m_succeeded = false;
    };

    GInitialize();
    /// Destroys the items from the last added to the first.
    ~GInitialize();
    GInitialize(const GInitialize&) = delete;
    GInitialize& operator=(const GInitialize&) = delete;

    /// Takes ownership of the item. Null gives false. A succeeded item is
    /// kept (true); a failed one is destroyed at once (false).
    bool Add(Item* item);

    /// The number of items kept.
    std::size_t Count() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
