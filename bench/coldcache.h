#ifndef COLDCACHE_H
#define COLDCACHE_H

#include <QString>

// Where the benchmark's tree lives and how each timed run finds it: warm (left in the page
// cache), or cold by dropping the page cache, or cold on a loop-mounted ext4 image that is
// mounted afresh before each run where dropping is not allowed (or not meaningful, as on tmpfs).
class ColdCache
{
public:
    enum Mode { Warm, DropCaches, LoopImage };

    // wanted is Warm, DropCaches (falls back to LoopImage when it can't work) or LoopImage.
    ColdCache(Mode wanted, const QString &tree, int files, int dirs, int fanout = 10);
    ~ColdCache();
    ColdCache(const ColdCache &) = delete;
    ColdCache &operator=(const ColdCache &) = delete;

    // Builds the tree unless an earlier run left it complete; for an image, mounts it too.
    bool setUp(QString *error);
    Mode mode() const { return m_mode; }
    // The tree the tools walk: for an image, inside its mount.
    QString treePath() const;
    QString describe() const;
    // Called right before each timed run.
    bool makeCold(QString *error);

private:
    bool run(const QString &program, const QStringList &args, QString *error) const;
    bool mount(QString *error);
    bool unmount(QString *error);
    bool makeImage(QString *error);

    Mode m_mode;
    // Why the drop was not used, when a drop was wanted.
    QString m_fallback;
    QString m_tree;
    int m_files;
    int m_dirs;
    int m_fanout;
    bool m_mounted = false;
};

#endif
