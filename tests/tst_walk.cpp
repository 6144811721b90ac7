// The walk's order, its messages, the result limit, cancel and the end marker.

#include "testenvironment.h"
#include "fixturefiles.h"
#include "forcedsizing.h"
#include "otheruser.h"
#include "walklog.h"

#include "asciicase.h"
#include "listahead.h"
#include "walkstate.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>

#include <algorithm>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <sys/stat.h>
#include <unistd.h>

class TestWalk : public QObject
{
    Q_OBJECT
private slots:
    void order_data();
    void order();
    void nameOrderFollowsTheRelation_data();
    void nameOrderFollowsTheRelation();
    void messages_data();
    void messages();
    void limitHandsOverTheWholeDirectory();
    void thousandthDirAndHundredthFile();
    void cancelStopsAfterTheDirectory_data();
    void cancelStopsAfterTheDirectory();
    void cancelSeenWhileTestingFiles_data();
    void cancelSeenWhileTestingFiles();
    void cancelSetBeforeTheHandOver_data();
    void cancelSetBeforeTheHandOver();
    void cancelAbandonsALargeListing();
    void cancelAbandonsAListingAhead();
    void skippedDirGivesBackWhatWasListedBelowIt();
    void helpersFreeWhatTheWalkLeaves();
    void helpersGrowWhenListingsWaitForTheDisk_data();
    void helpersGrowWhenListingsWaitForTheDisk();
    void listingAheadChangesNothing_data();
    void listingAheadChangesNothing();
    void hugeDirectoryStatsSharedOutChangeNothing_data();
    void hugeDirectoryStatsSharedOutChangeNothing();
    void hugeDirectoryReadInPartsListsEachEntryOnce_data();
    void hugeDirectoryReadInPartsListsEachEntryOnce();
    void linkedDirsEnteredOnce_data();
    void linkedDirsEnteredOnce();
    void meshOfLinksEnds();
    void dirsReachedAgainThroughLinksAreNotRead();
    void badStartWalksNothing_data();
    void badStartWalksNothing();
    void startSpellingsGiveCleanAbsolutePaths_data();
    void startSpellingsGiveCleanAbsolutePaths();
    void startUpFromALinkIsListedWhereItIsNamed();
    void recordsCarryTheEntrysOwnIdentity_data();
    void recordsCarryTheEntrysOwnIdentity();
    void oneStatPerFoundFile_data();
    void oneStatPerFoundFile();
    void unreadableDirContributesNothing();
    void namesThatDoNotDecodeAreLeftOut();
    void requestsInAWorkerThreadEachEnd();
};

void TestWalk::order_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");
    // Each dir holds one file "f"; siblings are entered last name first, files before subdirs.
    QTest::newRow("R/A/B/B1/C") << QStringList{"f", "A/f", "B/f", "B/B1/f", "C/f"}
                                << QStringList{"f", "C/f", "B/f", "B/B1/f", "A/f"};
    QTest::newRow("case ignored")
        << QStringList{"b.txt", "A.txt", "C.txt", "a1/x", "B1/x", "c1/x"}
        << QStringList{"A.txt", "b.txt", "C.txt", "c1/x", "B1/x", "a1/x"};
    QTest::newRow("files before subdirs, by name")
        << QStringList{"z/f", "m", "a", "z/y/f", "z/b"}
        << QStringList{"a", "m", "z/b", "z/f", "z/y/f"};
}

void TestWalk::order()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    QTemporaryDir root;
    for (const QString &f : files)
        QVERIFY(makeFile(root.filePath(f)));
    WalkRequest request;
    request.searchPath = root.path();
    const WalkLog log = runWalk(request);
    QCOMPARE(log.paths(root.path()), expected);
    QCOMPARE(log.records.first().filePath, root.path() + "/" + expected.first());
    QCOMPARE(log.events.last(), QString("end"));
    QCOMPARE(log.fileNums, expected.size());
}

namespace {

// The walk's order of names in one directory, spelled out: by their keys (ASCII's folding for
// an ASCII name, QString::toLower for any other), unit by unit, a key that ends first first;
// names with equal keys by their own units.
bool comesFirstByName(const QString &a, const QString &b)
{
    const auto key = [](const QString &name) {
        for (const QChar c : name) {
            if (c.unicode() >= 0x80)
                return name.toLower();
        }
        QString folded = name;
        for (QChar &c : folded)
            c = QChar(lowerAscii(c.unicode()));
        return folded;
    };
    const QString keyA = key(a), keyB = key(b);
    return keyA != keyB ? keyA < keyB : a < b;
}

} // namespace

void TestWalk::nameOrderFollowsTheRelation_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("wide"); // holds names of other than ASCII
    QStringList edges;
    // Keys that share their first eight or sixteen units and end at, before or after either
    // edge, names that differ in case only, and digits and punctuation around the letters.
    for (const char *start : {"abcdefgh", "ABCDEFGH", "abcdefghijklmnop", "AbcdefghIjklmnoP"}) {
        for (const char *end : {"", "_", "0", "9", "a", "Z", "~", "ijklmnop", "IJKLMNOPq", "[", "`"})
            edges << QString::fromLatin1(start) + QString::fromLatin1(end);
    }
    for (int i = 0; i < 150; ++i)
        edges << QString("Report_%1.%2").arg((i * 7919) % 1000).arg(i % 3 ? "log" : "LOG");
    edges.removeDuplicates();
    QTest::newRow("ASCII, keys alike far in") << edges << false;
    QStringList wide = edges.mid(0, 60);
    wide << QStringLiteral("\u00e9t\u00e9") << QStringLiteral("\u00c9t\u00e9")
         << QStringLiteral("\u00e4hnlich") << QStringLiteral("\u00c4rger") << QStringLiteral("Stra\u00dfe")
         << QStringLiteral("stra\u00dfe1") << QStringLiteral("abcdefgh\u00e9") << QStringLiteral("abc\u212a")
         << QStringLiteral("abck") << QStringLiteral("\u65e5\u672c") << QStringLiteral("zz\u00ff");
    QTest::newRow("with names of other than ASCII") << wide << true;
    QStringList huge;
    const QStringList stems{"Data", "data", "main", "Main_file", "main_file_"};
    for (int i = 0; i < 9000; ++i)
        huge << QString("%1%2.%3").arg(stems[i % 5]).arg((i * 7919) % 9000).arg(i % 2 ? "log" : "md");
    QTest::newRow("huge, its stats shared out") << huge << false;
}

