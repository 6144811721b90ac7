#ifndef REQUESTSPY_H
#define REQUESTSPY_H

#include "filesearchwin.h"
#include "walkrequest.h"

#include <QSignalSpy>
#include <QTest>

// Records the walk requests a window sends, each read back as the library's own request value,
// so that a check names the field it compares.
class RequestSpy : public QSignalSpy
{
public:
    explicit RequestSpy(FileSearchWin *window)
        : QSignalSpy(window, &FileSearchWin::s_walkFile)
    {
    }

    // The signal's arguments in their order; an empty request where they are not the 17 of it.
    WalkRequest request(int index) const
    {
        const QList<QVariant> a = at(index);
        WalkRequest r;
        if (a.size() != ARGUMENT_COUNT)
            return r;
        r.searchPath = a[0].toString();
        r.maxResultNum = a[1].toInt();
        r.isNoSymlink = a[2].toBool();
        r.isFileNameRe = a[3].toBool();
        r.fileNameRe = a[4].toString();
        r.isFileSuffixType = a[5].toBool();
        r.fileSuffixType = a[6].toStringList();
        r.isFileSize = a[7].toBool();
        r.fileSizeLimit = a[8].value<qint64>();
        r.isFileCreateTimeLater = a[9].toBool();
        r.createTimeLater = a[10].toDateTime();
        r.isFileCreateTimeEarlier = a[11].toBool();
        r.createTimeEarlier = a[12].toDateTime();
        r.isFileModifyLater = a[13].toBool();
        r.modifyTimeLater = a[14].toDateTime();
        r.isFileModifyEarlier = a[15].toBool();
        r.modifyTimeEarlier = a[16].toDateTime();
        return r;
    }

    static constexpr int ARGUMENT_COUNT = 17;
};

// Compares two requests field by field: a difference fails the calling test with the field's
// name. The caller returns when QTest::currentTestFailed() says so.
inline void compareRequests(const WalkRequest &actual, const WalkRequest &expected)
{
    QCOMPARE(actual.searchPath, expected.searchPath);
    QCOMPARE(actual.maxResultNum, expected.maxResultNum);
    QCOMPARE(actual.isNoSymlink, expected.isNoSymlink);
    QCOMPARE(actual.isFileNameRe, expected.isFileNameRe);
    QCOMPARE(actual.fileNameRe, expected.fileNameRe);
    QCOMPARE(actual.isFileSuffixType, expected.isFileSuffixType);
    QCOMPARE(actual.fileSuffixType, expected.fileSuffixType);
    QCOMPARE(actual.isFileSize, expected.isFileSize);
    QCOMPARE(actual.fileSizeLimit, expected.fileSizeLimit);
    QCOMPARE(actual.isFileCreateTimeLater, expected.isFileCreateTimeLater);
    QCOMPARE(actual.createTimeLater, expected.createTimeLater);
    QCOMPARE(actual.isFileCreateTimeEarlier, expected.isFileCreateTimeEarlier);
    QCOMPARE(actual.createTimeEarlier, expected.createTimeEarlier);
    QCOMPARE(actual.isFileModifyLater, expected.isFileModifyLater);
    QCOMPARE(actual.modifyTimeLater, expected.modifyTimeLater);
    QCOMPARE(actual.isFileModifyEarlier, expected.isFileModifyEarlier);
    QCOMPARE(actual.modifyTimeEarlier, expected.modifyTimeEarlier);
}

#endif
