#include "filearena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>

namespace {
constexpr std::size_t ALIGNMENT = 8;

std::size_t aligned(std::size_t size)
{
    return (size + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
}
} // namespace

FileArena::FileArena(std::size_t blockSize)
    : m_blockSize(aligned(std::max(blockSize, ALIGNMENT)))
{
}

FileArena::~FileArena()
{
    // Records still alive now are leaked with their blocks, as the heap would leak them.
    for (const Block &block : m_blocks) {
        if (block.live == 0)
            std::free(block.begin);
    }
}

char *FileArena::take(std::size_t size)
{
    size = aligned(std::max(size, std::size_t(1)));
    if (size > m_blockSize) {
        // Given its own block, which goes with it; the current block stays for the next ones.
        addBlock(size);
        Block &own = m_blocks[m_added];
        own.used = size;
        own.live = 1;
        return own.begin;
    }
    if (m_current == NONE || m_blocks[m_current].size - m_blocks[m_current].used < size) {
        addBlock(m_blockSize);
        m_current = m_added;
    }
    Block &block = m_blocks[m_current];
    char *record = block.begin + block.used;
    block.used += size;
    ++block.live;
    return record;
}

void FileArena::give(const char *record)
{
    if (!record)
        return;
    const std::size_t index = blockOf(record);
    // Not from this arena: the heap would fail as loudly.
    if (index == NONE)
        std::abort();
    Block &block = m_blocks[index];
    if (--block.live > 0)
        return;
    if (index == m_current)
        block.used = 0;
    else
        release(index);
}

void FileArena::addBlock(std::size_t size)
{
    auto *begin = static_cast<char *>(std::malloc(size));
    if (!begin)
        throw std::bad_alloc();
    const auto at = std::upper_bound(m_blocks.begin(), m_blocks.end(), begin, [](const char *a, const Block &block) {
        return std::less<const char *>()(a, block.begin);
    });
    m_added = std::size_t(at - m_blocks.begin());
    m_blocks.insert(at, Block{begin, size, 0, 0});
    if (m_current != NONE && m_current >= m_added)
        ++m_current;
}

std::size_t FileArena::blockOf(const char *record) const
{
    if (m_blocks.empty())
        return NONE;
    // A search without branches on the addresses: records given back in a random order made
    // every step of a branching one a misprediction.
    const auto address = reinterpret_cast<std::uintptr_t>(record);
    const Block *base = m_blocks.data();
    for (std::size_t n = m_blocks.size(); n > 1;) {
        const std::size_t half = n / 2;
        base = address < reinterpret_cast<std::uintptr_t>(base[half].begin) ? base : base + half;
        n -= half;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(base->begin);
    return address >= begin && address - begin < base->used ? std::size_t(base - m_blocks.data()) : NONE;
}

void FileArena::release(std::size_t index)
{
    std::free(m_blocks[index].begin);
    m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(index));
    if (m_current != NONE && m_current > index)
        --m_current;
}
