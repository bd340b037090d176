#include "util/traducao_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>

TraducaoQt::TraducaoQt()
{
    const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The translator installed last is asked first: Brazil's only answers where Portugal's is silent.
    m_brasil = m_ptBR.load(QStringLiteral("qtbase_pt_BR"), pasta) && QCoreApplication::installTranslator(&m_ptBR);
    m_portugal = m_ptPT.load(QStringLiteral("qt_pt_PT"), pasta) && QCoreApplication::installTranslator(&m_ptPT);
}

TraducaoQt::~TraducaoQt()
{
    if (m_portugal)
        QCoreApplication::removeTranslator(&m_ptPT);
    if (m_brasil)
        QCoreApplication::removeTranslator(&m_ptBR);
}
