#ifndef BENCHCASE_H
#define BENCHCASE_H

#include "barelisting.h"
#include "walkrequest.h"

#include <QList>
#include <QString>
#include <QStringList>

// One job of the walk benchmark, as the walk, find and fd each express it.
struct BenchCase
{
    QString name;
    QStringList findArgs;
    QStringList fdArgs;
    // The start path is filled in when it runs.
    WalkRequest request;
    // The files whose metadata the walk must read, by their names on the benchmark's tree:
    // those that pass the name tests, when a record or a size or time test needs them.
    StatsFile statsFile = nullptr;

    // The four cases on the benchmark's tree at tree: (a) a suffix, (b) a name pattern that
    // matches nothing, (c) size and modification time, (d) all seven criteria.
    static QList<BenchCase> all(const QString &tree);
};

#endif
