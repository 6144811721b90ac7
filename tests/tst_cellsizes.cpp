// Remembered cell sizes: found for the cell they were stored for, in the table of the first
// rows and beyond it, and never for another cell that takes its place.

#include "testenvironment.h"
#include "cellsizes.h"

#include <QTreeWidget>
#include <QtTest>

class TestCellSizes : public QObject
{
    Q_OBJECT

private slots:
    void sizesBelongToTheirCell_data();
    void sizesBelongToTheirCell();
};

void TestCellSizes::sizesBelongToTheirCell_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("optionSet");
    QTest::newRow("first cell") << 0 << 0 << 0;
    QTest::newRow("last of the table") << 2047 << 7 << 3;
    QTest::newRow("row below the table") << 2048 << 0 << 0;
    QTest::newRow("column beside the table") << 5 << 8 << 0;
    QTest::newRow("option set beyond the table") << 5 << 0 << 4;
}

void TestCellSizes::sizesBelongToTheirCell()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, optionSet);
    // Two lists with cells in the same places: a row freed and another made in its place looks
    // like this to a view.
    QTreeWidget lists[2];
    for (QTreeWidget &list : lists) {
        list.setColumnCount(column + 1);
        QList<QTreeWidgetItem *> rows;
        for (int i = 0; i <= row; ++i)
            rows.append(new QTreeWidgetItem);
        list.addTopLevelItems(rows);
    }
    const QModelIndex cell = lists[0].model()->index(row, column);
    const QModelIndex other = lists[1].model()->index(row, column);
    const QModelIndex neighbour = lists[0].model()->index(row, 0);
    QVERIFY(cell.isValid() && other.isValid());

    CellSizes sizes;
    QVERIFY(!sizes.find(cell, optionSet).isValid());
    sizes.insert(cell, optionSet, QSize(30, 12));
    QCOMPARE(sizes.find(cell, optionSet), QSize(30, 12));
    QVERIFY(!sizes.find(cell, optionSet + 1).isValid());
    QVERIFY(!sizes.find(other, optionSet).isValid());
    if (neighbour != cell)
        QVERIFY(!sizes.find(neighbour, optionSet).isValid());

    // The other cell stored in the same place takes it; the first is then measured anew.
    sizes.insert(other, optionSet, QSize(40, 12));
    QCOMPARE(sizes.find(other, optionSet), QSize(40, 12));
    sizes.insert(cell, optionSet, QSize(31, 12));
    QCOMPARE(sizes.find(cell, optionSet), QSize(31, 12));
    if (neighbour != cell) {
        sizes.insert(neighbour, optionSet, QSize(5, 12));
        QCOMPARE(sizes.find(cell, optionSet), QSize(31, 12));
    }

    sizes.remove(cell, optionSet);
    QVERIFY(!sizes.find(cell, optionSet).isValid());
    sizes.insert(cell, optionSet, QSize(32, 12));
    sizes.clear();
    QVERIFY(!sizes.find(cell, optionSet).isValid());
    QVERIFY(!sizes.find(neighbour, optionSet).isValid());
}

FILESEARCH_TEST_MAIN(TestCellSizes)
#include "tst_cellsizes.moc"
