// The size hint cache answers as the plain delegate does, whether a cell is asked through the
// view, again from memory, or with the options of the view's last call.

#include "testenvironment.h"
#include "sizehintcache.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>

namespace {
constexpr int COLUMNS = 3;

// Rows of cells given column by column; a column shorter than the others leaves its cells empty.
void fill(QTreeWidget &list, const QList<QStringList> &columns, bool isChecked)
{
    list.setColumnCount(COLUMNS);
    int rows = 0;
    for (const QStringList &column : columns)
        rows = std::max(rows, int(column.size()));
    for (int row = 0; row < rows; ++row) {
        auto *item = new QTreeWidgetItem(&list);
        for (int column = 0; column < columns.size(); ++column) {
            if (row < columns.at(column).size())
                item->setText(column, columns.at(column).at(row));
        }
        if (isChecked)
            item->setCheckState(0, row % 2 ? Qt::Checked : Qt::Unchecked);
    }
}
} // namespace

class TestSizeHintCache : public QObject
{
    Q_OBJECT

private slots:
    void cellsMeasureAsWithThePlainDelegate_data();
    void cellsMeasureAsWithThePlainDelegate();
};

void TestSizeHintCache::cellsMeasureAsWithThePlainDelegate_data()
{
    QTest::addColumn<QList<QStringList>>("columns");
    QTest::addColumn<bool>("isChecked");
    // Texts of one length and one set of characters can still differ in width: each is measured.
    const QStringList sizes{"1116", "1161", "6111", "1111", "1116", "1161", "7", "10685032"};
    const QStringList times{"2019-02-18 13:02:17", "2011-11-11 11:11:11", "2000-00-00 00:00:00",
                            "2019-02-18 13:02:17", "2019-02-18 13:02:17"};
    const QStringList paths{"/tmp/a/WWW.log", "/tmp/a/iii.log", "/tmp/a/WWW.log", QString(),
                            QStringLiteral("/tmp/two\nlines.log"), QString(90, QLatin1Char('M'))};
    QTest::newRow("sizes and times") << QList<QStringList>{sizes, times, times} << false;
    QTest::newRow("paths with check marks") << QList<QStringList>{paths, sizes, {}} << true;
    QTest::newRow("one text everywhere") << QList<QStringList>{{"x", "x", "x"}, {"x", "x"}, {"x"}} << false;
}

void TestSizeHintCache::cellsMeasureAsWithThePlainDelegate()
{
    QFETCH(QList<QStringList>, columns);
    QFETCH(bool, isChecked);
    QTreeWidget cached;
    QTreeWidget plain;
    fill(cached, columns, isChecked);
    fill(plain, columns, isChecked);
    auto *cache = new SizeHintCacheDelegate(cached.model(), &cached);
    cached.setItemDelegate(cache);
    // Nothing to take the options from before the view has asked once.
    QVERIFY(!cache->sizeHintWithLastOptions(cached.model()->index(0, 0)).isValid());
    for (QTreeWidget *list : {&cached, &plain}) {
        list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        list->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&cached));
    QVERIFY(QTest::qWaitForWindowExposed(&plain));

    const int rows = plain.topLevelItemCount();
    const auto sameSize = [&](const QSize &size, int row, int column) {
        const QSize expected = plain.sizeHintForIndex(plain.model()->index(row, column));
        if (size == expected)
            return true;
        qWarning("row %d, column %d: %dx%d, the plain delegate's %dx%d", row, column, size.width(),
                 size.height(), expected.width(), expected.height());
        return false;
    };
    QVERIFY(sameSize(cached.sizeHintForIndex(cached.model()->index(0, 0)), 0, 0));
    // Measured with the view's last options the first round, then asked through the view; all
    // remembered the second round.
    for (int round = 0; round < 2; ++round) {
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < COLUMNS; ++column) {
                const QModelIndex cell = cached.model()->index(row, column);
                QVERIFY(sameSize(cache->sizeHintWithLastOptions(cell), row, column));
                QVERIFY(sameSize(cached.sizeHintForIndex(cell), row, column));
            }
        }
    }
    QMetaObject::invokeMethod(cached.header(), "resizeSections", Qt::DirectConnection);
    QMetaObject::invokeMethod(plain.header(), "resizeSections", Qt::DirectConnection);
    // The last section also stretches to the list's width.
    for (int column = 0; column < COLUMNS - 1; ++column)
        QCOMPARE(cached.header()->sectionSize(column), plain.header()->sectionSize(column));

    // A larger font makes every cell measure anew.
    QFont larger = cached.font();
    QVERIFY(larger.pointSize() > 0);
    larger.setPointSize(larger.pointSize() * 2);
    cached.setFont(larger);
    plain.setFont(larger);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            const QModelIndex cell = cached.model()->index(row, column);
            QVERIFY(sameSize(cached.sizeHintForIndex(cell), row, column));
            QVERIFY(sameSize(cache->sizeHintWithLastOptions(cell), row, column));
        }
    }
}

FILESEARCH_TEST_MAIN(TestSizeHintCache)
#include "tst_sizehintcache.moc"