void TestWalk::nameOrderFollowsTheRelation()
{
    QFETCH(QStringList, names);
    QFETCH(bool, wide);
    if (wide && QTextCodec::codecForLocale()->mibEnum() != 106)
        QSKIP("names of other than ASCII are made where the locale's encoding is UTF-8");
    TempDir root;
    for (const QString &name : names)
        QVERIFY2(makeFile(root.filePath(name)), qPrintable(name));
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(), comesFirstByName);
    WalkRequest request;
    request.searchPath = root.path();
    // With helpers, a huge directory's names are put in order while its stats are made.
    const ForcedSizing helpers(3);
    QCOMPARE(runWalk(request).paths(root.path()), expected);
}

void TestWalk::messages_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<int>("maxResultNum");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty start") << QStringList() << QStringList() << 10
                                 << QStringList{"msg 2 0 ", "end"};
    QTest::newRow("three subdirs, each its step after its listing")
        << QStringList{"a/f"} << QStringList{"b", "c"} << 10
        << QStringList{"msg 2 3 ", "msg 3 0 ", "msg 3 0 ", "msg 3 0 ", "file a/f", "end"};
    QTest::newRow("step once per top-level subtree")
        << QStringList{"a/x/f", "a/y/f"} << QStringList() << 10
        << QStringList{"msg 2 1 ", "file a/y/f", "msg 3 0 ", "file a/x/f", "end"};
    QTest::newRow("limit reached exactly stops the walk")
        << QStringList{"f1", "f2", "s/g"} << QStringList() << 2
        << QStringList{"msg 2 1 ", "file f1", "file f2",
                       "msg 1 0 Current number of results 2 has exceeded the maximum number of "
                       "results 2 !",
                       "end"};
    QTest::newRow("limit 0 stops after the start's files")
        << QStringList{"s/g"} << QStringList() << 0
        << QStringList{"msg 2 1 ",
                       "msg 1 0 Current number of results 0 has exceeded the maximum number of "
                       "results 0 !",
                       "end"};
}

void TestWalk::messages()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, dirs);
    QFETCH(int, maxResultNum);
    QFETCH(QStringList, expected);
    QTemporaryDir root;
    for (const QString &f : files)
        QVERIFY(makeFile(root.filePath(f)));
    for (const QString &d : dirs)
        QVERIFY(QDir(root.path()).mkpath(d));
    WalkRequest request;
    request.searchPath = root.path();
    request.maxResultNum = maxResultNum;
    WalkLog log = runWalk(request);
    log.events.replaceInStrings(root.path() + "/", QString());
    QCOMPARE(log.events, expected);
    QVERIFY(log.doneBeforeEnd);
}

void TestWalk::limitHandsOverTheWholeDirectory()
{
    QTemporaryDir root;
    for (int i = 0; i < 50; ++i)
        QVERIFY(makeFile(root.filePath(QString("f%1.txt").arg(i, 2, 10, QChar('0')))));
    QVERIFY(makeFile(root.filePath("sub/late.txt")));
    WalkRequest request;
    request.searchPath = root.path();
    request.maxResultNum = 1;
    const WalkLog log = runWalk(request);
    QCOMPARE(log.records.size(), 50);
    QCOMPARE(log.messages().last(),
             QString("msg 1 0 Current number of results 50 has exceeded the maximum number of "
                     "results 1 !"));
    QCOMPARE(log.events.last(), QString("end"));
    QCOMPARE(log.fileNums, 50);
}

void TestWalk::thousandthDirAndHundredthFile()
{
    QTemporaryDir root;
    // 999 directories in the start; the 1000th is found inside "files", entered first.
    for (int i = 0; i < 998; ++i)
        QVERIFY(QDir().mkdir(root.filePath(QString("d%1").arg(i, 3, 10, QChar('0')))));
    for (int i = 0; i < 150; ++i)
        QVERIFY(makeFile(root.filePath(QString("files/f%1").arg(i, 3, 10, QChar('0')))));
    QVERIFY(QDir().mkdir(root.filePath("files/zz")));
    WalkRequest request;
    request.searchPath = root.path();
    WalkLog log = runWalk(request);
    log.events.replaceInStrings(root.path() + "/", QString());
    QCOMPARE(log.events.filter(QRegularExpression("^msg 1 ")),
             (QStringList{"msg 1 0 scan 1000 dirs", "msg 1 0 search found 100 file ."}));
    QCOMPARE(log.events.indexOf("msg 1 0 scan 1000 dirs"), log.events.indexOf("msg 2 999 ") + 1);
    const int hundredth = log.events.indexOf("file files/f099");
    QCOMPARE(log.events.at(hundredth + 1), QString("msg 1 0 search found 100 file ."));
    QCOMPARE(log.events.count("msg 3 0 "), 999);
    QCOMPARE(log.fileNums, 150);
}

void TestWalk::cancelStopsAfterTheDirectory_data()
{
    QTest::addColumn<int>("maxResultNum");
    QTest::addColumn<int>("cancelAtRecord");
    QTest::addColumn<QStringList>("expectedPaths");
    QTest::addColumn<QStringList>("expectedTexts");
    // b is entered before a; b holds one file, a five.
    QTest::newRow("cancel") << 100 << 2 << QStringList{"b/g", "a/f0"}
                            << QStringList{"msg 1 0 compare canceled ..."};
    QTest::newRow("cancel with the limit reached too")
        << 2 << 3 << QStringList{"b/g", "a/f0", "a/f1"}
        << QStringList{"msg 1 0 compare canceled ...",
                       "msg 1 0 Current number of results 2 has exceeded the maximum number of "
                       "results 2 !"};
}

