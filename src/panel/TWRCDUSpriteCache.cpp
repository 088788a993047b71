#include "panel/TWRCDUSpriteCache.h"

namespace {

// A list node and an index node with their allocator headers, roughly: counted so that
// sprites without ink cannot grow the cache without bound either.
constexpr std::size_t bookkeepingBytes = 128;

} // namespace

const TWRCDUSprite *TWRCDUSpriteCache::find(uint64_t key)
{
    const auto found = m_index.find(key);
    if (found == m_index.end())
        return nullptr;
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return &found->second->sprite;
}

const TWRCDUSprite &TWRCDUSpriteCache::insert(uint64_t key, TWRCDUSprite sprite)
{
    if (const auto found = m_index.find(key); found != m_index.end()) {
        m_bytes -= found->second->bytes;
        m_entries.erase(found->second);
        m_index.erase(found);
    }
    const std::size_t bytes = std::size_t(sprite.image.sizeInBytes()) + bookkeepingBytes;
    m_entries.push_front(Entry {key, std::move(sprite), bytes});
    m_index.emplace(key, m_entries.begin());
    m_bytes += bytes;
    while (m_bytes > m_byteLimit && m_entries.size() > 1)
        evictOne();
    return m_entries.front().sprite;
}

void TWRCDUSpriteCache::evictOne()
{
    const Entry &oldest = m_entries.back();
    m_bytes -= oldest.bytes;
    m_index.erase(oldest.key);
    m_entries.pop_back();
}

void TWRCDUSpriteCache::clear()
{
    m_index.clear();
    m_entries.clear();
    m_bytes = 0;
}
