// The stores that result rows and their files' records come from: room handed out aligned and
// apart, room given back reused, and a block returned once nothing in it is alive.

#include "testenvironment.h"
#include "filearena.h"
#include "rowstore.h"

#include <QtTest>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

class TestRowStore : public QObject
{
    Q_OBJECT

private slots:
    void handsOutAlignedRoomAndReturnsEmptyBlocks();
    void arenaHandsOutRecordsAndReturnsEmptyBlocks();
};

void TestRowStore::handsOutAlignedRoomAndReturnsEmptyBlocks()
{
    constexpr int PER_BLOCK = 8;
    constexpr std::size_t SIZE = 100;
    RowStore store(SIZE, 64, PER_BLOCK);
    std::vector<void *> taken;
    for (int i = 0; i < 4 * PER_BLOCK; ++i) {
        void *object = store.take();
        QCOMPARE(reinterpret_cast<std::uintptr_t>(object) % 64, std::uintptr_t(0));
        // Filled whole: no two objects share a byte, or a write here shows in another.
        std::memset(object, i, SIZE);
        taken.push_back(object);
    }
    QCOMPARE(store.blockCount(), 4);
    for (size_t i = 0; i < taken.size(); ++i) {
        const auto *bytes = static_cast<const unsigned char *>(taken[i]);
        QVERIFY(bytes[0] == uchar(i) && bytes[SIZE - 1] == uchar(i));
    }

    // With every block full, room given back is taken again before a new block is made.
    void *given = taken[3];
    store.give(given);
    void *again = store.take();
    QCOMPARE(again, given);
    QCOMPARE(store.blockCount(), 4);

    // A block whose objects are all given back goes, whatever the order.
    for (int i = PER_BLOCK - 1; i >= 0; --i)
        store.give(taken[size_t(i)]);
    QCOMPARE(store.blockCount(), 3);
    for (size_t i = PER_BLOCK; i < taken.size(); i += 2)
        store.give(taken[i]);
    for (size_t i = PER_BLOCK + 1; i < taken.size(); i += 2)
        store.give(taken[i]);
    QCOMPARE(store.blockCount(), 0);

    // An empty store starts a block again.
    void *fresh = store.take();
    QVERIFY(fresh);
    QCOMPARE(store.blockCount(), 1);
    store.give(fresh);
    QCOMPARE(store.blockCount(), 0);
}

void TestRowStore::arenaHandsOutRecordsAndReturnsEmptyBlocks()
{
    constexpr std::size_t BLOCK = 256;
    FileArena arena(BLOCK);
    // Sizes that are no multiple of the alignment, so that each record's room is rounded up.
    struct Record
    {
        char *at;
        std::size_t size;
    };
    std::vector<Record> records;
    for (int i = 0; i < 24; ++i) {
        const std::size_t size = 1 + std::size_t(i * 13 % 61);
        char *at = arena.take(size);
        QCOMPARE(reinterpret_cast<std::uintptr_t>(at) % 8, std::uintptr_t(0));
        std::memset(at, i, size);
        records.push_back({at, size});
    }
    const int blocks = arena.blockCount();
    QVERIFY(blocks >= 3);
    for (size_t i = 0; i < records.size(); ++i) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(records[i].at);
        QVERIFY(bytes[0] == uchar(i) && bytes[records[i].size - 1] == uchar(i));
    }

    // A record larger than a block gets one of its own, which goes with it; the block being
    // filled stays.
    char *large = arena.take(3 * BLOCK + 1);
    std::memset(large, 0xee, 3 * BLOCK + 1);
    QCOMPARE(arena.blockCount(), blocks + 1);
    char *next = arena.take(8);
    QCOMPARE(arena.blockCount(), blocks + 1);
    arena.give(large);
    QCOMPARE(arena.blockCount(), blocks);

    // The first block goes once its last record does, in whatever order they go.
    const auto start = reinterpret_cast<std::uintptr_t>(records[0].at);
    const auto inFirstBlock = [start](const Record &record) {
        const auto at = reinterpret_cast<std::uintptr_t>(record.at);
        return at >= start && at - start < BLOCK;
    };
    std::vector<Record> first, rest;
    for (const Record &record : records)
        (inFirstBlock(record) ? first : rest).push_back(record);
    QVERIFY(first.size() > 1);
    for (auto it = first.rbegin(); it != first.rend(); ++it) {
        QCOMPARE(arena.blockCount(), blocks);
        arena.give(it->at);
    }
    QCOMPARE(arena.blockCount(), blocks - 1);

    // Once all are given back, only the block being filled is left, and it is filled again
    // from its start.
    for (const Record &record : rest)
        arena.give(record.at);
    arena.give(next);
    QCOMPARE(arena.blockCount(), 1);
    char *again = arena.take(8);
    QCOMPARE(arena.blockCount(), 1);
    arena.give(again);
    QCOMPARE(static_cast<void *>(arena.take(8)), static_cast<void *>(again));
    arena.give(again);
}

FILESEARCH_TEST_MAIN(TestRowStore)
#include "tst_rowstore.moc"