void TestWalk::cancelStopsAfterTheDirectory()
{
    QFETCH(int, maxResultNum);
    QFETCH(int, cancelAtRecord);
    QFETCH(QStringList, expectedPaths);
    QFETCH(QStringList, expectedTexts);
    QTemporaryDir root;
    for (int i = 0; i < 5; ++i)
        QVERIFY(makeFile(root.filePath(QString("a/f%1").arg(i))));
    QVERIFY(makeFile(root.filePath("b/g")));
    QVERIFY(makeFile(root.filePath("a/after/h")));
    WalkRequest request;
    request.searchPath = root.path();
    request.maxResultNum = maxResultNum;
    const WalkLog log = runWalk(request, [&](SearchFileData &worker, const WalkLog &soFar) {
        if (soFar.records.size() == cancelAtRecord)
            worker.setCancel(true);
    });
    QCOMPARE(log.paths(root.path()), expectedPaths);
    QCOMPARE(log.events.filter(QRegularExpression("^msg 1 ")), expectedTexts);
    // The file handed over when the cancel was seen is not counted.
    QCOMPARE(log.fileNums, log.records.size() - 1);
    QVERIFY(log.doneBeforeEnd);
    QCOMPARE(log.events.last(), QString("end"));
    QCOMPARE(log.endMarkers, 1);
}

void TestWalk::cancelSeenWhileTestingFiles_data()
{
    QTest::addColumn<WalkRequest>("request");
    QTest::newRow("name pattern") << patternRequest("match");
    QTest::newRow("suffix") << suffixRequest({"log"});
    QTest::newRow("size") << sizeRequest(10);
}

void TestWalk::cancelSeenWhileTestingFiles()
{
    QFETCH(WalkRequest, request);
    // Many files that fail every test come before the one that passes them all.
    QTemporaryDir root;
    for (int i = 0; i < 300; ++i)
        QVERIFY(makeFile(root.filePath(QString("n%1.txt").arg(i, 3, 10, QChar('0')))));
    QVERIFY(makeFile(root.filePath("zz-match.log"), 10));
    QVERIFY(makeFile(root.filePath("sub/match.log"), 10));
    request.searchPath = root.path();
    // The start's listing is done when its step count goes out; its files are tested next.
    WalkLog log = runWalk(request, {}, [](SearchFileData &worker, const WalkLog &soFar) {
        if (soFar.events.last().startsWith("msg 2 "))
            worker.setCancel(true);
    });
    QCOMPARE(log.events, (QStringList{"msg 2 1 ", "end"}));
    QCOMPARE(log.fileNums, 0);
    QVERIFY(log.doneBeforeEnd);
}

void TestWalk::cancelSetBeforeTheHandOver_data()
{
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QStringList>("passing");
    QTest::addColumn<bool>("firstPasses");
    QStringList after;
    for (int i = 0; i < 150; ++i)
        after << QString("z%1.txt").arg(i);
    QTest::newRow("the first passes, the rest fail") << after << QStringList{"m-match.log"} << true;
    // Made in the middle, so that it is neither the first nor the last failing name listed.
    QStringList oneBefore = after;
    oneBefore.insert(75, "a.txt");
    QTest::newRow("one failing name before the first that passes, many after")
        << oneBefore << QStringList{"m-match.log", "zz-match.log"} << false;
    QStringList alike;
    for (int i = 0; i < 20; ++i)
        alike << QString("prefix_long_c%1.txt").arg(i);
    alike.insert(10, "prefix_lonG_a.txt");
    QTest::newRow("alike for eight bytes, a failing one first")
        << alike << QStringList{"prefix_long_b-match.log"} << false;
    QTest::newRow("alike for eight bytes, a passing one first")
        << QStringList{"prefix_long_c.txt", "Prefix_long_d.txt"}
        << QStringList{"prefix_lonG_b-match.log", "z-match.log"} << true;
}

void TestWalk::cancelSetBeforeTheHandOver()
{
    QFETCH(QStringList, failing);
    QFETCH(QStringList, passing);
    QFETCH(bool, firstPasses);
    WalkRequest request;
    request.isFileNameRe = true;
    request.fileNameRe = "match";
    request.isFileSuffixType = true;
    request.fileSuffixType = QStringList{"log"};
    QTemporaryDir root;
    for (const QString &name : failing + passing)
        QVERIFY(makeFile(root.filePath(name)));
    request.searchPath = root.path();
    // The start's listing is done when its step count goes out; its files are handed over next.
    const WalkLog log = runWalk(request, {}, [](SearchFileData &worker, const WalkLog &soFar) {
        if (soFar.events.last().startsWith("msg 2 "))
            worker.setCancel(true);
    });
    // The file loop sees the cancel at the first file in name order: after handing it over
    // when it passes, at once when it fails.
    const QStringList handedOver{"file " + root.filePath(passing.first()),
                                 "msg 1 0 compare canceled ..."};
    QCOMPARE(log.events, QStringList{"msg 2 0 "} + (firstPasses ? handedOver : QStringList())
                             + QStringList{"end"});
    QCOMPARE(log.fileNums, 0);
}

namespace {

bool makeLargeDir(const QString &path)
{
    for (int i = 0; i < 3000; ++i) {
        if (!makeFile(QString("%1/f%2").arg(path).arg(i, 4, 10, QChar('0')), 20))
            return false;
    }
    return QDir(path).mkpath("a") && QDir(path).mkpath("b");
}

// top/a/b/c for every a, b and c below side: three levels of side folders each.
bool makeDirCube(const QTemporaryDir &root, int side)
{
    for (int a = 0; a < side; ++a) {
        for (int b = 0; b < side; ++b) {
            for (int c = 0; c < side; ++c) {
                if (!makeDir(root.filePath(QString("top/%1/%2/%3").arg(a).arg(b).arg(c))))
                    return false;
            }
        }
    }
    return true;
}

} // namespace

