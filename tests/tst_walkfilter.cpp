// What the walk lists and finds: the filter chain, hidden and special entries, links, loops
// of links and of mounts, trees deeper than PATH_MAX, missing creation times, and its records
// against Qt's own listing of the tree.

#include "testenvironment.h"
#include "fixturefiles.h"
#include "forcedsizing.h"
#include "opendirs.h"
#include "walklog.h"

#include "listahead.h"

#include <QTemporaryDir>

#include <ctime>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString TIME_FORMAT = "yy/MM/dd hh:mm:ss";

// A point in time next to which the fixture's modification times lie.
QDateTime pivot()
{
    return QDateTime(QDate(2024, 3, 10), QTime(12, 0));
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The walk as Qt's listings give it, two listings per directory and QFileInfo times.
QStringList referenceWalk(const QString &start)
{
    QStringList pending{start};
    QStringList records;
    while (!pending.isEmpty()) {
        const QString current = pending.takeFirst();
        const QFileInfoList dirs = QDir(current).entryInfoList(
            QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &dir : dirs)
            pending.prepend(dir.absoluteFilePath());
        QDir fileDir(current);
        fileDir.setFilter(QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo &f : fileDir.entryInfoList())
            records << QString("%1|%2|%3|%4|%5|%6").arg(f.absoluteFilePath()).arg(f.size())
                           .arg(f.birthTime().toString(TIME_FORMAT), f.lastModified().toString(TIME_FORMAT))
                           .arg(f.birthTime().isValid() ? f.birthTime().toMSecsSinceEpoch() : 0)
                           .arg(f.lastModified().toMSecsSinceEpoch());
    }
    return records;
}

// The walk's records in the form referenceWalk() gives.
QStringList recordLines(const WalkLog &log)
{
    QStringList lines;
    for (const CmpWalkFileInfo &r : log.records)
        lines << QString("%1|%2|%3|%4|%5|%6").arg(r.filePath).arg(r.fileSize).arg(r.createTime, r.modifyTime)
                     .arg(r.createMSecs).arg(r.modifyMSecs);
    return lines;
}

// Rows of one bool, listAhead: with helpers listing ahead, and the walk alone.
void listAheadOrNot()
{
    QTest::addColumn<bool>("listAhead");
    QTest::newRow("listing ahead") << true;
    QTest::newRow("the walk alone") << false;
}

} // namespace

class TestWalkFilter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void filterChain_data();
    void filterChain();
    void hiddenAndSpecialLeftOut();
    void symlinks_data();
    void symlinks();
    void loopsOfLinksEnd_data();
    void loopsOfLinksEnd();
    void deepTree();
    void moreOpenParentsThanTheBound_data();
    void moreOpenParentsThanTheBound();
    void deeperThanPathMax_data();
    void deeperThanPathMax();
    void deeperThanPathMaxBelowALink_data();
    void deeperThanPathMaxBelowALink();
    void bindMountOfTheStartEnds_data();
    void bindMountOfTheStartEnds();
    void noBirthTime_data();
    void noBirthTime();
    void recordsAsQtListsThem_data();
    void recordsAsQtListsThem();
    void largeDirectoryInQtsOrder();
    void longSharedPrefixesInQtsOrder_data();
    void longSharedPrefixesInQtsOrder();
    void plainPatternsMatchAsTheEngine_data();
    void plainPatternsMatchAsTheEngine();
};

