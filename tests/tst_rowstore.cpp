// The store that result rows come from: room handed out aligned and apart, room given back
// reused, and a block returned once nothing in it is alive.

#include "testenvironment.h"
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

FILESEARCH_TEST_MAIN(TestRowStore)
#include "tst_rowstore.moc"
