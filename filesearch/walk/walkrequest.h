#ifndef WALKREQUEST_H
#define WALKREQUEST_H

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One search's criteria, as the window reads them from its form and the worker walks by them.
// The window's signal and the worker's slot carry these values one by one; on either side of
// that boundary they travel as this one value. A value whose switch is false is ignored.
struct WalkRequest
{
    QString searchPath;
    int maxResultNum = 1000000;
    bool isNoSymlink = false;
    bool isFileNameRe = false;
    QString fileNameRe;
    bool isFileSuffixType = false;
    QStringList fileSuffixType;
    bool isFileSize = false;
    qint64 fileSizeLimit = 0; // bytes
    bool isFileCreateTimeLater = false;
    QDateTime createTimeLater;
    bool isFileCreateTimeEarlier = false;
    QDateTime createTimeEarlier;
    bool isFileModifyLater = false;
    QDateTime modifyTimeLater;
    bool isFileModifyEarlier = false;
    QDateTime modifyTimeEarlier;

    // Whether any of the seven criteria is switched on; the symlink switch and the limit are
    // no criteria.
    bool hasCriterion() const
    {
        return isFileNameRe || isFileSuffixType || isFileSize || isFileCreateTimeLater
               || isFileCreateTimeEarlier || isFileModifyLater || isFileModifyEarlier;
    }
};
Q_DECLARE_METATYPE(WalkRequest)

#endif
