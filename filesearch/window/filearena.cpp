#include "filearena.h"

#include "blocksbyaddress.h"

#include <algorithm>
#include <cstdlib>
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
    for (Block *block : m_blocks) {
        if (block->live == 0) {
            std::free(block->begin);
            delete block;
        }
    }
}

char *FileArena::take(std::size_t size)
{
    size = aligned(std::max(size, std::size_t(1)));
    if (size > m_blockSize) {
        // Given its own block, which goes with it; the current block stays for the next ones.
        Block *own = newBlock(size);
        own->used = size;
        own->live = 1;
        return own->begin;
    }
    if (!m_current || m_current->size - m_current->used < size)
        m_current = newBlock(m_blockSize);
    char *record = m_current->begin + m_current->used;
    m_current->used += size;
    ++m_current->live;
    return record;
}

void FileArena::give(const char *record)
{
    if (!record)
        return;
    Block *block = blockOf(record);
    // Not from this arena: the heap would fail as loudly.
    if (!block)
        std::abort();
    if (--block->live > 0)
        return;
    if (block == m_current)
        block->used = 0;
    else
        release(block);
}

FileArena::Block *FileArena::newBlock(std::size_t size)
{
    auto *begin = static_cast<char *>(std::malloc(size));
    if (!begin)
        throw std::bad_alloc();
    auto *block = new Block{begin, size, 0, 0};
    BlocksByAddress::insert(m_blocks, block);
    return block;
}

FileArena::Block *FileArena::blockOf(const char *record)
{
    Block *block = BlocksByAddress::atOrBefore(m_blocks, record);
    if (!block || std::size_t(record - block->begin) >= block->used)
        return nullptr;
    return block;
}

void FileArena::release(Block *block)
{
    m_blocks.erase(std::find(m_blocks.begin(), m_blocks.end(), block));
    std::free(block->begin);
    delete block;
}