void TestWalk::cancelAbandonsALargeListing()
{
    QTemporaryDir root;
    QVERIFY(makeLargeDir(root.filePath("big")));
    WalkRequest request;
    request.searchPath = root.filePath("big");
    request.isFileSize = true;
    // A cancel that is already set when the listing starts leaves a directory of this size
    // with nothing listed: neither the subdirectories counted nor a file handed over.
    const WalkLog log = runWalk(request, {}, {},
                                [](SearchFileData &worker) { worker.setCancel(true); });
    QCOMPARE(log.events, (QStringList{"msg 2 0 ", "end"}));
    QCOMPARE(log.fileNums, 0);
}

void TestWalk::cancelAbandonsAListingAhead()
{
    QTemporaryDir root;
    QVERIFY(makeLargeDir(root.filePath("big")));
    WalkRequest request;
    request.isFileSize = true;
    std::atomic<bool> cancel{true};
    const ForcedSizing helpers(3);
    ListAhead lister(request, true, &cancel);
    // The start is small, so it is listed whole; "big" is offered to the helpers, and whoever
    // lists it gives up.
    const std::shared_ptr<WalkDir> start = lister.startAt(root.path());
    lister.enter(*start);
    QCOMPARE(start->subdirs().size(), size_t(1));
    WalkDir &big = *start->subdirs().front();
    lister.enter(big);
    QVERIFY(big.listing().isAbandoned());
    QVERIFY(big.listing().files().empty());
    QVERIFY(big.subdirs().empty());
    lister.finish();
    // A listed directory holds its subdirectories, which point back at it.
    start->release();
}

void TestWalk::skippedDirGivesBackWhatWasListedBelowIt()
{
    const ForcedSizing helpers(3);
    QTemporaryDir root;
    QVERIFY(makeDirCube(root, 4));
    // Entered after top, so it is dropped then.
    QVERIFY(makeLink(root.filePath("top"), root.filePath("a")));
    WalkRequest request;
    request.searchPath = root.path();
    std::atomic<bool> cancel{false};
    WalkState state(request, true, &cancel);
    std::shared_ptr<WalkDir> dir = state.enterNext();
    // Both paths to top's 85 directories fit in what may be listed ahead, and helpers list
    // the one through a itself before top is entered.
    static_assert(2 * 85 <= ListAhead::MAX_AHEAD, "both paths must fit in the budget");
    QTRY_COMPARE(state.listedAhead(), 2 * 85);
    for (;;) {
        for (std::shared_ptr<WalkDir> &subdir : dir->subdirs())
            state.addPending(std::move(subdir));
        dir->release();
        if (!state.hasPending())
            break;
        dir = state.enterNext();
    }
    QCOMPARE(state.dirCount(), 2 + 84);
    QCOMPARE(state.listedAhead(), 0);
}

void TestWalk::helpersFreeWhatTheWalkLeaves()
{
    const ForcedSizing helpers(3);
    QTemporaryDir root;
    QVERIFY(makeDirCube(root, 5));
    WalkRequest request;
    request.searchPath = root.path();
    std::atomic<bool> cancel{false};
    std::vector<std::weak_ptr<WalkDir>> left;
    auto freed = [&left] {
        return std::count_if(left.begin(), left.end(),
                             [](const std::weak_ptr<WalkDir> &dir) { return dir.expired(); });
    };
    {
        WalkState state(request, true, &cancel);
        // The start and top are listed by the walk; everything below top by helpers, before
        // the walk goes on.
        const int belowTop = 5 + 25 + 125;
        static_assert(belowTop <= ListAhead::MAX_AHEAD, "all of it fits in the budget");
        for (int entered = 0; state.hasPending(); ++entered) {
            std::shared_ptr<WalkDir> dir = state.enterNext();
            for (std::shared_ptr<WalkDir> &subdir : dir->subdirs())
                state.addPending(std::move(subdir));
            if (entered == 1)
                QTRY_COMPARE(state.listedAhead(), belowTop);
            QCOMPARE(dir->isListedAhead(), entered > 1);
            left.push_back(dir);
            state.leave(std::move(dir));
        }
        QCOMPARE(int(left.size()), 2 + belowTop);
        // The walk's own are freed as it leaves them; the helpers, with nothing left to list,
        // free the others once half the room for them is taken.
        QCOMPARE(left[0].expired(), true);
        QTRY_VERIFY(freed() >= 2 + ListAhead::MAX_LEFT / 2);
    }
    // The walk's end frees the rest.
    QCOMPARE(freed(), long(left.size()));
}

void TestWalk::helpersGrowWhenListingsWaitForTheDisk_data()
{
    QTest::addColumn<int>("waits");
    QTest::addColumn<int>("expectedHelpers");
    QTest::newRow("listings wait for the disk: more helpers") << int(HelperSizing::Wait) << 6;
    QTest::newRow("listings do not wait: no more") << int(HelperSizing::DoNotWait) << 2;
}

void TestWalk::helpersGrowWhenListingsWaitForTheDisk()
{
    QFETCH(int, waits);
    QFETCH(int, expectedHelpers);
    const ForcedSizing sizing(2, 6, HelperSizing::Waits(waits));
    QTemporaryDir root;
    const int count = 40;
    for (int i = 0; i < count; ++i)
        QVERIFY(makeFile(root.filePath(QString("d%1/f").arg(i, 2, 10, QChar('0')))));
    WalkRequest request;
    std::atomic<bool> cancel{false};
    ListAhead lister(request, true, &cancel);
    const std::shared_ptr<WalkDir> start = lister.startAt(root.path());
    lister.enter(*start);
    QCOMPARE(start->subdirs().size(), size_t(count));
    // While the walk waits here, the helpers list all forty, more than it takes to decide.
    QTRY_COMPARE(lister.listedAhead(), count);
    QCOMPARE(lister.helperCount(), expectedHelpers);
    for (const std::shared_ptr<WalkDir> &dir : start->subdirs()) {
        lister.enter(*dir);
        QCOMPARE(dir->listing().files().size(), size_t(1));
    }
    QCOMPARE(lister.listedAhead(), 0);
    lister.finish();
    // A listed directory holds its subdirectories, which point back at it.
    start->release();
}

