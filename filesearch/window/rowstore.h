#ifndef ROWSTORE_H
#define ROWSTORE_H

#include <cstddef>
#include <vector>

// Memory for objects of one size, kept in large blocks of their own and handed out one after
// the other. A long list of result rows made from the general heap lies in memory interleaved
// with each row's other blocks (its texts, Qt's private parts), so that a pass over the rows
// (a sort comparing them, the view's relayout, emptying the list) reads several times as much
// memory as the rows hold. A block goes back to the heap once the last object in it is freed.
// Used from one thread only, like the rows.
class RowStore
{
public:
    // Each object starts at a multiple of `alignment` (a power of two, at least a pointer's).
    RowStore(std::size_t objectSize, std::size_t alignment, int objectsPerBlock);
    ~RowStore();
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    // Room for one object; never null (it throws std::bad_alloc as new does).
    void *take();
    // Gives back what take() handed out.
    void give(void *object);
    int blockCount() const { return int(m_blocks.size()); }

private:
    struct Block
    {
        // What the heap gave, and where the first object starts in it.
        void *memory;
        char *begin;
        // Objects handed out from the start of the block so far, and those not given back yet.
        int made;
        int live;
        // Room given back, each holding a pointer to the next.
        void *free;
    };
    Block *blockOf(const void *object);
    void release(Block *block);

    std::size_t m_alignment;
    std::size_t m_size;
    int m_perBlock;
    // In the order of their addresses.
    std::vector<Block *> m_blocks;
    // The block that take() serves from.
    Block *m_current = nullptr;
};

#endif
