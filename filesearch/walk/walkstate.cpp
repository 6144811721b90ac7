#include "walkstate.h"

#include <QDir>

WalkState::WalkState(const WalkRequest &request, bool listAhead, const std::atomic<bool> *cancel)
    : m_lister(request, listAhead, cancel)
{
    // Records are named by the cleaned absolute path, so that same path is opened: the kernel
    // would resolve a ".." after a link physically, into another directory than the one named.
    m_pending.push_back(m_lister.startAt(QDir(request.searchPath).absolutePath()));
}

WalkState::~WalkState()
{
    m_lister.finish();
    // While the listing ahead still exists: directories give their parents' descriptors back.
    m_pending.clear();
}

std::shared_ptr<WalkDir> WalkState::enterNext()
{
    std::shared_ptr<WalkDir> dir = std::move(m_pending.back());
    m_pending.pop_back();
    const DirNode &node = dir->node();
    if (const DirNode *parent = node.parent()) {
        m_dirPath.truncate(parent->pathSize());
        if (m_dirPath.size() + node.name().size() < node.pathSize())
            m_dirPath += QLatin1Char('/');
        m_dirPath += node.name();
    } else {
        m_dirPath = node.name();
    }
    m_lister.enter(*dir);
    return dir;
}

QString WalkState::pathOf(const WalkDir &dir, const ListedEntry &file) const
{
    const QStringRef name = dir.listing().name(file);
    QString path;
    path.reserve(m_dirPath.size() + 1 + name.size());
    path += m_dirPath;
    if (!m_dirPath.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += name;
    return path;
}

int WalkState::addPending(std::shared_ptr<WalkDir> dir)
{
    m_pending.push_back(std::move(dir));
    return ++m_dirCount;
}

bool WalkState::takeStepDone()
{
    if (m_pending.size() >= m_lowestPending)
        return false;
    m_lowestPending = m_pending.size();
    return true;
}