void TestWalk::listingAheadChangesNothing_data()
{
    QTest::addColumn<WalkRequest>("request");
    QTest::newRow("every file") << WalkRequest();
    QTest::newRow("suffix") << suffixRequest({"log"});
    QTest::newRow("pattern") << patternRequest("^[a-m]");
    QTest::newRow("size") << sizeRequest(2);
}

void TestWalk::listingAheadChangesNothing()
{
    QFETCH(WalkRequest, request);
    // Wide and deep enough for helpers to list well ahead of the walk, with a link to a
    // sibling (walked twice) and one back to an ancestor (walked once).
    QTemporaryDir root;
    const QStringList names{"Alpha.log", "beta.txt", "mu.log", "Zed"};
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b) {
            for (int c = 0; c < 10; ++c) {
                const QString dir = QString("%1/D%2/d%3/%4").arg(root.path()).arg(a).arg(b).arg(c);
                for (int n = 0; n < names.size(); ++n)
                    QVERIFY(makeFile(dir + "/" + names[n], (a + b + c + n) % 4));
            }
        }
    }
    QVERIFY(makeLink(root.filePath("D2"), root.filePath("D5/d5/sibling")));
    QVERIFY(makeLink(root.filePath("D7"), root.filePath("D7/d1/3/up")));
    request.searchPath = root.path();
    const ForcedSizing helpers(3);
    const WalkLog ahead = runWalk(request);
    const WalkLog alone = runWalk(request, {}, {}, [](SearchFileData &worker) {
        worker.setListAheadEnabled(false);
    });
    QCOMPARE(ahead.events, alone.events);
    QVERIFY(ahead.events.contains("msg 1 0 scan 1000 dirs"));
    QVERIFY(ahead.records.size() > 1000);
}

namespace {

// The same request walked with three helpers listing ahead, then by the walk alone.
std::pair<WalkLog, WalkLog> walkAheadAndAlone(const WalkRequest &request)
{
    const ForcedSizing helpers(3);
    return {runWalk(request), runWalk(request, {}, {}, [](SearchFileData &worker) { worker.setListAheadEnabled(false); })};
}

} // namespace

void TestWalk::hugeDirectoryStatsSharedOutChangeNothing_data()
{
    listingAheadChangesNothing_data();
}

void TestWalk::hugeDirectoryStatsSharedOutChangeNothing()
{
    QFETCH(WalkRequest, request);
    // Enough files that passing the name tests for three threads to stat them, the names
    // made in an order other than their own and of sizes that differ between neighbours.
    QTemporaryDir root;
    const QStringList names{"Alpha", "beta", "mu", "Zed"};
    for (int i = 0; i < 13000; ++i) {
        const QString name = QString("%1/%2%3.%4").arg(root.path(), names[i % 4]).arg((i * 7919) % 13000)
                                 .arg(i % 3 ? "log" : "txt");
        QVERIFY(makeFile(name, i % 5));
    }
    request.searchPath = root.path();
    const auto [ahead, alone] = walkAheadAndAlone(request);
    QCOMPARE(ahead.events, alone.events);
    QVERIFY(ahead.records.size() > 4000);
    for (int i = 0; i < ahead.records.size(); ++i) {
        QCOMPARE(ahead.records.at(i).fileSize, alone.records.at(i).fileSize);
        QCOMPARE(ahead.records.at(i).modifyMSecs, alone.records.at(i).modifyMSecs);
        QCOMPARE(ahead.records.at(i).entry, alone.records.at(i).entry);
    }
}

void TestWalk::hugeDirectoryReadInPartsListsEachEntryOnce_data()
{
    listingAheadChangesNothing_data();
}

void TestWalk::hugeDirectoryReadInPartsListsEachEntryOnce()
{
    QFETCH(WalkRequest, request);
    // Large enough for three parts, with subdirectories and hidden names among the files.
    TempDir root;
    struct statfs fs;
    QVERIFY(statfs(QFile::encodeName(root.path()).constData(), &fs) == 0);
    if (fs.f_type != EXT4_SUPER_MAGIC)
        QSKIP("only an indexed ext4 directory is read in parts");
    const QStringList names{"Alpha", "beta", "mu", "Zed"};
    for (int i = 0; i < 16000; ++i) {
        const QString name = QString("%1%2.%3").arg(names[i % 4]).arg((i * 7919) % 16000).arg(i % 3 ? "log" : "txt");
        QVERIFY(makeFile(root.filePath(i % 400 == 0 ? "sub" + name + "/f.log" : i % 500 == 1 ? "." + name : name), i % 5));
    }
    request.searchPath = root.path();
    const quint64 partedBefore = DirListing::partedCount();
    const auto [ahead, alone] = walkAheadAndAlone(request);
    QVERIFY(DirListing::partedCount() > partedBefore);
    QCOMPARE(ahead.events, alone.events);
    QVERIFY(ahead.records.size() > 4000);
    for (int i = 0; i < ahead.records.size(); ++i) {
        QCOMPARE(ahead.records.at(i).fileSize, alone.records.at(i).fileSize);
        QCOMPARE(ahead.records.at(i).entry, alone.records.at(i).entry);
    }
}

