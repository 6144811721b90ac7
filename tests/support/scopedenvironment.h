#ifndef SCOPEDENVIRONMENT_H
#define SCOPEDENVIRONMENT_H

#include <QByteArray>
#include <QtGlobal>

// Sets one environment variable for as long as it lives, then puts back what was there
// (unset included), so a test that fails half-way leaves the next one the same environment.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_saved(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_saved;
};

#endif
