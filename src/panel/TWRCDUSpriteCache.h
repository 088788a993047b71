#pragma once

#include <QImage>
#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

// A glyph ready to copy: its image and where the image's corner lies from the pen position.
// A glyph without ink has a null image.
struct TWRCDUSprite {
    QImage image;
    QPointF offset;
};

// Sprites by key, bounded by the bytes they hold: a writer may ask for every character in every
// size and colour, and a glyph at the largest size takes tens of kilobytes. Past the bound the
// least recently used sprites go first.
class TWRCDUSpriteCache {
public:
    // Many times what a screen's few sizes and colours need.
    static constexpr std::size_t defaultByteLimit = 16 * 1024 * 1024;

    explicit TWRCDUSpriteCache(std::size_t byteLimit = defaultByteLimit)
        : m_byteLimit(byteLimit)
    {
    }

    // The sprite kept under the key, now the most recently used; null when there is none.
    const TWRCDUSprite *find(uint64_t key);
    // Keeps the sprite as the most recently used and evicts the least recently used ones until
    // the bound holds again; the sprite just kept stays even when it alone is larger.
    const TWRCDUSprite &insert(uint64_t key, TWRCDUSprite sprite);
    void clear();

    // What the kept sprites hold, their images and the cache's own bookkeeping.
    std::size_t bytes() const { return m_bytes; }
    std::size_t byteLimit() const { return m_byteLimit; }

private:
    struct Entry {
        uint64_t key;
        TWRCDUSprite sprite;
        std::size_t bytes;
    };
    using Entries = std::list<Entry>;

    void evictOne();

    Entries m_entries; // most recently used first
    std::unordered_map<uint64_t, Entries::iterator> m_index;
    std::size_t m_bytes = 0;
    std::size_t m_byteLimit;
};
