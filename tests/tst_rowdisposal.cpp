// Rows that have left their list: freed between event-loop passes, held back while a search
// asks for it, but never for much longer than a second after they were handed over.

#include "testenvironment.h"
#include "rowdisposal.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QtTest>

namespace {
int g_freedRows = 0;

class CountedRow : public QTreeWidgetItem
{
public:
    ~CountedRow() override { ++g_freedRows; }
};

QList<QTreeWidgetItem *> countedRows(int count)
{
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < count; ++i)
        rows.append(new CountedRow);
    return rows;
}
} // namespace

class TestRowDisposal : public QObject
{
    Q_OBJECT

private slots:
    void init() { g_freedRows = 0; }
    void heldBackRowsAreFreedAfterTheHold_data();
    void heldBackRowsAreFreedAfterTheHold();
};

void TestRowDisposal::heldBackRowsAreFreedAfterTheHold_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("isHoldEnded");

    // A search that reports its outcome soon: nothing goes while it asks, all of it afterwards.
    QTest::newRow("short search") << 300 << true;
    // A slow walk that keeps asking: the rows go all the same, about a second after they came.
    QTest::newRow("slow walk") << 3000 << false;
}

void TestRowDisposal::heldBackRowsAreFreedAfterTheHold()
{
    QFETCH(int, holdMs);
    QFETCH(bool, isHoldEnded);
    constexpr int ROWS = 5000;
    RowDisposal disposal;
    disposal.dispose(countedRows(ROWS));
    QElapsedTimer sinceDisposed;
    sinceDisposed.start();

    // Held back at every pass, as a streaming search does.
    QTimer holder;
    holder.setInterval(5);
    QObject::connect(&holder, &QTimer::timeout, &disposal, [&] {
        if (sinceDisposed.elapsed() < holdMs)
            disposal.holdBack();
    });
    holder.start();

    if (isHoldEnded) {
        QEventLoop hold;
        QTimer::singleShot(holdMs, &hold, &QEventLoop::quit);
        hold.exec();
        QCOMPARE(g_freedRows, 0);
        QTRY_COMPARE_WITH_TIMEOUT(g_freedRows, ROWS, 5000);
    } else {
        // Long before the walk stops asking.
        QTRY_COMPARE_WITH_TIMEOUT(g_freedRows, ROWS, holdMs - 500);
    }
}

FILESEARCH_TEST_MAIN(TestRowDisposal)
#include "tst_rowdisposal.moc"
