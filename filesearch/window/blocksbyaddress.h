#ifndef BLOCKSBYADDRESS_H
#define BLOCKSBYADDRESS_H

#include <algorithm>
#include <functional>
#include <vector>

// Blocks of memory kept in the order of their addresses, for the stores that hand out room in
// them: where a new block goes, and the one block that an address can lie in. A block is any
// type with a `begin` pointer to its first byte.
namespace BlocksByAddress {

template<typename Block>
void insert(std::vector<Block *> &blocks, Block *block)
{
    blocks.insert(std::upper_bound(blocks.begin(), blocks.end(), block,
                                   [](const Block *a, const Block *b) {
                                       return std::less<const char *>()(a->begin, b->begin);
                                   }),
                  block);
}

// The last block that starts at or before `address`; null when none does.
template<typename Block>
Block *atOrBefore(const std::vector<Block *> &blocks, const char *address)
{
    const auto after = std::upper_bound(blocks.begin(), blocks.end(), address,
                                        [](const char *a, const Block *block) {
                                            return std::less<const char *>()(a, block->begin);
                                        });
    return after == blocks.begin() ? nullptr : *(after - 1);
}

} // namespace BlocksByAddress

#endif
