#pragma once
// A home folder of the test's own, fresh and empty (no documents folder, no desktop folder
// settings), so that the folders the program proposes and makes can be seen. The former home
// comes back with the object.

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

class CasaTemporaria {
public:
    CasaTemporaria() : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME")), m_temConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", m_casa.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", QDir(m_casa.path()).filePath(QStringLiteral(".config")).toUtf8());
    }
    ~CasaTemporaria()
    {
        qputenv("HOME", m_home);
        if (m_temConfig)
            qputenv("XDG_CONFIG_HOME", m_config);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    CasaTemporaria(const CasaTemporaria &) = delete;
    CasaTemporaria &operator=(const CasaTemporaria &) = delete;

    QString path() const { return m_casa.path(); }
    QString filePath(const QString &nome) const { return m_casa.filePath(nome); }

private:
    QTemporaryDir m_casa;
    QByteArray m_home;
    QByteArray m_config;
    bool m_temConfig;
};