void TestWalk::linkedDirsEnteredOnce_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("links"); // "link>target", both below the fixture
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("three directories linking to each other")
        << QStringList{"a/f", "b/f", "c/f"}
        << QStringList{"a/b>b", "a/c>c", "b/a>a", "b/c>c", "c/a>a", "c/b>b"} << QString()
        << QStringList{"c/f", "c/b/f", "c/b/a/f", "b/f", "a/f"};
    QTest::newRow("a link to a directory entered before is not entered")
        << QStringList{"z/f", "z/inner/g"} << QStringList{"a>z", "b>z/inner"} << QString()
        << QStringList{"z/f", "z/inner/g"};
    QTest::newRow("the real path is entered after a link's")
        << QStringList{"real/x/f"} << QStringList{"z>real/x"} << QString()
        << QStringList{"z/f", "real/x/f"};
    QTest::newRow("a link out of the start is followed")
        << QStringList{"start/f", "outside/g", "outside/deeper/h"}
        << QStringList{"start/out>outside"} << QString("start")
        << QStringList{"start/f", "start/out/g", "start/out/deeper/h"};
    QTest::newRow("a start that is a link counts as no link")
        << QStringList{"real/a/f"} << QStringList{"s>real", "real/z>real/a"} << QString("s")
        << QStringList{"s/z/f", "s/a/f"};
    // w/sub is no link itself, but its path passes through one.
    QTest::newRow("a directory below a link counts as reached through it")
        << QStringList{"a/sub/f"} << QStringList{"z>a/sub", "w>a"} << QString()
        << QStringList{"z/f", "a/sub/f"};
}

void TestWalk::linkedDirsEnteredOnce()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, links);
    QFETCH(QString, start);
    QFETCH(QStringList, expected);
    QTemporaryDir root;
    for (const QString &f : files)
        QVERIFY(makeFile(root.filePath(f)));
    for (const QString &l : links)
        QVERIFY(makeLink(root.filePath(l.section('>', 1)), root.filePath(l.section('>', 0, 0))));
    WalkRequest request;
    request.searchPath = root.filePath(start);
    const WalkLog log = runWalk(request);
    QCOMPARE(log.paths(root.path()), expected);
    QCOMPARE(log.events.last(), QString("end"));
}

void TestWalk::meshOfLinksEnds()
{
    const int count = 10;
    QTemporaryDir root;
    QVERIFY(makeLinkMesh(root.path(), count, {"f.txt", "g.log"}));
    WalkRequest request;
    request.searchPath = root.path();
    const ForcedSizing helpers(3);
    const WalkLog ahead = runWalk(request);
    const WalkLog alone = runWalk(request, {}, {}, [](SearchFileData &worker) {
        worker.setListAheadEnabled(false);
    });
    QCOMPARE(ahead.events, alone.events);
    // d9 is entered first; down the chain of links d9/d8/.../d0 every other directory is
    // entered once, and once more by its real path.
    QHash<QPair<quint64, quint64>, int> timesFound;
    for (const CmpWalkFileInfo &r : ahead.records)
        ++timesFound[qMakePair(r.entry.device, r.entry.inode)];
    QCOMPARE(timesFound.size(), 2 * count);
    for (const int times : timesFound)
        QVERIFY(times <= 2);
    QCOMPARE(ahead.records.size(), 2 * (2 * count - 1));
    QCOMPARE(ahead.paths(root.path()).mid(0, 4),
             (QStringList{"d9/f.txt", "d9/g.log", "d9/d8/f.txt", "d9/d8/g.log"}));
    QCOMPARE(ahead.paths(root.path()).last(), QString("d0/g.log"));
    // Directories skipped count as found but not entered, as one that leads back to an
    // ancestor: one step for each of the ten below the start.
    QCOMPARE(ahead.events.count("msg 3 0 "), count);
    QCOMPARE(ahead.events.first(), QString("msg 2 %1 ").arg(count));
}

void TestWalk::dirsReachedAgainThroughLinksAreNotRead()
{
    // Each of the 2 x 10 - 1 entered directories below the start (see meshOfLinksEnds) holds
    // links to the nine others: 171 more directories are found through them, and each is seen
    // to be entered already as soon as it is opened. The walk alone, so that no helper reads a
    // directory ahead, before the walk has entered it by another path.
    const int count = 10;
    QTemporaryDir root;
    QVERIFY(makeLinkMesh(root.path(), count, {"f.txt"}));
    WalkRequest request;
    request.searchPath = root.path();
    const quint64 before = DirListing::readCount();
    const WalkLog log = runWalk(request, {}, {}, [](SearchFileData &worker) {
        worker.setListAheadEnabled(false);
    });
    QCOMPARE(log.records.size(), 2 * count - 1);
    // The start and the entered ones.
    QCOMPARE(DirListing::readCount() - before, quint64(2 * count));
}

void TestWalk::badStartWalksNothing_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("maxResultNum");
    QTest::addColumn<QStringList>("expected");
    const QString limit0 =
        "msg 1 0 Current number of results 0 has exceeded the maximum number of results 0 !";
    QTest::newRow("missing") << "missing" << 5 << QStringList{"msg 2 0 ", "end"};
    QTest::newRow("a file") << "file" << 5 << QStringList{"msg 2 0 ", "end"};
    QTest::newRow("missing, limit 0") << "missing" << 0 << QStringList{"msg 2 0 ", limit0, "end"};
}

void TestWalk::badStartWalksNothing()
{
    QFETCH(QString, start);
    QFETCH(int, maxResultNum);
    QFETCH(QStringList, expected);
    QTemporaryDir root;
    QVERIFY(makeFile(root.filePath("file")));
    WalkRequest request;
    request.searchPath = root.filePath(start);
    request.maxResultNum = maxResultNum;
    const WalkLog log = runWalk(request);
    QCOMPARE(log.events, expected);
    QCOMPARE(log.fileNums, 0);
}

void TestWalk::startSpellingsGiveCleanAbsolutePaths_data()
{
    QTest::addColumn<QString>("start"); // "<root>" stands for the fixture's absolute path
    QTest::newRow("relative") << "sub";
    QTest::newRow("relative with dot") << "./sub/.";
    QTest::newRow("doubled and trailing slashes") << "<root>//sub/";
    QTest::newRow("up and down again") << "<root>/sub/deeper/..";
}