void TestWalkFilter::initTestCase()
{
    // A zone with summer time, so that a time text in the wrong zone shows.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TestWalkFilter::filterChain_data()
{
    QTest::addColumn<WalkRequest>("request");
    QTest::addColumn<QStringList>("expected");
    const QStringList all{"a.tar.gz", "a.GZ", "a.tar.GZ", "a.gz", "a.DOC", "a.doc", "noext",
                          "dot.", "report.doc", "reportXdoc", "limit", "under", "atPivot",
                          "afterPivot", "beforePivot"};
    const QDateTime now = QDateTime::currentDateTime();
    WalkRequest q;

    q = {};
    q.fileSuffixType = QStringList{"nothing"};
    q.fileNameRe = "nothing";
    q.fileSizeLimit = 1 << 30;
    q.createTimeLater = q.modifyTimeLater = now.addYears(1);
    q.createTimeEarlier = q.modifyTimeEarlier = now.addYears(-100);
    QTest::newRow("values of switches off are ignored") << q << all;

    q = {};
    q.isFileSuffixType = true;
    q.fileSuffixType = QStringList{"gz"};
    QTest::newRow("suffix gz: own suffix or lowered complete suffix")
        << q << QStringList{"a.tar.gz", "a.GZ", "a.gz"};
    q.fileSuffixType = QStringList{"tar.gz"};
    QTest::newRow("suffix tar.gz: lowered complete suffix")
        << q << QStringList{"a.tar.gz", "a.tar.GZ"};
    q.fileSuffixType = QStringList{"DOC"};
    QTest::newRow("suffix DOC: entries are not lowered") << q << QStringList{"a.DOC"};
    q.fileSuffixType = QStringList{"", " doc", "doc "};
    QTest::newRow("empty and blank-padded entries match nothing") << q << QStringList();

    q = {};
    q.isFileNameRe = true;
    q.fileNameRe = ".doc$";
    QTest::newRow("pattern searched, case-sensitive")
        << q << QStringList{"a.doc", "report.doc", "reportXdoc"};
    q.fileNameRe = "";
    QTest::newRow("empty pattern matches every name") << q << all;
    q.fileNameRe = "(";
    QTest::newRow("pattern that does not compile matches nothing") << q << QStringList();

    q = {};
    q.isFileSize = true;
    q.fileSizeLimit = 1000;
    QTest::newRow("size at least the limit") << q << QStringList{"limit"};

    q = {};
    q.isFileModifyLater = true;
    q.modifyTimeLater = pivot();
    QTest::newRow("modified strictly later") << q << QStringList{"afterPivot"};
    q = {};
    q.isFileModifyEarlier = true;
    q.modifyTimeEarlier = pivot();
    QStringList earlier = all;
    earlier.removeAll("atPivot");
    earlier.removeAll("afterPivot");
    QTest::newRow("modified strictly earlier") << q << earlier;
    q.modifyTimeEarlier = QDateTime();
    QTest::newRow("invalid bound: no file lies before it") << q << QStringList();

    q = {};
    q.isFileCreateTimeLater = true;
    q.createTimeLater = now.addSecs(-3600);
    QTest::newRow("created later than an hour ago") << q << all;
    q.createTimeLater = now.addSecs(3600);
    QTest::newRow("created later than in an hour") << q << QStringList();
    q = {};
    q.isFileCreateTimeEarlier = true;
    q.createTimeEarlier = now.addSecs(3600);
    QTest::newRow("created earlier than in an hour") << q << all;
    q.createTimeEarlier = now.addSecs(-3600);
    QTest::newRow("created earlier than an hour ago") << q << QStringList();

    q = {};
    q.isFileSuffixType = q.isFileNameRe = q.isFileSize = true;
    q.isFileCreateTimeLater = q.isFileCreateTimeEarlier = true;
    q.isFileModifyLater = q.isFileModifyEarlier = true;
    q.fileSuffixType = QStringList{"doc"};
    q.fileNameRe = "^rep";
    q.fileSizeLimit = 0;
    q.createTimeLater = now.addSecs(-3600);
    q.createTimeEarlier = now.addSecs(3600);
    q.modifyTimeLater = pivot().addDays(-2);
    q.modifyTimeEarlier = pivot();
    QTest::newRow("all seven") << q << QStringList{"report.doc"};
}

void TestWalkFilter::filterChain()
{
    QFETCH(WalkRequest, request);
    QFETCH(QStringList, expected);
    QTemporaryDir root;
    const QDateTime old = pivot().addDays(-1);
    for (const char *name : {"a.tar.gz", "a.GZ", "a.tar.GZ", "a.gz", "a.DOC", "a.doc", "noext",
                             "dot.", "report.doc", "reportXdoc", "under"})
        QVERIFY(makeFile(root.filePath(name), 0, old));
    QVERIFY(makeFile(root.filePath("under"), 999, old));
    QVERIFY(makeFile(root.filePath("limit"), 1000, old));
    QVERIFY(makeFile(root.filePath("atPivot"), 0, pivot()));
    QVERIFY(makeFile(root.filePath("afterPivot"), 0, pivot().addMSecs(1)));
    QVERIFY(makeFile(root.filePath("beforePivot"), 0, pivot().addMSecs(-1)));
    request.searchPath = root.path();
    const WalkLog log = runWalk(request);
    QCOMPARE(sorted(log.paths(root.path())), sorted(expected));
    QCOMPARE(log.fileNums, expected.size());
}

void TestWalkFilter::hiddenAndSpecialLeftOut()
{
    QTemporaryDir root;
    QVERIFY(makeFile(root.filePath("visible")));
    QVERIFY(makeFile(root.filePath(".hidden")));
    QVERIFY(makeFile(root.filePath(".hiddendir/inside")));
    QCOMPARE(mkfifo(QFile::encodeName(root.filePath("pipe")).constData(), 0600), 0);
    QVERIFY(makeLink("pipe", root.filePath("linkToPipe")));
    QVERIFY(makeLink("missing", root.filePath("dangling")));
    WalkRequest request;
    request.searchPath = root.path();
    WalkLog log = runWalk(request);
    QCOMPARE(log.paths(root.path()), QStringList{"visible"});
    // No directory but the start was listed.
    QCOMPARE(log.messages().first(), QString("msg 2 0 "));
}

void TestWalkFilter::symlinks_data()
{
    QTest::addColumn<bool>("isNoSymlink");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("links listed") << false << QStringList{"fileLink", "own", "dirLink/inner"};
    QTest::newRow("links to files left out") << true << QStringList{"own", "dirLink/inner"};
}

void TestWalkFilter::symlinks()
{
    QFETCH(bool, isNoSymlink);
    QFETCH(QStringList, expected);
    QTemporaryDir root;
    QVERIFY(makeFile(root.filePath("elsewhere/target"), 5));
    QVERIFY(makeFile(root.filePath("elsewhere/dir/inner"), 7));
    QVERIFY(makeFile(root.filePath("start/own"), 1));
    QVERIFY(makeLink("../elsewhere/target", root.filePath("start/fileLink")));
    QVERIFY(makeLink(root.filePath("elsewhere/dir"), root.filePath("start/dirLink")));
    WalkRequest request;
    request.searchPath = root.filePath("start");
    request.isNoSymlink = isNoSymlink;
    const WalkLog log = runWalk(request);
    QCOMPARE(log.paths(request.searchPath), expected);
    // Paths keep the links; sizes are the targets'.
    QCOMPARE(log.records.last().filePath, root.filePath("start/dirLink/inner"));
    QCOMPARE(log.records.last().fileSize, qint64(7));
    if (!isNoSymlink)
        QCOMPARE(log.records.first().fileSize, qint64(5));
}

void TestWalkFilter::loopsOfLinksEnd_data()
{
    QTest::addColumn<bool>("sizeSwitch");
    QTest::newRow("names only") << false;
    // Every file's size is needed: directories are listed ahead on other threads.
    QTest::newRow("size switch on") << true;
}

void TestWalkFilter::loopsOfLinksEnd()
{
    QFETCH(bool, sizeSwitch);
    QTemporaryDir root;
    const QString start = root.filePath("S");
    QVERIFY(makeFile(start + "/s.txt"));
    QVERIFY(makeFile(start + "/A/a.txt"));
    QVERIFY(makeLink(".", start + "/A/self"));
    QVERIFY(makeLink("itself", start + "/A/itself"));
    QVERIFY(makeLink("..", start + "/A/up1"));
    QVERIFY(makeLink("..", start + "/A/up2"));
    QVERIFY(makeLink(start, start + "/A/start"));
    // A second way into A that is no loop: walked again under its own name.
    QVERIFY(makeLink("A", start + "/B"));
    WalkRequest request;
    request.searchPath = start;
    request.isFileSize = sizeSwitch;
    // A walk caught in the loop is stopped rather than left to hang the test.
    const WalkLog log = runWalk(request, [](SearchFileData &worker, const WalkLog &soFar) {
        if (soFar.records.size() > 100)
            worker.setCancel(true);
    });
    QCOMPARE(log.paths(start), (QStringList{"s.txt", "B/a.txt", "A/a.txt"}));
    QCOMPARE(log.events.last(), QString("end"));
}

void TestWalkFilter::deepTree()
{
    QTemporaryDir root;
    // Deeper than the walk keeps directories open, with a loop back to the start at the bottom.
    QString deepest = root.path();
    for (int i = 0; i < 80; ++i)
        deepest += QString("/d%1").arg(i);
    QVERIFY(makeFile(deepest + "/bottom"));
    QVERIFY(makeFile(deepest + "/deeper/last"));
    QVERIFY(makeLink(root.path(), deepest + "/deeper/toStart"));
    WalkRequest request;
    request.searchPath = root.path();
    const WalkLog log = runWalk(request, [](SearchFileData &worker, const WalkLog &soFar) {
        if (soFar.records.size() > 10)
            worker.setCancel(true);
    });
    QCOMPARE(log.paths(root.path()),
             (QStringList{QDir(root.path()).relativeFilePath(deepest + "/bottom"),
                          QDir(root.path()).relativeFilePath(deepest + "/deeper/last")}));
}

void TestWalkFilter::moreOpenParentsThanTheBound_data()
{
    QTest::addColumn<bool>("listAhead");
    // Helpers open the waiting subdirectories early; the walk alone leaves them all waiting.
    QTest::newRow("listing ahead") << true;
    QTest::newRow("the walk alone") << false;
}

void TestWalkFilter::moreOpenParentsThanTheBound()
{
    QFETCH(bool, listAhead);
    // Each level's "b" is entered before its "a", so every level waits with a subdirectory
    // not yet opened: deeper down, more parents than the walk keeps open.
    QTemporaryDir root;
    QString level = root.path();
    for (int i = 0; i < 100; ++i) {
        QVERIFY(makeFile(level + "/a/f" + QString::number(i), i));
        level += "/b";
    }
    QVERIFY(makeFile(level + "/last"));
    WalkRequest request;
    request.searchPath = root.path();
    const ForcedSizing helpers(3);
    const auto openFds = [] {
        return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    };
    const int before = openFds();
    int most = before;
    const WalkLog log = runWalk(
        request, [&](SearchFileData &, const WalkLog &) { most = std::max(most, openFds()); }, {},
        [listAhead](SearchFileData &worker) { worker.setListAheadEnabled(listAhead); });
    // Kept parents, plus one listing under way on each thread that lists.
    QVERIFY2(most - before <= ListAhead::MAX_OPEN_DIRS + ListAhead::MAX_HELPERS + 1,
             qPrintable(QString("%1 descriptors open at once").arg(most - before)));
    const QStringList records = recordLines(log);
    QCOMPARE(records, referenceWalk(root.path()));
    QCOMPARE(records.size(), 101);
}

void TestWalkFilter::deeperThanPathMax_data()
{
    listAheadOrNot();
}

void TestWalkFilter::deeperThanPathMax()
{
    QFETCH(bool, listAhead);
    // Helpers on one core too.
    const ForcedSizing helpers(3);
    // Every level waits with a subdirectory not yet opened while the walk goes down to paths
    // far longer than PATH_MAX, and opens them all on its way back up.
    TempDir root;
    QStringList expected;
    QVERIFY(makeDeepTree(root.path(), 3000, &expected));
    const auto shorter = [](const QString &a, const QString &b) { return a.size() < b.size(); };
    QVERIFY(std::max_element(expected.begin(), expected.end(), shorter)->size() > PATH_MAX);
    WalkRequest request;
    request.searchPath = root.path();
    OpenDirsWatch openDirs(root.path());
    const WalkLog log = runWalk(request, {}, {}, [listAhead](SearchFileData &worker) {
        worker.setListAheadEnabled(listAhead);
    });
    const int most = openDirs.most();
    QCOMPARE(log.records.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(log.records.at(i).filePath, expected.at(i));
    QCOMPARE(log.fileNums, expected.size());
    // Held parents, plus one on each thread that lists.
    QVERIFY2(most <= ListAhead::MAX_OPEN_DIRS + ListAhead::MAX_HELPERS + 1,
             qPrintable(QString("%1 directories open at once").arg(most)));
}

void TestWalkFilter::deeperThanPathMaxBelowALink_data()
{
    listAheadOrNot();
}

void TestWalkFilter::deeperThanPathMaxBelowALink()
{
    QFETCH(bool, listAhead);
    // Helpers on one core too.
    const ForcedSizing helpers(3);
    // Levels that wait above a link to a deep tree lose their descriptors to the deeper ones;
    // going back up from the link's target by ".." leads elsewhere, so they are opened again
    // from the start, name by name.
    TempDir root;
    QStringList upper;
    QVERIFY(makeDeepTree(root.filePath("upper"), 5, &upper));
    QStringList real;
    QVERIFY(makeDeepTree(root.filePath("real"), 2500, &real));
    const QString linkDir = root.filePath("upper/d/d/d/d/d");
    QVERIFY(makeLink(root.filePath("real"), linkDir + "/link"));
    QStringList expected = upper.mid(0, 6);
    for (const QString &path : qAsConst(real))
        expected << linkDir + "/link" + path.mid(root.filePath("real").size());
    expected << upper.mid(6);
    WalkRequest request;
    request.searchPath = root.filePath("upper");
    const WalkLog log = runWalk(request, {}, {}, [listAhead](SearchFileData &worker) {
        worker.setListAheadEnabled(listAhead);
    });
    QCOMPARE(log.records.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(log.records.at(i).filePath, expected.at(i));
}

void TestWalkFilter::bindMountOfTheStartEnds_data()
{
    listAheadOrNot();
}

void TestWalkFilter::bindMountOfTheStartEnds()
{
    QFETCH(bool, listAhead);
    // Helpers on one core too.
    const ForcedSizing helpers(3);
    // The start mounted again below itself: a way back without any link, that only the
    // directory's identity shows. The walk runs in this program started again inside a mount
    // namespace of its own, which names the start here.
    const QString mountedStart = qEnvironmentVariable("FILESEARCH_TEST_MOUNTED_START");
    if (!mountedStart.isEmpty()) {
        WalkRequest request;
        request.searchPath = mountedStart;
        const WalkLog log = runWalk(
            request,
            [](SearchFileData &worker, const WalkLog &soFar) {
                if (soFar.records.size() >= 10)
                    worker.setCancel(true);
            },
            {}, [listAhead](SearchFileData &worker) { worker.setListAheadEnabled(listAhead); });
        QCOMPARE(log.paths(mountedStart), QStringList{"a/f.txt"});
        return;
    }
    if (::geteuid() != 0)
        QSKIP("a mount namespace of its own needs root");
    TempDir root;
    QVERIFY(makeFile(root.filePath("a/f.txt")));
    QVERIFY(makeDir(root.filePath("a/b")));
    // Made before the fork: the child only mounts and starts the program again, since a
    // process with threads may start none in a child it forks (ThreadSanitizer refuses to).
    const QByteArray start = QFile::encodeName(root.path());
    const QByteArray below = QFile::encodeName(root.filePath("a/b"));
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray function = "bindMountOfTheStartEnds:" + QByteArray(QTest::currentDataTag());
    QVERIFY(qputenv("FILESEARCH_TEST_MOUNTED_START", start));
    const pid_t child = ::fork();
    if (child == 0) {
        // The mount lives in the child's own namespace and goes with it; the parent never
        // sees it.
        ::alarm(30);
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount(start.constData(), below.constData(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(200);
        ::execl(program.constData(), program.constData(), function.constData(), nullptr);
        ::_exit(201);
    }
    qunsetenv("FILESEARCH_TEST_MOUNTED_START");
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 200)
        QSKIP("no mount namespace of its own here");
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestWalkFilter::noBirthTime_data()
{
    QTest::addColumn<bool>("createLater");
    QTest::addColumn<bool>("createEarlier");
    QTest::addColumn<int>("expected");
    QTest::newRow("creation switches off: found") << false << false << 1;
    QTest::newRow("created later: cannot be shown") << true << false << 0;
    QTest::newRow("created earlier: cannot be shown") << false << true << 0;
}

void TestWalkFilter::noBirthTime()
{
    QFETCH(bool, createLater);
    QFETCH(bool, createEarlier);
    QFETCH(int, expected);
    // procfs reports no creation time.
    const QString dir = "/proc/sys/kernel/random";
    if (!QFileInfo(dir + "/boot_id").exists() || QFileInfo(dir + "/boot_id").birthTime().isValid())
        QSKIP("no file system here that reports no creation time");
    WalkRequest request;
    request.searchPath = dir;
    request.isFileNameRe = true;
    request.fileNameRe = "^boot_id$";
    request.isFileCreateTimeLater = createLater;
    request.createTimeLater = QDateTime(QDate(1970, 1, 2), QTime(0, 0));
    request.isFileCreateTimeEarlier = createEarlier;
    request.createTimeEarlier = QDateTime(QDate(2200, 1, 1), QTime(0, 0));
    const WalkLog log = runWalk(request);
    QCOMPARE(log.records.size(), expected);
    if (expected) {
        QCOMPARE(log.records.first().createTime, QString());
        QCOMPARE(log.records.first().modifyTime,
                 QFileInfo(dir + "/boot_id").lastModified().toString(TIME_FORMAT));
    }
}

void TestWalkFilter::recordsAsQtListsThem_data()
{
    QTest::addColumn<bool>("sizeSwitch");
    QTest::newRow("names only") << false;
    QTest::newRow("size switch on, listed ahead") << true;
}

void TestWalkFilter::recordsAsQtListsThem()
{
    QFETCH(bool, sizeSwitch);
    QTemporaryDir root;
    // Names whose order or bytes are easy to get wrong; none differ only in case, for which
    // Qt's order is undefined.
    const QStringList names{"Zeta", "alpha", "\u00c4rger", "\u00e4rger2", "\u00e9clair",
                            "Eclair2", "\u00df", "stra\u00dfe", "\u0130stanbul", "Istanbul2",
                            "\u03a3\u0391\u03a3", "\u03c3\u03b1\u03c2x", "\u65e5\u672c",
                            "with blank", "new\nline", "100%", "quo'te", "dq\"", "-dash",
                            "a.b.c", "UPPER.TXT", "x_", "x-", "x~", "\uff41wide",
                            QString::fromUtf8("\xf0\x9f\x98\x80" "emoji")};
    const QStringList dirs{"", "\u00d6dir", "odir2", "zdir", "Adir", "\u65e5dir", "zdir/-x y"};
    // Times on both sides of the change to summer time, with milliseconds.
    const QDateTime base(QDate(2024, 3, 31), QTime(0, 59, 59, 500), Qt::UTC);
    int n = 0;
    for (const QString &dir : dirs) {
        for (const QString &name : names) {
            ++n;
            QVERIFY(makeFile(root.filePath(dir.isEmpty() ? name : dir + "/" + name), n * 37 % 1001,
                             base.addSecs((n % 7) * 1800).toLocalTime()));
        }
    }
    QVERIFY(makeLink("../zdir/x_", root.filePath("Adir/link")));
    QVERIFY(makeLink(root.filePath("odir2"), root.filePath("zdir/linkedDir")));
    WalkRequest request;
    request.searchPath = root.path();
    request.isFileSize = sizeSwitch; // at least 0 bytes: every file
    const WalkLog log = runWalk(request);
    const QStringList records = recordLines(log);
    QCOMPARE(records, referenceWalk(root.path()));
    QVERIFY(records.size() > dirs.size() * names.size());
}

void TestWalkFilter::largeDirectoryInQtsOrder()
{
    // Enough names that a directory is sorted in runs that are then merged.
    QTemporaryDir root;
    const QStringList stems{"a", "B", "\u00e4", "\u00c4x", "z", "Z_", "\u03c3", "1"};
    for (int i = 0; i < 17000; ++i) {
        const QString name = stems[i % stems.size()] + QString::number(i * 7919 % 17011);
        QVERIFY(makeFile(root.filePath(name)));
    }
    WalkRequest request;
    request.searchPath = root.path();
    const WalkLog log = runWalk(request);
    const QStringList records = recordLines(log);
    QCOMPARE(records, referenceWalk(root.path()));
}

void TestWalkFilter::longSharedPrefixesInQtsOrder_data()
{
    QTest::addColumn<QStringList>("names");
    // Names alike in their first eight bytes are ordered by what follows; none differ only in
    // case, for which Qt's order is undefined.
    QTest::newRow("ASCII") << QStringList{"prefix_l", "PREFIX_LONG_B", "prefix_long_a1",
                                          "prefix_long_b2", "Prefix_lo", "prefix_lonG_c",
                                          "prefix_long", "prefix_longer", "PREFIX_LONG_Z9",
                                          "prefix_long~", "prefix_long-", "prefix_la9",
                                          "prefix_lB1"};
    QTest::newRow("ASCII beside other names")
        << QStringList{"prefix_long_a", "prefix_long_\u00e4", "PREFIX_LONG_\u00c4x",
                       "prefix_lon\u00e9", "Prefix_long_z", "prefix_\u00e4", "prefix_a",
                       "prefix_long_\U0001f600"};
}

void TestWalkFilter::longSharedPrefixesInQtsOrder()
{
    QFETCH(QStringList, names);
    QTemporaryDir root;
    for (const QString &dir : {QString(), QString("sub"), QString("prefix_long_dir"),
                               QString("PREFIX_LONG_DIR2")}) {
        for (const QString &name : names)
            QVERIFY(makeFile(root.filePath(dir.isEmpty() ? name : dir + "/" + name)));
    }
    WalkRequest request;
    request.searchPath = root.path();
    const WalkLog log = runWalk(request);
    QCOMPARE(recordLines(log), referenceWalk(root.path()));
}

void TestWalkFilter::plainPatternsMatchAsTheEngine_data()
{
    QTest::addColumn<QString>("pattern");
    // Patterns without special characters, anchored or not.
    for (const char *pattern : {"ab", "b", "abab", "^ab", "ab$", "^ab$", "^", "$", "^a", "b$",
                                "^abx$", "\u00e4b", "^\u00e4", "b\u00e4$"})
        QTest::newRow(pattern) << QString::fromUtf8(pattern);
}

void TestWalkFilter::plainPatternsMatchAsTheEngine()
{
    QFETCH(QString, pattern);
    // "$" also matches before a newline that ends a name.
    const QStringList names{"ab", "xab", "abx", "ab\n", "xab\n", "ab\nx", "a", "b", "aab",
                            "abab", "ba", "AB", "\u00e4b", "x\u00e4b\n", "b\u00e4", "abx\n"};
    QTemporaryDir root;
    for (const QString &name : names)
        QVERIFY(makeFile(root.filePath(name)));
    const QRegularExpression engine(pattern);
    QStringList expected;
    for (const QString &name : names) {
        if (engine.match(name).hasMatch())
            expected << name;
    }
    QVERIFY(!expected.isEmpty());
    WalkRequest request;
    request.searchPath = root.path();
    request.isFileNameRe = true;
    request.fileNameRe = pattern;
    const WalkLog log = runWalk(request);
    QCOMPARE(sorted(log.paths(root.path())), sorted(expected));
}

FILESEARCH_TEST_GUILESS_MAIN(TestWalkFilter)
#include "tst_walkfilter.moc"
