#ifndef FILEARENA_H
#define FILEARENA_H

#include <cstddef>
#include <vector>

// Memory for what the rows of a long list keep of their files (texts, path, identities): each
// record laid right after the one before in large blocks of its own, and given back by the
// block. A record from the general heap lies among the heap's other small blocks, and freeing
// a long list's records one by one, after sorts have moved them between rows, made the heap
// merge a million small blocks at random places. Here a block goes back to the heap as one
// once the last record in it is given back; room given back in a block that still holds live
// records is not reused (a list's rows are made at its end and mostly freed together). Used
// from one thread only, like the rows.
class FileArena
{
public:
    explicit FileArena(std::size_t blockSize);
    ~FileArena();
    FileArena(const FileArena &) = delete;
    FileArena &operator=(const FileArena &) = delete;

    // Room for `size` bytes, at a multiple of 8; never null (it throws std::bad_alloc as new
    // does). A record larger than a block gets a block of its own.
    char *take(std::size_t size);
    // Gives back what take() handed out.
    void give(const char *record);
    int blockCount() const { return int(m_blocks.size()); }

private:
    struct Block
    {
        char *begin;
        std::size_t size;
        // Bytes handed out from the start so far, and records not given back yet.
        std::size_t used;
        int live;
    };
    // The block a record lies in: an index into m_blocks.
    std::size_t blockOf(const char *record) const;
    void addBlock(std::size_t size);
    void release(std::size_t block);

    std::size_t m_blockSize;
    // In the order of their addresses, in one array: every record given back looks its block
    // up, and the blocks' bookkeeping, each allocated beside its block, lay 64 KB apart, where
    // the processor's caches keep only a few such lines at once.
    std::vector<Block> m_blocks;
    // The block that take() serves from, and the one addBlock() made last.
    std::size_t m_current = NONE;
    std::size_t m_added = NONE;
    static constexpr std::size_t NONE = std::size_t(-1);
};

#endif