void TestWalk::startSpellingsGiveCleanAbsolutePaths()
{
    QFETCH(QString, start);
    QTemporaryDir root;
    QVERIFY(makeFile(root.filePath("sub/f")));
    QVERIFY(makeFile(root.filePath("sub/deeper/g")));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root.path()));
    WalkRequest request;
    request.searchPath = start.replace("<root>", root.path());
    const WalkLog log = runWalk(request);
    QVERIFY(QDir::setCurrent(previous));
    QStringList paths;
    for (const CmpWalkFileInfo &r : log.records)
        paths << r.filePath;
    QCOMPARE(paths, (QStringList{root.filePath("sub/f"), root.filePath("sub/deeper/g")}));
}

void TestWalk::startUpFromALinkIsListedWhereItIsNamed()
{
    // lexical/link/.. names lexical, but the kernel resolves it to real/parent, whose files
    // partly share lexical's names.
    QTemporaryDir root;
    QVERIFY(makeFile(root.filePath("real/parent/hit.txt"), 7));
    QVERIFY(makeFile(root.filePath("real/parent/only-real.txt")));
    QVERIFY(QDir(root.path()).mkpath("real/parent/child"));
    QVERIFY(makeFile(root.filePath("lexical/hit.txt"), 3));
    QVERIFY(makeLink(root.filePath("real/parent/child"), root.filePath("lexical/link")));
    WalkRequest request;
    request.searchPath = root.filePath("lexical/link/..");
    const WalkLog log = runWalk(request);
    QCOMPARE(log.paths(root.path()), QStringList{"lexical/hit.txt"});
    const CmpWalkFileInfo &record = log.records.first();
    QCOMPARE(record.fileSize, qint64(3));
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(record.filePath).constData(), &st), 0);
    QCOMPARE(record.entry, (FileIdentity{quint64(st.st_dev), quint64(st.st_ino)}));
}

void TestWalk::recordsCarryTheEntrysOwnIdentity_data()
{
    QTest::addColumn<QString>("found");
    QTest::newRow("file") << "plain.txt";
    QTest::newRow("link to a file, the link itself") << "link.txt";
    QTest::newRow("file below a link to a directory") << "linkdir/inner.txt";
}

void TestWalk::recordsCarryTheEntrysOwnIdentity()
{
    QFETCH(QString, found);
    QTemporaryDir root;
    QVERIFY(makeFile(root.filePath("plain.txt")));
    QVERIFY(makeFile(root.filePath("elsewhere/target.dat")));
    QVERIFY(makeLink(root.filePath("elsewhere/target.dat"), root.filePath("link.txt")));
    QVERIFY(makeFile(root.filePath("elsewhere/deep/inner.txt")));
    // Entered before elsewhere, so the link is the first path to deep, and deep is entered there.
    QVERIFY(makeLink(root.filePath("elsewhere/deep"), root.filePath("linkdir")));
    WalkRequest request;
    request.searchPath = root.path();
    request.isFileSuffixType = true;
    request.fileSuffixType = QStringList{"txt"};
    const WalkLog log = runWalk(request);
    const auto record = std::find_if(log.records.begin(), log.records.end(), [&](const CmpWalkFileInfo &r) {
        return r.filePath == root.filePath(found);
    });
    QVERIFY2(record != log.records.end(), qPrintable(log.paths(root.path()).join(' ')));
    // What a deletion compares with later: the entry by its name, not followed, and the folder
    // the name leads to.
    struct stat entry;
    struct stat dir;
    QCOMPARE(::lstat(QFile::encodeName(record->filePath).constData(), &entry), 0);
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(record->filePath).path()).constData(), &dir), 0);
    QCOMPARE(record->entry, (FileIdentity{quint64(entry.st_dev), quint64(entry.st_ino)}));
    QCOMPARE(record->dir, (FileIdentity{quint64(dir.st_dev), quint64(dir.st_ino)}));
}

void TestWalk::oneStatPerFoundFile_data()
{
    // Each listed directory is stat'ed once by its descriptor, each found file once, and a
    // found link twice (its target, itself). Without entry types every other entry is stat'ed
    // once more to tell what it is: other.dat, target.dat and the folders elsewhere and sub.
    QTest::addColumn<bool>("typesReported");
    QTest::addColumn<int>("stats");
    QTest::newRow("entry types reported") << true << 3 + 2 + 2;
    QTest::newRow("no entry types") << false << 3 + 2 + 2 + 4;
}

void TestWalk::oneStatPerFoundFile()
{
    QFETCH(bool, typesReported);
    QFETCH(int, stats);
    QTemporaryDir root;
    QVERIFY(makeFile(root.filePath("plain.txt"), 5));
    QVERIFY(makeFile(root.filePath("other.dat")));
    QVERIFY(makeFile(root.filePath("elsewhere/target.dat"), 9));
    QVERIFY(makeLink(root.filePath("elsewhere/target.dat"), root.filePath("link.txt")));
    QVERIFY(makeFile(root.filePath("sub/inner.txt"), 3));
    WalkRequest request;
    request.searchPath = root.path();
    request.isFileSuffixType = true;
    request.fileSuffixType = QStringList{"txt"};
    // The walk alone: a listing made ahead and given up would be made again.
    const auto alone = [](SearchFileData &worker) { worker.setListAheadEnabled(false); };
    const WalkLog reference = runWalk(request, {}, {}, alone);
    DirListing::setEntryTypesIgnored(!typesReported);
    const quint64 before = DirListing::statCount();
    const WalkLog log = runWalk(request, {}, {}, alone);
    const quint64 made = DirListing::statCount() - before;
    DirListing::setEntryTypesIgnored(false);
    QCOMPARE(made, quint64(stats));
    QCOMPARE(log.events, reference.events);
    QCOMPARE(log.records.size(), 3);
    for (int i = 0; i < log.records.size(); ++i) {
        const CmpWalkFileInfo &got = log.records.at(i);
        const CmpWalkFileInfo &expected = reference.records.at(i);
        QCOMPARE(got.fileSize, expected.fileSize);
        QCOMPARE(got.modifyMSecs, expected.modifyMSecs);
        QCOMPARE(got.createTime, expected.createTime);
        QCOMPARE(got.entry, expected.entry);
        QCOMPARE(got.dir, expected.dir);
    }
}

