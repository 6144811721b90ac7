/*
 * Hands out fixed-size slots from malloc'ed blocks. take() serves from one current block, reusing
 * slots given back before untouched ones, and turns to another block only when that one is full.
 * give() finds the owning block by address, chains the slot into that block's free list and frees
 * the block once nothing in it is live. Under AddressSanitizer a slot stays poisoned while it is
 * not handed out.
 */
#include "rowstore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ROWSTORE_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define ROWSTORE_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define ROWSTORE_POISON(address, size) ((void)(address), (void)(size))
#define ROWSTORE_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

// The size is rounded up to the alignment so that slots can follow each other directly: 20 bytes
// at alignment 8 take (20 + 7) / 8 * 8 = 24.
RowStore::RowStore(std::size_t objectSize, std::size_t alignment, int objectsPerBlock)
    : m_alignment(std::max(alignment, alignof(void *)))
    // Room given back holds a pointer.
    , m_size((std::max(objectSize, sizeof(void *)) + m_alignment - 1) / m_alignment * m_alignment)
    , m_perBlock(std::max(objectsPerBlock, 1))
{
}

RowStore::~RowStore()
{
    // Objects still alive now are leaked with their blocks, as the heap would leak them.
    for (Block *block : m_blocks) {
        if (block->live == 0) {
            std::free(block->memory);
            delete block;
        }
    }
}

void *RowStore::take()
{
    // made never goes down, so a slot given back is found only through free.
    if (!m_current || (!m_current->free && m_current->made == m_perBlock)) {
        // The current block is full: any other with room given back, else a new one.
        const auto roomy = std::find_if(m_blocks.begin(), m_blocks.end(), [](const Block *block) {
            return block->free != nullptr;
        });
        if (roomy != m_blocks.end()) {
            m_current = *roomy;
        } else {
            // The extra m_alignment bytes leave room to move begin up to a multiple of the
            // alignment; std::free() still needs the unmoved pointer, so the block keeps both.
            void *memory = std::malloc(m_size * std::size_t(m_perBlock) + m_alignment);
            if (!memory)
                throw std::bad_alloc();
            const auto address = reinterpret_cast<std::uintptr_t>(memory);
            auto *begin = reinterpret_cast<char *>((address + m_alignment - 1) / m_alignment * m_alignment);
            ROWSTORE_POISON(begin, m_size * std::size_t(m_perBlock));
            auto *block = new Block{memory, begin, 0, 0, nullptr};
            // Inserted at its sorted place because blockOf() searches by bisection.
            m_blocks.insert(std::upper_bound(m_blocks.begin(), m_blocks.end(), block,
                                             [](const Block *a, const Block *b) {
                                                 return std::less<const char *>()(a->begin, b->begin);
                                             }),
                            block);
            m_current = block;
        }
    }
    Block *block = m_current;
    void *object;
    if (block->free) {
        object = block->free;
        // Unpoisoned first, as the next line reads the link stored in the slot.
        ROWSTORE_UNPOISON(object, m_size);
        block->free = *static_cast<void **>(object);
    } else {
        object = block->begin + m_size * std::size_t(block->made++);
        ROWSTORE_UNPOISON(object, m_size);
    }
    ++block->live;
    return object;
}

void RowStore::give(void *object)
{
    if (!object)
        return;
    Block *block = blockOf(object);
    // Not from this store: the heap would fail as loudly.
    if (!block)
        std::abort();
    *static_cast<void **>(object) = block->free;
    block->free = object;
    // Poisoned only after the link has been written into the slot.
    ROWSTORE_POISON(object, m_size);
    if (--block->live == 0)
        release(block);
}

RowStore::Block *RowStore::blockOf(const void *object)
{
    const auto *address = static_cast<const char *>(object);
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), address,
                                        [](const char *a, const Block *block) {
                                            return std::less<const char *>()(a, block->begin);
                                        });
    // The search gives the first block beginning beyond the address, so only the one before it can
    // hold the object.
    if (after == m_blocks.begin())
        return nullptr;
    Block *block = *(after - 1);
    const std::size_t offset = std::size_t(address - block->begin);
    // With 24-byte slots, 100 to a block, offset 48 is slot 2, while 50 (inside a slot) and 2400
    // (past the end) are refused.
    if (offset >= m_size * std::size_t(m_perBlock) || offset % m_size != 0)
        return nullptr;
    return block;
}

void RowStore::release(Block *block)
{
    // Otherwise take() would go on serving from freed memory.
    if (block == m_current)
        m_current = nullptr;
    m_blocks.erase(std::find(m_blocks.begin(), m_blocks.end(), block));
    ROWSTORE_UNPOISON(block->begin, m_size * std::size_t(m_perBlock));
    std::free(block->memory);
    delete block;
}
