// A small cache of the most recently added renderings, oldest first, shared by the backdrop
// (one image per display scale) and the wordmark (one per height and scale).
#pragma once

#include <cstddef>
#include <vector>

namespace velmor::ui
{

// The last entry that matches; else, after dropping the oldest when the cache is full, a new
// entry from make, appended.
template <typename Entry, typename Matches, typename Make>
Entry& findOrAddRecent (std::vector<Entry>& cache, size_t capacity, Matches matches, Make make)
{
    for (auto it = cache.rbegin(); it != cache.rend(); ++it)
        if (matches (*it))
            return *it;

    if (! cache.empty() && cache.size() >= capacity)
        cache.erase (cache.begin());
    cache.push_back (make());
    return cache.back();
}

} // namespace velmor::ui