namespace {

// The environment of a run as another user, with copies in dir, which that user owns, of what
// it must read: this program, and the sanitizers' suppression files. Where they were built (a
// clone in root's home) the user may not reach them. Empty when a copy could not be made.
QStringList reachableCopies(const QString &dir, QString *program)
{
    const auto copy = [&dir](const QString &file) {
        const QString to = dir + "/" + QFileInfo(file).fileName();
        const bool made = QFile::copy(file, to) && ::chown(QFile::encodeName(to).constData(), otherUserA.uid, otherUserA.uid) == 0;
        return made ? to : QString();
    };
    *program = copy(QCoreApplication::applicationFilePath());
    QStringList environment{"TMPDIR=" + dir};
    for (const char *name : {"LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        QString options = qEnvironmentVariable(name);
        const QRegularExpressionMatch file = QRegularExpression("suppressions=([^:]+)").match(options);
        if (file.hasMatch()) {
            const QString copied = copy(file.captured(1));
            if (copied.isEmpty())
                return {};
            options.replace(file.capturedStart(1), file.capturedLength(1), copied);
        }
        environment << QString(name) + "=" + options;
    }
    return program->isEmpty() ? QStringList() : environment;
}

} // namespace

void TestWalk::unreadableDirContributesNothing()
{
    // Permission bits do not stop root: as root, this test runs again as another user, in a
    // temporary folder of that user's own.
    if (geteuid() == 0) {
        QVERIFY(OtherUser::available());
        TempDir tmp;
        QVERIFY(tmp.isValid());
        QCOMPARE(::chown(QFile::encodeName(tmp.path()).constData(), otherUserA.uid, otherUserA.uid), 0);
        QVERIFY2(otherUserA.sh("test -w '" + tmp.path() + "'") == 0,
                 qPrintable(tmp.path() + " is out of the other user's reach"));
        QString program;
        const QStringList environment = reachableCopies(tmp.path(), &program);
        QVERIFY(!environment.isEmpty());
        QByteArray output;
        const int code = otherUserA.run("env", environment + QStringList{program, "unreadableDirContributesNothing"},
                                        &output);
        QVERIFY2(code == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TestWalk::unreadableDirContributesNothing()"), output.constData());
        return;
    }
    QTemporaryDir root;
    QVERIFY(makeFile(root.filePath("closed/hidden.txt")));
    QVERIFY(makeFile(root.filePath("open/seen.txt")));
    QVERIFY(QFile::setPermissions(root.filePath("closed"), QFileDevice::Permissions()));
    WalkRequest request;
    request.searchPath = root.path();
    WalkLog log = runWalk(request);
    QFile::setPermissions(root.filePath("closed"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ExeOwner);
    log.events.replaceInStrings(root.path() + "/", QString());
    QCOMPARE(log.events, (QStringList{"msg 2 2 ", "msg 3 0 ", "file open/seen.txt", "msg 3 0 ",
                                      "end"}));
}

void TestWalk::namesThatDoNotDecodeAreLeftOut()
{
    if (QTextCodec::codecForLocale()->mibEnum() != 106)
        QSKIP("the byte 0xff is invalid in names only where they are UTF-8");
    TempDir root;
    const QByteArray base = QFile::encodeName(root.path());
    // "a\xff.txt" decodes to the text of "a\uFFFD.txt", which names another, real file.
    QVERIFY(::mkdir((base + "/d\xff").constData(), 0755) == 0);
    QVERIFY(QDir(root.path()).mkdir("d"));
    for (const char *name : {"/a\xff.txt", "/d\xff/inside.txt", "/a\xef\xbf\xbd.txt", "/d/inside.txt"}) {
        const int fd = ::open((base + name).constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY2(fd >= 0, name);
        ::close(fd);
    }
    WalkRequest request;
    request.searchPath = root.path();
    const WalkLog log = runWalk(request);
    QCOMPARE(log.paths(root.path()), (QStringList{QStringLiteral("a\uFFFD.txt"), "d/inside.txt"}));
}

void TestWalk::requestsInAWorkerThreadEachEnd()
{
    QTemporaryDir root;
    QVERIFY(makeFile(root.filePath("a/x.txt")));
    QVERIFY(makeFile(root.filePath("b/y.txt")));
    QThread thread;
    auto *worker = new SearchFileData;
    worker->moveToThread(&thread);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();

    QStringList seen;
    int ends = 0;
    QObject receiver;
    // The records are made in the worker thread and must be read and freed in this one.
    connect(worker, &SearchFileData::s_foundFile, &receiver, [&](CmpWalkFileInfo *info) {
        if (info->fileSize == -1)
            ++ends;
        else
            seen << QFileInfo(info->filePath).fileName();
        delete info;
    }, Qt::QueuedConnection);
    WalkRequest first;
    first.searchPath = root.path();
    WalkRequest second = first;
    second.isFileNameRe = true;
    second.fileNameRe = "^y";
    for (const WalkRequest &q : {first, second}) {
        // The walk runs in the worker's thread, so the request is queued there.
        QMetaObject::invokeMethod(worker, [worker, q] { worker->walk(q); },
                                  Qt::QueuedConnection);
    }
    QTRY_COMPARE(ends, 2);
    QCOMPARE(seen, (QStringList{"y.txt", "x.txt", "y.txt"}));
    QCOMPARE(worker->getFileNums(), 1);
    thread.quit();
    QVERIFY(thread.wait(5000));
}

FILESEARCH_TEST_GUILESS_MAIN(TestWalk)
#include "tst_walk.moc"
