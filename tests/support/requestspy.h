#ifndef REQUESTSPY_H
#define REQUESTSPY_H

#include "filesearchwin.h"
#include "walkrequest.h"

#include <QSignalSpy>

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

#endif
