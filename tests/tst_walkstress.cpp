// Many walks over one tree of a few thousand directories, with listing ahead, cancels from
// another thread and result limits that end walks while helpers still list: each walk reports
// what the walk alone reports, or a prefix of it. Built with ThreadSanitizer, this is where
// races between the walk and its helpers would show.

#include "testenvironment.h"
#include "fixturefiles.h"
#include "forcedsizing.h"
#include "walklog.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// 12 x 16 x 16 directories below the start, two files in each of the deepest, and links
// that make the walk enter a subtree twice (a sibling's) and skip one (an ancestor's).
bool makeTree(const QString &root)
{
    for (int a = 0; a < 12; ++a) {
        for (int b = 0; b < 16; ++b) {
            for (int c = 0; c < 16; ++c) {
                const QString dir = QString("%1/t%2/m%3/l%4").arg(root).arg(a).arg(b).arg(c);
                if (!makeFile(dir + "/a.log", c) || !makeFile(dir + "/B.txt", b))
                    return false;
            }
        }
    }
    return makeLink(root + "/t3", root + "/t9/m1/sibling") && makeLink(root + "/t5", root + "/t5/m2/l7/up");
}

QStringList filesOf(const WalkLog &log)
{
    return log.events.filter(QRegularExpression("^file "));
}

// Whether `part` is where `whole` starts.
bool isPrefix(const QStringList &part, const QStringList &whole)
{
    return part.size() <= whole.size() && whole.mid(0, part.size()) == part;
}

} // namespace

class TestWalkStress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void walksReportWhatTheWalkAloneReports_data();
    void walksReportWhatTheWalkAloneReports();
    void cancelsFromAnotherThreadEndEachWalk();
    void limitsEndWalksWhileHelpersList();

private:
    QTemporaryDir m_root;
    WalkRequest m_request;
    WalkLog m_alone;
};

void TestWalkStress::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(makeTree(m_root.path()));
    m_request.searchPath = m_root.path();
    m_alone = runWalk(m_request, {}, {}, [](SearchFileData &worker) { worker.setListAheadEnabled(false); });
    // Both paths to t3, each of its 16 x 17 directories holding two files; t5 once.
    QCOMPARE(m_alone.records.size(), (12 * 256 + 256) * 2);
    QVERIFY(m_alone.events.contains("msg 1 0 scan 3000 dirs"));
}

void TestWalkStress::walksReportWhatTheWalkAloneReports_data()
{
    QTest::addColumn<WalkRequest>("request");
    QTest::addColumn<int>("helpers");
    QTest::addColumn<int>("helpersWhenWaiting");
    QTest::addColumn<int>("waits");
    const WalkRequest everything;
    const WalkRequest suffix = suffixRequest({"log"});
    const WalkRequest size = sizeRequest(8);
    QTest::newRow("every file, one helper") << everything << 1 << 0 << int(HelperSizing::DoNotWait);
    QTest::newRow("suffix, three helpers") << suffix << 3 << 0 << int(HelperSizing::DoNotWait);
    QTest::newRow("size, three helpers, then eight for the disk")
        << size << 3 << 8 << int(HelperSizing::Wait);
    QTest::newRow("every file, seven helpers, then twelve for the disk")
        << everything << 7 << 12 << int(HelperSizing::Wait);
}

void TestWalkStress::walksReportWhatTheWalkAloneReports()
{
    QFETCH(WalkRequest, request);
    QFETCH(int, helpers);
    QFETCH(int, helpersWhenWaiting);
    QFETCH(int, waits);
    const ForcedSizing sizing(helpers, helpersWhenWaiting, HelperSizing::Waits(waits));
    request.searchPath = m_root.path();
    const WalkLog alone = runWalk(request, {}, {}, [](SearchFileData &worker) { worker.setListAheadEnabled(false); });
    for (int i = 0; i < 4; ++i) {
        const WalkLog ahead = runWalk(request);
        QCOMPARE(ahead.events, alone.events);
    }
}

void TestWalkStress::cancelsFromAnotherThreadEndEachWalk()
{
    const ForcedSizing helpers(3);
    const QStringList whole = filesOf(m_alone);
    int cutShort = 0;
    for (int delayUs = 0; delayUs < 24000; delayUs += 1500) {
        std::atomic<SearchFileData *> running{nullptr};
        std::atomic<bool> cancelSent{false};
        WalkLog log;
        // The worker lives in the walk's thread, as in the window's, and stays until the
        // cancel has been sent, however soon the walk ends.
        std::thread walker([&] {
            SearchFileData worker;
            running.store(&worker);
            log = runWalkOn(worker, m_request);
            while (!cancelSent.load())
                std::this_thread::yield();
        });
        while (!running.load())
            std::this_thread::yield();
        // A delay that moves the cancel through the walk from run to run.
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        running.load()->setCancel(true);
        cancelSent.store(true);
        walker.join();
        QCOMPARE(log.endMarkers, 1);
        QCOMPARE(log.events.last(), QString("end"));
        QVERIFY(log.doneBeforeEnd);
        const QStringList found = filesOf(log);
        QVERIFY2(isPrefix(found, whole), qPrintable(QString("cancelled after %1 us").arg(delayUs)));
        cutShort += found.size() < whole.size();
    }
    // At least the cancel sent at once ends a walk early.
    QVERIFY(cutShort > 0);
}

void TestWalkStress::limitsEndWalksWhileHelpersList()
{
    const ForcedSizing helpers(3);
    const QStringList whole = filesOf(m_alone);
    for (int limit = 1; limit < 4000; limit = limit * 3 + 1) {
        WalkRequest request = m_request;
        request.maxResultNum = limit;
        const WalkLog log = runWalk(request);
        const QStringList found = filesOf(log);
        QVERIFY2(isPrefix(found, whole), qPrintable(QString("limit %1").arg(limit)));
        // Whole directories are handed over: two files each.
        QCOMPARE(found.size(), limit + limit % 2);
        QCOMPARE(log.fileNums, found.size());
    }
}

FILESEARCH_TEST_GUILESS_MAIN(TestWalkStress)
#include "tst_walkstress.moc"
