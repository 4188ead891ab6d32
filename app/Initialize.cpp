/*
 * Owns the start-up items that succeeded and destroys them last added first.
 */
#include "app/Initialize.h"

#include <vector>

namespace qm
{

struct GInitialize::TImpl
{
    std::vector<std::unique_ptr<Item>> items;

    ~TImpl()
    {
        // Undo in reverse order of start-up.
        while (!items.empty())
        {
            // Each pop_back destroys the last kept item, so items are undone strictly in reverse
            // order of adding.
            items.pop_back();
        }
    }
};

GInitialize::GInitialize() : m_impl(std::make_unique<TImpl>()) {}

GInitialize::~GInitialize() = default;

bool GInitialize::Add(Item* item)
{
    if (item == nullptr)
    {
        return false;
    }
    // Owned from here, so a failed item is freed on return.
    std::unique_ptr<Item> owned(item);
    if (!owned->Succeeded())
    {
        return false; // destroyed here; its destructor undoes nothing
    }
    m_impl->items.push_back(std::move(owned));
    return true;
}

std::size_t GInitialize::Count() const
{
    return m_impl->items.size();
}

} // namespace qm
